// A device that answers without end, drips its answer for ever or sends more than a reply may hold:
// every request ends within its bound, with the error or success it is due, and the process's memory stays
// small meanwhile.

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include <QPushButton>

#include "FormFixture.h"
#include "REST.h"

// The sanitizer build holds freed memory back to catch late uses of it; measured here, that would count
// as the program's own. So this binary, which measures memory, keeps none back.
extern "C" [[gnu::used]] const char* __asan_default_options() {
    return "quarantine_size_mb=0";
}

namespace {

// The process's resident memory at Reset, and its peak since then.
class ResidentMemory {
  public:
    ResidentMemory() { Reset(); }
    void Reset() {
        // Memory freed before would be reused unseen.
        ::malloc_trim(0);
        // "5" resets the peak ("high water mark") to the present size.
        std::ofstream("/proc/self/clear_refs") << "5";
        startKiB_ = StatusKiB("VmRSS:");
    }
    long PeakAboveStartMiB() const { return (StatusKiB("VmHWM:") - startKiB_) / 1024; }

  private:
    static long StatusKiB(const std::string& field) {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind(field, 0) == 0)
                return std::atol(line.c_str() + field.size());
        return 0;
    }
    long startKiB_ = 0;
};

constexpr std::uint64_t ReplyLimitBytes = 16 * 1024 * 1024;

// A body of exactly `size` bytes: `head`, `filler` as often as it fits, blanks, then `tail`.
std::shared_ptr<const std::string> BodyOf(std::uint64_t size, const std::string& head,
                                          const std::string& filler, const std::string& tail) {
    auto body = std::make_shared<std::string>(head);
    body->reserve(size);
    while (body->size() + filler.size() + tail.size() <= size)
        *body += filler;
    body->append(size - body->size() - tail.size(), ' ');
    *body += tail;
    return body;
}

// How a misbehaving device answers.
enum class Misbehaviour { EndlessFast, EndlessDrip, PastTheLimit, AtTheLimit };

FakeReply Misbehaving(Misbehaviour how, const std::shared_ptr<const std::string>& fullBody) {
    FakeReply reply;
    reply.ContentType = "text/plain";
    switch (how) {
    case Misbehaviour::EndlessFast: {
        // It ends after 256 MiB only so that a client without a limit fails the test instead of filling
        // the machine's memory.
        const auto block = std::make_shared<const std::string>(fullBody->substr(0, 64 * 1024));
        reply.Piece = [block](std::uint64_t sent) {
            return sent < 256 * 1024 * 1024 ? *block : std::string();
        };
        break;
    }
    case Misbehaviour::EndlessDrip:
        // A byte each 100 ms: never idle for long. It ends after 10 s only so that a request without a
        // bound fails the test instead of hanging it.
        reply.PieceDelayMs = 100;
        reply.Piece = [](std::uint64_t sent) { return sent < 100 ? std::string("7") : std::string(); };
        break;
    case Misbehaviour::PastTheLimit:
    case Misbehaviour::AtTheLimit: {
        // The full body, and one blank more past the limit.
        const std::uint64_t size = fullBody->size() + (how == Misbehaviour::PastTheLimit ? 1 : 0);
        reply.Length = size;
        reply.Piece = [fullBody, size](std::uint64_t sent) {
            if (sent >= size)
                return std::string();
            return sent < fullBody->size() ? fullBody->substr(sent, 64 * 1024) : std::string(" ");
        };
        break;
    }
    }
    return reply;
}

const char* NameOf(Misbehaviour how) {
    switch (how) {
    case Misbehaviour::EndlessFast:
        return "endless fast chunked body";
    case Misbehaviour::EndlessDrip:
        return "endless drip";
    case Misbehaviour::PastTheLimit:
        return "one byte past the limit";
    case Misbehaviour::AtTheLimit:
        return "exactly the limit";
    }
    return "";
}

} // namespace

using ReplyLimitTest = FormFixture;

TEST_F(ReplyLimitTest, AReplyThatNeverEndsOrPassesTheLimitEndsWithinItsBoundAndHoldsLittleMemory) {
    const int queryBoundMs = 2000;
    const BoundedWait wait(queryBoundMs);
    const int startConnectMs = 500, startReadMs = 1500, stopConnectMs = 300, stopReadMs = 1200;
    // Timers, the scheduler and the sanitizer build add to the bound.
    const int slackMs = 1500;

    enum class Sent { SamplesGet, StatusGet, StartPost, StopPostOnClose };
    struct Request {
        Sent sent;
        const char* name;
        int boundMs;
        std::shared_ptr<const std::string> body; // a good answer of exactly the limit's size
    };
    const std::string row = GoodRow(3) + "\r\n";
    const Request samples{Sent::SamplesGet, "samples GET", queryBoundMs,
                          BodyOf(ReplyLimitBytes, "", row, GoodRow(7) + "\r\n")};
    const Request status{
        Sent::StatusGet, "status GET", queryBoundMs,
        BodyOf(ReplyLimitBytes, "{\"status\": \"running\", \"log\": \"", "0123456789", "\"}")};
    const Request start{Sent::StartPost, "start POST", startConnectMs + startReadMs,
                        BodyOf(ReplyLimitBytes, "{\"log\": \"", "0123456789", "\"}")};
    const Request stopOnClose{Sent::StopPostOnClose, "stop POST on close", stopConnectMs + stopReadMs,
                              start.body};

    ResidentMemory memory;
    long worstPeakMiB = 0;
    for (const Request* request : {&samples, &status, &start, &stopOnClose}) {
        const Sent sent = request->sent;
        for (Misbehaviour how : {Misbehaviour::EndlessFast, Misbehaviour::EndlessDrip,
                                 Misbehaviour::PastTheLimit, Misbehaviour::AtTheLimit}) {
            SCOPED_TRACE(std::string(request->name) + ", " + NameOf(how));
            const bool fits = how == Misbehaviour::AtTheLimit;
            errors.clear();
            device.SetScheduleRunning(false);
            device.Script(FakeResource::StatusPost, FakeReply{200, "{}", "application/json", 0, ""});
            device.Script(FakeResource::Samples, FakeReply{200, "", "text/csv", 0, ""});
            TForm1& f = CreateForm();
            f.RESTRequestStart->ConnectTimeout = startConnectMs;
            f.RESTRequestStart->ReadTimeout = startReadMs;
            f.RESTRequestStop->ConnectTimeout = stopConnectMs;
            f.RESTRequestStop->ReadTimeout = stopReadMs;
            const FakeReply reply = Misbehaving(how, request->body);
            const std::size_t linesBefore = LogLines().size();

            memory.Reset();
            const auto began = std::chrono::steady_clock::now();
            if (sent == Sent::SamplesGet) {
                device.Script(FakeResource::Samples, reply);
                Running = true;
                Poll();
            } else if (sent == Sent::StatusGet) {
                device.Script(FakeResource::StatusGet, reply);
                EXPECT_EQ(f.ScheduleRunning(), fits);
            } else if (sent == Sent::StartPost) {
                device.Script(FakeResource::StatusPost, reply);
                f.Button1->click();
            } else {
                device.SetScheduleRunning(true);
                device.Script(FakeResource::StatusPost, reply);
                EXPECT_TRUE(f.close());
            }
            const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - began)
                                    .count();
            const long peakMiB = memory.PeakAboveStartMiB();
            worstPeakMiB = std::max(worstPeakMiB, peakMiB);

            EXPECT_LT(tookMs, request->boundMs + slackMs);
            EXPECT_LT(peakMiB, 100);
            const std::vector<std::string> all = LogLines();
            const std::vector<std::string> lines(all.begin() + static_cast<long>(linesBefore), all.end());
            if (sent == Sent::SamplesGet) {
                EXPECT_EQ(Running, fits);
                if (fits) {
                    EXPECT_EQ(LastSampleIndex, 7u);
                    ASSERT_EQ(lines.size(), 1u);
                    EXPECT_EQ(lines[0].substr(0, 2), "7;");
                } else {
                    EXPECT_EQ(lines, std::vector<std::string>{"Failed to connect to device."});
                }
                EXPECT_TRUE(errors.empty());
            } else if (sent == Sent::StatusGet) {
                const std::vector<std::string> expected =
                    fits ? std::vector<std::string>{"Schedule currently running"}
                         : std::vector<std::string>{"Connection failed.", "Schedule currently stopped"};
                EXPECT_EQ(lines, expected);
                EXPECT_TRUE(errors.empty());
            } else if (sent == Sent::StartPost) {
                EXPECT_TRUE(Running);
                if (fits) {
                    EXPECT_EQ(lines,
                              (std::vector<std::string>{"Schedule currently stopped", "Starting schedule"}));
                    EXPECT_TRUE(errors.empty()) << errors[0].Message;
                } else {
                    EXPECT_EQ(lines, std::vector<std::string>{"Schedule currently stopped"});
                    ASSERT_EQ(errors.size(), 1u);
                    EXPECT_EQ(errors[0].ClassName, "ERESTException");
                    EXPECT_THAT(
                        errors[0].Message,
                        testing::ContainsRegex(how == Misbehaviour::EndlessDrip
                                                   ? "timed out after"
                                                   : "^The reply is larger than 16 MiB \\(POST http://"));
                }
            } else {
                // The window closes whatever the stop request met.
                EXPECT_EQ(lines,
                          (std::vector<std::string>{"Schedule currently running", "Stopping schedule"}));
                EXPECT_TRUE(errors.empty());
            }
            Running = false;
        }
    }
    std::printf("peak memory above the start of a case, worst case: %ld MiB\n", worstPeakMiB);
}
