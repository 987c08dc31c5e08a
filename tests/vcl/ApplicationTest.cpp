#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include "Application.h"
#include "ErrorDialog.h"
#include "Exceptions.h"
#include "ModalHelpers.h"

namespace {

struct Recorded {
    std::string className;
    std::string message;
};

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class ApplicationTest : public testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::remove(application.BugReportPath());
        application.SetErrorRecorderForTesting(
            [this](const std::string& className, const std::string& message) {
                recorded.push_back({className, message});
                dialogOpenWhileRecording = application.ErrorDialogOpen();
            });
    }
    void TearDown() override { std::filesystem::remove(application.BugReportPath()); }

    std::string Report() const { return ReadFile(application.BugReportPath()); }

    TApplication application;
    std::vector<Recorded> recorded;
    bool dialogOpenWhileRecording = false;
};

TEST(ApplicationTitle, FollowsTheExecutableName) {
    const struct {
        const char* exeName;
        const char* title;
    } cases[] = {
        {"C:/Program Files/QUORVA.exe", "Quorva"},
        {"/opt/quorva/quorva", "quorva"},
        {"/opt/quorva/QUORVA", "Quorva"},
        {"/usr/bin/My.App.exe", "My"},
        {"/odd.dir/Logger", "Logger"},
        {"/bin/x", "x"},
        {"/bin/.hidden", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exeName);
        EXPECT_EQ(ApplicationTitle(c.exeName), QString::fromUtf8(c.title));
    }
}

TEST_F(ApplicationTest, KnowsItsExecutable) {
    EXPECT_EQ(Application, &application);
    EXPECT_TRUE(std::filesystem::exists(application.ExeName()));
    EXPECT_EQ(application.Title(), ApplicationTitle(application.ExeName()));
    EXPECT_EQ(std::filesystem::path(application.BugReportPath()),
              std::filesystem::path(application.ExeName()).parent_path() / "bugreport.txt");
}

// A form that notes what the application had done when its construction ran.
struct ProbeForm : QWidget {
    static inline ProbeForm** reference = nullptr;
    static inline bool referenceSetBeforeConstruct = false;
    static inline bool fail = false;
    void Construct() {
        referenceSetBeforeConstruct = reference && *reference == this;
        if (fail)
            throw EConvertError("form definition unreadable");
    }
};

TEST_F(ApplicationTest, CreateFormSetsTheReferenceFirstAndClearsItOnFailure) {
    ProbeForm* first = nullptr;
    ProbeForm::reference = &first;
    ProbeForm::fail = false;
    application.CreateForm(first);
    EXPECT_TRUE(ProbeForm::referenceSetBeforeConstruct);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(application.MainForm(), first);

    ProbeForm* failing = nullptr;
    ProbeForm::reference = &failing;
    ProbeForm::referenceSetBeforeConstruct = false;
    ProbeForm::fail = true;
    EXPECT_THROW(application.CreateForm(failing), EConvertError);
    EXPECT_TRUE(ProbeForm::referenceSetBeforeConstruct);
    EXPECT_EQ(failing, nullptr);

    ProbeForm* second = nullptr;
    ProbeForm::reference = &second;
    ProbeForm::fail = false;
    application.CreateForm(second);
    EXPECT_EQ(application.MainForm(), first) << "only the first form becomes the main form";
}

TEST_F(ApplicationTest, RunReturnsAtOnceAfterTerminate) {
    application.Terminate();
    EXPECT_TRUE(application.Terminated());
    EXPECT_EQ(application.Run(), 0);
}

TEST_F(ApplicationTest, DispatchHandsEveryEscapingErrorToTheHandlerOnce) {
    const struct {
        const char* name;
        std::function<void()> handler;
        const char* className;
        const char* message;
    } cases[] = {
        {"our exception", [] { throw EConvertError("'x' is not a valid floating point value"); },
         "EConvertError", "'x' is not a valid floating point value"},
        {"derived class", [] { throw EOverflow("Floating point overflow"); }, "EOverflow",
         "Floating point overflow"},
        {"standard exception", [] { throw std::runtime_error("socket closed"); }, "std::runtime_error",
         "socket closed"},
        {"not an exception", [] { throw 42; }, "unknown", "An error of unknown type was raised"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorded.clear();
        Dispatch(c.handler);
        ASSERT_EQ(recorded.size(), 1u);
        EXPECT_EQ(recorded[0].className, c.className);
        EXPECT_EQ(recorded[0].message, c.message);
        EXPECT_TRUE(dialogOpenWhileRecording);
        EXPECT_FALSE(application.ErrorDialogOpen());
    }
    recorded.clear();
    bool ran = false;
    Dispatch([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(recorded.empty());
}

TEST_F(ApplicationTest, EveryErrorIsAppendedToTheReportFile) {
    Dispatch([] { throw EWriteError("Stream write error"); });
    Dispatch([] { throw std::logic_error("second failure"); });
    const std::string report = Report();
    EXPECT_NE(report.find("EWriteError"), std::string::npos);
    EXPECT_NE(report.find("Stream write error"), std::string::npos);
    EXPECT_NE(report.find("std::logic_error"), std::string::npos);
    EXPECT_NE(report.find("second failure"), std::string::npos);
    EXPECT_LT(report.find("Stream write error"), report.find("second failure"));
}

TEST_F(ApplicationTest, AnErrorWhileTheDialogIsOpenGoesToTheFileOnly) {
    application.SetErrorRecorderForTesting(nullptr);
    int dialogsSeen = 0;
    bool nestedReturned = false;
    WhenModalOpens([&](QWidget* modal) {
        auto* dialog = qobject_cast<ErrorDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // A handler that fails inside the dialog's own loop, as a tick would.
        Dispatch([] { throw EConvertError("raised inside the dialog"); });
        nestedReturned = true;
        for (QWidget* widget : QApplication::topLevelWidgets())
            dialogsSeen += qobject_cast<ErrorDialog*>(widget) && widget->isVisible() ? 1 : 0;
        dialog->ContinueButton()->click();
    });
    Dispatch([] { throw EConvertError("first error"); });

    EXPECT_TRUE(nestedReturned);
    EXPECT_EQ(dialogsSeen, 1);
    EXPECT_FALSE(application.ErrorDialogOpen());
    EXPECT_FALSE(application.Terminated()) << "Continue goes on";
    const std::string report = Report();
    EXPECT_NE(report.find("first error"), std::string::npos);
    EXPECT_NE(report.find("raised inside the dialog"), std::string::npos);
}

TEST_F(ApplicationTest, CloseOnTheDialogTerminates) {
    application.SetErrorRecorderForTesting(nullptr);
    WhenModalOpens([](QWidget* modal) {
        auto* dialog = qobject_cast<ErrorDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->CloseButton()->click();
    });
    Dispatch([] { throw EConvertError("fatal"); });
    EXPECT_TRUE(application.Terminated());
}

TEST(ErrorDialog, ShowsTheErrorAndReportsTheChosenButton) {
    const struct {
        const char* name;
        QPushButton* (ErrorDialog::*button)() const;
        ErrorDialog::Choice choice;
    } cases[] = {
        {"continue", &ErrorDialog::ContinueButton, ErrorDialog::Choice::Continue},
        {"restart", &ErrorDialog::RestartButton, ErrorDialog::Choice::Restart},
        {"close", &ErrorDialog::CloseButton, ErrorDialog::Choice::Close},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorDialog dialog(QStringLiteral("Quorva"), QStringLiteral("EConvertError"),
                           QStringLiteral("bad row"));
        bool wasModal = false;
        QString texts;
        WhenModalOpens([&](QWidget* modal) {
            wasModal = modal == &dialog;
            for (const QLabel* label : dialog.findChildren<QLabel*>())
                texts += label->text() + QLatin1Char('\n');
            (dialog.*c.button)()->click();
        });
        EXPECT_EQ(dialog.Ask(), c.choice);
        EXPECT_TRUE(wasModal);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Quorva"));
        EXPECT_TRUE(texts.contains(QStringLiteral("An error occurred in the application.")));
        EXPECT_TRUE(texts.contains(QStringLiteral("bad row")));
        EXPECT_TRUE(texts.contains(QStringLiteral("EConvertError")));
    }
}

TEST(ErrorDialog, AHugeMessageIsShownShortenedWithinTheScreen) {
    const QString row(10 << 20, QLatin1Char('7')); // a reply body with no break in it
    ErrorDialog dialog(QStringLiteral("Quorva"), QStringLiteral("EConvertError"),
                       QLatin1Char('\'') + row + QStringLiteral("' is not a valid integer value"));
    QString shown;
    int width = 0;
    WhenModalOpens([&](QWidget* modal) {
        for (const QLabel* label : modal->findChildren<QLabel*>())
            shown += label->text();
        width = modal->frameGeometry().width();
        modal->close();
    });
    dialog.Ask();
    EXPECT_LT(shown.size(), 2000);
    EXPECT_TRUE(shown.contains(QStringLiteral("EConvertError: '7777")));
    EXPECT_TRUE(shown.contains(QStringLiteral("7777' is not a valid integer value")));
    EXPECT_LE(width, QGuiApplication::primaryScreen()->availableGeometry().width());
}

TEST(ErrorDialog, ClosingItByItsFrameContinues) {
    ErrorDialog dialog(QStringLiteral("Quorva"), QStringLiteral("Exception"), QStringLiteral("x"));
    WhenModalOpens([](QWidget* modal) { modal->close(); });
    EXPECT_EQ(dialog.Ask(), ErrorDialog::Choice::Continue);
}

} // namespace
