// The main block: unit start-up, the application object, the main form, the message loop, shutdown.

#include <csignal>
#include <cstdio>
#include <exception>

#include <QApplication>
#include <QIcon>

#include "Application.h"
#include "FormatSettings.h"
#include "Thermocouples.h"
#include "UnitWebDAQ.h"

namespace {

QIcon ApplicationIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/quorva-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace

int main(int argc, char** argv) {
    // A reader that leaves a pipe we save to must fail that save ("Stream write error"), not end the
    // program and lose its log; ignored before any thread exists.
    std::signal(SIGPIPE, SIG_IGN);

    // The program reads no command line: Qt gets the program name only.
    int qtArgc = 1;
    char* qtArgv[] = {argc > 0 ? argv[0] : const_cast<char*>("quorva"), nullptr};

    // The application object comes first, with its title and icon; the units that log start after it
    // and end before it goes.
    QApplication qtApplication(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("QUORVA"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0.0"));
    QApplication::setDesktopFileName(QStringLiteral("quorva"));
    QApplication::setWindowIcon(ApplicationIcon());
    LoadFormatSettingsFromLocale();
    TApplication application;

    ThermocouplesInitialization();
    application.Initialize();
    application.MainFormOnTaskBar = true;
    try {
        application.CreateForm(Form1);
    } catch (const std::exception& error) {
        // The form could not be built: nothing to show, so the run time reports it and ends.
        std::fprintf(stderr, "%s\n", error.what());
        ThermocouplesFinalization();
        return 1;
    }
    application.Run();

    // The halt: the main form and its components go first, then the units in reverse order.
    application.DestroyForms();
    ThermocouplesFinalization();
    return 0;
}
