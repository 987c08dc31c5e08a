// The built webdaq-sim program: its first line, its host check and its clean stop on a signal.

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "IdHTTP.h"

// Passed to posix_spawn, so the child gets the test's environment.
extern char** environ;

namespace {

// Runs the built simulator with its stdout on a pipe and its stderr on /dev/null. The destructor
// kills and reaps a child that is still running.
class SimProcess {
  public:
    explicit SimProcess(std::vector<std::string> args) {
        // The program path comes from WEBDAQ_SIM_PATH and becomes argv[0].
        args.insert(args.begin(), WEBDAQ_SIM_PATH);
        std::vector<char*> argv;
        // argv points into the strings of args, so args must stay alive until posix_spawn has run.
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // In the child, stdout becomes the pipe's write end and the read end is closed. The parent
        // closes its own write end below. Once the child exits, the reader then sees end-of-file.
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        output_ = fdopen(pipeEnds[0], "r");
        // On a failed spawn pid_ becomes -1, so the destructor neither kills nor waits. ReadLine
        // then returns "" at once, since no write end is left open.
        if (spawned != 0)
            pid_ = -1;
    }
    ~SimProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        fclose(output_);
    }

    // The next line of its output without the line break; "" at the end.
    std::string ReadLine() {
        char buffer[1024];
        // fgets stops after 1023 bytes, so a longer line comes back in pieces.
        if (fgets(buffer, sizeof buffer, output_) == nullptr)
            return {};
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        return line;
    }
    void Signal(int number) { kill(pid_, number); }
    // Exit status, or -1 when it did not exit normally.
    int Wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        // Cleared so the destructor does not kill a process that has already been reaped.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t pid_ = -1;
    FILE* output_ = nullptr;
};

TEST(WebDaqSimProgram, ServesOnAChosenPortAndStopsOnSignals) {
    for (int stopSignal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(stopSignal);
        // Port 0 lets the program choose a port; its first output line names it.
        SimProcess sim({"--port", "0", "--start-running"});
        const std::string first = sim.ReadLine();
        const std::string prefix = "listening on 127.0.0.1:";
        // rfind at position 0 is a prefix test; anything but 0 means the line does not start with
        // the prefix.
        ASSERT_EQ(first.rfind(prefix, 0), 0u) << first;
        const std::string baseURL = "http://127.0.0.1:" + first.substr(prefix.size());
        EXPECT_EQ(TIdHTTP().Get(baseURL + "/api/v1.0/schedule/status"), R"({"status": "running"})");
        // The program echoes each request it serves as one line on stdout.
        EXPECT_EQ(sim.ReadLine(), "GET /api/v1.0/schedule/status");
        sim.Signal(stopSignal);
        EXPECT_EQ(sim.Wait(), 0);
    }
}

// Each bad host or option must print nothing on stdout and exit with status 2.
TEST(WebDaqSimProgram, RefusesHostsOutsideLoopbackAndBadOptions) {
    const std::vector<std::vector<std::string>> cases = {
        {"--host", "0.0.0.0", "--port", "0"},
        {"--host", "10.0.0.1", "--port", "0"},
        {"--port", "70000"},
        {"--rate-ms", "fast"},
        {"--no-such-option"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + " " + (args.size() > 1 ? args[1] : ""));
        SimProcess sim(args);
        EXPECT_EQ(sim.ReadLine(), "");
        EXPECT_EQ(sim.Wait(), 2);
    }
}

} // namespace
