// A device that answers without end, drips its answer for ever, sends more than a reply may hold, declares
// a terabyte and sends a few bytes, or packs millions of lines or fields, a huge field or invalid bytes into
// a reply that fits: every request ends with the outcome it is due, a wait that could last for ever ends
// within its bound, and the process's memory stays small meanwhile.

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>

#include <QPushButton>

#include "Application.h"
#include "DenseAnswers.h"
#include "Exceptions.h"
#include "FormFixture.h"
#include "IdHTTP.h"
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
    // What is held now, of what was freed too little to count.
    testing::AssertionResult HeldAboveStartMiB(long& mib) const {
        ::malloc_trim(0);
        const std::optional<long> residentKiB = StatusKiB("VmRSS:");
        if (!residentKiB)
            return testing::AssertionFailure() << "cannot read VmRSS from /proc/self/status";
        mib = (*residentKiB - startKiB_) / 1024;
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
    DeclaredTerabyte, // a Content-Length of 10^12 ahead of 100 bytes, then the connection ends
};

struct ReplyCase {
    Sent sent;
    Misbehaviour how;
    // For the queries, the answer's bytes; nullptr for realistic ones (the table's first of each request).
    const DenseAnswer* dense;
};

// Names for the cases, in the order of each enumeration.
constexpr const char* SentNames[] = {"SamplesGet", "StatusGet", "StartPost", "StopPostOnClose"};
constexpr const char* MisbehaviourNames[] = {"EndlessFastChunkedBody", "EndlessDrip", "OneBytePastTheLimit",
                                             "ExactlyTheLimit", "DeclaredTerabyteWithAFewBytes"};

AnswerTo AnswerToOf(Sent sent) {
    return sent == Sent::SamplesGet ? AnswerTo::Samples : AnswerTo::Status;
}

// The first answer of the table to that request: realistic rows or status text.
const DenseAnswer& RealisticAnswer(AnswerTo to) {
    for (const DenseAnswer& answer : DenseAnswers())
        if (answer.to == to)
            return answer;
    throw std::logic_error("no answer for the request");
}

std::vector<ReplyCase> Cases() {
    std::vector<ReplyCase> cases;
    for (Sent sent : {Sent::SamplesGet, Sent::StatusGet, Sent::StartPost, Sent::StopPostOnClose})
        for (Misbehaviour how :
             {Misbehaviour::EndlessFast, Misbehaviour::EndlessDrip, Misbehaviour::PastTheLimit,
              Misbehaviour::AtTheLimit, Misbehaviour::DeclaredTerabyte})
            cases.push_back({sent, how, nullptr});
    // Answers that fit but are dense in lines, fields, huge fields or invalid bytes, sent chunked: the
    // queries take them.
    for (const DenseAnswer& answer : DenseAnswers())
        if (&answer != &RealisticAnswer(answer.to))
            cases.push_back({answer.to == AnswerTo::Samples ? Sent::SamplesGet : Sent::StatusGet,
                             Misbehaviour::AtTheLimit, &answer});
    return cases;
}

std::string CaseName(const testing::TestParamInfo<ReplyCase>& info) {
    const ReplyCase& c = info.param;
    return std::string(SentNames[static_cast<int>(c.sent)]) + "_" +
           MisbehaviourNames[static_cast<int>(c.how)] + (c.dense ? std::string("Of") + c.dense->name : "");
}

// A good answer of exactly the limit's size to the request: its last row is row 7, and a status answer
// reports the schedule running. The run switch's answers are JSON of that size.
std::shared_ptr<const std::string> FullBody(const ReplyCase& c) {
    if (c.sent == Sent::StartPost || c.sent == Sent::StopPostOnClose) {
        std::string body = "{\"log\": \"";
        while (body.size() + 10 + 2 <= ReplyLimitBytes)
            body += "0123456789";
        body.append(ReplyLimitBytes - body.size() - 2, ' ');
        return std::make_shared<const std::string>(body + "\"}");
    }
    const DenseAnswer& answer = c.dense ? *c.dense : RealisticAnswer(AnswerToOf(c.sent));
    return std::make_shared<const std::string>(answer.body(ReplyLimitBytes));
}

// A device that would go on for ever gives up after this, so that a client without a bound fails the
// case instead of hanging it.
constexpr auto EndlessGivesUpAfter = std::chrono::seconds(30);

// A sized answer goes with its Content-Length; `chunked` sends it without, as a body that curl inflates from
// a compressed transfer would come.
FakeReply Misbehaving(Misbehaviour how, const std::shared_ptr<const std::string>& fullBody, bool chunked,
                      const char* contentType) {
    FakeReply reply;
    reply.ContentType = contentType;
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
    case Misbehaviour::DeclaredTerabyte:
        reply.Length = 1'000'000'000'000;
        // More than a string holds in place, so that the body reserves room for what is declared.
        reply.Piece = [](std::uint64_t sent) { return sent == 0 ? std::string(100, '7') : std::string(); };
        break;
    }
    return reply;
}

class ReplyLimitTest : public FormFixture, public testing::WithParamInterface<ReplyCase> {
  protected:
    ResidentMemory memory;
    // Above the case's start, while the error is handled: its dialog waits that long.
    long heldMiB = -1;
};

TEST_P(ReplyLimitTest, EndsWithItsOutcomeAndHoldsLittleMemory) {
    const ReplyCase& c = GetParam();
    // Only a wait that could last for ever is timed, under short bounds; the others may take what a busy
    // machine needs to move 16 MiB.
    const bool endless = c.how == Misbehaviour::EndlessFast || c.how == Misbehaviour::EndlessDrip;
    const char* const raises = c.dense ? c.dense->errorClass : nullptr;
    // The queries take a transfer error as a failed request; any other error reaches the error handler.
    const bool failsAsRequest = raises != nullptr && std::string_view(raises) == "EIdException";
    const bool fits = c.how == Misbehaviour::AtTheLimit && !failsAsRequest;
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
    const char* const contentType = c.dense                      ? c.dense->contentType
                                    : c.sent == Sent::SamplesGet ? "text/csv"
                                                                 : "application/json";
    const FakeReply reply = Misbehaving(c.how, FullBody(c), c.dense != nullptr, contentType);
    const std::size_t linesBefore = LogLines().size();

    // While the error is handled (its dialog waiting, for as long as nobody answers), the reply is gone
    // and only the error's bounded message is held.
    Application->SetErrorRecorderForTesting([this](const std::string& className, const std::string& message) {
        errors.push_back({className, message});
        EXPECT_TRUE(memory.HeldAboveStartMiB(heldMiB));
    });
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
    if (heldMiB >= 0)
        std::printf("held while the error was handled: %ld MiB\n", heldMiB);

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
        if (raises && !failsAsRequest) {
            // The row's index is taken before the field that raises; nothing is logged.
            EXPECT_EQ(LastSampleIndex, 7u);
            EXPECT_TRUE(lines.empty());
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].ClassName, raises);
            EXPECT_NE(errors[0].Message.find(c.dense->messagePart), std::string::npos)
                << errors[0].Message.substr(0, 100) << "..."
                << errors[0].Message.substr(errors[0].Message.size() - 100);
            EXPECT_LE(errors[0].Message.size(), MaxMessageBytes);
            EXPECT_GE(heldMiB, 0);
            EXPECT_LT(heldMiB, 8);
        } else if (fits) {
            EXPECT_EQ(LastSampleIndex, 7u);
            EXPECT_THAT(lines, testing::ElementsAre(testing::StartsWith("7;")));
            EXPECT_TRUE(errors.empty()) << errors[0].Message.substr(0, 200);
        } else {
            EXPECT_EQ(lines, std::vector<std::string>{"Failed to connect to device."});
            EXPECT_TRUE(errors.empty()) << errors[0].Message.substr(0, 200);
        }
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
            const char* expected =
                c.how == Misbehaviour::EndlessDrip ? "^Operation timed out after "
                : c.how == Misbehaviour::EndlessFast
                    ? "^(The reply is larger than 16 MiB|Operation timed out after [0-9]+ "
                      "milliseconds with [0-9]+ bytes received) \\(POST http://"
                : c.how == Misbehaviour::DeclaredTerabyte
                    ? "^transfer closed with 999999999900 bytes remaining to read \\(POST http://"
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
    // The queries swallow their failure; asked directly, the transfer ends as the short reply it is, with no
    // more room asked for than a reply may hold (an allocation of the declared terabyte would fail), or
    // as a reply whose text is too large.
    if ((c.how == Misbehaviour::DeclaredTerabyte || failsAsRequest) &&
        (c.sent == Sent::SamplesGet || c.sent == Sent::StatusGet)) {
        TIdHTTP http;
        const std::string path =
            c.sent == Sent::SamplesGet ? FakeDevice::SamplesPath(0) : std::string(FakeDevice::StatusPath);
        try {
            http.Get(device.BaseURL() + path);
            ADD_FAILURE() << "the reply was taken";
        } catch (const EIdException& e) {
            EXPECT_THAT(e.Message, testing::StartsWith(
                                       failsAsRequest ? c.dense->messagePart
                                                      : "transfer closed with 999999999900 bytes remaining"));
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not a transfer error: " << e.what();
        }
    }
    Running = false;
}

INSTANTIATE_TEST_SUITE_P(EveryRequest, ReplyLimitTest, testing::ValuesIn(Cases()), CaseName);

} // namespace
