// The chart of the main window: its definition (axes, series, vectors, undo stack, settings tool),
// Clear graph and the right click that opens the chart settings dialog.

#include "UnitWebDAQ.h"

#include <QFont>
#include <QTimer>

#include "Anchors.h"
#include "Application.h"
#include "RtChart.h"

namespace {

// Builds the main window's chart and handles its two user actions. LoadChartDefinition creates the
// graph, undo stack, three axes, three data vectors and two point series, and the helpers below
// give them their common settings. LoadChartToolDefinition then attaches the settings tool to that
// graph, so the graph must already exist. Tick appends one value to each vector per sample, the
// series draw from those vectors, and Clear graph trims all three vectors together. A right click
// on the graph opens the settings tool.
const QColor Transparent = QColor::fromRgba(0x00FFFFFF);
const QColor DarkRed = QColor::fromRgba(0xFF8B0000);
const QColor DarkBlue = QColor::fromRgba(0xFF00008B);
const QColor Red = QColor::fromRgba(0xFFFF0000);
const QColor Blue = QColor::fromRgba(0xFF0000FF);
const QColor Black = QColor::fromRgba(0xFF000000);

QFont ChartFont(const char* family, int points) {
    QFont font(QString::fromUtf8(family));
    font.setPointSize(points);
    font.setBold(true);
    return font;
}

// Every axis gets the same settings block. Each call differs only in position, scaling, caption,
// tick parts, initial start and stop, and the two colours; both ends are then switched to
// AutoRange.
TRtAxis* MakeAxis(TRtGraph2D* graph, TRtAxisPosition position, TRtAxisScaling scaling, const QString& caption,
                  double start, double stop, TRtTickParts tickParts, QColor captionColor, QColor numbersColor) {
    auto* axis = new TRtAxis(graph);
    TRtAxisSettings settings; // the kit's defaults are the window's common axis settings
    settings.TickParts = tickParts;
    settings.EndRounding = TRtAxisEndRounding::RndToMajorZoomToMinor;
    settings.AutoTickParts = true;
    settings.MajorGridMode = TRtMajorGridMode::AtLabel;
    settings.NumbersVisible = true;
    settings.CaptionVisible = true;
    settings.CaptionHorizontalOnVerticalAxis = false;
    settings.ExtraDigits = 0;
    settings.MaxForExtraExponent = 1000;
    settings.MinForExtraExponent = 0.001;
    settings.DistanceAxisExtraExponent = 10;
    settings.LabelDistanceFactor = 1;
    settings.TickLength = 6;
    settings.MajorTickLength = 10;
    settings.AxisLineWidth = 1;
    settings.TickLineWidth = 1;
    settings.TicksPointToData = false;
    settings.Twisted = false;
    settings.IsSlaveAxis = false;
    settings.SlaveSlope = 1;
    settings.ArrowPoint = false;
    axis->SetSettings(settings);
    axis->SetPosition(position);
    axis->SetScaling(scaling);
    axis->SetCaption(caption);
    axis->SetCaptionColor(captionColor);
    axis->SetCaptionFont(ChartFont("Times New Roman", 14));
    axis->SetNumbersColor(numbersColor);
    axis->SetNumbersFont(ChartFont("Arial", 12));
    axis->SetLineColor(Black);
    axis->SetStart(start);
    axis->SetStop(stop);
    axis->SetStartEnd(TRtAxisEnd::AutoRange);
    axis->SetStopEnd(TRtAxisEnd::AutoRange);
    return axis;
}

// The vectors are owned by the form, not the graph, and hold values only while the program runs,
// since PersistentValues is off.
TRtDoubleVector* MakeVector(QObject* owner) {
    auto* vector = new TRtDoubleVector(owner);
    vector->SetCapacity(128);
    vector->SetIncrement(128);
    vector->SetPersistentValues(false);
    return vector;
}

// Both series draw their line in Red whatever symbol colours they get; the layer argument (0 for
// temperature, 1 for pO2) is the only per-series ordering set here.
void StyleSeries(TRtPointSeries* series, const char* caption, TRtAxis* x, TRtAxis* y, TRtDoubleVector* xData,
                 TRtDoubleVector* yData, double lineWidth, QColor symbolFill, QColor symbolBorder, int layer) {
    series->SetCaption(QString::fromUtf8(caption));
    series->SetXAxis(x);
    series->SetYAxis(y);
    series->SetXData(xData);
    series->SetYData(yData);
    series->SetLineColor(Red);
    series->SetLineWidth(lineWidth);
    series->SetSymbolShape(TRtSymbolShape::Circle);
    series->SetSymbolSize(11);
    series->SetSymbolFillColor(symbolFill);
    series->SetSymbolBorderColor(symbolBorder);
    series->SetSymbolBorderWidth(1);
    series->SetLayer(layer);
    series->SetVisible(true);
    series->SetAutoUpdate(true);
    series->SetIncludeInLegend(true);
    series->SetOutliersVisible(false);
}

} // namespace

// Called from LoadFormDefinition before the settings tool and the event bindings, which both
// expect RtGraph2D1 to exist.
void TForm1::LoadChartDefinition() {
    RtGraph2D1 = new TRtGraph2D(this);
    RtGraph2D1->setGeometry(271, 8, 345, 430);
    RtGraph2D1->SetCaption(QStringLiteral("RtGraph2D1"));
    RtGraph2D1->SetCaptionVisible(false);
    RtGraph2D1->SetZeroOrigin(false);
    RtGraph2D1->SetSmoothingMode(TRtSmoothingMode::HighQuality);
    RtGraph2D1->SetBackgroundColor(Transparent);
    RtGraph2D1->SetDataAreaColor(Transparent);
    RtGraph2D1->SetMajorHorizontalGridVisible(false);
    RtGraph2D1->SetMinorHorizontalGridVisible(false);
    RtGraph2D1->SetMajorVerticalGridVisible(false);
    RtGraph2D1->SetMinorVerticalGridVisible(false);
    RtGraph2D1->SetFrameVisible(false);
    RtGraph2D1->SetGradientsVisible(false);
    // Left drag zooms and Shift plus left drag pans. A click beside the data steps back one zoom
    // and a double click beside it resets. Only the horizontal scrollbar shows.
    TRtGraphZoom& zoom = RtGraph2D1->Zoom();
    zoom.SetStartZoom(TRtShift::Left);
    zoom.SetStartPanning(TRtShiftState(TRtShift::Shift) | TRtShift::Left);
    zoom.SetPanningCursor(Qt::PointingHandCursor);
    zoom.SetBufferType(TRtZoomBufferType::AsStack);
    zoom.SetBackOnClickBeside(true);
    zoom.SetResetOnDoubleClickBeside(true);
    zoom.SetBackOnRightBottomLeftTopFrame(false);
    zoom.SetResetOnRightBottomLeftTopFrame(false);
    zoom.SetAuto(false);
    zoom.SetOptimizeSeries(false);
    zoom.SetHScrollbarVisible(true);
    zoom.SetVScrollbarVisible(false);
    zoom.SetScrollSmallIncrement(TRtScrollIncrement::MinorTick);
    zoom.SetScrollLargeIncrement(TRtScrollIncrement::Page);
    SetAnchors(RtGraph2D1, akLeft | akTop | akRight | akBottom);

    RtUndoStack1 = new TRtUndoStack(this);
    RtUndoStack1->SetEnabled(true);
    RtUndoStack1->SetLimit(20);
    RtUndoStack1->SetToMemoryStream(true);

    // The time axis uses DateTime scaling because Tick stores Now() in RtDoubleVectorTime.
    // Temperature sits on the left with linear scaling, and pO2 on the right with log scaling.
    XAxisTime = MakeAxis(RtGraph2D1, TRtAxisPosition::Bottom, TRtAxisScaling::DateTime, QStringLiteral("Time"),
                         -90, 92, TRtTickParts{}, DarkRed, DarkBlue);
    YAxisTemp = MakeAxis(RtGraph2D1, TRtAxisPosition::Left, TRtAxisScaling::Normal,
                         QStringLiteral("Temperature, \u00BAC"), 0, 10, TRtTickParts{0.2, 0.1, 0.02}, Red, Red);
    YAxispO2 = MakeAxis(RtGraph2D1, TRtAxisPosition::Right, TRtAxisScaling::Log, QStringLiteral("pO2/atm"), 1, 10,
                        TRtTickParts{1, 1, 0.1}, DarkRed, DarkBlue);

    RtDoubleVectorTime = MakeVector(this);
    RtDoubleVectorTemp = MakeVector(this);
    RtDoubleVectorpO2 = MakeVector(this);

    RtPointSeriesTemp = new TRtPointSeries(RtGraph2D1);
    RtPointSeriespO2 = new TRtPointSeries(RtGraph2D1);
    // Both series take RtDoubleVectorTime as their X data, so all three vectors must stay the same
    // length: Tick adds to each of them once per sample, and ButtonGraphClick deletes from each of
    // them in step.
    StyleSeries(RtPointSeriesTemp, "RtPointSeriesTemp", XAxisTime, YAxisTemp, RtDoubleVectorTime,
                RtDoubleVectorTemp, 2, Red, Black, 0);
    StyleSeries(RtPointSeriespO2, "RtPointSeriespO2", XAxisTime, YAxispO2, RtDoubleVectorTime, RtDoubleVectorpO2,
                1, Blue, Blue, 1);

    // The graph itself is named in the form's own list; this list covers only the components
    // created here.
    const std::pair<QObject*, const char*> names[] = {
        {RtUndoStack1, "RtUndoStack1"},           {XAxisTime, "XAxisTime"},
        {YAxisTemp, "YAxisTemp"},                 {YAxispO2, "YAxispO2"},
        {RtDoubleVectorTime, "RtDoubleVectorTime"}, {RtDoubleVectorTemp, "RtDoubleVectorTemp"},
        {RtDoubleVectorpO2, "RtDoubleVectorpO2"}, {RtPointSeriesTemp, "RtPointSeriesTemp"},
        {RtPointSeriespO2, "RtPointSeriespO2"},
    };
    for (const auto& [component, name] : names)
        component->setObjectName(QString::fromUtf8(name));

    // References between components are resolved once all of them exist.
    RtGraph2D1->SetPrimaryXAxis(XAxisTime);
    // Only the temperature axis is the primary Y axis; the pO2 axis reaches the graph through its
    // series.
    RtGraph2D1->SetPrimaryYAxis(YAxisTemp);
    RtGraph2D1->SetUndoStack(RtUndoStack1);
}

void TForm1::LoadChartToolDefinition() {
    RtGraphSettingsTool1 = new TRtGraphSettingsTool(this);
    RtGraphSettingsTool1->setObjectName(QStringLiteral("RtGraphSettingsTool1"));
    RtGraphSettingsTool1->SetGraph(RtGraph2D1);
    RtGraphSettingsTool1->SetCaption(QStringLiteral("Set properties of: RtGraph2D1"));
    RtGraphSettingsTool1->SetExtendedAxisOptions(false);
    RtGraphSettingsTool1->SetExtendedBarLabelOptions(false);
    RtGraphSettingsTool1->SetInteractiveCalculationRanges(true);
    RtGraphSettingsTool1->SetShowFitCovariance(false);
    RtGraphSettingsTool1->SetShowOutliersSupport(false);
    RtGraphSettingsTool1->SetZoomScrollPanningOptions(false);
}

// Called last from BindEvents, once the graph and the form's handlers are in place.
void TForm1::BindChartEvents() {
    connect(RtGraph2D1, &TRtGraph2D::MouseDown, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
                Dispatch([&] { RtGraph2D1MouseDown(RtGraph2D1, button, shift, x, y); });
            });
}

// Clear graph stops the timer first so that no Tick appends while the vectors are trimmed.
void TForm1::ButtonGraphClick(QObject* /*Sender*/) {
    Timer1->stop();
    const int n = RtDoubleVectorTime->Count();
    // Starting at 1 keeps the newest sample: with n = 5, four deletions at index 0 leave one
    // point. With zero or one sample the loop does nothing.
    for (int i = 1; i < n; ++i) {
        RtDoubleVectorTime->Delete(0, true);
        RtDoubleVectorTemp->Delete(0, true);
        RtDoubleVectorpO2->Delete(0, true);
    }
    // Only the two Y axes are reset to 0..0 and back to AutoRange; the time axis is just
    // refreshed.
    for (TRtAxis* axis : {YAxispO2, YAxisTemp}) {
        axis->SetStart(0);
        axis->SetStop(0);
        axis->Refresh();
        axis->SetStartEnd(TRtAxisEnd::AutoRange);
        axis->SetStopEnd(TRtAxisEnd::AutoRange);
        axis->Refresh();
    }
    XAxisTime->Refresh();
    Timer1->start(); // a fresh interval
}

void TForm1::RtGraph2D1MouseDown(QObject* /*Sender*/, Qt::MouseButton Button, Qt::KeyboardModifiers /*Shift*/,
                                 int /*X*/, int /*Y*/) {
    // Only the right button acts here. Left-button gestures are left to the zoom settings made in
    // LoadChartDefinition.
    if (Button == Qt::RightButton)
        RtGraphSettingsTool1->Show();
}
