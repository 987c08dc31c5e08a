#pragma once
// The main window: the acquisition form and the state its handlers share.

#include <cstdint>
#include <memory>

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TMemo;
class TRtDoubleEdit;
class TRtGraph2D;
class TRtUndoStack;
class TRtAxis;
class TRtDoubleVector;
class TRtPointSeries;
class TRtGraphSettingsTool;
class TRESTClient;
class TRESTRequest;
class TRESTResponse;

enum TCloseAction { caNone, caHide, caFree, caMinimize };

// The device's address until the user enters another: a fixed link-local base URL.
extern const char* const DefaultBaseURL;
// The device's schedule status resource, below the base URL: queried by GET, switched by POST.
extern const char* const StatusResource;

class TForm1 : public QWidget {
public:
    TForm1();
    ~TForm1() override;

    // Loads the form definition (every component, its settings and events), then runs FormCreate.
    void Construct();

    // Components, in declaration order; the form owns them all.
    TMemo* Memo1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* EditSerial = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* EditIP = nullptr;
    TRtDoubleEdit* RtDoubleEditAx = nullptr;
    TRtDoubleEdit* RtDoubleEditBx = nullptr;
    QPushButton* Button1 = nullptr;
    QTimer* Timer1 = nullptr;
    TRtGraph2D* RtGraph2D1 = nullptr;
    TRtUndoStack* RtUndoStack1 = nullptr;
    TRtAxis* XAxisTime = nullptr;
    TRtAxis* YAxisTemp = nullptr;
    TRtAxis* YAxispO2 = nullptr;
    TRtDoubleVector* RtDoubleVectorTime = nullptr;
    TRtDoubleVector* RtDoubleVectorTemp = nullptr;
    TRtDoubleVector* RtDoubleVectorpO2 = nullptr;
    TRtPointSeries* RtPointSeriesTemp = nullptr;
    TRtPointSeries* RtPointSeriespO2 = nullptr;
    QPushButton* ButtonSave = nullptr;
    QLineEdit* EditExperiment = nullptr;
    QLabel* Label5 = nullptr;
    std::unique_ptr<TRESTClient> RESTClientStart;
    std::unique_ptr<TRESTRequest> RESTRequestStart;
    std::unique_ptr<TRESTResponse> RESTResponseStart;
    std::unique_ptr<TRESTClient> RESTClientStop;
    std::unique_ptr<TRESTRequest> RESTRequestStop;
    std::unique_ptr<TRESTResponse> RESTResponseStop;
    QPushButton* ButtonGraph = nullptr;
    TRtGraphSettingsTool* RtGraphSettingsTool1 = nullptr;
    QLabel* Label6 = nullptr;
    TRtDoubleEdit* RtDoubleEditOffset = nullptr;

    // Event handlers and methods, in declaration order.
    void Button1Click(QObject* Sender);
    void Tick();
    void Timer1Timer(QObject* Sender);
    void FormCreate(QObject* Sender);
    void ButtonSaveClick(QObject* Sender);
    bool ScheduleRunning();
    void FormClose(QObject* Sender, TCloseAction& Action);
    void ButtonGraphClick(QObject* Sender);
    void RtGraph2D1MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X,
                             int Y);
    void SaveIni();
    void RtDoubleEditOffsetKeyUp(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void RESTRequestStartHTTPProtocolError(TRESTRequest* Sender);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void LoadFormDefinition();
    void LoadChartDefinition();
    void LoadChartToolDefinition();
    void BindEvents();
    void BindChartEvents();
};

// Unit state shared by the handlers.
extern TForm1* Form1;
extern bool Running;
extern std::uint64_t LastSampleIndex;
