// The chart of the main window: its points, Clear graph and the settings dialog.

#include <QDialog>
#include <QTest>
#include <QTimer>

#include "FormFixture.h"
#include "Memo.h"
#include "RtChart.h"
#include "qcustomplot.h"

class ChartTest : public FormFixture {
protected:
    void AddSamples(int n, double firstTime = 46000.0) {
        for (int i = 0; i < n; ++i) {
            form->RtDoubleVectorpO2->Add(i % 3 == 0 ? 0.0 : 1e-10 * (i + 1)); // zeros: at or below 500 °C
            form->RtDoubleVectorTime->Add(firstTime + i / 172800.0);
            form->RtDoubleVectorTemp->Add(20.0 + i);
        }
    }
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

        const int kept = c.points == 0 ? 0 : 1;
        EXPECT_EQ(f.RtDoubleVectorTime->Count(), kept);
        EXPECT_EQ(f.RtDoubleVectorTemp->Count(), kept);
        EXPECT_EQ(f.RtDoubleVectorpO2->Count(), kept);
        if (kept) {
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
        EXPECT_EQ(f.RtDoubleVectorTime->Value(kept), 47000.0);
        Running = false;
    }
}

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
