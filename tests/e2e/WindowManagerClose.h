#pragma once
// Closing a top-level window as a window manager does: a WM_PROTOCOLS client message carrying
// WM_DELETE_WINDOW. The application decides what happens next (Qt runs the close event).

#include <string>

// Raises std::runtime_error when the display cannot be opened.
void SendDeleteWindow(const std::string& display, unsigned long window);
