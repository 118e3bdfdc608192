#include <libcore/CommonIO.h>

#include <libcore/Assertions.h>

#include <boost/filesystem/operations.hpp>

#include <cstdio>
#include <deque>
#include <fstream>

using namespace dev;
namespace fs = boost::filesystem;

namespace
{

constexpr size_t c_chunkSize = 1 << 16;

void throwReadError(std::string const& _path)
{
    CORVEL_THROW(FileError() << errinfo_comment("Could not read file: " + _path));
}

} // namespace

std::string dev::readFileAsString(std::string const& _path)
{
    std::ifstream file(_path, std::ios::binary);
    if (!file.is_open())
        throwReadError(_path);
    // Read to the end rather than trust a size: a directory opens but fails on reading, and special files
    // have no size.
    std::string ret;
    char buffer[c_chunkSize];
    while (file.read(buffer, c_chunkSize) || file.gcount() > 0)
        ret.append(buffer, static_cast<size_t>(file.gcount()));
    if (file.bad() || !file.eof())
        throwReadError(_path);
    return ret;
}

std::string dev::readStandardInput()
{
    std::string ret;
    char buffer[c_chunkSize];
    while (size_t count = std::fread(buffer, 1, c_chunkSize, stdin))
        ret.append(buffer, count);
    if (std::ferror(stdin))
        throwReadError("<stdin>");
    return ret + '\n';
}

void dev::writeFile(std::string const& _path, bytesConstRef _data, bool _writeDeleteRename)
{
    if (_writeDeleteRename)
    {
        fs::path const temporary = fs::unique_path(_path + "-%%%%%%");
        writeFile(temporary.string(), _data, false);
        fs::rename(temporary, _path);
        return;
    }
    fs::path const directory = fs::path(_path).parent_path();
    if (!directory.empty() && !fs::exists(directory))
    {
        fs::create_directories(directory);
        boost::system::error_code ignored;
        fs::permissions(directory, fs::owner_all, ignored);
    }
    {
        std::ofstream file(_path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<char const*>(_data.data()), static_cast<std::streamsize>(_data.size()));
        // Only a flush and a close show whether the data reached the file.
        file.flush();
        file.close();
        if (file.fail())
            CORVEL_THROW(FileError() << errinfo_comment("Could not write to file: " + _path));
    }
    boost::system::error_code ignored;
    fs::permissions(_path, fs::owner_read | fs::owner_write, ignored);
}

void dev::writeFile(std::string const& _path, std::string const& _data, bool _writeDeleteRename)
{
    writeFile(_path, bytesConstRef(&_data), _writeDeleteRename);
}

fs::path dev::weaklyCanonicalFilesystemPath(fs::path const& _path)
{
    // A part whose status cannot be read (a loop of links, a name too long for the system) counts as missing.
    boost::system::error_code error;
    if (fs::exists(_path, error))
        return fs::canonical(_path);
    // Resolving "missing/.." against the file system would fold it away, so the missing tail stays as written.
    std::deque<fs::path> tail;
    fs::path head = _path;
    while (!head.empty() && !fs::exists(head, error))
    {
        tail.push_front(head.filename());
        head = head.parent_path();
    }
    fs::path ret = fs::canonical(head.empty() ? fs::current_path() : head);
    for (fs::path const& component : tail)
        ret /= component;
    return ret;
}
