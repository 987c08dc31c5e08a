/*
 * Hosts the real main form in a gtest fixture against a fake device, routing the application's
 * error reports and the message boxes into vectors that tests inspect. SetUpTestSuite builds the
 * process-wide application once; SetUp resets formatting and the shared run state, installs both
 * recorders and writes a settings file naming the device; TearDown undoes this, destroying the
 * form first. Poll, LogLines and the tests' series checks dereference form, so CreateForm must
 * come before them. BoundedWait swaps the HTTP client's default time-outs for its lifetime and
 * puts the old ones back.
 */
#include "FormFixture.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "Application.h"
#include "FormatSettings.h"
#include "IdHTTP.h"
#include "IniFiles.h"
#include "Memo.h"
#include "MessageBox.h"
#include "StringList.h"
#include "Thermocouples.h"

std::string GoodRow(std::uint64_t index) {
    // index % 1000 repeats every 1000 rows, from 700.0 to 949.75 °C in quarter steps: index 1003
    // gives 700.75.
    const double celsius = 700.0 + 0.25 * static_cast<double>(index % 1000);
    char text[160];
    std::snprintf(text, sizeof text, "%llu,-0.1,%.17g,10000", static_cast<unsigned long long>(index),
                  TemperatureToEmf(tcS, celsius) / 1e6);
    return text;
}

BoundedWait::BoundedWait(int ms)
    : connect_(TIdHTTP::DefaultConnectTimeoutMs), request_(TIdHTTP::DefaultRequestTimeoutMs) {
    TIdHTTP::DefaultConnectTimeoutMs = ms;
    TIdHTTP::DefaultRequestTimeoutMs = ms;
}

BoundedWait::~BoundedWait() {
    TIdHTTP::DefaultConnectTimeoutMs = connect_;
    TIdHTTP::DefaultRequestTimeoutMs = request_;
}

void FormFixture::SetUpTestSuite() {
    if (Application == nullptr) {
        new TApplication(); // lives as long as the test process
        ThermocouplesInitialization();
    }
}

void FormFixture::SetUp() {
    FormatSettings() = TFormatSettings{};
    Running = false;
    LastSampleIndex = 0;
    Application->SetErrorRecorderForTesting([this](const std::string& className, const std::string& message) {
        errors.push_back({className, message});
    });
    SetMessageBoxRecorderForTesting(
        [this](const QString& text) { messageBoxes.push_back(text.toStdString()); });
    WriteSettings(DeviceSettings());
}

void FormFixture::TearDown() {
    // The form goes while the recorders are still installed, so an error raised while it is
    // destroyed is still recorded.
    DestroyForm();
    Application->SetErrorRecorderForTesting(nullptr);
    SetMessageBoxRecorderForTesting(nullptr);
    std::remove(SettingsPath().c_str());
    FormatSettings() = TFormatSettings{};
}

std::string FormFixture::SettingsPath() const {
    return ChangeFileExt(Application->ExeName(), ".ini");
}

void FormFixture::WriteSettings(const std::string& content) {
    std::ofstream(SettingsPath(), std::ios::binary | std::ios::trunc) << content;
}

std::string FormFixture::ReadSettings() const {
    std::ifstream in(SettingsPath(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string FormFixture::DeviceSettings() const {
    return "[Sensor]\nSerial=S-17\nAx=0\nBx=0\nOffset=0\n[WebDAQ]\nIP=" + device.BaseURL() + "\n";
}

TForm1& FormFixture::CreateForm() {
    // Destroying first lets a test loop call this once per case without leaking the previous form
    // or leaving Form1 on it.
    DestroyForm();
    form = new TForm1();
    Form1 = form;
    form->Construct();
    return *form;
}

void FormFixture::DestroyForm() {
    delete form;
    form = nullptr;
    Form1 = nullptr;
}

std::vector<std::string> FormFixture::LogLines() const {
    TStringList lines;
    lines.SetText(form->Memo1->Text().toStdString());
    std::vector<std::string> result;
    for (int i = 0; i < lines.Count(); ++i)
        result.push_back(lines.Strings(i));
    return result;
}

void FormFixture::Poll() {
    Dispatch([this] { form->Timer1Timer(form->Timer1); });
}

std::vector<std::uint64_t> FormFixture::SampleStarts() const {
    std::vector<std::uint64_t> starts;
    for (const RecordedRequest& r : device.Requests())
        if (r.SampleStart)
            starts.push_back(*r.SampleStart);
    return starts;
}

void FormFixture::ProcessEvents(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}
