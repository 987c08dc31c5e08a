/*
 * Opens a connection of its own to the display, sends the window a WM_PROTOCOLS client message
 * that names WM_DELETE_WINDOW, and closes that connection again.
 */
#include "WindowManagerClose.h"

#include <stdexcept>

#include <X11/Xlib.h>

void SendDeleteWindow(const std::string& display, unsigned long window) {
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        throw std::runtime_error("cannot open X display " + display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = connection;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(connection, window, False, NoEventMask, &event);
    // Waits until the server has processed the sent event, so it has been delivered before this
    // function returns.
    XSync(connection, False);
    XCloseDisplay(connection);
}
