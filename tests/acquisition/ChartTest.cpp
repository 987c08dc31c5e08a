// The chart of the main window: its points, Clear graph and the settings dialog.

#include <QDate>
#include <QDialog>
#include <QFontMetrics>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <vector>

#include "FormFixture.h"
#include "Memo.h"
#include "RtChart.h"
#include "qcustomplot.h"

namespace {

// Times are day counts, so one second is 1/86400 of a day.
constexpr double SecondInDays = 1.0 / 86400.0;

// 2024-05-14 22:27:02 as a day count.
double RunStart() {
    // Adds the whole days since the reference date to the time of day, converted from seconds to
    // days.
    return double(QDate(1899, 12, 30).daysTo(QDate(2024, 5, 14))) + (22 * 3600 + 27 * 60 + 2) * SecondInDays;
}

// The box of a tick label as QCustomPlot measures it: its text in the tick label font, a twentieth of a
// point larger.
QRect LabelBounds(const QCPAxis* axis, const QString& text) {
    QFont font = axis->tickLabelFont();
    // Measuring with the slightly larger font reproduces the box described above. With
    // TextDontClip, a zero rectangle still yields the text's full extent.
    font.setPointSizeF(font.pointSizeF() + 0.05);
    return QFontMetrics(font).boundingRect(0, 0, 0, 0, Qt::TextDontClip | Qt::AlignHCenter, text);
}

// How far from the data area an axis's labels begin.
int LabelDistance(const QCPAxis* axis) {
    // Labels start beyond the longer of the outward tick and sub-tick marks, then the padding,
    // then the axis offset.
    return std::max(axis->tickLengthOut(), axis->subTickLengthOut()) + axis->tickLabelPadding() +
           axis->offset();
}

// The labels of a bottom axis that QCustomPlot draws: those of ticks within the range, centred under them
// and below the tick marks, except any that the plot's border would cut.
std::vector<QRectF> DrawnBottomLabels(const QCPAxis* axis) {
    const QRect area = axis->axisRect()->rect();
    const int plotRight = axis->parentPlot()->viewport().right();
    std::vector<QRectF> boxes;
    for (int i = 0; i < axis->tickVector().size(); ++i) {
        // Ticks outside the visible range draw no label.
        if (!axis->range().contains(axis->tickVector()[i]))
            continue;
        const QRect bounds = LabelBounds(axis, axis->tickVectorLabels()[i]);
        const double left = axis->coordToPixel(axis->tickVector()[i]) - bounds.width() / 2.0;
        // A label that would start left of the widget, or end past the viewport's right edge, is
        // not counted.
        if (left >= 0 && left + bounds.width() <= plotRight)
            boxes.emplace_back(left, area.bottom() + LabelDistance(axis), bounds.width(), bounds.height());
    }
    // Sorting by left edge lets the caller compare neighbours pairwise for overlap.
    std::sort(boxes.begin(), boxes.end(),
              [](const QRectF& a, const QRectF& b) { return a.left() < b.left(); });
    return boxes;
}

// The band that each number of a vertical axis takes: level with its tick, from the axis out to the
// plot's edge.
std::vector<QRectF> NumberBands(const QCPAxis* axis) {
    const QRect area = axis->axisRect()->rect();
    const int plotWidth = axis->parentPlot()->viewport().width();
    const bool left = axis->axisType() == QCPAxis::atLeft;
    // inner is the x where this axis's labels begin. A left axis's band runs from 0 to inner, and
    // a right axis's from inner to the plot's width.
    const double inner = left ? area.left() - LabelDistance(axis) : area.right() + LabelDistance(axis);
    std::vector<QRectF> bands;
    for (int i = 0; i < axis->tickVector().size(); ++i) {
        const double y = axis->coordToPixel(axis->tickVector()[i]);
        const double height = LabelBounds(axis, axis->tickVectorLabels()[i]).height();
        bands.push_back(left ? QRectF(0, y - height / 2, inner, height)
                             : QRectF(inner, y - height / 2, plotWidth - inner, height));
    }
    return bands;
}

// Whether two labels a clock step apart (1 s to a day, on whole multiples of it) would fit into the view:
// both inside the plot and at least a few pixels apart.
bool TwoClockStepsFit(const QCPAxis* axis, double labelWidth) {
    // Tries the clock steps from finest to coarsest. A step is skipped when adjacent labels would
    // be closer than labelWidth + 8 px. For a step wide enough, it counts the multiples in range
    // whose label lies at least 2 px inside the plot on both sides, and two suffice. For example,
    // a 26 s range over 500 px gives about 19 px per second, so for 60 px labels the 5 s step is
    // the first wide enough.
    const double steps[] = {1,   2,   5,    10,   15,   20,   30,    60,    120,   300,
                            600, 900, 1200, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
    const QCPRange range = axis->range();
    const int plotRight = axis->parentPlot()->viewport().right();
    for (double seconds : steps) {
        const double step = seconds * SecondInDays;
        const double spacing = axis->coordToPixel(range.lower + step) - axis->coordToPixel(range.lower);
        if (spacing < labelWidth + 8)
            continue;
        int fitting = 0;
        // k starts at the first multiple of the step at or above the range's lower end.
        for (double k = std::ceil(range.lower / step); k * step <= range.upper; ++k) {
            const double x = axis->coordToPixel(k * step);
            fitting += x - labelWidth / 2 >= 2 && x + labelWidth / 2 <= plotRight - 2;
        }
        if (fitting >= 2)
            return true;
    }
    return false;
}

// Dark red, the captions' colour, and not the red of the temperature.
bool IsCaptionInk(QRgb pixel) {
    // Accepts only nearly opaque pixels with moderate red and little green or blue, so brighter
    // reds fail.
    return qAlpha(pixel) > 200 && qRed(pixel) > 100 && qRed(pixel) < 190 && qGreen(pixel) < 60 &&
           qBlue(pixel) < 60;
}

} // namespace

// Fixture helpers fill the form's three data vectors in step, so each index is one point, and then
// show or inspect the chart.
class ChartTest : public FormFixture {
protected:
    // Samples come half a second apart, since i/172800 of a day is i/2 seconds. Temperature rises
    // by 1 per sample from 20, and every third pO2 is zero.
    void AddSamples(int n, double firstTime = 46000.0) {
        for (int i = 0; i < n; ++i) {
            form->RtDoubleVectorpO2->Add(i % 3 == 0 ? 0.0 : 1e-10 * (i + 1)); // zeros: at or below 500 °C
            form->RtDoubleVectorTime->Add(firstTime + i / 172800.0);
            form->RtDoubleVectorTemp->Add(20.0 + i);
        }
    }
    // Shows, refreshes and grabs the chart. A null image means it could not be painted.
    void Render() {
        form->show();
        form->RtGraph2D1->Refresh();
        const QImage image = form->RtGraph2D1->grab().toImage();
        EXPECT_FALSE(image.isNull());
    }
    void RightClickOnChart(Qt::MouseButton button = Qt::RightButton) {
        QWidget* plot = form->RtGraph2D1->Plot();
        QTest::mouseClick(plot, button, Qt::NoModifier, plot->rect().center());
    }
    // A run of the given length from RunStart: a ramp to 900 °C, pO2 0 below 500 °C, then falling from
    // just above 1 atm to 1E-10.
    void AddRun(double seconds, int samples) {
        for (int i = 0; i < samples; ++i) {
            // progress runs from 0 to 1, so samples must be at least 2. pO2 falls geometrically
            // from 1.434 at 500 °C to 1.434e-10 at 900 °C.
            const double progress = double(i) / (samples - 1);
            const double temperature = 20 + 880 * progress;
            form->RtDoubleVectorTime->Add(RunStart() + seconds * progress * SecondInDays);
            form->RtDoubleVectorTemp->Add(temperature);
            form->RtDoubleVectorpO2->Add(
                temperature < 500 ? 0.0 : 1.434 * std::pow(1e-10, (temperature - 500) / 400));
        }
    }
    void ShowAt(int width, int height) {
        form->show();
        form->resize(width, height);
        // Waiting for exposure and processing pending events lets the resize be laid out before
        // the chart refreshes.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        QCoreApplication::processEvents();
        form->RtGraph2D1->Refresh();
    }
    // The "Time" caption lies whole within the plot, above the scroll bar.
    void ExpectTheTimeCaptionWhole() {
        QCustomPlot* plot = form->RtGraph2D1->Plot();
        const QImage image = plot->grab().toImage();
        const QRect area = form->RtGraph2D1->DataArea();
        int top = -1;
        int bottom = -1;
        // Scans every pixel below the data area and within its horizontal extent, recording the
        // first and last rows that hold caption ink.
        for (int y = area.bottom() + 1; y < image.height(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (IsCaptionInk(image.pixel(x, y))) {
                    top = top < 0 ? y : top;
                    bottom = y;
                }
        ASSERT_GE(top, 0) << "no caption under the data area";
        // "Time" has no descender: its ink ends on the baseline, and the line's descent must fit below it.
        const QFontMetrics metrics(form->XAxisTime->CaptionFont());
        EXPECT_LE(bottom + metrics.descent(), image.height()) << "the caption runs under the scroll bar";
        // The ink's height must come within 2 px of the tight bounding height of "Time".
        EXPECT_GE(bottom - top + 1, metrics.tightBoundingRect("Time").height() - 2) << "the caption is cut";
    }
};

TEST_F(ChartTest, AnEmptyChartHasItsThreeAxesAndNoPoint) {
    TForm1& f = CreateForm();
    EXPECT_EQ(f.RtGraph2D1->Axes().size(), 3);
    EXPECT_EQ(f.RtPointSeriesTemp->PointCount(), 0);
    EXPECT_EQ(f.RtPointSeriespO2->PointCount(), 0);
    EXPECT_EQ(f.YAxisTemp->Caption(), QString::fromUtf8("Temperature, \u00BAC"));
    EXPECT_EQ(f.YAxispO2->Scaling(), TRtAxisScaling::Log);
    EXPECT_EQ(f.XAxisTime->Scaling(), TRtAxisScaling::DateTime);
    Render();
}

TEST_F(ChartTest, OneValuePerVectorIsOnePointPerSeries) {
    TForm1& f = CreateForm();
    AddSamples(1);
    Render();
    EXPECT_EQ(f.RtPointSeriesTemp->PointCount(), 1);
    EXPECT_EQ(f.RtPointSeriespO2->PointCount(), 1);
    EXPECT_EQ(f.RtPointSeriesTemp->XData(), f.RtPointSeriespO2->XData());
}

// Each case fixes ranges and state, then presses Clear graph. It checks that only the newest
// sample remains, the value axes return to automatic, the time axis keeps its fixed start, and the
// run state, sample index and log are untouched.
TEST_F(ChartTest, ClearGraphKeepsTheNewestPointAndLetsTheValueAxesFollowTheDataAgain) {
    struct Case {
        const char* name;
        int points;
        bool running;
    };
    const Case cases[] = {{"empty", 0, false}, {"one point", 1, true}, {"many points", 500, true},
                          {"many points, idle", 300, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm1& f = CreateForm();
        AddSamples(c.points);
        Running = c.running;
        LastSampleIndex = 77;
        f.Memo1->LinesAdd("kept");
        // The user fixed ranges: the value axes go back to automatic, the time axis keeps its setting.
        f.YAxisTemp->SetStartEnd(TRtAxisEnd::Fixed);
        f.YAxisTemp->SetStart(-5);
        f.YAxispO2->SetStopEnd(TRtAxisEnd::Fixed);
        f.XAxisTime->SetStartEnd(TRtAxisEnd::Fixed);
        f.XAxisTime->SetStart(45000);
        Render();

        f.ButtonGraph->click();

        // An empty chart has nothing to keep, and any other keeps exactly one sample.
        const int kept = c.points == 0 ? 0 : 1;
        EXPECT_EQ(f.RtDoubleVectorTime->Count(), kept);
        EXPECT_EQ(f.RtDoubleVectorTemp->Count(), kept);
        EXPECT_EQ(f.RtDoubleVectorpO2->Count(), kept);
        if (kept) {
            // The newest sample's temperature is 20 + points - 1, following AddSamples.
            EXPECT_EQ(f.RtDoubleVectorTemp->Value(0), 20.0 + c.points - 1);
        }
        for (TRtAxis* axis : {f.YAxisTemp, f.YAxispO2}) {
            EXPECT_EQ(axis->StartEnd(), TRtAxisEnd::AutoRange);
            EXPECT_EQ(axis->StopEnd(), TRtAxisEnd::AutoRange);
        }
        EXPECT_EQ(f.XAxisTime->StartEnd(), TRtAxisEnd::Fixed);
        EXPECT_EQ(f.XAxisTime->Start(), 45000);
        EXPECT_TRUE(f.Timer1->isActive());
        EXPECT_EQ(f.Timer1->remainingTime() > 400, true); // a fresh interval
        EXPECT_EQ(Running, c.running);
        EXPECT_EQ(LastSampleIndex, 77u);
        EXPECT_EQ(LogLines(), std::vector<std::string>{"kept"});
        EXPECT_TRUE(errors.empty());
        Render();

        // The next sample goes after the one that stayed.
        AddSamples(1, 47000.0);
        EXPECT_EQ(f.RtDoubleVectorTime->Count(), kept + 1);
        // The added sample goes to the index right after the kept one.
        EXPECT_EQ(f.RtDoubleVectorTime->Value(kept), 47000.0);
        Running = false;
    }
}

// Left and middle clicks must not create the dialog. A right click shows a non-modal one, and
// after it is hidden, another right click shows the same object again.
TEST_F(ChartTest, OnlyARightClickOpensTheSettingsDialogAndItIsAlwaysTheSameOne) {
    TForm1& f = CreateForm();
    f.show();
    RightClickOnChart(Qt::LeftButton);
    RightClickOnChart(Qt::MiddleButton);
    EXPECT_EQ(f.RtGraphSettingsTool1->Dialog(), nullptr);

    RightClickOnChart();
    QDialog* dialog = f.RtGraphSettingsTool1->Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->windowTitle(), "Set properties of: RtGraph2D1");
    dialog->hide();
    RightClickOnChart();
    EXPECT_EQ(f.RtGraphSettingsTool1->Dialog(), dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(errors.empty());
}

// Each span is checked at every size in turn. At least one label must be drawn, and two whenever
// TwoClockStepsFit says two clock steps fit. Neighbouring labels must not touch, no label may
// cross either value axis's number bands, and the caption must stay whole.
TEST_F(ChartTest, TheTimeAxisLabelsEverySpanAtEverySizeWithoutOverlapAndKeepsItsCaptionInView) {
    struct Span {
        const char* name;
        double seconds;
        int samples;
    };
    const Span spans[] = {{"1 s", 1, 3},
                          {"26 s", 26, 53},
                          {"3 min", 180, 361},
                          {"20 min", 1200, 2401},
                          {"5 h", 5 * 3600, 2000},
                          {"1 day", 86400, 2000},
                          {"1 week", 7 * 86400, 2000},
                          {"4 weeks", 28 * 86400, 2000}};
    struct Size {
        int width;
        int height;
        bool afterDialog; // the settings dialog opened and closed first
    };
    // Growing and shrinking again: each layout follows one of a different width.
    const Size sizes[] = {{624, 441, false}, {700, 441, false}, {960, 680, false}, {1280, 900, false},
                          {800, 441, false}, {624, 441, true},  {700, 441, true}};
    for (const Span& span : spans) {
        TForm1& f = CreateForm();
        AddRun(span.seconds, span.samples);
        for (const Size& size : sizes) {
            SCOPED_TRACE(std::string(span.name) + " at " + std::to_string(size.width) + "x" +
                         std::to_string(size.height) + (size.afterDialog ? " after the dialog" : ""));
            if (size.afterDialog) {
                // The dialog is shown and hidden before this size is laid out.
                f.RtGraphSettingsTool1->Show();
                f.RtGraphSettingsTool1->Dialog()->hide();
            }
            ShowAt(size.width, size.height);
            const QCPAxis* axis = f.XAxisTime->PlotAxis();
            const std::vector<QRectF> labels = DrawnBottomLabels(axis);
            EXPECT_GE(labels.size(), 1u);
            double width = 0;
            for (const QRectF& label : labels)
                width = std::max(width, label.width());
            // The widest drawn label serves as the label width for every step tried.
            if (!labels.empty() && TwoClockStepsFit(axis, width)) {
                EXPECT_GE(labels.size(), 2u);
            }
            for (std::size_t i = 1; i < labels.size(); ++i)
                EXPECT_LT(labels[i - 1].right(), labels[i].left()) << "labels " << i - 1 << " and " << i;
            for (const QCPAxis* neighbour : {f.YAxisTemp->PlotAxis(), f.YAxispO2->PlotAxis()})
                for (const QRectF& band : NumberBands(neighbour))
                    for (const QRectF& label : labels)
                        EXPECT_FALSE(label.intersects(band));
            ExpectTheTimeCaptionWhole();
        }
        EXPECT_TRUE(errors.empty());
    }
}

// Each run spans 26 s in 53 samples. At both sizes, the pixel distance from each data extreme to
// its axis end must be at least symbolReach, so no symbol is cut by the axis.
TEST_F(ChartTest, AutoRangedEndsLeaveRoomForTheWholeSymbolOfEveryPoint) {
    struct Run {
        const char* name;
        double firstTemp, lastTemp;
        double firstpO2, lastpO2; // a geometric progression between them
    };
    const Run runs[] = {
        {"pO2 from just above 1 atm down to a decade", 500, 900, 1.434, 1e-10},
        {"pO2 from just below a decade", 600, 900, 0.9999, 2e-9},
        {"pO2 from just above a decade to just below one", 20, 100, 1.0001e-12, 9.9e-3},
        {"pO2 on decades, temperature on round numbers", 0, 1000, 1, 1e-10},
        {"one pO2 value", 20, 20.5, 1.434, 1.434},
    };
    const QSize sizes[] = {{624, 441}, {960, 680}};
    // Circles of size 11 with a border of width 1.
    const double symbolReach = 11 / 2.0 + 1 / 2.0;
    for (const Run& run : runs) {
        TForm1& f = CreateForm();
        const int samples = 53;
        for (int i = 0; i < samples; ++i) {
            const double progress = double(i) / (samples - 1);
            f.RtDoubleVectorTime->Add(RunStart() + 26 * progress * SecondInDays);
            f.RtDoubleVectorTemp->Add(run.firstTemp + (run.lastTemp - run.firstTemp) * progress);
            // progress 0 gives firstpO2 and progress 1 gives lastpO2, with geometric steps
            // between.
            f.RtDoubleVectorpO2->Add(run.firstpO2 * std::pow(run.lastpO2 / run.firstpO2, progress));
        }
        for (const QSize& size : sizes) {
            SCOPED_TRACE(std::string(run.name) + " at " + std::to_string(size.width()) + "x" +
                         std::to_string(size.height()));
            ShowAt(size.width(), size.height());
            // These are the expected data extents: time from the run's start to 26 s later, and
            // each value axis from the smaller end value to the larger.
            const std::pair<TRtAxis*, std::pair<double, double>> ends[] = {
                {f.XAxisTime, {RunStart(), RunStart() + 26 * SecondInDays}},
                {f.YAxisTemp, {std::min(run.firstTemp, run.lastTemp), std::max(run.firstTemp, run.lastTemp)}},
                {f.YAxispO2, {std::min(run.firstpO2, run.lastpO2), std::max(run.firstpO2, run.lastpO2)}},
            };
            for (const auto& [axis, data] : ends) {
                SCOPED_TRACE(axis->Caption().toStdString());
                const QCPAxis* plotAxis = axis->PlotAxis();
                const double lowEnd = plotAxis->coordToPixel(plotAxis->range().lower);
                const double highEnd = plotAxis->coordToPixel(plotAxis->range().upper);
                // abs makes the check independent of the axis direction, since pixel y grows
                // downward on the value axes.
                EXPECT_GE(std::abs(plotAxis->coordToPixel(data.first) - lowEnd), symbolReach);
                EXPECT_GE(std::abs(highEnd - plotAxis->coordToPixel(data.second)), symbolReach);
            }
        }
    }
}
