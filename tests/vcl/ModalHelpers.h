#pragma once
// Acting on a modal dialog from inside its own loop.

#include <functional>

#include <QApplication>
#include <QTimer>
#include <QWidget>

// Runs `action` on the active modal widget once the dialog's loop runs. A second timer closes any modal
// widget left open, so a failing test ends instead of hanging.
inline void WhenModalOpens(std::function<void(QWidget* modal)> action) {
    QTimer::singleShot(0, [action = std::move(action)] { action(QApplication::activeModalWidget()); });
    QTimer::singleShot(10000, [] {
        while (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
}
