#pragma once
// A TCP port on 127.0.0.1 that takes connections into the kernel's queue and never serves them: a
// device that never answers. With the queue filled, further connection attempts go unanswered too.

#include <string>
#include <vector>

class SilentListener {
  public:
    explicit SilentListener(int backlog = 8);
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    std::string BaseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // Use with backlog 0: once the queue holds a connection, Linux drops new SYNs, so a client's
    // connect waits until its own time-out.
    void FillQueue();

  private:
    int listenSocket_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
};
