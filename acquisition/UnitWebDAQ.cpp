#include "UnitWebDAQ.h"

#include <cmath>
#include <optional>
#include <string_view>

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "Application.h"
#include "DateTime.h"
#include "DoubleEdit.h"
#include "IdHTTP.h"
#include "IniFiles.h"
#include "Memo.h"
#include "MessageBox.h"
#include "NumberText.h"
#include "REST.h"
#include "RtDoubleVector.h"
#include "StrUtils.h"
#include "StringList.h"
#include "Thermocouples.h"

TForm1* Form1 = nullptr;
bool Running = false;
std::uint64_t LastSampleIndex = 0;

namespace {

const char* const SamplesResource = "/api/v1.0/schedule/jobs/QUORVA/samples/";
const char* const RunningText = "\"status\": \"running\"";

std::string SettingsFilePath() { return ChangeFileExt(Application->ExeName(), ".ini"); }

std::string TextOf(const QLineEdit* edit) { return edit->text().toStdString(); }

// The status resource of the device the user entered, as it stands in the field now.
std::string StatusURL(const QLineEdit* baseURL) { return TextOf(baseURL) + StatusResource; }

void AddLine(TMemo* memo, const std::string& line) { memo->LinesAdd(QString::fromStdString(line)); }

} // namespace

TForm1::TForm1() = default;
TForm1::~TForm1() = default;

void TForm1::Construct() {
    LoadFormDefinition();
    BindEvents();
    Dispatch([this] { FormCreate(this); });
}

void TForm1::closeEvent(QCloseEvent* event) {
    TCloseAction action = caHide;
    Dispatch([&] { FormClose(this, action); });
    if (action == caNone) {
        event->ignore();
        return;
    }
    event->accept();
    // Closing the main form ends the application.
    if (Application->MainForm() == this)
        Application->Terminate();
}

// ---- Settings file ----

void TForm1::FormCreate(QObject* /*Sender*/) {
    Running = false;
    LastSampleIndex = 0;
    {
        TIniFile ini(SettingsFilePath());
        EditSerial->setText(QString::fromStdString(ini.ReadString("Sensor", "Serial", "Unknown")));
        RtDoubleEditAx->SetValue(ini.ReadFloat("Sensor", "Ax", 0));
        RtDoubleEditBx->SetValue(ini.ReadFloat("Sensor", "Bx", 0));
        RtDoubleEditOffset->SetValue(ini.ReadFloat("Sensor", "Offset", 0));
        EditIP->setText(QString::fromStdString(ini.ReadString("WebDAQ", "IP", DefaultBaseURL)));
    }
    Memo1->Clear();
    Form1->setWindowTitle(QStringLiteral("QUORVA - TORVEX - 2021-09-21"));
}

void TForm1::SaveIni() {
    TIniFile ini(SettingsFilePath());
    ini.WriteString("Sensor", "Serial", TextOf(EditSerial));
    ini.WriteFloat("Sensor", "Ax", RtDoubleEditAx->Value());
    ini.WriteFloat("Sensor", "Bx", RtDoubleEditBx->Value());
    ini.WriteFloat("Sensor", "Offset", RtDoubleEditOffset->Value());
    ini.WriteString("WebDAQ", "IP", TextOf(EditIP));
}

void TForm1::RtDoubleEditOffsetKeyUp(QObject* /*Sender*/, int& /*Key*/, Qt::KeyboardModifiers /*Shift*/) {
    SaveIni();
}

// ---- Sample polling ----

void TForm1::Timer1Timer(QObject* /*Sender*/) {
    if (Running)
        Tick();
}

void TForm1::Tick() {
    TIdHTTP http;

    // Only the answer's last line is taken, so the answer is not split into lines: an answer of millions
    // of short lines would cost as many strings.
    std::string answer;
    try {
        const std::string url = TextOf(EditIP) + SamplesResource + UIntToStr(LastSampleIndex) + "/10000/csv";
        answer = http.Get(url);
    } catch (...) {
        AddLine(Memo1, "Failed to connect to device.");
        Running = false;
    }
    const std::optional<std::string_view> lastLine = LastLineOf(answer);
    if (!lastLine)
        return;

    // Of the last line only the four fields read are cut out, by the field list's rules (a strict ","
    // and the double quote), and read where they stand: a row of millions of fields, or of one huge one,
    // costs no string per field and no copy.
    TDelimitedFields fields(*lastLine, ',', '"');
    const std::int32_t index = StrToInt(TrimView(fields.Field(0)));
    if (index < 0 || static_cast<std::uint64_t>(index) <= LastSampleIndex)
        return;
    LastSampleIndex = static_cast<std::uint64_t>(index);

    double temperature = 10.0;
    double coldJunctionCelsius = 0.0;
    const std::string timeText = FormatDateTime("YYYY-MM-DD hh:mm:ss", Now());

    // The device writes its numbers with a decimal point, whatever the user's locale.
    const TFormatSettings& device = InvariantFormatSettings();
    const double sensorVolts = StrToFloat(TrimView(fields.Field(1)), device);
    const double thermocoupleVolts = StrToFloat(TrimView(fields.Field(2)), device);
    const double emfMicrovolts = thermocoupleVolts * 1000000.0;
    if (std::isinf(emfMicrovolts))
        RaiseOverflow();
    const double thermistorOhms = StrToFloat(TrimView(fields.Field(3)), device);

    ThermistorTemperature(coldJunctionCelsius, thermistorOhms);
    CompensatedTemperature(tcS, temperature, emfMicrovolts, coldJunctionCelsius);

    double pO2 = 0;
    if (temperature > 500.0)
        pO2 = OxygenPartialPressure(temperature + RtDoubleEditOffset->Value(), sensorVolts,
                                    RtDoubleEditAx->Value(), RtDoubleEditBx->Value());
    RtDoubleVectorpO2->Add(pO2);

    AddLine(Memo1, UIntToStr(LastSampleIndex) + ";" + timeText + ";" + FormatFloat("0.0", temperature) + ";" +
                       FormatFloat("0.000E+00", pO2));

    RtDoubleVectorTime->Add(Now());
    RtDoubleVectorTemp->Add(temperature);
}

// ---- Device schedule control ----

bool TForm1::ScheduleRunning() {
    TIdHTTP http;
    std::string body;
    try {
        body = http.Get(StatusURL(EditIP));
    } catch (...) {
        AddLine(Memo1, "Connection failed.");
    }
    // The running text holds no line break, so it stands in the body's lines joined by CR LF exactly when
    // it stands in the body before its first NUL: the body is searched as it came, not split and joined.
    if (Pos(RunningText, UpToNul(body)) > 0) {
        AddLine(Memo1, "Schedule currently running");
        return true;
    }
    AddLine(Memo1, "Schedule currently stopped");
    return false;
}

void TForm1::Button1Click(QObject* /*Sender*/) {
    SaveIni();
    Running = !Running;
    Button1->setText(Running ? QStringLiteral("Stop") : QStringLiteral("Start"));

    if (Running) {
        if (!ScheduleRunning()) {
            // The run switch goes to the device the user entered, as the queries do.
            RESTClientStart->BaseURL = StatusURL(EditIP);
            RESTRequestStart->Execute();
            AddLine(Memo1, "Starting schedule");
        }
    }
    // Read again: an error reply to the start request clears the flag.
    if (!Running) {
        if (ScheduleRunning()) {
            RESTClientStop->BaseURL = StatusURL(EditIP);
            RESTRequestStop->Execute();
            AddLine(Memo1, "Stopping schedule");
            LastSampleIndex = 0;
        }
    }
}

void TForm1::FormClose(QObject* /*Sender*/, TCloseAction& /*Action*/) {
    if (!ScheduleRunning())
        return;
    try {
        AddLine(Memo1, "Stopping schedule");
        RESTClientStop->BaseURL = StatusURL(EditIP);
        RESTRequestStop->Execute();
    } catch (...) {
        // The window closes whatever the device answers.
    }
}

void TForm1::RESTRequestStartHTTPProtocolError(TRESTRequest* /*Sender*/) {
    Running = false;
    MessageDlgOK(QStringLiteral("Resquest error"));
}
