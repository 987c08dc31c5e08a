// The form definition: every component of the main window with its settings, created in declaration
// order, then the events bound to the form's handlers.

#include "UnitWebDAQ.h"

#include <algorithm>

#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "Anchors.h"
#include "Application.h"
#include "DoubleEdit.h"
#include "Memo.h"
#include "REST.h"
#include "RtGraph2D.h"

const char* const DefaultBaseURL = "http://169.254.1.1";
const char* const StatusResource = "/api/v1.0/schedule/status";

namespace {

QLabel* MakeLabel(QWidget* parent, const char* caption, int left, int top, int width, int height) {
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // Right-aligned labels size to their text leftwards, so a wider font than the designed one still
    // shows the whole caption and the labels keep ending where the fields begin.
    const int textWidth = label->fontMetrics().horizontalAdvance(label->text());
    const int right = left + width;
    width = std::max(width, textWidth);
    label->setGeometry(right - width, top, width, std::max(height, label->fontMetrics().height()));
    return label;
}

template <class Edit> Edit* MakeEdit(QWidget* parent, int left, int top, int width, int height) {
    auto* edit = new Edit(parent);
    edit->setGeometry(left, top, width, height);
    return edit;
}

void SetupRunSwitch(TRESTClient& client, TRESTRequest& request, TRESTResponse& response, const char* body) {
    client.BaseURL = std::string(DefaultBaseURL) + StatusResource;
    request.Client = &client;
    request.Method = rmPOST;
    request.Params.push_back({pkREQUESTBODY, ctAPPLICATION_JSON, body});
    request.Response = &response;
    // The reply is received whole and not read: its body is not kept.
    response.KeepContent = false;
}

} // namespace

void TForm1::LoadFormDefinition() {
    setWindowTitle(QStringLiteral("QUORVA - TORVEX"));
    resize(624, 441);
    QFont font(QStringLiteral("Tahoma"));
    font.setFamilies(
        {QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setPointSize(8);
    setFont(font);

    Memo1 = new TMemo(this);
    Memo1->setGeometry(0, 248, 265, 150);
    Memo1->SetText(QStringLiteral("Memo1"));

    GroupBox1 = new QGroupBox(QStringLiteral("Settings"), this);
    GroupBox1->setGeometry(0, 8, 265, 217);

    Label1 = MakeLabel(GroupBox1, "Sensor serial", 33, 52, 61, 13);
    EditSerial = MakeEdit<QLineEdit>(GroupBox1, 111, 49, 140, 21);
    EditSerial->setText(QStringLiteral("EditSerial"));
    Label2 = MakeLabel(GroupBox1, "Sensor Ax", 45, 79, 49, 13);
    Label3 = MakeLabel(GroupBox1, "Sensor Bx", 46, 106, 48, 13);
    Label4 = MakeLabel(GroupBox1, "WebDAQ IP", 37, 157, 57, 13);
    EditIP = MakeEdit<QLineEdit>(GroupBox1, 111, 154, 140, 21);
    EditIP->setText(QString::fromUtf8(DefaultBaseURL));
    RtDoubleEditAx = MakeEdit<TRtDoubleEdit>(GroupBox1, 111, 76, 140, 21);
    RtDoubleEditBx = MakeEdit<TRtDoubleEdit>(GroupBox1, 111, 103, 140, 21);

    Button1 = new QPushButton(QStringLiteral("Start"), GroupBox1);
    Button1->setGeometry(111, 181, 140, 25);

    Timer1 = new QTimer(this);
    Timer1->setInterval(500);

    LoadChartDefinition();

    ButtonSave = new QPushButton(QStringLiteral("Save"), this);
    ButtonSave->setGeometry(8, 408, 113, 25);

    EditExperiment = MakeEdit<QLineEdit>(GroupBox1, 111, 22, 140, 21);
    EditExperiment->setText(QStringLiteral("Experiment"));
    Label5 = MakeLabel(GroupBox1, "Experiment name", 11, 25, 83, 13);

    RESTClientStart = std::make_unique<TRESTClient>();
    RESTRequestStart = std::make_unique<TRESTRequest>();
    RESTResponseStart = std::make_unique<TRESTResponse>();
    RESTClientStop = std::make_unique<TRESTClient>();
    RESTRequestStop = std::make_unique<TRESTRequest>();
    RESTResponseStop = std::make_unique<TRESTResponse>();
    SetupRunSwitch(*RESTClientStart, *RESTRequestStart, *RESTResponseStart, "{\"run\" : true}");
    SetupRunSwitch(*RESTClientStop, *RESTRequestStop, *RESTResponseStop, "{\"run\" : false}");
    RESTRequestStop->ConnectTimeout = 500;

    ButtonGraph = new QPushButton(QStringLiteral("Clear graph"), this);
    ButtonGraph->setGeometry(138, 408, 113, 25);

    LoadChartToolDefinition();

    Label6 = MakeLabel(GroupBox1, "Sensor offset", 29, 133, 65, 13);
    RtDoubleEditOffset = MakeEdit<TRtDoubleEdit>(GroupBox1, 111, 130, 140, 21);

    // Every component answers to its field name, as in the definition.
    const std::pair<QObject*, const char*> names[] = {
        {Memo1, "Memo1"},
        {GroupBox1, "GroupBox1"},
        {Label1, "Label1"},
        {EditSerial, "EditSerial"},
        {Label2, "Label2"},
        {Label3, "Label3"},
        {Label4, "Label4"},
        {EditIP, "EditIP"},
        {RtDoubleEditAx, "RtDoubleEditAx"},
        {RtDoubleEditBx, "RtDoubleEditBx"},
        {Button1, "Button1"},
        {Timer1, "Timer1"},
        {RtGraph2D1, "RtGraph2D1"},
        {ButtonSave, "ButtonSave"},
        {EditExperiment, "EditExperiment"},
        {Label5, "Label5"},
        {ButtonGraph, "ButtonGraph"},
        {Label6, "Label6"},
        {RtDoubleEditOffset, "RtDoubleEditOffset"},
    };
    for (const auto& [component, name] : names)
        component->setObjectName(QString::fromUtf8(name));
    setObjectName(QStringLiteral("Form1"));

    SetAnchors(Memo1, akLeft | akTop | akBottom);
    SetAnchors(GroupBox1, akLeft | akTop);
    SetAnchors(ButtonSave, akLeft | akBottom);
    SetAnchors(ButtonGraph, akLeft | akBottom);

    // Tab: the log, the group's fields top to bottom, Save, Clear graph; the chart never.
    QWidget* tabOrder[] = {Memo1,          EditExperiment,     EditSerial, RtDoubleEditAx,
                           RtDoubleEditBx, RtDoubleEditOffset, EditIP,     Button1,
                           ButtonSave,     ButtonGraph};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
    for (QLabel* label : {Label1, Label2, Label3, Label4, Label5, Label6})
        label->setFocusPolicy(Qt::NoFocus);
    GroupBox1->setFocusPolicy(Qt::NoFocus);
    Memo1->setFocus();

    // The timer is armed as soon as the definition is loaded.
    Timer1->start();
}

void TForm1::BindEvents() {
    connect(Button1, &QPushButton::clicked, this, [this] { Dispatch([this] { Button1Click(Button1); }); });
    // Queued: the tick runs from a posted event, not inside the timer's activation, and Qt does not activate
    // a timer again until its timeout returns; so an error dialog that a tick opens does not stop polling.
    // Ticks still neither pile up (the timer posts at most one per interval) nor overlap (a tick runs no
    // event loop until its error, if any, has unwound it).
    connect(
        Timer1, &QTimer::timeout, this, [this] { Dispatch([this] { Timer1Timer(Timer1); }); },
        Qt::QueuedConnection);
    connect(ButtonSave, &QPushButton::clicked, this,
            [this] { Dispatch([this] { ButtonSaveClick(ButtonSave); }); });
    connect(ButtonGraph, &QPushButton::clicked, this,
            [this] { Dispatch([this] { ButtonGraphClick(ButtonGraph); }); });
    connect(RtDoubleEditOffset, &TRtDoubleEdit::KeyUp, this, [this](int key, Qt::KeyboardModifiers shift) {
        Dispatch([&] { RtDoubleEditOffsetKeyUp(RtDoubleEditOffset, key, shift); });
    });
    RESTRequestStart->OnHTTPProtocolError = [this](TRESTRequest* sender) {
        RESTRequestStartHTTPProtocolError(sender);
    };
    BindChartEvents();
}
