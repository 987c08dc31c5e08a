// Faults in the middle of a run: the device going away, answering slowly or sending garbage, the error
// dialog itself, and a settings file that can no longer be written. After each, nothing measured before is
// lost and the window keeps working.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "Application.h"
#include "DoubleEdit.h"
#include "FormFixture.h"
#include "IdHTTP.h"
#include "Memo.h"
#include "RtDoubleVector.h"
#include "Thermocouples.h"

namespace {

FakeReply Reply(int status, std::string body, std::string contentType = "text/csv") {
    FakeReply reply;
    reply.Status = status;
    reply.Body = std::move(body);
    reply.ContentType = std::move(contentType);
    return reply;
}

std::string Row(std::uint64_t index, const std::string& sensorVolts, const std::string& thermocoupleVolts,
                const std::string& thermistorOhms) {
    return std::to_string(index) + "," + sensorVolts + "," + thermocoupleVolts + "," + thermistorOhms;
}

// The thermocouple voltage of 900 °C, where pO2 is computed.
std::string HotVolts() {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", TemperatureToEmf(tcS, 900) / 1e6);
    return text;
}

// "<index>;..." as the poll writes it; status lines begin with a letter.
bool IsDataLine(const std::string& line) {
    const std::size_t digits = line.find_first_not_of("0123456789");
    return digits > 0 && digits != std::string::npos && line[digits] == ';';
}

// What the window holds of the run so far.
struct Measured {
    std::vector<std::string> Lines;
    std::vector<double> Times, Temperatures, Oxygen;
};

} // namespace

class FaultTest : public FormFixture {
  protected:
    // A device whose schedule follows the run switch, with one new sample per samples request while it
    // runs (rows from the asked index up to the newest, as the real device answers).
    void ServeARisingRun() {
        device.Script(FakeResource::StatusGet, [this](const RecordedRequest&) {
            return Reply(200, scheduleRunning ? "{\"status\": \"running\"}" : "{\"status\": \"stopped\"}",
                         "application/json");
        });
        device.Script(FakeResource::StatusPost, [this](const RecordedRequest& r) {
            scheduleRunning = r.Body.find("true") != std::string::npos;
            return Reply(200, "{}", "application/json");
        });
        device.Script(FakeResource::Samples, [this](const RecordedRequest& r) {
            const std::uint64_t newest = ++newestIndex;
            std::string body;
            for (std::uint64_t i = std::max<std::uint64_t>(r.SampleStart.value_or(0), 1); i <= newest; ++i)
                body += GoodRow(i) + "\r\n";
            return Reply(200, body);
        });
    }
    // The window, its acquisition started against that device.
    TForm1& StartARisingRun() {
        TForm1& f = CreateForm();
        ServeARisingRun();
        f.Button1->click();
        return f;
    }
    // Every samples request gets this body; `answers` counts them.
    void Answer(std::string body) {
        auto shared = std::make_shared<const std::string>(std::move(body));
        device.Script(FakeResource::Samples, [this, shared](const RecordedRequest&) {
            ++answers;
            return Reply(200, *shared);
        });
    }
    Measured Now() const {
        Measured m;
        m.Lines = LogLines();
        for (int i = 0; i < form->RtDoubleVectorTime->Count(); ++i) {
            m.Times.push_back(form->RtDoubleVectorTime->Value(i));
            m.Temperatures.push_back(form->RtDoubleVectorTemp->Value(i));
            m.Oxygen.push_back(form->RtDoubleVectorpO2->Value(i));
        }
        return m;
    }
    std::size_t DataLines() const {
        std::size_t n = 0;
        for (const std::string& line : LogLines())
            n += IsDataLine(line) ? 1 : 0;
        return n;
    }
    int Points() const { return form->RtDoubleVectorTime->Count(); }
    // Everything measured before is still there, in place, and every data line has its point.
    void ExpectKept(const Measured& before) const {
        const Measured now = Now();
        ASSERT_GE(now.Lines.size(), before.Lines.size());
        EXPECT_TRUE(std::equal(before.Lines.begin(), before.Lines.end(), now.Lines.begin()));
        ASSERT_GE(now.Times.size(), before.Times.size());
        for (std::size_t i = 0; i < before.Times.size(); ++i) {
            EXPECT_EQ(now.Times[i], before.Times[i]);
            EXPECT_EQ(now.Temperatures[i], before.Temperatures[i]);
            EXPECT_EQ(now.Oxygen[i], before.Oxygen[i]);
        }
        EXPECT_EQ(now.Temperatures.size(), now.Times.size());
        EXPECT_EQ(now.Oxygen.size(), now.Times.size());
        EXPECT_EQ(DataLines(), now.Times.size());
    }
    std::size_t Count(const std::string& line) const {
        const std::vector<std::string> lines = LogLines();
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
    }
    // Serves the next good row and polls once: it must be taken.
    void TakeAGoodRow() {
        const std::uint64_t next = LastSampleIndex + 1;
        const int points = Points();
        Answer(GoodRow(next) + "\r\n");
        Poll();
        EXPECT_EQ(LastSampleIndex, next);
        EXPECT_EQ(Points(), points + 1);
    }

    // The crash reporter's file, which every test of this binary appends to.
    static std::size_t ReportSize() {
        struct stat info {};
        return ::stat(Application->BugReportPath().c_str(), &info) == 0
                   ? static_cast<std::size_t>(info.st_size)
                   : 0u;
    }
    static std::string ReportSince(std::size_t offset) {
        std::ifstream report(Application->BugReportPath(), std::ios::binary);
        report.seekg(static_cast<std::streamoff>(offset));
        std::stringstream appended;
        appended << report.rdbuf();
        return appended.str();
    }

    // What the real error dialog showed.
    struct ShownDialog {
        bool Seen = false;
        int Width = 0;
        QString Texts; // its labels, a line each
    };
    // Once the event loop runs in the next modal dialog (while `context` lives): what it shows, then
    // Continue.
    static void ContinueTheNextDialog(QObject& context, ShownDialog& shown) {
        QTimer::singleShot(0, &context, [&shown] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog == nullptr)
                return;
            shown.Seen = true;
            shown.Width = dialog->frameGeometry().width();
            for (const QLabel* label : dialog->findChildren<QLabel*>())
                shown.Texts += label->text() + "\n";
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->text().contains("Continue"))
                    button->click();
        });
    }

    static int VisibleErrorDialogs() {
        int open = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            open += w->isVisible() && w->objectName() == "ErrorDialog" ? 1 : 0;
        return open;
    }
    static void PressContinue(QWidget* dialog) {
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text().contains("Continue"))
                button->click();
    }
    static std::size_t Occurrences(const std::string& text, const std::string& part) {
        std::size_t n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }

    std::atomic<bool> scheduleRunning{false};
    std::atomic<std::uint64_t> newestIndex{0};
    std::atomic<int> answers{0};
};

namespace {

// Closes any modal widget left open once it runs out, so a failing test ends instead of hanging.
class Rescue {
  public:
    explicit Rescue(int ms) {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [] {
            while (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        timer_.start(ms);
    }

  private:
    QTimer timer_;
};

} // namespace

TEST_F(FaultTest, TheDeviceGoesAwayMidRunAndComesBack) {
    struct Case {
        const char* name;
        bool comesBackRunning; // false: it lost its schedule state, as after a power cycle
        std::vector<std::string> restartLines;
    };
    const Case cases[] = {
        {"schedule still running", true, {"Schedule currently running"}},
        {"schedule stopped", false, {"Schedule currently stopped", "Starting schedule"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        scheduleRunning = false;
        TForm1& f = StartARisingRun();
        ProcessEvents(1300);
        ASSERT_TRUE(Running);
        ASSERT_GE(Points(), 2);
        const Measured beforeOutage = Now();
        const std::uint64_t lastTaken = LastSampleIndex;

        device.Stop();
        ProcessEvents(1300);
        EXPECT_FALSE(Running);
        EXPECT_EQ(f.Button1->text(), "Stop");
        EXPECT_EQ(Count("Failed to connect to device."), 1u);
        EXPECT_EQ(LastSampleIndex, lastTaken);
        ExpectKept(beforeOutage);

        // Back on the network: the timer goes on ticking, and nothing asks the device.
        device.Restart();
        scheduleRunning = c.comesBackRunning;
        device.ClearRequests();
        ProcessEvents(1100);
        EXPECT_TRUE(device.Requests().empty());

        // Start again resumes from the last index taken.
        const Measured beforeRestart = Now();
        f.Button1->click();
        EXPECT_TRUE(Running);
        EXPECT_EQ(f.Button1->text(), "Stop");
        const std::vector<std::string> lines = LogLines();
        EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(beforeRestart.Lines.size()),
                                           lines.end()),
                  c.restartLines);
        ProcessEvents(1300);
        const std::vector<std::uint64_t> starts = SampleStarts();
        ASSERT_FALSE(starts.empty());
        EXPECT_EQ(starts.front(), lastTaken);
        EXPECT_GT(LastSampleIndex, lastTaken);
        EXPECT_GT(Points(), static_cast<int>(beforeOutage.Times.size()));
        ExpectKept(beforeRestart);
        EXPECT_TRUE(errors.empty()) << errors[0].Message;
        Running = false;
    }
}

TEST_F(FaultTest, ASlowAnswerIsTakenWithinTheBoundedWaitAndFailsBeyondIt) {
    const BoundedWait wait(400);
    struct Case {
        const char* name;
        int delayMs;
        bool taken;
    };
    const Case cases[] = {{"just under the wait", 150, true}, {"beyond the wait", 900, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm1& f = StartARisingRun();
        ASSERT_TRUE(Running);
        TakeAGoodRow();
        const Measured before = Now();

        FakeReply slow = Reply(200, GoodRow(LastSampleIndex + 1) + "\r\n");
        slow.DelayMs = c.delayMs;
        device.Script(FakeResource::Samples, slow);
        Poll();
        EXPECT_EQ(Running, c.taken);
        EXPECT_EQ(Points(), static_cast<int>(before.Times.size()) + (c.taken ? 1 : 0));
        EXPECT_EQ(Count("Failed to connect to device."), c.taken ? 0u : 1u);
        EXPECT_EQ(f.Button1->text(), "Stop");
        ExpectKept(before);

        if (!c.taken) {
            // Polling is off: the ticks that follow ask nothing.
            device.ClearRequests();
            ProcessEvents(1100);
            EXPECT_TRUE(SampleStarts().empty());
        }
        EXPECT_TRUE(errors.empty());
        Running = false;
    }
}

TEST_F(FaultTest, GarbageFromTheDeviceLosesNoSampleTakenBefore) {
    struct Case {
        const char* name;
        std::function<std::string(std::uint64_t next)> body;
        const char* className; // "" : no error
        std::string message;
        int indexStep; // how far LastSampleIndex moves: 0 or 1
        bool logged;
    };
    const Case cases[] = {
        {"a NUL after the last good row ends the text",
         [](std::uint64_t next) {
             return GoodRow(next) + "\r\n" + std::string(1, '\0') + Row(next + 1, "x", "y", "z") + "\r\n";
         },
         "", "", 1, true},
        {"a NUL first: no text at all",
         [](std::uint64_t next) { return std::string(1, '\0') + GoodRow(next) + "\r\n"; }, "", "", 0, false},
        {"a NUL inside the last row cuts it to three fields",
         [](std::uint64_t next) {
             return std::to_string(next) + ",-0.1," + HotVolts() + std::string(1, '\0') + ",10000\r\n";
         },
         "EStringListError", "List index out of bounds (3)", 1, false},
        {"10 MB of junk lines before a good last row",
         [](std::uint64_t next) {
             std::string body;
             body.reserve(10u << 20);
             const std::string junk = "#;\"unclosed,quote,\x7f,1E400,99999999999,\t\t\r\n";
             while (body.size() < (10u << 20))
                 body += junk;
             return body + GoodRow(next) + "\r\n";
         },
         "", "", 1, true},
        {"1E308 V from the thermocouple: the EMF overflows",
         [](std::uint64_t next) { return Row(next, "-0.1", "1E308", "10000"); }, "EOverflow",
         "Floating point overflow", 1, false},
        {"1E308 V from the oxygen cell: its millivolts overflow",
         [](std::uint64_t next) { return Row(next, "1E308", HotVolts(), "10000"); }, "EOverflow",
         "Floating point overflow", 1, false},
        {"1E300 V from the oxygen cell at 900 °C: pO2 overflows",
         [](std::uint64_t next) { return Row(next, "1E300", HotVolts(), "10000"); }, "EOverflow",
         "Floating point overflow", 1, false},
        {"-1E300 V from the oxygen cell at 900 °C: pO2 underflows to 0",
         [](std::uint64_t next) { return Row(next, "-1E300", HotVolts(), "10000"); }, "", "", 1, true},
        {"1E400 ohms from the thermistor",
         [](std::uint64_t next) { return Row(next, "-0.1", HotVolts(), "1E400"); }, "EOverflow",
         "Floating point overflow", 1, false},
        {"an index of 99999999999",
         [](std::uint64_t) { return Row(99999999999ull, "-0.1", HotVolts(), "10000"); }, "EConvertError",
         "'99999999999' is not a valid integer value", 0, false},
    };
    TForm1& f = StartARisingRun();
    ASSERT_TRUE(Running);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        TakeAGoodRow();
        const Measured before = Now();
        const std::uint64_t next = LastSampleIndex + 1;
        Answer(c.body(next));
        Poll();
        if (*c.className == '\0') {
            EXPECT_TRUE(errors.empty()) << errors[0].ClassName << ": " << errors[0].Message;
        } else {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].ClassName, c.className);
            EXPECT_EQ(errors[0].Message, c.message);
        }
        EXPECT_EQ(LastSampleIndex, next - 1 + static_cast<std::uint64_t>(c.indexStep));
        EXPECT_EQ(Points(), static_cast<int>(before.Times.size()) + (c.logged ? 1 : 0));
        EXPECT_TRUE(Running);
        ExpectKept(before);
        // The poll stays correct: it asks from the index left behind and takes the next good row.
        TakeAGoodRow();
        EXPECT_EQ(SampleStarts().back(), LastSampleIndex - 1);
        ExpectKept(before);
    }
    EXPECT_EQ(Count("Failed to connect to device."), 0u);
    EXPECT_EQ(f.Button1->text(), "Stop");
}

TEST_F(FaultTest, RandomBytesFromTheDeviceNeverCostASample) {
    StartARisingRun();
    // Decoded by whatever character set the reply declares, known to iconv or not.
    const char* const contentTypes[] = {"text/csv",
                                        "text/csv; charset=utf-8",
                                        "text/csv; charset=iso-8859-1",
                                        "text/csv; charset=utf-16",
                                        "text/csv; charset=shift_jis",
                                        "text/csv; charset=x-unknown"};
    std::mt19937 random(20240303); // fixed: a failure can be replayed
    for (int body = 0; body < 60; ++body) {
        std::uniform_int_distribution<int> length(1, 3000);
        // Half the bodies without NUL, so that more than their first bytes are read.
        std::uniform_int_distribution<int> byte(body % 2 == 0 ? 0 : 1, 255);
        std::string bytes(static_cast<std::size_t>(length(random)), '\0');
        for (char& b : bytes)
            b = static_cast<char>(byte(random));
        SCOPED_TRACE("body " + std::to_string(body));
        errors.clear();
        TakeAGoodRow();
        const Measured before = Now();
        const char* const contentType = contentTypes[body % std::size(contentTypes)];
        SCOPED_TRACE(contentType);
        device.Script(FakeResource::Samples, Reply(200, bytes, contentType));
        Poll();
        for (const RecordedError& e : errors)
            EXPECT_TRUE(e.ClassName == "EConvertError" || e.ClassName == "EStringListError") << e.ClassName;
        EXPECT_EQ(Points(), static_cast<int>(before.Times.size()));
        EXPECT_EQ(LogLines(), before.Lines);
        EXPECT_TRUE(Running);
        TakeAGoodRow();
        ExpectKept(before);
    }
}

TEST_F(FaultTest, AMalformedRowThatStaysOpensOneRealErrorDialogAtATime) {
    Application->SetErrorRecorderForTesting(nullptr); // the real dialog
    const std::size_t reportBefore = ReportSize();

    StartARisingRun();
    ProcessEvents(1100);
    ASSERT_GE(Points(), 1);
    const Measured goodSamples = Now();
    const std::uint64_t lastTaken = LastSampleIndex;
    Answer(GoodRow(lastTaken - 1) + "\r\n" + "x" + std::to_string(lastTaken + 1) + ",0,0,10000\r\n");
    const int answersBefore = answers;
    int malformedAnswers = 0;

    // Watches every modal widget from inside the dialogs' own loops and answers each with Continue once
    // two ticks have polled while it was open; before the last, the device mends.
    const int wantedDialogs = 3;
    int dialogsSeen = 0, mostOpenAtOnce = 0, ticksWhileOpen = 0;
    bool answering = false;
    std::size_t requestsAtOpen = 0;
    QElapsedTimer openFor;
    QTimer watcher;
    watcher.setInterval(25);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        mostOpenAtOnce = std::max(mostOpenAtOnce, VisibleErrorDialogs());
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr)
            return;
        if (!answering) {
            answering = true;
            ++dialogsSeen;
            requestsAtOpen = device.Requests().size();
            openFor.start();
            EXPECT_TRUE(Application->ErrorDialogOpen());
            return;
        }
        const int ticks = static_cast<int>(device.Requests().size() - requestsAtOpen);
        if (ticks < 2 && openFor.elapsed() < 5000)
            return;
        ticksWhileOpen += ticks;
        if (dialogsSeen == wantedDialogs) {
            malformedAnswers = answers - answersBefore;
            Answer(GoodRow(lastTaken + 2) + "\r\n");
        }
        PressContinue(modal);
        answering = false;
    });
    watcher.start();
    const Rescue rescue(40000);
    QElapsedTimer waited;
    waited.start();
    while ((dialogsSeen < wantedDialogs || Application->ErrorDialogOpen()) && waited.elapsed() < 30000)
        ProcessEvents(50);
    // The next poll takes the mended row.
    while (LastSampleIndex != lastTaken + 2 && waited.elapsed() < 35000)
        ProcessEvents(50);
    watcher.stop();

    EXPECT_EQ(dialogsSeen, wantedDialogs);
    EXPECT_EQ(mostOpenAtOnce, 1);
    EXPECT_GE(ticksWhileOpen, 2 * wantedDialogs) << "polling stopped while a dialog was open";
    EXPECT_TRUE(Running);
    EXPECT_EQ(LastSampleIndex, lastTaken + 2);
    ExpectKept(goodSamples);
    EXPECT_EQ(Points(), static_cast<int>(goodSamples.Times.size()) + 1);

    // Every malformed answer is reported once: three opened a dialog, the others came while one was open.
    const std::string text = ReportSince(reportBefore);
    const std::string message = "'x" + std::to_string(lastTaken + 1) + "' is not a valid integer value";
    EXPECT_GE(malformedAnswers, wantedDialogs + ticksWhileOpen);
    EXPECT_EQ(Occurrences(text, message), static_cast<std::size_t>(malformedAnswers));
    EXPECT_EQ(Occurrences(text, "EConvertError"), static_cast<std::size_t>(malformedAnswers));
    Running = false;
}

TEST_F(FaultTest, WhileTheErrorDialogWaitsThePollGoesOnAndTheReportStaysBounded) {
    Application->SetErrorRecorderForTesting(nullptr); // the real dialog
    StartARisingRun();
    ProcessEvents(1100);
    ASSERT_GE(Points(), 1);
    const Measured before = Now();
    const std::size_t reportBefore = ReportSize();
    const std::size_t requestsBefore = device.Requests().size();
    // A row that stays malformed: every poll of it fails, the first one opens the dialog.
    Answer("x" + std::to_string(LastSampleIndex + 1) + ",0,0,10000\r\n");
    const int answersBefore = answers;

    // From inside the dialog's loop: hundreds of polls of the malformed row besides the real ticks, then
    // good rows for the real ticks to take, then Continue.
    enum class Phase { Closed, Malformed, Good, Answered } phase = Phase::Closed;
    const int polls = 300;
    int polled = 0, mostOpenAtOnce = 0, dialogsSeen = 0, malformedErrors = 0, pointsAtGood = 0;
    std::size_t requestsAtGood = 0;
    Measured whileOpen;
    QElapsedTimer inPhase, openFor;
    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        mostOpenAtOnce = std::max(mostOpenAtOnce, VisibleErrorDialogs());
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || phase == Phase::Answered)
            return;
        const int ticksWhileOpen = answers - answersBefore - 1 - polled;
        switch (phase) {
        case Phase::Closed:
            ++dialogsSeen;
            phase = Phase::Malformed;
            openFor.start();
            inPhase.start();
            return;
        case Phase::Malformed:
            for (int i = 0; i < 10 && polled < polls; ++i, ++polled)
                Poll();
            if ((polled < polls || ticksWhileOpen < 2) && inPhase.elapsed() < 10000)
                return;
            malformedErrors = answers - answersBefore;
            ServeARisingRun();
            pointsAtGood = Points();
            requestsAtGood = device.Requests().size();
            phase = Phase::Good;
            inPhase.start();
            return;
        case Phase::Good:
            if (Points() < pointsAtGood + 2 && inPhase.elapsed() < 10000)
                return;
            EXPECT_TRUE(Application->ErrorDialogOpen());
            whileOpen = Now();
            // Real ticks only, at the timer's pace: none piled up while the dialog held the loop.
            EXPECT_LE(device.Requests().size() - requestsBefore - 1 - static_cast<std::size_t>(polled),
                      static_cast<std::size_t>(openFor.elapsed() / 400 + 3));
            PressContinue(modal);
            phase = Phase::Answered;
            return;
        case Phase::Answered:
            return;
        }
    });
    watcher.start();
    const Rescue rescue(40000);
    QElapsedTimer waited;
    waited.start();
    while ((phase != Phase::Answered || Application->ErrorDialogOpen()) && waited.elapsed() < 30000)
        ProcessEvents(50);
    watcher.stop();

    EXPECT_EQ(dialogsSeen, 1);
    EXPECT_EQ(mostOpenAtOnce, 1);
    EXPECT_EQ(polled, polls);
    EXPECT_GE(malformedErrors, 1 + polls + 2) << "no tick polled while the dialog was open";
    // The good rows, logged and charted while the dialog was still open.
    EXPECT_GE(whileOpen.Times.size(), before.Times.size() + 2);
    EXPECT_EQ(whileOpen.Temperatures.size(), whileOpen.Times.size());
    EXPECT_GE(std::count_if(whileOpen.Lines.begin(), whileOpen.Lines.end(), IsDataLine),
              static_cast<std::ptrdiff_t>(before.Times.size() + 2));
    EXPECT_GT(device.Requests().size(), requestsAtGood);
    EXPECT_TRUE(Running);
    ExpectKept(before);

    // The error that opened the dialog and the first 100 while it was open; then how many more there were.
    const std::string report = ReportSince(reportBefore);
    EXPECT_EQ(Occurrences(report, "exception class   : EConvertError"), 101u);
    const std::string leftOut = "[" + std::to_string(malformedErrors - 101) +
                                " more errors left out while the error dialog was open]\n";
    EXPECT_TRUE(report.ends_with("-\n" + leftOut))
        << report.substr(report.size() - std::min<std::size_t>(300, report.size()));
    EXPECT_EQ(Occurrences(report, "left out while"), 1u);
    Running = false;
}

TEST_F(FaultTest, TicksGoOnWhileTheDialogOfAFailedButtonPressWaits) {
    Application->SetErrorRecorderForTesting(nullptr); // the real dialog
    TForm1& f = StartARisingRun();
    ProcessEvents(1100);
    ASSERT_TRUE(Running);
    const Measured before = Now();

    std::remove(SettingsPath().c_str());
    ASSERT_EQ(mkdir(SettingsPath().c_str(), 0755), 0); // Stop fails writing the settings
    int pointsWhileOpen = -1;
    QElapsedTimer openFor;
    QTimer watcher;
    watcher.setInterval(25);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr)
            return;
        if (!openFor.isValid())
            openFor.start();
        if (Points() < static_cast<int>(before.Times.size()) + 2 && openFor.elapsed() < 10000)
            return;
        pointsWhileOpen = Points();
        PressContinue(modal);
    });
    watcher.start();
    const Rescue rescue(20000);
    f.Button1->click(); // returns once the dialog is answered
    watcher.stop();
    rmdir(SettingsPath().c_str());

    EXPECT_GE(pointsWhileOpen, static_cast<int>(before.Times.size()) + 2) << "polling stopped";
    EXPECT_TRUE(Running);
    EXPECT_EQ(f.Button1->text(), "Stop");
    ExpectKept(before);
    Running = false;
}

TEST_F(FaultTest, AHugeMalformedRowShowsItsStartInADialogThatFitsTheScreen) {
    Application->SetErrorRecorderForTesting(nullptr); // the real dialog
    const std::size_t reportBefore = ReportSize();
    StartARisingRun();
    TakeAGoodRow();
    const Measured before = Now();

    // 10 MB with no line break: one field that is no integer, and an error message just as long.
    const std::string field(10u << 20, '7');
    Answer(field);
    ShownDialog dialog;
    QObject answering; // the answer dies with the test
    ContinueTheNextDialog(answering, dialog);
    Poll();
    ASSERT_TRUE(dialog.Seen);
    EXPECT_LE(dialog.Width, QApplication::primaryScreen()->availableGeometry().width());
    const QString& shown = dialog.Texts;
    ASSERT_LT(shown.size(), 2000);
    EXPECT_TRUE(shown.contains("An error occurred in the application.")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("EConvertError: '7777")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("7777\u2026' is not a valid integer value")) << shown.toStdString();
    // The message quotes only the field's start, so the report grows by a bounded amount at every poll
    // the user continues past, and keeps the message whole.
    const std::string report = ReportSince(reportBefore);
    EXPECT_LE(report.size(), 64u * 1024 + 1024);
    EXPECT_NE(report.find("EConvertError\nexception message : '" + field.substr(0, 60 * 1024)),
              std::string::npos);
    EXPECT_NE(report.find("7777\xE2\x80\xA6' is not a valid integer value\n---"), std::string::npos);

    EXPECT_TRUE(Running);
    TakeAGoodRow();
    ExpectKept(before);
    Running = false;
}

TEST_F(FaultTest, ASettingsFileThatBecomesUnwritableStopsNeitherPollingNorTheLog) {
    TForm1& f = StartARisingRun();
    ProcessEvents(1100);
    ASSERT_TRUE(Running);
    ASSERT_GE(Points(), 1);
    const Measured before = Now();

    std::remove(SettingsPath().c_str());
    ASSERT_EQ(mkdir(SettingsPath().c_str(), 0755), 0); // a folder where the file should be
    device.ClearRequests();
    f.Button1->click(); // Stop
    QTest::keyClicks(f.RtDoubleEditOffset, "12");
    f.Button1->click();
    const std::size_t expectedErrors = 4; // two presses, two key releases
    ASSERT_EQ(errors.size(), expectedErrors);
    for (const RecordedError& e : errors) {
        EXPECT_EQ(e.ClassName, "EIniFileException");
        EXPECT_EQ(e.Message, "Unable to write to " + SettingsPath());
    }
    EXPECT_TRUE(Running);
    EXPECT_EQ(f.Button1->text(), "Stop");
    EXPECT_TRUE(device.Requests().empty());       // neither press reached the device
    EXPECT_EQ(f.RtDoubleEditOffset->Value(), 12); // the field keeps what was typed

    ProcessEvents(1100); // polling goes on
    rmdir(SettingsPath().c_str());
    EXPECT_FALSE(SampleStarts().empty());
    EXPECT_GT(Points(), static_cast<int>(before.Times.size()));
    EXPECT_EQ(Count("Stopping schedule"), 0u);
    ExpectKept(before);
    Running = false;
}

TEST_F(FaultTest, APasswordInTheDeviceURLIsShownAsStarsInTheDialogAndTheReport) {
    Application->SetErrorRecorderForTesting(nullptr); // the real dialog
    const std::string port = std::to_string(device.Port());
    const std::string hostAndPort = "127.0.0.1:" + port;
    struct Case {
        const char* name;
        const char* scheme;   // what stands before the user information
        std::string userInfo; // as typed, before the last "@"
        std::string host;     // after it
        bool deviceAway;      // else it answers the start request with 500
        const char* error;
        const char* authorization; // what the device gets
        const char* userName;      // as typed
    };
    const Case cases[] = {
        {"500 reply", "http://", "quorva:s3cret", hostAndPort, false, "HTTP/1.1 500 Internal Server Error",
         "Basic cXVvcnZhOnMzY3JldA==", "quorva"},
        // curl's own words would name the host it tried; its generic ones name nothing typed.
        {"failed connection", "http://", "quorva:s3cret", hostAndPort, true, "Couldn't connect to server", "",
         "quorva"},
        // curl takes a single slash too, and still sends the credentials.
        {"one slash, 500 reply", "http:/", "quorva:s3cret", hostAndPort, false,
         "HTTP/1.1 500 Internal Server Error", "Basic cXVvcnZhOnMzY3JldA==", "quorva"},
        // curl sends the user "quorva:s3cret" with an empty password.
        {"encoded colon, 500 reply", "http://", "quorva%3As3cret", hostAndPort, false,
         "HTTP/1.1 500 Internal Server Error", "Basic cXVvcnZhOnMzY3JldDo=", "quorva"},
        // curl reads the user name as the host and what follows as the port, a fragment or a path: its own
        // words would name them.
        {"a password after '#'", "http://", "localhost:" + port + "#s3cret", "127.0.0.1:1", true,
         "Couldn't connect to server", "", "localhost"},
        {"a path before the '@'", "http://", "localhost:" + port + "/", "127.0.0.1:9", true,
         "Couldn't connect to server", "", "localhost"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string typedURL = c.scheme + c.userInfo + "@" + c.host;
        const std::string shownURL = c.scheme + std::string("***@") + c.host;
        device.Restart();
        device.ClearRequests();
        device.Script(FakeResource::StatusPost, Reply(500, "{}", "application/json"));
        WriteSettings("[WebDAQ]\nIP=" + typedURL + "\n");
        TForm1& f = CreateForm();
        if (c.deviceAway)
            device.Stop();
        const std::size_t reportBefore = ReportSize();
        ShownDialog dialog;
        QObject answering; // the answer dies with the case
        ContinueTheNextDialog(answering, dialog);
        f.Button1->click();
        const QString& shown = dialog.Texts;

        EXPECT_TRUE(shown.contains(QString::fromStdString(c.error))) << shown.toStdString();
        EXPECT_TRUE(
            shown.contains(QString::fromStdString("(POST " + shownURL + "/api/v1.0/schedule/status)")))
            << shown.toStdString();
        EXPECT_FALSE(shown.contains("s3cret")) << shown.toStdString();
        EXPECT_FALSE(shown.contains(c.userName)) << shown.toStdString();
        const std::string report = ReportSince(reportBefore);
        EXPECT_NE(report.find(c.error), std::string::npos) << report;
        EXPECT_NE(report.find("(POST " + shownURL + "/api/v1.0/schedule/status)"), std::string::npos)
            << report;
        EXPECT_EQ(report.find("s3cret"), std::string::npos) << report;
        EXPECT_EQ(report.find(c.userName), std::string::npos) << report;

        // The device still gets the credentials, and the settings file keeps the field as typed.
        if (!c.deviceAway) {
            const std::vector<RecordedRequest> requests = device.Requests();
            ASSERT_EQ(requests.size(), 2u);
            for (const RecordedRequest& r : requests)
                EXPECT_EQ(r.Authorization, c.authorization) << r.Method;
        }
        EXPECT_NE(ReadSettings().find("IP=" + typedURL + "\n"), std::string::npos);
        Running = false;
    }
}
