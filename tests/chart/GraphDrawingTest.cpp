/*
 * Drives the chart fixture through drawing scenarios and checks what the graph hands to the plot:
 * the points of each series, the range each axis shows, the time labels and, for decimation, the
 * pixels of the rendered image. Each test adds samples with AddSample, which feeds the time,
 * temperature and pO2 vectors together. It then lets the event loop run the automatic redraw or
 * calls Redraw, and reads the result back through Drawn and the axes' view limits. The
 * ChartDecimation fixture adds a million-sample fill with one spike for the tests that need the
 * data thinned.
 */
#include <QCoreApplication>
#include <QDate>
#include <QImage>
#include <cmath>
#include <random>

#include "ChartFixture.h"

namespace {

// Accepts only a nearly opaque pixel that is strongly red with little green or blue, so a faint or
// blended pixel fails.
bool IsRed(QRgb pixel) {
    return qAlpha(pixel) > 200 && qRed(pixel) > 180 && qGreen(pixel) < 90 && qBlue(pixel) < 90;
}

} // namespace

using ChartDrawing = ChartFixture;

// With no samples, every axis must still have a visible plot axis with a non-empty range, and the
// plot must still render.
TEST_F(ChartDrawing, AnEmptyChartShowsItsThreeAxesAndNoPoint) {
    QCustomPlot* plot = Redraw();
    for (TRtAxis* axis : {xAxisTime, yAxisTemp, yAxispO2}) {
        SCOPED_TRACE(axis->Caption().toStdString());
        ASSERT_NE(axis->PlotAxis(), nullptr);
        EXPECT_TRUE(axis->PlotAxis()->visible());
        EXPECT_LT(axis->ViewStart(), axis->ViewStop());
    }
    EXPECT_TRUE(Drawn(seriesTemp).isEmpty());
    EXPECT_TRUE(Drawn(seriespO2).isEmpty());
    EXPECT_FALSE(plot->toPixmap().isNull());
}

TEST_F(ChartDrawing, OneValuePerVectorShowsOnePointPerSeriesAtTheSameTime) {
    AddSample(Day0 + 0.5, 612.5, 2.5e-10);
    QCoreApplication::processEvents(); // AutoUpdate redraws without being asked
    const QVector<QCPGraphData> temp = Drawn(seriesTemp);
    const QVector<QCPGraphData> pO2 = Drawn(seriespO2);
    ASSERT_EQ(temp.size(), 1);
    ASSERT_EQ(pO2.size(), 1);
    // Exact equality is expected because the stored values must reach the plot unchanged.
    EXPECT_EQ(temp[0].key, Day0 + 0.5);
    EXPECT_EQ(pO2[0].key, Day0 + 0.5);
    EXPECT_EQ(temp[0].value, 612.5);
    EXPECT_EQ(pO2[0].value, 2.5e-10);
    // The point lies inside the ranges shown.
    EXPECT_LT(xAxisTime->ViewStart(), Day0 + 0.5);
    EXPECT_GT(xAxisTime->ViewStop(), Day0 + 0.5);
    // Even a single point must get a range strictly around it, on the log pO2 axis as well.
    EXPECT_LT(yAxispO2->ViewStart(), 2.5e-10);
    EXPECT_GT(yAxispO2->ViewStop(), 2.5e-10);
}

TEST_F(ChartDrawing, TheTimeAxisLabelsTheDayCountAsLocalDateAndTime) {
    // The 7201 samples span the hour after Day0 + 0.5, so 12:30 falls in the middle of the range
    // and should carry a tick label.
    for (int i = 0; i <= 7200; ++i) // noon to one o'clock
        AddSample(Day0 + 0.5 + i * SampleDays, 20, 1e-10);
    Redraw();
    const QString labels = xAxisTime->PlotAxis()->tickVectorLabels().join(' ');
    // The expected date is 45000 days after 1899-12-30, so this passes only if the axis counts
    // days from that epoch and Day0 lies on that day.
    EXPECT_TRUE(labels.contains(QDate(1899, 12, 30).addDays(45000).toString("yyyy-MM-dd")))
        << labels.toStdString();
    EXPECT_TRUE(labels.contains("12:30")) << labels.toStdString();
}

TEST_F(ChartDrawing, ZerosOnTheLogAxisAreGapsAndTheRangeFollowsThePositiveValues) {
    // The first 20 pO2 values are zero and the other 30 are 3e-10, so the log axis can only fit
    // the positive ones.
    for (int i = 0; i < 50; ++i)
        AddSample(Day0 + i * SampleDays, 400 + i, i < 20 ? 0.0 : 3e-10);
    Redraw();
    EXPECT_GT(yAxispO2->ViewStart(), 0);
    EXPECT_LE(yAxispO2->ViewStart(), 3e-10);
    EXPECT_GE(yAxispO2->ViewStop(), 3e-10);
    // Zero cannot be placed on a log axis, so each zero must reach the plot as NaN, which draws as
    // a gap; index 0 is zero, so the front point is NaN.
    for (const QCPGraphData& point : Drawn(seriespO2))
        EXPECT_TRUE(std::isnan(point.value) || point.value == 3e-10);
    EXPECT_TRUE(std::isnan(Drawn(seriespO2).front().value));
}

TEST_F(ChartDrawing, AllZeroValuesOnTheLogAxisGiveADefaultRange) {
    for (int i = 0; i < 10; ++i)
        AddSample(Day0 + i * SampleDays, 300, 0);
    Redraw();
    // With no positive value to fit, the log axis falls back to the range 1 to 10.
    EXPECT_EQ(yAxispO2->ViewStart(), 1);
    EXPECT_EQ(yAxispO2->ViewStop(), 10);
}

TEST_F(ChartDrawing, ClearingDownToTheNewestPointResetsTheValueAxesToTheData) {
    for (int i = 0; i < 100'000; ++i)
        AddSample(Day0 + i * SampleDays, 20 + i * 0.01, i % 2 ? 1e-12 : 1e-9);
    // The user fixed both value axes in the settings dialog.
    for (TRtAxis* axis : {yAxisTemp, yAxispO2}) {
        axis->SetStartEnd(TRtAxisEnd::Fixed);
        axis->SetStopEnd(TRtAxisEnd::Fixed);
    }
    Redraw();
    // Clear graph, as the form does it.
    const int n = vectorTime->Count();
    for (int i = 0; i < n - 1; ++i) {
        vectorTime->Delete(0, true);
        vectorTemp->Delete(0, true);
        vectorpO2->Delete(0, true);
    }
    for (TRtAxis* axis : {yAxispO2, yAxisTemp}) {
        // Fixed ends of 0 and 0 would make an empty range, yet Refresh must still leave the start
        // below the stop.
        axis->SetStart(0);
        axis->SetStop(0);
        axis->Refresh();
        EXPECT_LT(axis->ViewStart(), axis->ViewStop());
        // Back on auto range, the axis must fit the one remaining point rather than the fixed
        // limits or the deleted data.
        axis->SetStartEnd(TRtAxisEnd::AutoRange);
        axis->SetStopEnd(TRtAxisEnd::AutoRange);
        axis->Refresh();
    }
    xAxisTime->Refresh();

    const double newestTemp = 20 + (n - 1) * 0.01;
    ASSERT_EQ(Drawn(seriesTemp).size(), 1);
    EXPECT_EQ(Drawn(seriesTemp)[0].value, newestTemp);
    EXPECT_EQ(Drawn(seriespO2)[0].value, 1e-12);
    EXPECT_LT(yAxisTemp->ViewStart(), newestTemp);
    EXPECT_GT(yAxisTemp->ViewStop(), newestTemp);
    EXPECT_LT(yAxispO2->ViewStart(), 1e-12);
    EXPECT_GT(yAxispO2->ViewStop(), 1e-12);
    EXPECT_GT(yAxispO2->ViewStart(), 0);
    // The next sample comes after the one kept.
    AddSample(Day0 + n * SampleDays, 1, 1e-12);
    Redraw();
    // Two points show that the new sample was appended after the kept one and did not replace it.
    EXPECT_EQ(Drawn(seriesTemp).size(), 2);
}

TEST_F(ChartDrawing, ManyChangesWithinOneEventLoopTurnGiveOneRedraw) {
    int replots = 0;
    QObject::connect(graph->Plot(), &QCustomPlot::afterReplot, [&replots] { ++replots; });
    for (int i = 0; i < 500; ++i)
        AddSample(Day0 + i * SampleDays, 20, 1e-10);
    // The second turn would catch a replot queued by the first, so a count of exactly one shows
    // that the 500 changes were merged.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(replots, 1);
    EXPECT_EQ(Drawn(seriesTemp).size(), 500);

    // With automatic updates off on both series, a new sample must not cause any replot.
    seriesTemp->SetAutoUpdate(false);
    seriespO2->SetAutoUpdate(false);
    AddSample(Day0 + 500 * SampleDays, 20, 1e-10);
    QCoreApplication::processEvents();
    EXPECT_EQ(replots, 1);
}

class ChartDecimation : public ChartFixture {
  protected:
    static constexpr int Samples = 1'000'000;
    static constexpr int Spike = 654'321;

    void Fill() {
        // The fixed seed makes every run draw the same noisy data around 20 and 1e-10, with 900
        // only at index Spike.
        std::mt19937 random(4);
        std::uniform_real_distribution<double> noise(-0.5, 0.5);
        for (int i = 0; i < Samples; ++i)
            AddSample(Day0 + i * SampleDays, i == Spike ? 900 : 20 + noise(random),
                      1e-10 * (1 + noise(random)));
    }
};

TEST_F(ChartDecimation, ASingleSpikeAmongAMillionPointsIsDrawn) {
    Fill();
    QCustomPlot* plot = Redraw();
    const QVector<QCPGraphData> drawn = Drawn(seriesTemp);
    const int columns = graph->DataArea().width();
    // At most four points per pixel column plus the neighbours outside the view; a width of 800
    // columns allows 3206 points out of a million.
    EXPECT_LE(drawn.size(), 4 * (columns + 1) + 2);
    const double spikeTime = vectorTime->Value(Spike);
    const auto found = std::find_if(drawn.begin(), drawn.end(), [&](const QCPGraphData& p) {
        return p.key == spikeTime && p.value == 900;
    });
    EXPECT_NE(found, drawn.end());

    // And it is on screen: the symbol's red fill at the spike's position.
    const QImage image = plot->toPixmap().toImage();
    // The spike's time and value are mapped to pixels, and the symbol's red fill is expected
    // exactly there.
    const int x = qRound(xAxisTime->PlotAxis()->coordToPixel(spikeTime));
    const int y = qRound(yAxisTemp->PlotAxis()->coordToPixel(900));
    ASSERT_TRUE(image.rect().contains(x, y));
    EXPECT_TRUE(IsRed(image.pixel(x, y))) << std::hex << image.pixel(x, y);
}

TEST_F(ChartDecimation, TheDrawnPointsAreTheSameWhetherAppendedOneByOneOrReadAtOnce) {
    std::mt19937 random(8);
    std::uniform_real_distribution<double> noise(-3, 3);
    for (int i = 0; i < 300'000; ++i) {
        // Every 97th pO2 value is zero, so the log series holds gaps too.
        AddSample(Day0 + i * SampleDays, 500 + noise(random), i % 97 ? 1e-10 : 0.0);
        // Redrawing every 20011 samples makes the envelope sync in uneven chunks.
        if (i % 20'011 == 0)
            Redraw(); // the envelope catches up in steps
    }
    Redraw();
    const QVector<QCPGraphData> stepwise = Drawn(seriesTemp);
    const QVector<QCPGraphData> stepwiseLog = Drawn(seriespO2);
    // Changing a value makes the series read both vectors again from the start.
    vectorTemp->SetValue(0, vectorTemp->Value(0));
    vectorpO2->SetValue(0, vectorpO2->Value(0));
    Redraw();
    const QVector<QCPGraphData> atOnce = Drawn(seriesTemp);
    const QVector<QCPGraphData> atOnceLog = Drawn(seriespO2);
    ASSERT_EQ(stepwise.size(), atOnce.size());
    for (int i = 0; i < stepwise.size(); ++i) {
        EXPECT_EQ(stepwise[i].key, atOnce[i].key);
        EXPECT_EQ(stepwise[i].value, atOnce[i].value);
    }
    // For the log series only the keys are compared, since NaN gap values never compare equal.
    ASSERT_EQ(stepwiseLog.size(), atOnceLog.size());
    for (int i = 0; i < stepwiseLog.size(); ++i)
        EXPECT_EQ(stepwiseLog[i].key, atOnceLog[i].key);
}
