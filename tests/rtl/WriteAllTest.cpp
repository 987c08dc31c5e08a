#include <chrono>
#include <cstdint>
#include <future>
#include <string_view>

#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "FileReplace.h"

namespace {

using namespace std::chrono_literals;

std::chrono::nanoseconds ThreadCpuTime() {
    timespec used{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

struct WriteOutcome {
    bool written = false;
    std::chrono::steady_clock::duration wall{};
    std::chrono::nanoseconds cpu{};
};

// Like a device node without poll support: an eventfd whose counter is nearly full says it is writable
// (one more would fit) but refuses a value that would overflow it with EAGAIN, for as long as nobody reads.
TEST(WriteAllTest, GivesUpAfterTheLimitWithoutSpinningOnADescriptorThatSaysWritableButTakesNothing) {
    struct ShorterStallLimit {
        int before = StalledWriteLimitMs;
        ShorterStallLimit() { StalledWriteLimitMs = 2000; }
        ~ShorterStallLimit() { StalledWriteLimitMs = before; }
    } shorterStallLimit;
    const std::chrono::milliseconds limit(StalledWriteLimitMs);
    const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::uint64_t nearlyFull = 0xfffffffffffffff0;
    ASSERT_EQ(::write(fd, &nearlyFull, sizeof nearlyFull), static_cast<ssize_t>(sizeof nearlyFull));
    const std::uint64_t overflowing = 0x100;

    auto call = std::async(std::launch::async, [fd, &overflowing] {
        WriteOutcome outcome;
        const auto wallStart = std::chrono::steady_clock::now();
        const auto cpuStart = ThreadCpuTime();
        outcome.written =
            WriteAll(fd, std::string_view(reinterpret_cast<const char*>(&overflowing), sizeof overflowing));
        outcome.cpu = ThreadCpuTime() - cpuStart;
        outcome.wall = std::chrono::steady_clock::now() - wallStart;
        return outcome;
    });
    const bool returned = call.wait_for(30s) == std::future_status::ready;
    if (!returned) {
        // An empty counter lets the write through: a wait without end fails the test instead of hanging it.
        std::uint64_t count = 0;
        EXPECT_EQ(::read(fd, &count, sizeof count), static_cast<ssize_t>(sizeof count));
    }
    const WriteOutcome outcome = call.get();
    ::close(fd);

    ASSERT_TRUE(returned) << "WriteAll still waiting after 30 s";
    EXPECT_FALSE(outcome.written);
    EXPECT_GE(outcome.wall, limit);
    // Waiting costs next to nothing; a loop that asks again at once burns a large share of the wall time,
    // even on a machine so busy that it gets only part of a core.
    EXPECT_LT(outcome.cpu, limit / 10)
        << std::chrono::duration_cast<std::chrono::milliseconds>(outcome.cpu).count() << " ms of CPU time";
}

} // namespace
