#pragma once
// A chart set up as the main form sets up its own: time on a date-time X axis, temperature on a
// linear Y axis, pO2 on a logarithmic Y axis, both series drawn from the same time vector.

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QObject>
#include <memory>

#include "RtChart.h"

class ChartFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    void AddSample(double time, double temperature, double pO2);
    // Redraws now and returns the plot.
    QCustomPlot* Redraw();
    // The data QCustomPlot was handed for a series at the last redraw.
    static QVector<QCPGraphData> Drawn(const TRtPointSeries* series);
    // A point of the data area, as fractions of its width and height from the top left.
    QPoint InDataArea(double fx, double fy) const;
    // A point in the left margin, beside the data area.
    QPoint BesideDataArea() const;
    QWidget* Viewport() const;

    static constexpr double Day0 = 45000.0; // 2023-03-15
    static constexpr double SampleDays = 0.5 / 86400.0;

    QObject owner;
    std::unique_ptr<TRtGraph2D> graph;
    TRtAxis* xAxisTime = nullptr;
    TRtAxis* yAxisTemp = nullptr;
    TRtAxis* yAxispO2 = nullptr;
    TRtPointSeries* seriesTemp = nullptr;
    TRtPointSeries* seriespO2 = nullptr;
    TRtDoubleVector* vectorTime = nullptr;
    TRtDoubleVector* vectorTemp = nullptr;
    TRtDoubleVector* vectorpO2 = nullptr;
    TRtUndoStack* undoStack = nullptr;
};
