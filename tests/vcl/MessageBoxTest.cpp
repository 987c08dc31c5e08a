/*
 * Tests MessageDlgOK in two ways. With a recorder installed, the text is captured and no modal
 * widget opens. Without one, a real box is inspected from inside its own modal loop through
 * WhenModalOpens, which reads the text, title, buttons and position and then clicks OK.
 */
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

#include "Application.h"
#include "MessageBox.h"
#include "ModalHelpers.h"

namespace {

TEST(MessageBox, WithARecorderNoBoxIsShown) {
    QStringList texts;
    bool modalSeen = false;
    SetMessageBoxRecorderForTesting([&](const QString& text) {
        texts << text;
        modalSeen = QApplication::activeModalWidget() != nullptr;
    });
    MessageDlgOK(QStringLiteral("Resquest error"));
    // Removing the recorder makes later calls show a real box again.
    SetMessageBoxRecorderForTesting(nullptr);
    EXPECT_EQ(texts, QStringList{QStringLiteral("Resquest error")});
    EXPECT_FALSE(modalSeen);
}

TEST(MessageBox, IsModalWithOneOkButtonTheTitleAndCentredOnTheScreen) {
    TApplication application;
    QWidget window;
    window.setGeometry(10, 10, 200, 150);
    window.show();
    QString text;
    QString title;
    int buttons = 0;
    QPoint centre;
    int timerTicks = 0;
    // A 1 ms timer counts ticks while the box is open, which only happens if the box runs an event
    // loop.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++timerTicks; });
    ticker.start(1);
    WhenModalOpens([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        text = box->text();
        title = box->windowTitle();
        buttons = static_cast<int>(box->buttons().size());
        centre = box->frameGeometry().center();
        // Let some ticks through the box's own loop before closing it.
        QTimer::singleShot(30, box, [box] { box->button(QMessageBox::Ok)->click(); });
    });
    MessageDlgOK(QStringLiteral("Resquest error"));

    EXPECT_EQ(text, QStringLiteral("Resquest error"));
    EXPECT_EQ(title, application.Title());
    EXPECT_EQ(buttons, 1);
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // The box centre may differ from the centre of the primary screen's available area by at most
    // 2 pixels, measured as the Manhattan distance.
    EXPECT_LE((centre - screenCentre).manhattanLength(), 2);
    EXPECT_GT(timerTicks, 0) << "the box runs a loop of its own";
}

} // namespace
