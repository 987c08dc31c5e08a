#pragma once
// A virtual X server for the duration of a test: Xvfb on a free display, listening on its unix socket
// only (no TCP), so it also works in a network namespace with loopback alone.

#include <memory>
#include <string>

#include "ChildProcess.h"

class XvfbServer {
  public:
    // Starts Xvfb and waits until it has announced its display. Raises std::runtime_error (with Xvfb's
    // own words) when it cannot start.
    XvfbServer(const std::string& xvfbPath, const std::string& logPath);
    ~XvfbServer(); // terminates the server

    std::string Display() const { return display_; } // ":<n>"

  private:
    std::unique_ptr<ChildProcess> process_;
    std::string display_;
};
