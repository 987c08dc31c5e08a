#include "Application.h"

#include <cxxabi.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <typeinfo>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "ErrorDialog.h"
#include "Exceptions.h"
#include "FileReplace.h"

TApplication* Application = nullptr;

namespace {

const char* const UnknownClassName = "unknown";
const char* const UnknownMessage = "An error of unknown type was raised";

std::string ClassNameOf(const std::exception& error) {
    if (const auto* own = dynamic_cast<const Exception*>(&error))
        return own->ClassName();
    const char* mangled = typeid(error).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                    std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(mangled);
}

} // namespace

QString ApplicationTitle(const std::string& exeName) {
    QString name = QFileInfo(QString::fromStdString(exeName)).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

namespace {

std::string TimeStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis));
    return text;
}

std::string ReportEntry(const std::string& className, const std::string& message) {
    return "date/time         : " + TimeStamp() + "\n" + "exception class   : " + className + "\n" +
           "exception message : " + message + "\n" + "----------------------------------------\n";
}

std::string LeftOutLine(std::size_t count) {
    return "[" + std::to_string(count) + (count == 1 ? " more error" : " more errors") +
           " left out while the error dialog was open]\n";
}

// Appends the entry to the report file; nullptr when it was written, else why not. The file is opened as
// the settings file is read: never waiting for a FIFO's peer, and written only when it is a regular file (a
// new one included). A report that cannot be written is dropped: the handler must never fail itself.
const char* AppendReport(const std::string& path, const std::string& entry) noexcept {
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666));
    if (file.get() < 0)
        return std::strerror(errno);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        return std::strerror(errno);
    if (!S_ISREG(status.st_mode))
        return "not a regular file";
    if (!WriteAll(file.get(), entry) || !file.Close())
        return std::strerror(errno);
    return nullptr;
}

// The executable's path as the system links it now; read once, at start-up.
std::string RunningExecutablePath() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        return exe.string();
    return QCoreApplication::applicationFilePath().toStdString();
}

} // namespace

TApplication::TApplication() : TApplication(RunningExecutablePath()) {}

TApplication::TApplication(std::string exeName)
    : exeName_(std::move(exeName)), title_(ApplicationTitle(exeName_)) {
    Application = this;
}

TApplication::~TApplication() {
    DestroyForms();
    if (Application == this)
        Application = nullptr;
}

std::string TApplication::BugReportPath() const {
    return (std::filesystem::path(ExeName()).parent_path() / "bugreport.txt").string();
}

void TApplication::DestroyForms() {
    // Last created first; Qt parents have already taken children that are gone.
    for (auto form = forms_.rbegin(); form != forms_.rend(); ++form)
        delete form->data();
    forms_.clear();
}

void TApplication::AdoptForm(QWidget* form) {
    forms_.emplace_back(form);
    if (!mainForm_)
        mainForm_ = form;
}

int TApplication::Run() {
    if (mainForm_ && !terminated_) {
        if (MainFormOnTaskBar && !QApplication::windowIcon().isNull())
            mainForm_->setWindowIcon(QApplication::windowIcon());
        mainForm_->show();
    }
    if (!terminated_) {
        running_ = true;
        QApplication::exec();
        running_ = false;
    }
    return 0;
}

void TApplication::Terminate() {
    terminated_ = true;
    // Only a running loop is told: an exit request outside exec() would make every later modal loop
    // return at once.
    if (running_)
        QCoreApplication::exit(0);
}

void TApplication::HandleException(const std::exception& error) noexcept {
    std::string className;
    std::string message;
    try {
        className = ClassNameOf(error);
        // Our messages are bounded where they are made; any other is bounded here, before it is copied.
        message = BoundedMessage("", error.what(), "");
    } catch (...) {
        className = UnknownClassName;
    }
    Report(className, message);
}

void TApplication::HandleUnknownException() noexcept {
    Report(UnknownClassName, UnknownMessage);
}

void TApplication::Report(const std::string& className, const std::string& message) noexcept {
    // One dialog at a time: an error raised from a loop nested in the dialog goes to the file only, and
    // only so many of them, as polling goes on while the dialog waits.
    if (errorDialogOpen_) {
        if (reportedWhileOpen_ == MaxReportsWhileDialogOpen) {
            ++leftOutWhileOpen_;
            return;
        }
        ++reportedWhileOpen_;
    }
    std::string entry;
    try {
        entry = ReportEntry(className, message);
    } catch (...) {
    }
    const char* const appendFailure = AppendReport(BugReportPath(), entry);
    if (errorDialogOpen_)
        return;
    errorDialogOpen_ = true;
    reportedWhileOpen_ = 0;
    leftOutWhileOpen_ = 0;
    try {
        if (errorRecorder_) {
            errorRecorder_(className, message);
        } else {
            ErrorDialog dialog(title_, QString::fromStdString(className), QString::fromStdString(message),
                               QString::fromStdString(entry), QString::fromStdString(BugReportPath()),
                               appendFailure != nullptr ? QString::fromLocal8Bit(appendFailure) : QString());
            dialog.SetRestart([this] { return StartNewRun(); });
            switch (dialog.Ask()) {
            case ErrorDialog::Choice::Continue:
                break;
            case ErrorDialog::Choice::Restart: // the new run has started
            case ErrorDialog::Choice::Close:
                Terminate();
                break;
            }
        }
    } catch (...) {
    }
    errorDialogOpen_ = false;
    if (leftOutWhileOpen_ > 0) {
        try {
            AppendReport(BugReportPath(), LeftOutLine(leftOutWhileOpen_));
        } catch (...) {
        }
    }
}

QString TApplication::StartNewRun() const {
    // Whatever executable stands at the path now: a new build installed during the run.
    QProcess process;
    process.setProgram(QString::fromStdString(exeName_));
    process.setWorkingDirectory(QDir::currentPath());
    if (process.startDetached())
        return {};
    return QString::fromStdString(exeName_) + QStringLiteral(": ") + process.errorString();
}

void HandleEscapedException(const std::exception& error) noexcept {
    if (Application) {
        Application->HandleException(error);
        return;
    }
    std::fprintf(stderr, "%s\n", error.what());
}

void HandleEscapedUnknownException() noexcept {
    if (Application) {
        Application->HandleUnknownException();
        return;
    }
    std::fprintf(stderr, "%s\n", UnknownMessage);
}
