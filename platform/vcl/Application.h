#pragma once
// The application object: the forms, the message loop and the application-level error handler.

#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QPointer>
#include <QString>
#include <QWidget>

class TApplication {
  public:
    // Needs a QApplication to exist already. Sets Application.
    TApplication();
    // As above, for an executable at exeName (its report and Restart go there).
    explicit TApplication(std::string exeName);
    // DestroyForms(), then clears Application.
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Full path of the running executable, taken at start-up: once a new build is renamed over it during a
    // run, the system's link to the running file no longer names that path.
    const std::string& ExeName() const { return exeName_; }
    // The executable's file name without folder, cut at its first ".", every character after the first
    // in lower case: "QUORVA.exe" -> "Quorva", "quorva" -> "quorva".
    QString Title() const { return title_; }

    bool MainFormOnTaskBar = false;

    void Initialize() {}

    // Allocates a T (a QWidget with `void Construct()`), stores it in `reference`, then constructs it.
    // If Construct throws, `reference` is cleared, the form destroyed and the error passed on.
    // The first form created becomes the main form. The application owns its forms.
    template <class T> void CreateForm(T*& reference);

    // The exit procedure of the halt: destroys the forms, last created first. The application object stays.
    void DestroyForms();

    // Shows the main form and runs the message loop until Terminate; returns 0.
    int Run();
    // Ends the message loop (every nested loop too); Run returns at once if not yet running.
    void Terminate();
    bool Terminated() const { return terminated_; }
    QWidget* MainForm() const { return mainForm_; }

    // The application-level handler: every error that escapes a handler. Takes at most MaxMessageBytes of
    // the error's message (as BoundedMessage cuts it), then appends a report to
    // BugReportPath() (only when that is a regular file or none, never waiting for a FIFO), then shows the
    // error dialog (Continue, Restart, Close). Restart ends the run only once the executable at ExeName()
    // has started; else the dialog says why and stays. The dialog's loop handles every event, timer ticks
    // included, so the program keeps working while nobody answers it. Errors raised meanwhile open no
    // second dialog: the first MaxReportsWhileDialogOpen of them are appended to the report file, and when
    // the dialog closes, one line says how many more were left out. Never throws.
    void HandleException(const std::exception& error) noexcept;
    // For catch (...).
    void HandleUnknownException() noexcept;
    // True while the error dialog (or the test recorder) is handling an error.
    bool ErrorDialogOpen() const { return errorDialogOpen_; }

    // A tick that fails at every poll would add two entries a second to the report for as long as the
    // dialog waits for an answer.
    static constexpr std::size_t MaxReportsWhileDialogOpen = 100;

    // Tests replace the dialog by a recorder; the report file is still appended.
    using ErrorRecorder = std::function<void(const std::string& className, const std::string& message)>;
    void SetErrorRecorderForTesting(ErrorRecorder recorder) { errorRecorder_ = std::move(recorder); }

    // "bugreport.txt" beside the executable.
    std::string BugReportPath() const;

  private:
    void Report(const std::string& className, const std::string& message) noexcept;
    // Starts the executable at ExeName() on its own; "" once it runs, else why it does not.
    QString StartNewRun() const;
    void AdoptForm(QWidget* form);

    std::string exeName_;
    QString title_;
    QPointer<QWidget> mainForm_;
    std::vector<QPointer<QWidget>> forms_;
    bool terminated_ = false;
    bool running_ = false;
    bool errorDialogOpen_ = false;
    // Of the errors raised while the dialog is open.
    std::size_t reportedWhileOpen_ = 0;
    std::size_t leftOutWhileOpen_ = 0;
    ErrorRecorder errorRecorder_;
};

extern TApplication* Application;

// The title rule on any executable path (Title() applies it to ExeName()).
QString ApplicationTitle(const std::string& exeName);

template <class T> void TApplication::CreateForm(T*& reference) {
    T* form = new T();
    reference = form;
    try {
        form->Construct();
    } catch (...) {
        reference = nullptr;
        delete form;
        throw;
    }
    AdoptForm(form);
}

// Hands an error that escaped a handler to Application (standard error when there is none).
void HandleEscapedException(const std::exception& error) noexcept;
void HandleEscapedUnknownException() noexcept;

// Runs one event handler; whatever escapes it goes to the application-level handler, so Qt never sees
// an exception. The handler's error dialog runs its own loop before Dispatch returns, so other handlers,
// this one too, may run meanwhile.
template <class F> void Dispatch(F&& handler) noexcept {
    try {
        std::forward<F>(handler)();
    } catch (const std::exception& error) {
        HandleEscapedException(error);
    } catch (...) {
        HandleEscapedUnknownException();
    }
}
