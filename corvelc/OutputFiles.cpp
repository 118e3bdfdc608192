#include <corvelc/OutputFiles.h>

#include <libcore/Exceptions.h>

#include <boost/filesystem/operations.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

using namespace std;

namespace dev::corvel
{

namespace
{

[[noreturn]] void throwWriteError(string const& _path)
{
    CORVEL_THROW(FileError() << errinfo_comment("Could not write to file: " + _path));
}

/// Writes all of `_data` to the descriptor; false when a write failed.
bool writeAll(int _descriptor, string const& _data)
{
    for (size_t offset = 0; offset < _data.size();)
    {
        ssize_t const count = ::write(_descriptor, _data.data() + offset, _data.size() - offset);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        offset += size_t(count);
    }
    return true;
}

/// Whether the path leads (through links) to a regular file, or, with `_missingToo`, names no entry at all (a link
/// that leads nowhere is an entry). Anything else is never opened: opening a pipe for writing waits for a reader,
/// opening a device may act on it, and writing through a dangling link makes a file wherever it points.
bool isRegularOrMissing(string const& _path, bool _missingToo)
{
    struct stat status;
    if (::stat(_path.c_str(), &status) == 0)
        return S_ISREG(status.st_mode);
    return _missingToo && errno == ENOENT && ::lstat(_path.c_str(), &status) != 0 && errno == ENOENT;
}

/// Opens for writing without blocking on a pipe put there since the test, and refuses what is not a regular file;
/// -1 with `errno` set on failure.
int openRegularForWriting(string const& _path, int _flags, struct stat& o_status)
{
    int const descriptor = ::open(_path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | _flags, 0666);
    if (descriptor < 0)
        return -1;
    if (::fstat(descriptor, &o_status) != 0 || !S_ISREG(o_status.st_mode))
    {
        ::close(descriptor);
        errno = EINVAL;
        return -1;
    }
    return descriptor;
}

/// Removes the entry at `_path` only while it is still the file described by `_file`, the one this run created: a
/// file put in its place since is not this run's to remove.
void removeOwnFile(string const& _path, struct stat const& _file)
{
    struct stat entry;
    if (::lstat(_path.c_str(), &entry) == 0 && entry.st_dev == _file.st_dev && entry.st_ino == _file.st_ino)
        ::unlink(_path.c_str());
}

} // namespace

bool writeOutputFile(string const& _path, string const& _data, bool _overwrite)
{
    // Without --overwrite the file is created exclusively: an existing entry, even a dangling link, is never
    // written through. With it a regular file is truncated in place, and a missing one is still created
    // exclusively, so that a link put there since the test is not followed either.
    if (_overwrite && !isRegularOrMissing(_path, true))
        throwWriteError(_path);
    struct stat status;
    int descriptor = _overwrite ? openRegularForWriting(_path, O_TRUNC, status) : -1;
    bool const created = descriptor < 0 && (!_overwrite || errno == ENOENT);
    if (created)
        descriptor = openRegularForWriting(_path, O_CREAT | O_EXCL, status);
    if (descriptor < 0 && errno == EEXIST && !_overwrite)
        return false;
    if (descriptor < 0)
        throwWriteError(_path);
    // A failed write (a full disk, say) leaves no part of an output behind, which could pass for the whole: a file
    // this run created goes again, so that the next run need not overwrite it, and one replaced in place is emptied.
    bool const written = writeAll(descriptor, _data);
    if (!written && !created)
    {
        // Should this fail as well, the write error is still what gets reported.
        [[maybe_unused]] int const truncated = ::ftruncate(descriptor, 0);
    }
    if (::close(descriptor) != 0 || !written)
    {
        if (created)
            removeOwnFile(_path, status);
        throwWriteError(_path);
    }
    return true;
}

void replaceFile(string const& _path, string const& _data)
{
    namespace fs = boost::filesystem;
    boost::system::error_code error;
    // The canonical path keeps a link a link: its target is what gets replaced.
    fs::path const target = fs::canonical(_path, error);
    if (error || !isRegularOrMissing(target.string(), false))
        throwWriteError(_path);
    // Opened for writing but not truncated, so that the system judges the write as it would judge one in place: a
    // read-only file is refused even though the rename would only need the directory to be writable.
    struct stat old;
    int const probe = openRegularForWriting(target.string(), 0, old);
    if (probe < 0)
        throwWriteError(_path);
    ::close(probe);

    fs::path const temporary = fs::unique_path(target.string() + "-%%%%%%", error);
    if (error)
        throwWriteError(_path);
    struct stat created;
    int const descriptor = openRegularForWriting(temporary.string(), O_CREAT | O_EXCL, created);
    if (descriptor < 0)
        throwWriteError(_path);
    // Readable and writable by its owner only, whatever the old file allowed (the files of `-o` are created 0666
    // less the umask); the owner and group stay those of the old file, so that a run by another user (root above
    // all) never takes the file over.
    bool const owned =
        (created.st_uid == old.st_uid && created.st_gid == old.st_gid) || ::fchown(descriptor, old.st_uid, old.st_gid) == 0;
    bool const written = owned && ::fchmod(descriptor, S_IRUSR | S_IWUSR) == 0 && writeAll(descriptor, _data);
    if (::close(descriptor) != 0 || !written || ::rename(temporary.c_str(), target.c_str()) != 0)
    {
        ::unlink(temporary.c_str());
        throwWriteError(_path);
    }
}

} // namespace dev::corvel
