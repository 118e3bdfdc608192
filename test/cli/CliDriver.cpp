// Runs the real compiler on the runs of one case file and checks standard output, standard error and the exit
// status of each. A case file holds sections, each started by a header line:
//
//     ==== file: lib/b.cvl ====      a file created for every run (relative to the run's working directory)
//     ==== run: --version ====       a run and its arguments, separated by blanks ("==== run ====": none)
//     ==== stdin ====                text given on standard input (otherwise standard input is empty)
//     ==== stdin from: . ====        standard input read from that path instead
//     ==== stdout to: /dev/full ==== standard output written there instead of being checked
//     ==== stdout ====               the exact standard output (empty when left out)
//     ==== stdout contains ====      a text that must appear in standard output (the section may repeat), in
//                                    place of the exact text
//     ==== stdout lacks ====         a text that must not appear in standard output (the section may repeat)
//     ==== stdout matches ====       an ECMAScript regular expression (its final line feed included) that must
//                                    match somewhere in standard output (the section may repeat), in place of
//                                    the exact text
//     ==== stderr ====               the exact standard error (empty when left out)
//     ==== stderr contains ====      a text that must appear in standard error (the section may repeat), in
//                                    place of the exact text
//     ==== stderr matches ====       a regular expression, as for standard output, in place of the exact text
//     ==== exit: 1 ====              the exit status (0 when left out)
//     ==== written: out/C.abi ====   the exact text of a file after the run, followed by one line feed (the
//                                    section's own); the file must exist
//     ==== link: out/C.bin ====      (before the runs) a symbolic link created for every run; its one line is
//                                    the link's target
//     ==== before ====               a shell script run in the working directory before the compiler, for what
//                                    a file section cannot make (a pipe, a mode, an owner); it must succeed
//     ==== after ====                a shell script run in the working directory after the compiler, for what
//                                    the other sections cannot check; it must succeed, and its output is shown
//                                    when it does not
//     ==== user: 65534 ====          the compiler runs with that user and group and no supplementary groups;
//                                    only a driver run by root can do so, and it then runs the whole case with a
//                                    copy of the compiler and the runs' folders in a fresh folder that every user
//                                    may enter; elsewhere the case is skipped (exit 77) with the reason
//     ==== file limit: 1024 ====     no file the compiler writes may grow beyond that many bytes, as under
//                                    `ulimit -f`: a write past it raises the signal SIGXFSZ, whose default
//                                    action ends the process (standard output and error are files too)
//
// The sections after a run header belong to that run. Each run starts in a fresh, empty working directory with
// only the case's files. "{version}" in an expected text stands for the compiler's version string, "{dir}" in an
// argument for the canonical path of the run's working directory. A run that has not ended after a minute is
// stopped, and fails.

#include <libcorvel/interface/Version.h>

#include <boost/filesystem.hpp>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace
{

std::string const c_headerStart = "==== ";
std::string const c_headerEnd = " ====";
unsigned const c_runSeconds = 60;
/// The exit status by which CTest counts a test as skipped.
int const c_skipped = 77;

struct Run
{
    std::vector<std::string> arguments;
    std::string stdinText;
    std::optional<std::string> stdinFrom;
    std::optional<std::string> stdoutTo;
    std::string expectedStdout;
    std::vector<std::string> stdoutContains;
    std::vector<std::string> stdoutLacks;
    std::vector<std::string> stdoutMatches;
    std::string expectedStderr;
    std::vector<std::string> stderrContains;
    std::vector<std::string> stderrMatches;
    int expectedExit = 0;
    std::map<std::string, std::string> writtenFiles;
    std::string before;
    std::string after;
    std::optional<unsigned> user;
    std::optional<rlim_t> fileLimit;
};

struct Case
{
    std::map<std::string, std::string> files;
    std::map<std::string, std::string> links;
    std::vector<Run> runs;
};

std::string readAll(std::string const& _path)
{
    std::ifstream file(_path, std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

std::string replaceAll(std::string _text, std::string const& _from, std::string const& _to)
{
    for (size_t position = _text.find(_from); position != std::string::npos; position = _text.find(_from, position + _to.size()))
        _text.replace(position, _from.size(), _to);
    return _text;
}

std::vector<std::string> splitWords(std::string const& _text)
{
    std::vector<std::string> words;
    std::istringstream stream(_text);
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

/// False with a message for a header the format does not know.
bool parseCase(std::string const& _text, Case& _case)
{
    std::string* body = nullptr;
    std::istringstream lines(_text);
    for (std::string line; std::getline(lines, line);)
    {
        if (!(line.starts_with(c_headerStart) && line.ends_with(c_headerEnd)))
        {
            if (!body)
            {
                std::cerr << "Text before the first section: " << line << std::endl;
                return false;
            }
            *body += line + "\n";
            continue;
        }
        std::string const header = line.substr(c_headerStart.size(), line.size() - c_headerStart.size() - c_headerEnd.size());
        size_t const colon = header.find(": ");
        std::string const kind = header.substr(0, colon);
        std::string const argument = colon == std::string::npos ? std::string() : header.substr(colon + 2);
        Run* run = _case.runs.empty() ? nullptr : &_case.runs.back();
        if (kind == "file")
            body = &_case.files[argument];
        else if (kind == "link")
            body = &_case.links[argument];
        else if (kind == "run")
        {
            _case.runs.emplace_back();
            _case.runs.back().arguments = splitWords(argument);
            body = nullptr;
        }
        else if (!run)
        {
            std::cerr << "Section outside a run: " << line << std::endl;
            return false;
        }
        else if (kind == "stdin")
            body = &run->stdinText;
        else if (kind == "stdin from")
            run->stdinFrom = argument, body = nullptr;
        else if (kind == "stdout to")
            run->stdoutTo = argument, body = nullptr;
        else if (kind == "stdout")
            body = &run->expectedStdout;
        else if (kind == "stdout contains")
        {
            run->stdoutContains.emplace_back();
            body = &run->stdoutContains.back();
        }
        else if (kind == "stdout lacks")
        {
            run->stdoutLacks.emplace_back();
            body = &run->stdoutLacks.back();
        }
        else if (kind == "stdout matches")
        {
            run->stdoutMatches.emplace_back();
            body = &run->stdoutMatches.back();
        }
        else if (kind == "stderr contains")
        {
            run->stderrContains.emplace_back();
            body = &run->stderrContains.back();
        }
        else if (kind == "stderr matches")
        {
            run->stderrMatches.emplace_back();
            body = &run->stderrMatches.back();
        }
        else if (kind == "stderr")
            body = &run->expectedStderr;
        else if (kind == "written")
            body = &run->writtenFiles[argument];
        else if (kind == "exit")
            run->expectedExit = std::stoi(argument), body = nullptr;
        else if (kind == "before")
            body = &run->before;
        else if (kind == "after")
            body = &run->after;
        else if (kind == "user")
            run->user = static_cast<unsigned>(std::stoul(argument)), body = nullptr;
        else if (kind == "file limit")
            run->fileLimit = static_cast<rlim_t>(std::stoull(argument)), body = nullptr;
        else
        {
            std::cerr << "Unknown section: " << line << std::endl;
            return false;
        }
    }
    return true;
}

/// Takes on the user and group of `_user`, without supplementary groups; false when that fails.
bool becomeUser(unsigned _user)
{
    gid_t const id = _user;
    return setgroups(0, nullptr) == 0 && setgid(id) == 0 && setuid(id) == 0;
}

/// Whether that user may run the program and enter the folder.
bool mayReach(unsigned _user, std::string const& _program, fs::path const& _folder)
{
    pid_t const child = fork();
    if (child == 0)
        _exit(becomeUser(_user) && access(_program.c_str(), X_OK) == 0 && access(_folder.c_str(), X_OK) == 0 ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/// What every user may read and run or enter, whatever the umask.
fs::perms const c_openToAll =
    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exe | fs::perms::others_read | fs::perms::others_exe;

/// A fresh folder that every user may enter, removed with the object: another user reaches neither a build nor a
/// work folder below one closed to others (root's home, where a suite run by root usually lives).
class OpenFolder
{
public:
    OpenFolder()
    {
        std::string name = (fs::temp_directory_path() / "corvel-cli-XXXXXX").string();
        if (!mkdtemp(name.data()))
        {
            int const error = errno;
            throw std::runtime_error("no folder could be made below " + fs::temp_directory_path().string() + ": " +
                                     std::strerror(error));
        }
        m_path = name;
        fs::permissions(m_path, c_openToAll);
    }
    OpenFolder(OpenFolder const&) = delete;
    OpenFolder& operator=(OpenFolder const&) = delete;
    ~OpenFolder()
    {
        boost::system::error_code error;
        fs::remove_all(m_path, error);
    }
    fs::path const& path() const { return m_path; }

private:
    fs::path m_path;
};

/// Runs the program in `_directory` with standard input and output redirected; the exit status, or -1.
int execute(std::string const& _program, Run const& _run, fs::path const& _directory)
{
    std::string const stdinPath = _run.stdinFrom ? *_run.stdinFrom : (_directory / ".stdin").string();
    std::string const stdoutPath = _run.stdoutTo ? *_run.stdoutTo : (_directory / ".stdout").string();
    std::string const stderrPath = (_directory / ".stderr").string();
    std::ofstream(_directory / ".stdin", std::ios::binary) << _run.stdinText;

    pid_t const child = fork();
    if (child == 0)
    {
        if (chdir(_directory.c_str()) != 0)
            _exit(126);
        int const in = open(stdinPath.c_str(), O_RDONLY);
        int const out = open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int const err = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(126);
        if (_run.user && !becomeUser(*_run.user))
            _exit(126);
        if (_run.fileLimit)
        {
            // The signal of a write past the limit keeps its default action, which ends the process, as under a
            // user's `ulimit -f`: the compiler has to ignore it itself for the write to fail with EFBIG.
            rlimit const limit{*_run.fileLimit, *_run.fileLimit};
            if (signal(SIGXFSZ, SIG_DFL) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(126);
        }
        alarm(c_runSeconds);
        std::vector<char*> argv{const_cast<char*>(_program.c_str())};
        for (std::string const& argument : _run.arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(_program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

/// Runs a shell script in `_directory`, stopping at its first failing command; true when it succeeds, else false
/// after showing what it printed.
bool runScript(std::string const& _what, std::string const& _script, fs::path const& _directory)
{
    if (_script.empty())
        return true;
    std::string const output = (_directory / ".script").string();
    std::string const command = "cd '" + _directory.string() + "' && (set -e\n" + _script + ") > '" + output + "' 2>&1";
    if (std::system(command.c_str()) == 0)
        return true;
    std::cerr << _what << " failed:\n" << readAll(output) << std::endl;
    return false;
}

bool check(std::string const& _what, std::string const& _expected, std::string const& _actual)
{
    if (_expected == _actual)
        return true;
    std::cerr << _what << " differs.\nExpected:\n" << _expected << "\nObtained:\n" << _actual << std::endl;
    return false;
}

} // namespace

int main(int _argc, char** _argv)
{
    if (_argc != 4)
    {
        std::cerr << "Usage: cli-driver COMPILER CASE WORKDIR" << std::endl;
        return 2;
    }
    // The cases' files and folders, and what the compiler writes, get the same modes under any umask: a case that
    // locks a folder away from another user expects that user to find its files otherwise readable.
    umask(022);
    std::string program = fs::absolute(_argv[1]).string();
    fs::path workFolder = fs::absolute(_argv[3]);
    Case testCase;
    if (!parseCase(readAll(_argv[2]), testCase) || testCase.runs.empty())
        return 2;

    // Runs as another user get a copy of the compiler and their folders in a folder open to every user.
    std::optional<OpenFolder> openFolder;
    for (Run const& run : testCase.runs)
    {
        if (!run.user)
            continue;
        if (geteuid() != 0)
        {
            std::cerr << "Skipped: running the compiler as user " << *run.user << " needs root." << std::endl;
            return c_skipped;
        }
        if (!openFolder)
            try
            {
                openFolder.emplace();
                fs::path const copy = openFolder->path() / fs::path(program).filename();
                fs::copy_file(program, copy);
                fs::permissions(copy, c_openToAll);
                program = copy.string();
                workFolder = openFolder->path() / "work";
                fs::create_directory(workFolder);
                fs::permissions(workFolder, c_openToAll);
            }
            catch (std::exception const& _error)
            {
                std::cerr << "Could not prepare a folder open to user " << *run.user << ": " << _error.what() << std::endl;
                return 1;
            }
        if (!mayReach(*run.user, program, workFolder))
        {
            std::cerr << "Skipped: user " << *run.user << " may not run " << program << " in " << workFolder.string()
                      << " (a folder on the way is closed to others)." << std::endl;
            return c_skipped;
        }
    }

    bool success = true;
    for (size_t i = 0; i < testCase.runs.size(); ++i)
    {
        fs::path const directory = workFolder / std::to_string(i);
        fs::remove_all(directory);
        for (auto const& [name, contents] : testCase.files)
        {
            fs::create_directories((directory / name).parent_path());
            std::ofstream(directory / name, std::ios::binary) << contents;
        }
        fs::create_directories(directory);
        for (auto const& [name, target] : testCase.links)
        {
            fs::create_directories((directory / name).parent_path());
            fs::create_symlink(target.substr(0, target.find('\n')), directory / name);
        }
        Run run = testCase.runs[i];
        for (std::string& argument : run.arguments)
            argument = replaceAll(argument, "{dir}", fs::canonical(directory).string());

        std::string const label = "Run " + std::to_string(i + 1) + " (" + std::to_string(run.arguments.size()) + " arguments)";
        if (!runScript(label + ": the script before it", run.before, directory))
        {
            success = false;
            continue;
        }
        int const status = execute(program, run, directory);
        std::string const out = run.stdoutTo ? std::string() : readAll((directory / ".stdout").string());
        std::string const err = readAll((directory / ".stderr").string());
        auto expected = [](std::string const& _text) { return replaceAll(_text, "{version}", dev::corvel::VersionString); };

        bool runSuccess = check(label + ": exit status", std::to_string(run.expectedExit), std::to_string(status));
        for (std::string const& part : run.stdoutLacks)
            if (out.find(expected(part)) != std::string::npos)
            {
                std::cerr << label << ": standard output holds:\n" << part << std::endl;
                runSuccess = false;
            }
        if (run.stdoutContains.empty() && run.stdoutLacks.empty() && run.stdoutMatches.empty())
            runSuccess = check(label + ": standard output", expected(run.expectedStdout), out) && runSuccess;
        for (std::string const& part : run.stdoutContains)
            if (out.find(expected(part)) == std::string::npos)
            {
                std::cerr << label << ": standard output lacks:\n" << part << "\nObtained:\n" << out << std::endl;
                runSuccess = false;
            }
        for (std::string const& pattern : run.stdoutMatches)
            if (!std::regex_search(out, std::regex(pattern)))
            {
                std::cerr << label << ": no match in standard output for:\n" << pattern << "\nObtained:\n" << out << std::endl;
                runSuccess = false;
            }
        if (run.stderrContains.empty() && run.stderrMatches.empty())
            runSuccess = check(label + ": standard error", expected(run.expectedStderr), err) && runSuccess;
        for (std::string const& part : run.stderrContains)
            if (err.find(expected(part)) == std::string::npos)
            {
                std::cerr << label << ": standard error lacks:\n" << part << "\nObtained:\n" << err << std::endl;
                runSuccess = false;
            }
        for (std::string const& pattern : run.stderrMatches)
            if (!std::regex_search(err, std::regex(pattern)))
            {
                std::cerr << label << ": no match in standard error for:\n" << pattern << "\nObtained:\n" << err << std::endl;
                runSuccess = false;
            }
        for (auto const& [name, text] : run.writtenFiles)
        {
            fs::path const path = directory / name;
            if (!fs::is_regular_file(path))
            {
                std::cerr << label << ": no file " << name << " was written." << std::endl;
                runSuccess = false;
            }
            else
                runSuccess = check(label + ": file " + name, expected(text), readAll(path.string()) + "\n") && runSuccess;
        }
        runSuccess = runScript(label + ": the script after it", run.after, directory) && runSuccess;
        success = success && runSuccess;
    }
    return success ? 0 : 1;
}
