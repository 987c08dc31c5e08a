/*
 * Starts child processes for end-to-end tests with posix_spawn. ChildProcess runs a long-lived
 * child with stdin from /dev/null and stdout/stderr in files, and owns its pid until WaitFor reaps
 * it; the destructor kills and reaps a child that is still running. RunTool runs a short command,
 * collects its combined output through a pipe up to a deadline, and returns the exit code.
 * EnvironmentWith and FindOnPath prepare the environment and the executable path that posix_spawn
 * expects, since it does not search PATH.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The pointers point into the strings themselves, so the vector must outlive every use of the
// result. The trailing nullptr ends the list as exec expects.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Decodes a waitpid status: the exit code, or -1 with the signal's number.
void Decode(int status, int& exitStatus, int& termSignal) {
    if (WIFEXITED(status)) {
        exitStatus = WEXITSTATUS(status);
        termSignal = 0;
    } else {
        exitStatus = -1;
        termSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
}

// argv and environment are taken by value because Pointers needs writable strings that live until
// posix_spawn returns. The file actions are destroyed on success and on failure alike.
pid_t Spawn(std::vector<std::string> argv, std::vector<std::string> environment, const std::string& directory,
            posix_spawn_file_actions_t& actions) {
    if (!directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    std::vector<char*> args = Pointers(argv);
    std::vector<char*> env = Pointers(environment);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, args[0], &actions, nullptr, args.data(),
                                  environment.empty() ? environ : env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(error));
    return pid;
}

} // namespace

// Drops every inherited variable named in changes, then adds back only those with a non-empty
// value, so an empty value removes the variable. Example: {"LANG": ""} yields the environment
// without LANG.
std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& changes) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (changes.count(name) == 0)
            result.push_back(text);
    }
    for (const auto& [name, value] : changes)
        if (!value.empty())
            result.push_back(name + "=" + value);
    return result;
}

// An empty PATH entry means the current directory. Returns an empty string when no folder holds an
// executable of that name.
std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// stdout and stderr are truncated on each start. If Spawn throws, running_ is never set and no
// destructor runs.
ChildProcess::ChildProcess(const std::vector<std::string>& argv, const SpawnOptions& options) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.StdoutPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, options.StderrPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_ = Spawn(argv, options.Environment, options.WorkingDirectory, actions);
    running_ = true;
}

ChildProcess::~ChildProcess() {
    if (running_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

void ChildProcess::Signal(int number) const {
    if (running_)
        ::kill(pid_, number);
}

// Polls waitpid every 10 ms until the child is reaped or the deadline passes, returning nullopt on
// timeout. Once reaped, later calls return the stored exit status at once, and that status is -1
// if a signal ended the child.
std::optional<int> ChildProcess::WaitFor(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (running_) {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            running_ = false;
            Decode(status, exitStatus_, termSignal_);
            break;
        }
        if (Clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return exitStatus_;
}

// Asks with SIGTERM first and waits up to grace, then sends SIGKILL and waits up to 5 s more.
void ChildProcess::Stop(std::chrono::milliseconds grace) {
    Signal(SIGTERM);
    if (!WaitFor(grace)) {
        Signal(SIGKILL);
        WaitFor(std::chrono::milliseconds(5000));
    }
}

ToolResult RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                   std::chrono::milliseconds timeout) {
    int ends[2];
    // O_CLOEXEC keeps the read end out of the child, while the dup2 copies of the write end
    // survive exec as stdout and stderr.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
    pid_t pid = -1;
    try {
        pid = Spawn(argv, environment, "", actions);
    } catch (...) {
        ::close(ends[0]);
        ::close(ends[1]);
        throw;
    }
    ::close(ends[1]);

    ToolResult result;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        pollfd readable{ends[0], POLLIN, 0};
        // On timeout or interruption, the loop goes back to recompute the time left and kills the
        // child once it reaches zero.
        if (::poll(&readable, 1, static_cast<int>(left)) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        result.Output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(ends[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    int termSignal = 0;
    // A child killed at the deadline reports Status -1; the signal number is discarded.
    Decode(status, result.Status, termSignal);
    return result;
}

std::string ReadWholeFile(const std::string& path) {
    // Binary mode returns the bytes with no newline translation.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
