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

QScreen* ScreenForBox() {
    if (QWidget* active = QApplication::activeWindow())
        if (QScreen* screen = active->screen())
            return screen;
    return QGuiApplication::primaryScreen();
}

} // namespace

void SetMessageBoxRecorderForTesting(std::function<void(const QString& text)> recorder) {
    MessageBoxRecorder() = std::move(recorder);
}

void MessageDlgOK(const QString& text) {
    if (const auto& recorder = MessageBoxRecorder()) {
        recorder(text);
        return;
    }
    const QString title = Application ? Application->Title() : QCoreApplication::applicationName();
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    // Centred on the screen, not on the window that asked.
    box.adjustSize();
    if (QScreen* screen = ScreenForBox()) {
        QRect frame = box.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        box.move(frame.topLeft());
    }
    box.exec();
}
