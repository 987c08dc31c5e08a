#include "SilentListener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

// Port 0 lets the kernel choose a port, and getsockname reads it back. Any failing step throws, so
// a listener that was constructed always has a real port.
SilentListener::SilentListener(int backlog) {
    listenSocket_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (listenSocket_ < 0 ||
        bind(listenSocket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listenSocket_, backlog) != 0 ||
        getsockname(listenSocket_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("SilentListener: cannot listen on 127.0.0.1");
    port_ = ntohs(address.sin_port);
}

SilentListener::~SilentListener() {
    for (int filler : fillers_)
        close(filler);
    close(listenSocket_);
}

void SilentListener::FillQueue() {
    // The first connection completes into the queue; the second stays half-open behind it.
    for (int i = 0; i < 2; ++i) {
        const int filler = socket(AF_INET, SOCK_STREAM, 0);
        // Non-blocking, so connect returns at once instead of waiting on the second, unanswered
        // handshake.
        fcntl(filler, F_SETFL, O_NONBLOCK);
        const sockaddr_in address = Loopback(port_);
        connect(filler, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        fillers_.push_back(filler);
        if (i == 0) {
            pollfd connected{filler, POLLOUT, 0};
            // Waits up to 2 s for the first handshake to finish, so that connection fills the
            // queue before the second one is started.
            poll(&connected, 1, 2000);
        }
    }
}
