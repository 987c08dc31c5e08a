/*
 * Shows the run time's one-button message box, or hands the text to a test recorder instead. The
 * recorder is a function-local static shared by every call, and while it is empty, real boxes are
 * shown. CentredMessageBox moves itself to the centre of the active window's screen, or of the
 * primary screen, once its size is final at show time.
 */
#include "MessageBox.h"

#include <utility>

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QScreen>

#include "Application.h"

namespace {

std::function<void(const QString&)>& MessageBoxRecorder() {
    static std::function<void(const QString&)> recorder;
    return recorder;
}

// Prefers the active window's screen. Without an active window, or when that window has no screen,
// the primary screen is used.
QScreen* ScreenForBox() {
    if (QWidget* active = QApplication::activeWindow())
        if (QScreen* screen = active->screen())
            return screen;
    return QGuiApplication::primaryScreen();
}

// QMessageBox settles its size only as it is shown: centre it then.
class CentredMessageBox : public QMessageBox {
  public:
    using QMessageBox::QMessageBox;

  protected:
    void showEvent(QShowEvent* event) override {
        // The base showEvent runs first, so frameGeometry already has the final size.
        // availableGeometry leaves out areas such as task bars.
        QMessageBox::showEvent(event);
        if (QScreen* screen = ScreenForBox()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
};

} // namespace

void SetMessageBoxRecorderForTesting(std::function<void(const QString& text)> recorder) {
    MessageBoxRecorder() = std::move(recorder);
}

void MessageDlgOK(const QString& text) {
    // A non-empty recorder takes the text and no box is created, so a test never blocks in exec.
    if (const auto& recorder = MessageBoxRecorder()) {
        recorder(text);
        return;
    }
    // Without an Application object, the Qt application name becomes the title.
    const QString title = Application ? Application->Title() : QCoreApplication::applicationName();
    // Centred on the screen, not on the window that asked.
    CentredMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, QApplication::activeWindow());
    // ApplicationModal blocks input to every window of the application while the box is open, and
    // exec returns only when the box closes.
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}
