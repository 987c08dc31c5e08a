#pragma once
// The real main form against a fake device on loopback, with the error dialog and the message box
// replaced by recorders.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeDevice.h"
#include "UnitWebDAQ.h"

// A good row as the device writes it; each index gives its own temperature, so a value that moved or
// went missing shows.
std::string GoodRow(std::uint64_t index);

// While it lives, new HTTP clients wait at most `ms` for a connection and for the whole request.
class BoundedWait {
  public:
    explicit BoundedWait(int ms);
    ~BoundedWait();
    BoundedWait(const BoundedWait&) = delete;
    BoundedWait& operator=(const BoundedWait&) = delete;

  private:
    int connect_, request_;
};

struct RecordedError {
    std::string ClassName;
    std::string Message;
};

class FormFixture : public ::testing::Test {
  protected:
    static void SetUpTestSuite();

    void SetUp() override;
    void TearDown() override;

    // The settings file beside the test executable.
    std::string SettingsPath() const;
    void WriteSettings(const std::string& content);
    std::string ReadSettings() const;
    // A settings file whose base URL is the fake device.
    std::string DeviceSettings() const;

    // Builds the form as the start-up does: Form1 set, the definition loaded, FormCreate run.
    TForm1& CreateForm();
    void DestroyForm();

    // The log's lines as TStrings counts them.
    std::vector<std::string> LogLines() const;

    // One timer event, as the timer delivers it: an escaping error reaches the application's handler.
    void Poll();
    // The first sample index that each samples request asked for, in the order they came.
    std::vector<std::uint64_t> SampleStarts() const;

    // Runs the event loop for a while (timer ticks included).
    static void ProcessEvents(int milliseconds);

    FakeDevice device;
    TForm1* form = nullptr;
    std::vector<RecordedError> errors;
    std::vector<std::string> messageBoxes;
};
