/*
 * Drives the settings tool's dialog for the chart's axes. SetUp draws 100 samples, creates the
 * tool with the fixture's owner as parent, and attaches the graph and a caption. Field finds a
 * dialog control by its name plus the axis index. Type replaces a line edit's text and presses
 * Return so that the edit takes effect. Each change made in the dialog must apply to the axis at
 * once and become its own undo step on the graph.
 */
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include "ChartFixture.h"

class ChartSettingsTool : public ChartFixture {
  protected:
    void SetUp() override {
        ChartFixture::SetUp();
        for (int i = 0; i < 100; ++i)
            AddSample(Day0 + i * SampleDays, 600 + i, 1e-10);
        Redraw();
        tool = new TRtGraphSettingsTool(&owner);
        tool->SetGraph(graph.get());
        tool->SetCaption("Set properties of: RtGraph2D1");
    }

    template <class Widget> Widget* Field(const char* name, int axisIndex) {
        // Controls are named by their role followed by the axis index, for example AxisStart1 for
        // the temperature axis's start.
        const QString objectName = QString::fromLatin1(name) + QString::number(axisIndex);
        auto* widget = tool->Dialog()->findChild<Widget*>(objectName);
        EXPECT_NE(widget, nullptr) << objectName.toStdString();
        return widget;
    }

    static void Type(QLineEdit* edit, const QString& text) {
        // Selecting all first makes the typed text replace the old value instead of adding to it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    TRtGraphSettingsTool* tool = nullptr;
    static constexpr int TempAxis = 1; // axes in the order the form creates them
};

TEST_F(ChartSettingsTool, ShowOpensOneModelessDialogTitledByTheCaptionAndShowsItAgain) {
    EXPECT_EQ(tool->Dialog(), nullptr);
    tool->Show();
    QDialog* dialog = tool->Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->windowTitle(), "Set properties of: RtGraph2D1");
    // A second Show reuses the same dialog instead of creating another.
    tool->Show();
    EXPECT_EQ(tool->Dialog(), dialog);
    dialog->close(); // closing only hides it
    tool->Show();
    EXPECT_EQ(tool->Dialog(), dialog);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(ChartSettingsTool, WithoutAGraphShowDoesNothing) {
    TRtGraphSettingsTool lonely;
    lonely.Show();
    EXPECT_EQ(lonely.Dialog(), nullptr);
}

TEST_F(ChartSettingsTool, FixingAnEndKeepsTheViewAndEditingItAppliesAtOnceAndIsUndoable) {
    tool->Show();
    const double shownStart = yAxisTemp->ViewStart();
    const double shownStop = yAxisTemp->ViewStop();
    QLineEdit* start = Field<QLineEdit>("AxisStart", TempAxis);
    ASSERT_TRUE(start);
    EXPECT_TRUE(start->isReadOnly()); // an auto-ranged end only shows its value

    // Index 1 of the end combo selects Fixed; the fixed start takes over the value that was shown,
    // so the view does not jump.
    Field<QComboBox>("AxisStartEnd", TempAxis)->setCurrentIndex(1);
    EXPECT_EQ(yAxisTemp->StartEnd(), TRtAxisEnd::Fixed);
    EXPECT_EQ(yAxisTemp->Start(), shownStart);
    EXPECT_EQ(yAxisTemp->ViewStart(), shownStart);
    EXPECT_FALSE(start->isReadOnly());

    Type(start, "-50");
    EXPECT_EQ(yAxisTemp->Start(), -50);
    EXPECT_EQ(yAxisTemp->ViewStart(), -50);
    EXPECT_TRUE(tool->Dialog()->isVisible());

    Field<QComboBox>("AxisStopEnd", TempAxis)->setCurrentIndex(1);
    Type(Field<QLineEdit>("AxisStop", TempAxis), "2000");
    EXPECT_EQ(yAxisTemp->ViewStop(), 2000);

    // Four changes were made, and they are undone one at a time, newest first; the start field
    // follows the undo as well.
    graph->Undo(); // the stop value
    EXPECT_EQ(yAxisTemp->ViewStop(), shownStop);
    EXPECT_EQ(yAxisTemp->StopEnd(), TRtAxisEnd::Fixed);
    graph->Undo(); // the stop mode
    graph->Undo(); // the start value
    EXPECT_EQ(yAxisTemp->ViewStart(), shownStart);
    EXPECT_EQ(Field<QLineEdit>("AxisStart", TempAxis)->text().toDouble(), shownStart);
    graph->Undo(); // the start mode
    EXPECT_EQ(yAxisTemp->StartEnd(), TRtAxisEnd::AutoRange);
    EXPECT_FALSE(undoStack->CanUndo());
}

TEST_F(ChartSettingsTool, TextThatIsNotANumberLeavesTheAxisAsItWas) {
    tool->Show();
    Field<QComboBox>("AxisStartEnd", TempAxis)->setCurrentIndex(1);
    const double start = yAxisTemp->Start();
    QLineEdit* edit = Field<QLineEdit>("AxisStart", TempAxis);
    // Text that does not parse as a number leaves the start as it was, and the edit must show the
    // current start again.
    Type(edit, "abc");
    EXPECT_EQ(yAxisTemp->Start(), start);
    EXPECT_EQ(edit->text().toDouble(), start);
}

TEST_F(ChartSettingsTool, TheCaptionCanBeChangedAndTheChangeUndone) {
    tool->Show();
    Type(Field<QLineEdit>("AxisCaption", TempAxis), "T");
    EXPECT_EQ(yAxisTemp->Caption(), "T");
    EXPECT_EQ(yAxisTemp->PlotAxis()->label(), "T");
    graph->Undo();
    EXPECT_EQ(yAxisTemp->Caption(), QString::fromUtf8("Temperature, \u00BAC"));
}
