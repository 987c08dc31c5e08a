#pragma once
// Programs that the end-to-end test starts: spawned with their own environment and current directory,
// their output sent to files, and ended (SIGKILL) by the destructor if they are still running. A child
// inherits every descriptor of the test that is not close-on-exec.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// The test's own environment with some variables set ("" as value removes one).
std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& changes);

// The first executable of that name on PATH, "" when there is none.
std::string FindOnPath(const std::string& name);

struct SpawnOptions {
    std::vector<std::string> Environment; // empty: the test's own
    std::string WorkingDirectory;         // empty: the test's own
    std::string StdoutPath = "/dev/null";
    std::string StderrPath = "/dev/null";
};

class ChildProcess {
  public:
    // Raises std::runtime_error when the program cannot be started.
    ChildProcess(const std::vector<std::string>& argv, const SpawnOptions& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return pid_; }
    bool Exited() const { return !running_; }
    void Signal(int number) const;
    // The exit status once it has exited within the time, -1 for death by a signal (the signal's number in
    // TermSignal()); nullopt when it still runs.
    std::optional<int> WaitFor(std::chrono::milliseconds timeout);
    int TermSignal() const { return termSignal_; }
    // SIGTERM, then SIGKILL when it has not exited within the grace time.
    void Stop(std::chrono::milliseconds grace);

  private:
    pid_t pid_ = -1;
    bool running_ = false;
    int exitStatus_ = 0;
    int termSignal_ = 0;
};

// Runs a short-lived program to its end and returns its exit status (-1 on a signal) and its output.
struct ToolResult {
    int Status = -1;
    std::string Output;
};
ToolResult RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                   std::chrono::milliseconds timeout);

std::string ReadWholeFile(const std::string& path);
