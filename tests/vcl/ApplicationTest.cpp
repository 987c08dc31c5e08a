/*
 * Exercises TApplication's error path: Dispatch runs a handler, catches whatever escapes it,
 * appends an entry to bugreport.txt beside the executable, and either hands the error to the
 * fixture's recorder or opens the modal ErrorDialog. WhenModalOpens acts from inside that dialog's
 * loop, so a Dispatch there stands for a handler failing while the dialog is open. Other tests
 * cover the title taken from the executable's name, the order of form creation and destruction,
 * Run after Terminate, restarting the executable, where the report entry goes when the file is
 * new, missing or a FIFO, and the dialog's buttons and size.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include "Application.h"
#include "ErrorDialog.h"
#include "Exceptions.h"
#include "FifoPeer.h"
#include "ModalHelpers.h"

namespace {

struct Recorded {
    std::string className;
    std::string message;
};

// Returns "" when the file cannot be opened, as before a test's first error.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Steps one past each match, so overlapping matches count: "aa" occurs three times in "aaaa".
std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class ApplicationTest : public testing::Test {
  protected:
    // Removes any report left by an earlier test so that each test reads only its own entries, and
    // routes errors to the recorder instead of the modal dialog; the recorder also notes whether
    // the application counted the dialog as open while it ran.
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

    // Constructed for each test; the global Application then points at it.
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
    // The cases expect the file name up to its first dot, a name all in capitals to become
    // capitalized, other names kept as they are, dots in folder names ignored, and an empty title
    // for a name that starts with a dot.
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
    // Shared by all forms and all tests, so each test sets them before it creates forms.
    static inline ProbeForm** reference = nullptr;
    static inline bool referenceSetBeforeConstruct = false;
    static inline bool fail = false;
    void Construct() {
        // True only when CreateForm stored the new form in the caller's pointer before Construct
        // ran.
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
    // A form whose construction throws leaves the caller's pointer null again, and the exception
    // reaches the caller.
    EXPECT_THROW(application.CreateForm(failing), EConvertError);
    EXPECT_TRUE(ProbeForm::referenceSetBeforeConstruct);
    EXPECT_EQ(failing, nullptr);

    ProbeForm* second = nullptr;
    ProbeForm::reference = &second;
    ProbeForm::fail = false;
    application.CreateForm(second);
    EXPECT_EQ(application.MainForm(), first) << "only the first form becomes the main form";
}

TEST_F(ApplicationTest, TheHaltDestroysTheFormsBeforeTheApplicationGoes) {
    ProbeForm::reference = nullptr;
    ProbeForm::fail = false;
    ProbeForm* first = nullptr;
    ProbeForm* second = nullptr;
    application.CreateForm(first);
    application.CreateForm(second);
    std::vector<int> destroyed;
    // destroyed fires while each form is deleted, so the vector records the order that
    // DestroyForms uses.
    QObject::connect(first, &QObject::destroyed, [&] { destroyed.push_back(1); });
    QObject::connect(second, &QObject::destroyed, [&] { destroyed.push_back(2); });

    application.DestroyForms();
    EXPECT_EQ(destroyed, (std::vector<int>{2, 1})) << "last created first";
    EXPECT_EQ(application.MainForm(), nullptr);
    EXPECT_EQ(Application, &application) << "the application object outlives its forms";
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
    // Each escaping value is named by its class: this program's exceptions by their own names,
    // standard ones with the std:: prefix, and any other thrown value as "unknown" with a fixed
    // message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorded.clear();
        Dispatch(c.handler);
        ASSERT_EQ(recorded.size(), 1u);
        EXPECT_EQ(recorded[0].className, c.className);
        EXPECT_EQ(recorded[0].message, c.message);
        // The recorder runs where the dialog would, so the application counts a dialog as open
        // then and as closed once Dispatch returns.
        EXPECT_TRUE(dialogOpenWhileRecording);
        EXPECT_FALSE(application.ErrorDialogOpen());
    }
    recorded.clear();
    bool ran = false;
    // A handler that raises nothing still runs and records nothing.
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
    // Entries are appended in the order of the errors.
    EXPECT_LT(report.find("Stream write error"), report.find("second failure"));
}

// Of any message, however it was made, the handler takes only its start: the dialog and the report get the
// same bounded text, and no more than that is copied.
TEST_F(ApplicationTest, AHugeMessageIsTakenByItsStartWithinABound) {
    // The ellipsis is three bytes, so kept leaves room for it and a shortened message is at most
    // MaxMessageBytes long; in the first case, the quote and kept - 1 sevens fill exactly kept
    // bytes.
    const std::string ellipsis = "\xE2\x80\xA6";
    const std::size_t kept = MaxMessageBytes - ellipsis.size();
    const struct {
        const char* name;
        std::string message;
        std::string taken;
    } cases[] = {
        {"a reply body of 10 MB", "'" + std::string(10 << 20, '7') + "' is not a valid integer value",
         "'" + std::string(kept - 1, '7') + ellipsis},
        // 'é' is two bytes; the bound falls between them.
        {"the bound inside a character", std::string(kept - 1, 'x') + "\xC3\xA9" + std::string(100, 'y'),
         std::string(kept - 1, 'x') + ellipsis},
        {"just within the bound", std::string(MaxMessageBytes, 'w'), std::string(MaxMessageBytes, 'w')},
        {"a short message", std::string(1000, 'z'), std::string(1000, 'z')},
    };
    // In the second case, the two-byte character would end one byte past kept, so it is dropped
    // whole and kept - 1 bytes precede the ellipsis; a message of exactly MaxMessageBytes is kept
    // without one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorded.clear();
        // The search starts at this case's offset, so an earlier case's entry cannot satisfy it.
        const std::size_t before = Report().size();
        Dispatch([&] { throw EConvertError(c.message); });
        ASSERT_EQ(recorded.size(), 1u);
        EXPECT_EQ(recorded[0].message, c.taken);
        // An entry's message line is followed by a line that starts with dashes.
        EXPECT_NE(Report().find("exception message : " + c.taken + "\n---", before), std::string::npos);
    }
}

TEST_F(ApplicationTest, TheDialogShowsTheReportItAppended) {
    // A null recorder brings back the real modal dialog.
    application.SetErrorRecorderForTesting(nullptr);
    QString shownReport, shownPath;
    bool dialogStayedOpen = false;
    WhenModalOpens([&](QWidget* modal) {
        auto* dialog = qobject_cast<ErrorDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->ShowReportButton()->click();
        QDialog* view = dialog->ReportView();
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->isVisible());
        auto* text = view->findChild<QPlainTextEdit*>(QStringLiteral("reportText"));
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->isReadOnly());
        shownReport = text->toPlainText();
        shownPath = view->findChild<QLabel*>(QStringLiteral("reportPath"))->text();
        view->close();
        // Closing the report view must leave the error dialog open.
        dialogStayedOpen = dialog->isVisible();
        dialog->ContinueButton()->click();
    });
    Dispatch([] { throw EConvertError("'x' is not a valid floating point value"); });

    EXPECT_TRUE(dialogStayedOpen);
    EXPECT_FALSE(application.Terminated());
    // SetUp removed the file, so it holds only this test's entry, and the view must show all of
    // it, line ends aside.
    EXPECT_EQ(shownReport.trimmed(), QString::fromStdString(Report()).trimmed());
    EXPECT_TRUE(shownReport.contains(QStringLiteral("'x' is not a valid floating point value")));
    EXPECT_TRUE(shownPath.contains(QString::fromStdString(application.BugReportPath())));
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
        // Reached only when the nested Dispatch returned without opening a dialog of its own,
        // which would have waited for its own click.
        nestedReturned = true;
        for (QWidget* widget : QApplication::topLevelWidgets())
            dialogsSeen += qobject_cast<ErrorDialog*>(widget) && widget->isVisible() ? 1 : 0;
        dialog->ContinueButton()->click();
    });
    Dispatch([] { throw EConvertError("first error"); });

    EXPECT_TRUE(nestedReturned);
    // Counted from inside the dialog's loop, after the nested error: one visible dialog, not two.
    EXPECT_EQ(dialogsSeen, 1);
    EXPECT_FALSE(application.ErrorDialogOpen());
    EXPECT_FALSE(application.Terminated()) << "Continue goes on";
    const std::string report = Report();
    EXPECT_NE(report.find("first error"), std::string::npos);
    EXPECT_NE(report.find("raised inside the dialog"), std::string::npos);
}

TEST_F(ApplicationTest, ErrorsWhileTheDialogIsOpenAreReportedUpToABoundAndTheRestCounted) {
    application.SetErrorRecorderForTesting(nullptr);
    // One dialog after another in the same run: each starts its counts afresh.
    const struct {
        int raisedWhileOpen;
        int reported;
        const char* leftOutLine; // "" : none
    } dialogs[] = {
        {250, 100, "[150 more errors left out while the error dialog was open]\n"},
        {100, 100, ""},
        {101, 100, "[1 more error left out while the error dialog was open]\n"},
        {3, 3, ""},
    };
    // Per dialog, the first 100 errors raised while it is open are written and the rest counted.
    // 250 gives 100 entries plus the opening one, so 101 "exception class" lines and a line for
    // 150; 101 gives a line for 1, in the singular; 100 or fewer give none.
    for (std::size_t d = 0; d < std::size(dialogs); ++d) {
        const auto& c = dialogs[d];
        SCOPED_TRACE("dialog " + std::to_string(d + 1));
        const std::size_t before = Report().size();
        int openDialogs = 0;
        WhenModalOpens([&](QWidget* modal) {
            auto* dialog = qobject_cast<ErrorDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            // Handlers that fail inside the dialog's own loop, as ticks do.
            for (int i = 0; i < c.raisedWhileOpen; ++i)
                Dispatch([i] { throw EConvertError("raised while open " + std::to_string(i)); });
            for (QWidget* widget : QApplication::topLevelWidgets())
                openDialogs += qobject_cast<ErrorDialog*>(widget) && widget->isVisible() ? 1 : 0;
            dialog->ContinueButton()->click();
        });
        Dispatch([] { throw EConvertError("opening error"); });

        EXPECT_EQ(openDialogs, 1);
        // Only the part appended for this dialog.
        const std::string report = Report().substr(before);
        EXPECT_EQ(Occurrences(report, "exception class"), static_cast<std::size_t>(c.reported) + 1);
        // The opening error's message is the first message in this part.
        EXPECT_EQ(report.find("exception message : opening error\n"), report.find("exception message : "));
        const auto reported = [&](int i) {
            return report.find("exception message : raised while open " + std::to_string(i) + "\n") !=
                   std::string::npos;
        };
        if (c.reported > 0) {
            // Index reported - 1 is the last one kept; index reported, which is 100 for the first
            // dialog, must be left out.
            EXPECT_TRUE(reported(c.reported - 1)) << "the first ones are kept";
        }
        EXPECT_FALSE(reported(c.reported));
        // The line comes once the dialog has closed, after every entry.
        const bool leftOut = *c.leftOutLine != '\0';
        // Without a left-out line, the part ends with the last entry's dashes.
        EXPECT_TRUE(report.ends_with(leftOut ? c.leftOutLine : "-\n"))
            << report.substr(report.size() - std::min<std::size_t>(report.size(), 300));
        EXPECT_EQ(Occurrences(report, "left out while"), leftOut ? 1u : 0u);
    }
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

// A fresh folder for an application whose executable lies there, or would.
class ProgramFolder {
  public:
    ProgramFolder() {
        // mkdtemp replaces the X's in place, hence the writable buffer; canonical then resolves
        // any symbolic links in the temporary folder's path.
        std::string pattern = testing::TempDir() + "program-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr)
            path_ = std::filesystem::canonical(pattern);
    }
    ~ProgramFolder() { std::filesystem::remove_all(path_); }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    std::string Path(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

TEST(ApplicationRestart, EndsTheRunOnlyOnceTheExecutableAtItsPathHasStarted) {
    ProgramFolder folder;
    // A copy of /bin/true is an executable that starts and exits at once. The text file is created
    // without execute permission, so starting it fails with EACCES, and a path under a missing
    // folder fails with ENOENT.
    std::filesystem::copy_file("/bin/true", folder.Path("program"));
    std::ofstream(folder.Path("text")) << "no program\n";
    const struct {
        const char* name;
        std::string exeName;
        bool restarted;
        const char* reason;
    } cases[] = {
        {"a program at the path", folder.Path("program"), true, ""},
        {"nothing at the path (its folder renamed)", folder.Path("gone/quorva"), false,
         "No such file or directory"},
        {"a file that is no program", folder.Path("text"), false, "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own application for that executable path.
        TApplication application(c.exeName);
        bool openAfterRestart = false;
        QString failure;
        WhenModalOpens([&](QWidget* modal) {
            auto* dialog = qobject_cast<ErrorDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->RestartButton()->click();
            openAfterRestart = dialog->isVisible();
            auto* label = dialog->findChild<QLabel*>(QStringLiteral("restartFailure"));
            ASSERT_NE(label, nullptr);
            if (label->isVisible())
                failure = label->text();
            if (openAfterRestart)
                dialog->ContinueButton()->click();
        });
        Dispatch([] { throw EConvertError("'x' is not a valid floating point value"); });

        EXPECT_EQ(application.Terminated(), c.restarted);
        // A restart that succeeds ends the run and closes the dialog; one that fails keeps the
        // dialog open with the reason in a label, and Continue then closes it.
        EXPECT_EQ(openAfterRestart, !c.restarted) << "the dialog stays while the program runs on";
        if (c.restarted) {
            EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        } else {
            EXPECT_TRUE(failure.contains(QStringLiteral("could not be restarted"))) << failure.toStdString();
            EXPECT_TRUE(failure.contains(QString::fromStdString(c.exeName))) << failure.toStdString();
            EXPECT_TRUE(failure.contains(QString::fromUtf8(c.reason))) << failure.toStdString();
        }
    }
}

TEST(ApplicationReport, TheReportViewSaysWhetherTheEntryWasWrittenAndWhere) {
    enum class ReportFile { New, Earlier, FolderGone, FifoNobodyReads, FifoWithAReader };
    const struct {
        const char* name;
        ReportFile file;
        const char* failure; // "" when the entry is appended
    } cases[] = {
        {"a new file", ReportFile::New, ""},
        {"a file with an earlier report", ReportFile::Earlier, ""},
        {"the program's folder renamed", ReportFile::FolderGone, "No such file or directory"},
        {"a FIFO that nobody reads", ReportFile::FifoNobodyReads, "No such device or address"},
        {"a FIFO with a reader", ReportFile::FifoWithAReader, "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder folder;
        // An executable under a missing folder puts its report path in that folder too, so the
        // append fails with ENOENT.
        TApplication application(folder.Path(c.file == ReportFile::FolderGone ? "gone/quorva" : "quorva"));
        const std::string reportPath = application.BugReportPath();
        const bool fifo = c.file == ReportFile::FifoNobodyReads || c.file == ReportFile::FifoWithAReader;
        if (c.file == ReportFile::Earlier)
            std::ofstream(reportPath) << "earlier report\n";
        if (fifo) {
            // A FIFO at the report path: opening it for writing without blocking fails with ENXIO
            // while it has no reader; with the nonblocking reader opened below, the handler must
            // refuse it as not a regular file.
            ASSERT_EQ(::mkfifo(reportPath.c_str(), 0644), 0);
        }
        // O_NONBLOCK lets this open return although no writer exists.
        const int reader =
            c.file == ReportFile::FifoWithAReader ? ::open(reportPath.c_str(), O_RDONLY | O_NONBLOCK) : -1;

        QString shownPath;
        WhenModalOpens([&](QWidget* modal) {
            auto* dialog = qobject_cast<ErrorDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->ShowReportButton()->click();
            shownPath = dialog->ReportView()->findChild<QLabel*>(QStringLiteral("reportPath"))->text();
            dialog->ReportView()->close();
            dialog->ContinueButton()->click();
        });
        // If the handler blocks on the FIFO, the helper plays its peer so that the call returns
        // and the test fails rather than hangs.
        EXPECT_TRUE(ReturnsWithoutAFifoPeer(reportPath, [] {
            Dispatch([] { throw EConvertError("'x' is not a valid floating point value"); });
        })) << "the handler waited for the FIFO's peer";

        const QString path = QString::fromStdString(reportPath);
        if (*c.failure == '\0') {
            EXPECT_EQ(shownPath, QStringLiteral("Appended to ") + path);
            const std::string report = ReadFile(reportPath);
            // rfind with position 0 tests a prefix: an earlier report stays in front, and the new
            // entry begins with its date/time line.
            EXPECT_EQ(
                report.rfind(c.file == ReportFile::Earlier ? "earlier report\ndate/time" : "date/time", 0),
                0u)
                << report;
            EXPECT_NE(report.find("'x' is not a valid floating point value"), std::string::npos);
        } else {
            EXPECT_EQ(shownPath, QStringLiteral("Not appended to ") + path + QStringLiteral(": ") +
                                     QString::fromUtf8(c.failure));
        }
        if (fifo) {
            EXPECT_TRUE(std::filesystem::is_fifo(reportPath)) << "the FIFO stays";
        }
        if (reader >= 0) {
            char byte;
            // With no writer and no data, the nonblocking read returns 0, or -1 if it would block;
            // a byte here would mean the handler wrote into the FIFO.
            EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing was written into the FIFO";
            ::close(reader);
        }
        EXPECT_FALSE(application.Terminated());
    }
}

TEST(ErrorDialog, ShowsTheErrorAndReportsTheChosenButton) {
    const struct {
        const char* name;
        // A pointer to member, called on the dialog inside the modal callback to pick the button
        // for each case.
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
                           QStringLiteral("bad row"), QStringLiteral("report"), QStringLiteral("/r.txt"));
        bool wasModal = false;
        QString texts;
        WhenModalOpens([&](QWidget* modal) {
            wasModal = modal == &dialog;
            for (const QLabel* label : dialog.findChildren<QLabel*>())
                texts += label->text() + QLatin1Char('\n');
            (dialog.*c.button)()->click();
        });
        // Ask runs the dialog modally and returns the choice of the clicked button.
        EXPECT_EQ(dialog.Ask(), c.choice);
        EXPECT_TRUE(wasModal);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Quorva"));
        EXPECT_TRUE(texts.contains(QStringLiteral("An error occurred in the application.")));
        EXPECT_TRUE(texts.contains(QStringLiteral("bad row")));
        EXPECT_TRUE(texts.contains(QStringLiteral("EConvertError")));
    }
}

TEST(ErrorDialog, AHugeMessageIsShownShortenedWithinTheScreen) {
    // 10 << 20 is 10485760 characters.
    const QString row(10 << 20, QLatin1Char('7')); // a reply body with no break in it
    ErrorDialog dialog(QStringLiteral("Quorva"), QStringLiteral("EConvertError"),
                       QLatin1Char('\'') + row + QStringLiteral("' is not a valid integer value"),
                       QStringLiteral("report"), QStringLiteral("/r.txt"));
    QString shown;
    int width = 0;
    WhenModalOpens([&](QWidget* modal) {
        for (const QLabel* label : modal->findChildren<QLabel*>())
            shown += label->text();
        width = modal->frameGeometry().width();
        modal->close();
    });
    dialog.Ask();
    // Fewer than 2000 characters are shown, yet both the start after the class name and the end of
    // the message remain.
    EXPECT_LT(shown.size(), 2000);
    EXPECT_TRUE(shown.contains(QStringLiteral("EConvertError: '7777")));
    EXPECT_TRUE(shown.contains(QStringLiteral("7777' is not a valid integer value")));
    EXPECT_LE(width, QGuiApplication::primaryScreen()->availableGeometry().width());
}

TEST(ErrorDialog, ClosingItByItsFrameContinues) {
    ErrorDialog dialog(QStringLiteral("Quorva"), QStringLiteral("Exception"), QStringLiteral("x"),
                       QStringLiteral("report"), QStringLiteral("/r.txt"));
    WhenModalOpens([](QWidget* modal) { modal->close(); });
    // Closing by the frame counts as Continue.
    EXPECT_EQ(dialog.Ask(), ErrorDialog::Choice::Continue);
}

} // namespace
