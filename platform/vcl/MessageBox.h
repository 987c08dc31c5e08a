#pragma once
// The run time's message box.

#include <functional>

#include <QString>

// A modal box with the text and one OK button, titled with the application's title and centred on the
// screen; returns when the user closes it.
void MessageDlgOK(const QString& text);

// Tests: with a recorder set, the recorder is called instead of showing a box. An empty one restores the box.
void SetMessageBoxRecorderForTesting(std::function<void(const QString& text)> recorder);
