/*
 * Exercises mouse, keyboard and scroll-bar interaction with a chart that SetUp fills with 2000
 * rising samples, recording the resulting view as the starting point. Drag and DragZoom simulate a
 * press, two moves and a release on the plot's viewport and then run the event loop, so the graph
 * has handled the gesture before the test reads the view. Tests compare views through ExpectView,
 * check the graph's zoom depth and undo stack, and watch the cursor and the MouseDown signal.
 */
#include <QScrollBar>
#include <QTest>
#include <cmath>

#include "ChartFixture.h"

namespace {

// A snapshot of the time axis range and the temperature axis range.
struct View {
    double xStart, xStop, yStart, yStop;
};

} // namespace

class ChartInteraction : public ChartFixture {
  protected:
    void SetUp() override {
        ChartFixture::SetUp();
        for (int i = 0; i < 2000; ++i)
            AddSample(Day0 + i * SampleDays, 20 + i * 0.5, 1e-10 * (1 + i % 10));
        Redraw();
        initial = Now();
    }

    View Now() const {
        return {xAxisTime->ViewStart(), xAxisTime->ViewStop(), yAxisTemp->ViewStart(), yAxisTemp->ViewStop()};
    }

    static void ExpectView(const View& actual, const View& expected) {
        // Each tolerance is one part in 10^9 of the expected span, so the check works whatever
        // unit the axis uses.
        const double xTolerance = (expected.xStop - expected.xStart) * 1e-9;
        const double yTolerance = (expected.yStop - expected.yStart) * 1e-9;
        EXPECT_NEAR(actual.xStart, expected.xStart, xTolerance);
        EXPECT_NEAR(actual.xStop, expected.xStop, xTolerance);
        EXPECT_NEAR(actual.yStart, expected.yStart, yTolerance);
        EXPECT_NEAR(actual.yStop, expected.yStop, yTolerance);
    }

    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers keys = Qt::NoModifier,
              Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(Viewport(), button, keys, from);
        // The midway move gives the graph an intermediate position before the end point, as a real
        // drag would.
        QTest::mouseMove(Viewport(), from + (to - from) / 2);
        QTest::mouseMove(Viewport(), to);
        QTest::mouseRelease(Viewport(), button, keys, to);
        QCoreApplication::processEvents();
    }

    // The box from a quarter to three quarters of the data area halves both spans around the
    // centre.
    void DragZoom() { Drag(InDataArea(0.25, 0.25), InDataArea(0.75, 0.75)); }

    View initial{};
};

TEST_F(ChartInteraction, DraggingZoomsClickingBesideGoesBackAndDoubleClickingBesideResets) {
    DragZoom();
    const View once = Now();
    EXPECT_EQ(graph->ZoomDepth(), 1);
    // Each span must be about half of the initial one, within 2% of the initial span.
    EXPECT_NEAR(once.xStop - once.xStart, (initial.xStop - initial.xStart) / 2,
                (initial.xStop - initial.xStart) / 50);
    EXPECT_NEAR(once.yStop - once.yStart, (initial.yStop - initial.yStart) / 2,
                (initial.yStop - initial.yStart) / 50);
    EXPECT_GT(once.xStart, initial.xStart);
    EXPECT_LT(once.xStop, initial.xStop);

    DragZoom();
    EXPECT_EQ(graph->ZoomDepth(), 2);
    EXPECT_LT(Now().xStop - Now().xStart, once.xStop - once.xStart);

    // A click beside the data area steps back one zoom level and restores the first zoom's view
    // exactly.
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, BesideDataArea());
    EXPECT_EQ(graph->ZoomDepth(), 1);
    ExpectView(Now(), once);

    DragZoom();
    // A double-click beside the data area drops every level and returns the axis ends to auto
    // range.
    QTest::mouseDClick(Viewport(), Qt::LeftButton, Qt::NoModifier, BesideDataArea());
    EXPECT_EQ(graph->ZoomDepth(), 0);
    ExpectView(Now(), initial);
    EXPECT_EQ(xAxisTime->StartEnd(), TRtAxisEnd::AutoRange);
    EXPECT_EQ(yAxisTemp->StopEnd(), TRtAxisEnd::AutoRange);
}

TEST_F(ChartInteraction, AClickInsideTheDataAreaOrATinyDragDoesNotZoom) {
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, InDataArea(0.5, 0.5));
    // A drag of 2 by 1 pixels counts as a click, not as a zoom box.
    Drag(InDataArea(0.5, 0.5), InDataArea(0.5, 0.5) + QPoint(2, 1));
    EXPECT_EQ(graph->ZoomDepth(), 0);
    ExpectView(Now(), initial);
}

TEST_F(ChartInteraction, AZoomedViewStaysWhileSamplesArriveAndTheUnzoomedOneFollowsThem) {
    DragZoom();
    const View zoomed = Now();
    for (int i = 2000; i < 2100; ++i)
        AddSample(Day0 + i * SampleDays, 2000, 1e-10);
    Redraw();
    // The zoomed view holds still while 100 samples arrive; only after the reset does it follow
    // them.
    ExpectView(Now(), zoomed);
    graph->ZoomReset();
    EXPECT_GT(xAxisTime->ViewStop(), Day0 + 2099 * SampleDays);
    EXPECT_GT(yAxisTemp->ViewStop(), 2000);
}

TEST_F(ChartInteraction, ShiftDraggingPansWithTheHandCursor) {
    const QPoint from = InDataArea(0.5, 0.5);
    const QPoint to = from + QPoint(100, 0);
    QTest::mousePress(Viewport(), Qt::LeftButton, Qt::ShiftModifier, from);
    QTest::mouseMove(Viewport(), from + QPoint(50, 0));
    EXPECT_EQ(Viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(Viewport(), to);
    QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::ShiftModifier, to);
    Redraw();
    const double span = initial.xStop - initial.xStart;
    // Dragging 100 pixels to the right moves the view back in time by 100 / width of the span; on
    // a 500-pixel-wide area that is a fifth of the span.
    const double shift = 100.0 / graph->DataArea().width() * span;
    EXPECT_NEAR(xAxisTime->ViewStart(), initial.xStart - shift, span * 1e-6);
    EXPECT_NEAR(xAxisTime->ViewStop(), initial.xStop - shift, span * 1e-6);
    // A horizontal drag must leave the temperature axis where it was.
    EXPECT_NEAR(yAxisTemp->ViewStart(), initial.yStart, 1e-9);
    EXPECT_NE(Viewport()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(graph->ZoomDepth(), 1); // a click beside goes back to the unpanned view
}

TEST_F(ChartInteraction, EveryPressReachesTheFormAndARightDragDoesNotZoom) {
    struct Press {
        Qt::MouseButton button;
        Qt::KeyboardModifiers keys;
        int x, y;
    };
    std::vector<Press> presses;
    // Records every MouseDown the graph emits, with its button, modifiers and position.
    QObject::connect(graph.get(), &TRtGraph2D::MouseDown,
                     [&presses](Qt::MouseButton button, Qt::KeyboardModifiers keys, int x, int y) {
                         presses.push_back({button, keys, x, y});
                     });
    const QPoint at = InDataArea(0.3, 0.4);
    Drag(at, InDataArea(0.8, 0.9), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(graph->ZoomDepth(), 0);
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::ControlModifier, BesideDataArea());
    QTest::mouseClick(Viewport(), Qt::MiddleButton, Qt::NoModifier, at);
    // The right drag, the Ctrl-click beside the data area and the middle click each give exactly
    // one press.
    ASSERT_EQ(presses.size(), 3u);
    EXPECT_EQ(presses[0].button, Qt::RightButton);
    EXPECT_EQ(presses[0].x, at.x());
    EXPECT_EQ(presses[0].y, at.y());
    EXPECT_EQ(presses[1].button, Qt::LeftButton);
    EXPECT_EQ(presses[1].keys, Qt::ControlModifier);
    EXPECT_EQ(presses[2].button, Qt::MiddleButton);
}

TEST_F(ChartInteraction, UndoRestoresTheViewBeforeEachChangeNewestFirst) {
    DragZoom();
    const View once = Now();
    DragZoom();
    Drag(InDataArea(0.5, 0.5), InDataArea(0.6, 0.5), Qt::ShiftModifier);
    // Ctrl+Z reaches the graph only once its plot has keyboard focus.
    graph->Plot()->setFocus();
    QTest::keyClick(Viewport(), Qt::Key_Z, Qt::ControlModifier); // the pan
    QTest::keyClick(Viewport(), Qt::Key_Z, Qt::ControlModifier); // the second zoom
    EXPECT_EQ(graph->ZoomDepth(), 1);
    ExpectView(Now(), once);
    // Undoing through the stack directly has the same effect as the key.
    undoStack->Undo();
    EXPECT_EQ(graph->ZoomDepth(), 0);
    ExpectView(Now(), initial);
    EXPECT_FALSE(undoStack->CanUndo());
    QTest::keyClick(Viewport(), Qt::Key_Z, Qt::ControlModifier); // nothing left: no change
    ExpectView(Now(), initial);
}

TEST_F(ChartInteraction, UndoKeepsTheNewestLimitSteps) {
    for (int i = 0; i < 23; ++i)
        DragZoom();
    // 23 zooms make 23 steps, but the stack keeps only the newest 20, so undoing all of them stops
    // three levels deep.
    EXPECT_EQ(undoStack->Count(), 20);
    while (undoStack->CanUndo())
        graph->Undo();
    EXPECT_EQ(graph->ZoomDepth(), 3); // the three oldest steps were dropped
}

TEST_F(ChartInteraction, TheScrollBarMovesAZoomedViewByMinorTicksAndPages) {
    QScrollBar* bar = graph->HorizontalScrollBar();
    EXPECT_TRUE(bar->isVisible());
    // The bar is always shown but is enabled only while the view is zoomed.
    EXPECT_FALSE(bar->isEnabled());
    DragZoom();
    ASSERT_TRUE(bar->isEnabled());
    const View zoomed = Now();
    const double span = zoomed.xStop - zoomed.xStart;

    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    Redraw();
    const double step = xAxisTime->ViewStart() - zoomed.xStart;
    EXPECT_GT(step, 0);
    // A single step moves forward by less than half the span and keeps the span unchanged.
    EXPECT_LT(step, span / 2);
    EXPECT_NEAR(xAxisTime->ViewStop() - xAxisTime->ViewStart(), span, span * 1e-9);

    const double before = xAxisTime->ViewStart();
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    Redraw();
    // A page back, or to the first sample when that is nearer.
    EXPECT_NEAR(before - xAxisTime->ViewStart(), std::min(span, before - Day0), span * 0.01);

    // Each scroll-bar action is its own undo step, so two undos return to the zoomed view.
    graph->Undo();
    graph->Undo();
    ExpectView(Now(), zoomed);
}

TEST_F(ChartInteraction, TabNeverStopsOnTheChart) {
    QList<QWidget*> widgets = graph->findChildren<QWidget*>();
    widgets.append(graph.get());
    for (QWidget* widget : widgets) {
        SCOPED_TRACE(widget->metaObject()->className());
        // No widget of the chart, the graph included, may take focus from Tab, while the plot
        // still takes focus from a click.
        EXPECT_FALSE(widget->focusPolicy() & Qt::TabFocus);
    }
    EXPECT_TRUE(graph->Plot()->focusPolicy() & Qt::ClickFocus);
}
