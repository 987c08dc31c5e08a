// A device that answers without end, drips its answer for ever, sends more than a reply may hold, or
// packs millions of short lines or invalid bytes into a reply that fits: every request ends with the
// outcome it is due, a wait that could last for ever ends within its bound, and the process's memory
// stays small meanwhile.

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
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

// The process's resident memory at Reset, and its peak since then. Each step must work: a probe that
// cannot read or reset the figures fails the case instead of measuring nothing.
class ResidentMemory {
  public:
    testing::AssertionResult Reset() {
        // Memory freed before would be reused unseen.
        ::malloc_trim(0);
        // "5" resets the peak ("high water mark") to the present size.
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5" << std::flush;
        if (!clear)
            return testing::AssertionFailure() << "cannot reset the peak through /proc/self/clear_refs";
        const std::optional<long> residentKiB = StatusKiB("VmRSS:");
        const std::optional<long> peakKiB = StatusKiB("VmHWM:");
        if (!residentKiB || !peakKiB)
            return testing::AssertionFailure() << "cannot read VmRSS and VmHWM from /proc/self/status";
        if (*peakKiB > *residentKiB + 4 * 1024)
            return testing::AssertionFailure()
                   << "the peak was not reset: " << *peakKiB << " KiB against " << *residentKiB << " KiB now";
        startKiB_ = *residentKiB;
        return testing::AssertionSuccess();
    }
    testing::AssertionResult PeakAboveStartMiB(long& mib) const {
        const std::optional<long> peakKiB = StatusKiB("VmHWM:");
        if (!peakKiB)
            return testing::AssertionFailure() << "cannot read VmHWM from /proc/self/status";
        mib = (*peakKiB - startKiB_) / 1024;
        return testing::AssertionSuccess();
    }

  private:
    static std::optional<long> StatusKiB(const std::string& field) {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind(field, 0) == 0)
                return std::atol(line.c_str() + field.size());
        return std::nullopt;
    }
    long startKiB_ = 0;
};

constexpr std::uint64_t ReplyLimitBytes = 16 * 1024 * 1024;

// The request that meets the device's answer.
enum class Sent { SamplesGet, StatusGet, StartPost, StopPostOnClose };

// How the device answers.
enum class Misbehaviour {
    EndlessFast, // a chunked body without end, as fast as it goes
    EndlessDrip, // a byte each 100 ms, never idle for long
    PastTheLimit,
    AtTheLimit,
};

// What the body of a sized answer holds before its last row or status text.
enum class Filling {
    Rows,         // rows as the device writes them (or, for the status, text of the usual size)
    LineEnds,     // nothing but "\n"
    CrLfLineEnds, // nothing but "\r\n"
    ShortLines,   // "1\n" after "1\n"
    InvalidBytes, // 0xFF, no UTF-8 at all: each becomes three bytes in the decoded text
};

struct ReplyCase {
    Sent sent;
    Misbehaviour how;
    Filling filling;
};

// Names for the cases, in the order of each enumeration.
constexpr const char* SentNames[] = {"SamplesGet", "StatusGet", "StartPost", "StopPostOnClose"};
constexpr const char* MisbehaviourNames[] = {"EndlessFastChunkedBody", "EndlessDrip", "OneBytePastTheLimit",
                                             "ExactlyTheLimit"};
constexpr const char* FillingNames[] = {"", "OfLineEnds", "OfCrLfLineEnds", "OfShortLines", "OfInvalidBytes"};
// What each dense filling repeats (rows have bodies of their own).
constexpr const char* Fillers[] = {"", "\n", "\r\n", "1\n", "\xFF"};

std::vector<ReplyCase> Cases() {
    std::vector<ReplyCase> cases;
    for (Sent sent : {Sent::SamplesGet, Sent::StatusGet, Sent::StartPost, Sent::StopPostOnClose})
        for (Misbehaviour how : {Misbehaviour::EndlessFast, Misbehaviour::EndlessDrip,
                                 Misbehaviour::PastTheLimit, Misbehaviour::AtTheLimit})
            cases.push_back({sent, how, Filling::Rows});
    // Answers that fit but hold millions of lines or invalid bytes, sent chunked: the queries take them.
    for (Sent sent : {Sent::SamplesGet, Sent::StatusGet})
        for (Filling filling :
             {Filling::LineEnds, Filling::CrLfLineEnds, Filling::ShortLines, Filling::InvalidBytes})
            cases.push_back({sent, Misbehaviour::AtTheLimit, filling});
    return cases;
}

std::string CaseName(const testing::TestParamInfo<ReplyCase>& info) {
    const ReplyCase& c = info.param;
    return std::string(SentNames[static_cast<int>(c.sent)]) + "_" +
           MisbehaviourNames[static_cast<int>(c.how)] + FillingNames[static_cast<int>(c.filling)];
}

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

const char* const RunningStatus = "{\"status\": \"running\"}";

// A good answer of exactly the limit's size to the request, filled as asked: its last row is row 7, and a
// status answer reports the schedule running.
std::shared_ptr<const std::string> FullBody(Sent sent, Filling filling) {
    const std::string lastRow = "\r\n" + GoodRow(7) + "\r\n";
    const char* const filler = Fillers[static_cast<int>(filling)];
    switch (sent) {
    case Sent::SamplesGet:
        if (filling == Filling::Rows)
            return BodyOf(ReplyLimitBytes, "", GoodRow(3) + "\r\n", GoodRow(7) + "\r\n");
        return BodyOf(ReplyLimitBytes, "", filler, lastRow);
    case Sent::StatusGet:
        if (filling == Filling::Rows)
            return BodyOf(ReplyLimitBytes, "{\"status\": \"running\", \"log\": \"", "0123456789", "\"}");
        return BodyOf(ReplyLimitBytes, "", filler, RunningStatus);
    case Sent::StartPost:
    case Sent::StopPostOnClose:
        break;
    }
    return BodyOf(ReplyLimitBytes, "{\"log\": \"", "0123456789", "\"}");
}

// A device that would go on for ever gives up after this, so that a client without a bound fails the
// case instead of hanging it.
constexpr auto EndlessGivesUpAfter = std::chrono::seconds(30);

// A sized answer goes with its Content-Length; `chunked` sends it without, as a body that curl inflates from
// a compressed transfer would come.
FakeReply Misbehaving(Misbehaviour how, const std::shared_ptr<const std::string>& fullBody, bool chunked) {
    FakeReply reply;
    reply.ContentType = "text/plain";
    switch (how) {
    case Misbehaviour::EndlessFast: {
        // It also ends after 256 MiB, so that a client without a limit fails the case instead of filling
        // the machine's memory.
        const auto block = std::make_shared<const std::string>(fullBody->substr(0, 64 * 1024));
        const auto began = std::chrono::steady_clock::now();
        reply.Piece = [block, began](std::uint64_t sent) {
            const bool more =
                sent < 256 * 1024 * 1024 && std::chrono::steady_clock::now() - began < EndlessGivesUpAfter;
            return more ? *block : std::string();
        };
        break;
    }
    case Misbehaviour::EndlessDrip: {
        reply.PieceDelayMs = 100;
        const std::uint64_t bytes =
            std::chrono::milliseconds(EndlessGivesUpAfter).count() / reply.PieceDelayMs;
        reply.Piece = [bytes](std::uint64_t sent) { return sent < bytes ? std::string("7") : std::string(); };
        break;
    }
    case Misbehaviour::PastTheLimit:
    case Misbehaviour::AtTheLimit: {
        // The full body, and one blank more past the limit.
        const std::uint64_t size = fullBody->size() + (how == Misbehaviour::PastTheLimit ? 1 : 0);
        if (!chunked)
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

class ReplyLimitTest : public FormFixture, public testing::WithParamInterface<ReplyCase> {};

TEST_P(ReplyLimitTest, EndsWithItsOutcomeAndHoldsLittleMemory) {
    const ReplyCase& c = GetParam();
    // Only a wait that could last for ever is timed, under short bounds; the others may take what a busy
    // machine needs to move 16 MiB.
    const bool endless = c.how == Misbehaviour::EndlessFast || c.how == Misbehaviour::EndlessDrip;
    const bool fits = c.how == Misbehaviour::AtTheLimit;
    const BoundedWait wait(endless ? 2000 : 60000);

    device.SetScheduleRunning(c.sent == Sent::StopPostOnClose);
    device.Script(FakeResource::StatusPost, FakeReply{200, "{}", "application/json", 0, ""});
    device.Script(FakeResource::Samples, FakeReply{200, "", "text/csv", 0, ""});
    TForm1& f = CreateForm();
    if (endless) {
        f.RESTRequestStart->ConnectTimeout = 500;
        f.RESTRequestStart->ReadTimeout = 1500;
        f.RESTRequestStop->ConnectTimeout = 300;
        f.RESTRequestStop->ReadTimeout = 1200;
    }
    const FakeReply reply = Misbehaving(c.how, FullBody(c.sent, c.filling), c.filling != Filling::Rows);
    const std::size_t linesBefore = LogLines().size();

    ResidentMemory memory;
    ASSERT_TRUE(memory.Reset());
    const auto began = std::chrono::steady_clock::now();
    switch (c.sent) {
    case Sent::SamplesGet:
        device.Script(FakeResource::Samples, reply);
        Running = true;
        Poll();
        break;
    case Sent::StatusGet:
        device.Script(FakeResource::StatusGet, reply);
        EXPECT_EQ(f.ScheduleRunning(), fits);
        break;
    case Sent::StartPost:
        device.Script(FakeResource::StatusPost, reply);
        f.Button1->click();
        break;
    case Sent::StopPostOnClose:
        device.Script(FakeResource::StatusPost, reply);
        EXPECT_TRUE(f.close());
        break;
    }
    const auto took = std::chrono::steady_clock::now() - began;
    long peakMiB = 0;
    ASSERT_TRUE(memory.PeakAboveStartMiB(peakMiB));
    std::printf("peak memory above the start of the case: %ld MiB, in %lld ms\n", peakMiB,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));

    // The device gives up after 30 s; a bounded wait of 2 s ends long before, however busy the machine.
    if (endless) {
        EXPECT_LT(took, EndlessGivesUpAfter / 2);
    }
    EXPECT_LT(peakMiB, 100);
    if (c.sent == Sent::StartPost || c.sent == Sent::StopPostOnClose) {
        // Nothing of a run-switch reply is kept.
        EXPECT_LT(peakMiB, 8);
        EXPECT_EQ(f.RESTResponseStart->Content, "");
        EXPECT_EQ(f.RESTResponseStop->Content, "");
    }

    const std::vector<std::string> all = LogLines();
    const std::vector<std::string> lines(all.begin() + static_cast<long>(linesBefore), all.end());
    switch (c.sent) {
    case Sent::SamplesGet:
        EXPECT_EQ(Running, fits);
        if (fits) {
            EXPECT_EQ(LastSampleIndex, 7u);
            EXPECT_THAT(lines, testing::ElementsAre(testing::StartsWith("7;")));
        } else {
            EXPECT_EQ(lines, std::vector<std::string>{"Failed to connect to device."});
        }
        EXPECT_TRUE(errors.empty()) << errors[0].Message;
        break;
    case Sent::StatusGet:
        if (fits)
            EXPECT_EQ(lines, std::vector<std::string>{"Schedule currently running"});
        else
            EXPECT_EQ(lines, (std::vector<std::string>{"Connection failed.", "Schedule currently stopped"}));
        EXPECT_TRUE(errors.empty()) << errors[0].Message;
        break;
    case Sent::StartPost:
        EXPECT_TRUE(Running);
        if (fits) {
            EXPECT_EQ(lines, (std::vector<std::string>{"Schedule currently stopped", "Starting schedule"}));
            EXPECT_TRUE(errors.empty()) << errors[0].Message;
        } else {
            EXPECT_EQ(lines, std::vector<std::string>{"Schedule currently stopped"});
            EXPECT_THAT(errors,
                        testing::ElementsAre(testing::Field(&RecordedError::ClassName, "ERESTException")));
            // On a busy machine an endless body may meet the short time-out before it passes the limit;
            // the sized case shows the limit's own message.
            const char* expected = c.how == Misbehaviour::EndlessDrip ? "^Operation timed out after "
                                   : c.how == Misbehaviour::EndlessFast
                                       ? "^(The reply is larger than 16 MiB|Operation timed out after [0-9]+ "
                                         "milliseconds with [0-9]+ bytes received) \\(POST http://"
                                       : "^The reply is larger than 16 MiB \\(POST http://";
            for (const RecordedError& e : errors)
                EXPECT_THAT(e.Message, testing::ContainsRegex(expected));
        }
        break;
    case Sent::StopPostOnClose:
        // The window closes whatever the stop request met.
        EXPECT_EQ(lines, (std::vector<std::string>{"Schedule currently running", "Stopping schedule"}));
        EXPECT_TRUE(errors.empty()) << errors[0].Message;
        break;
    }
    Running = false;
}

INSTANTIATE_TEST_SUITE_P(EveryRequest, ReplyLimitTest, testing::ValuesIn(Cases()), CaseName);

} // namespace
