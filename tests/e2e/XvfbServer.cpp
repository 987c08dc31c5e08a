#include "XvfbServer.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// The display number that Xvfb writes to the descriptor once it accepts clients.
std::string ReadDisplayNumber(int fd, ChildProcess& server) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (text.find('\n') == std::string::npos) {
        if (std::chrono::steady_clock::now() >= deadline || server.WaitFor(0ms))
            return {};
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, 100) <= 0)
            continue;
        char buffer[32];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return {};
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text.substr(0, text.find('\n'));
}

} // namespace

XvfbServer::XvfbServer(const std::string& xvfbPath, const std::string& logPath) {
    int ends[2];
    if (::pipe(ends) != 0)
        throw std::runtime_error("pipe");
    // Only the write end goes to Xvfb, under its own number.
    ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    // -noreset: by default the server resets when its last client leaves and drops every connection that
    // arrived meanwhile. The tests' short xdotool clients come and go while the program connects, so a
    // reset could refuse the program its display ("could not connect to display").
    SpawnOptions options;
    options.StdoutPath = logPath;
    options.StderrPath = logPath;
    try {
        process_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{xvfbPath, "-displayfd", std::to_string(ends[1]), "-screen", "0",
                                     "1024x768x24", "-nolisten", "tcp", "-noreset"},
            options);
    } catch (...) {
        ::close(ends[0]);
        ::close(ends[1]);
        throw;
    }
    ::close(ends[1]);
    const std::string number = ReadDisplayNumber(ends[0], *process_);
    ::close(ends[0]);
    if (number.empty())
        throw std::runtime_error("Xvfb did not start: " + ReadWholeFile(logPath));
    display_ = ":" + number;
}

XvfbServer::~XvfbServer() {
    process_->Stop(5s);
}
