#pragma once
// For tests of code that must never wait on a FIFO in a file's place: runs the code, and if it is still
// waiting after a while, plays the missing peer so that it returns and the test can fail instead of hang.

#include <chrono>
#include <functional>
#include <string>

// Runs call. When it has not returned within `within`, another thread plays both ends of the FIFO at
// fifoPath until it does, so that every blocked open, read or write goes on (a reader then meets the end of
// the data, a writer a reader that takes it all); true when call returned without that help.
bool ReturnsWithoutAFifoPeer(const std::string& fifoPath, const std::function<void()>& call,
                             std::chrono::milliseconds within = std::chrono::seconds(5));
