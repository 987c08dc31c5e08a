#include "FifoPeer.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

bool ReturnsWithoutAFifoPeer(const std::string& fifoPath, const std::function<void()>& call,
                             std::chrono::milliseconds within) {
    std::mutex mutex;
    std::condition_variable returned;
    bool done = false;
    bool peerNeeded = false;
    // The peer runs beside, so that call stays on the calling thread (a GUI thread, say).
    std::thread peer([&] {
        std::unique_lock lock(mutex);
        if (returned.wait_for(lock, within, [&] { return done; }))
            return;
        peerNeeded = true;
        // Until call returns: a reader that stays frees every blocked writer and takes what they write; a
        // writer that comes and goes now and then frees every blocked reader, whose reads then end.
        const int reader = ::open(fifoPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        while (!returned.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; })) {
            const int writer = ::open(fifoPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                ::close(writer);
            char drained[4096];
            while (reader >= 0 && ::read(reader, drained, sizeof drained) > 0) {
            }
        }
        if (reader >= 0)
            ::close(reader);
    });
    const auto finish = [&] {
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        returned.notify_all();
        peer.join();
    };
    try {
        call();
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return !peerNeeded;
}
