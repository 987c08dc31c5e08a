// The main window as the user meets it: start-up state, layout, keyboard, settings file, errors.

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "DoubleEdit.h"
#include "FifoPeer.h"
#include "FormFixture.h"
#include "FormatSettings.h"
#include "Memo.h"
#include "RtGraph2D.h"

namespace {

// Shows the form and waits until it is the active window, so focus and key events reach it,
// failing the test when activation does not happen.
void ShowAndActivate(TForm1& form) {
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
}

// Counts focus on the control or on any widget inside it, since composite controls can pass focus
// to an inner widget; no focus at all gives false.
bool HasFocus(QWidget* control) {
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && (focus == control || control->isAncestorOf(focus));
}

} // namespace

using WindowTest = FormFixture;

// The fixture stores settings before the form is built, so the serial, name and address come from
// that file and the flag and index start cleared.
TEST_F(WindowTest, StartsIdleWithTheStoredSettingsAndAnEmptyLog) {
    TForm1& f = CreateForm();
    EXPECT_EQ(f.windowTitle(), "QUORVA - TORVEX - 2021-09-21");
    EXPECT_EQ(f.Memo1->Text(), "");
    EXPECT_EQ(f.Button1->text(), "Start");
    EXPECT_EQ(f.EditExperiment->text(), "Experiment");
    EXPECT_EQ(f.EditSerial->text(), "S-17");
    EXPECT_EQ(f.EditIP->text().toStdString(), device.BaseURL());
    EXPECT_FALSE(Running);
    EXPECT_EQ(LastSampleIndex, 0u);
    EXPECT_EQ(f.Timer1->interval(), 500);
    EXPECT_TRUE(f.Timer1->isActive());

    // Idle: the timer fires, nothing reaches the device.
    ProcessEvents(1200);
    EXPECT_TRUE(device.Requests().empty());
    EXPECT_TRUE(errors.empty());
}

// With no file, loading falls back to the defaults and never writes the file.
TEST_F(WindowTest, WithoutASettingsFileTheDefaultsApplyAndNoFileIsCreated) {
    std::remove(SettingsPath().c_str());
    TForm1& f = CreateForm();
    EXPECT_EQ(f.EditSerial->text(), "Unknown");
    EXPECT_EQ(f.RtDoubleEditAx->Value(), 0);
    EXPECT_EQ(f.RtDoubleEditBx->Value(), 0);
    EXPECT_EQ(f.RtDoubleEditOffset->Value(), 0);
    EXPECT_EQ(f.EditIP->text(), QString::fromUtf8(DefaultBaseURL));
    EXPECT_NE(access(SettingsPath().c_str(), F_OK), 0);
}

// A FIFO in place of the file must neither block loading nor the save on Start;
// ReturnsWithoutAFifoPeer reports whether the body came back with nobody on the other end of the
// pipe.
TEST_F(WindowTest, ASettingsFileThatIsAFifoGivesTheDefaultsAndAStartThatCannotWriteIt) {
    std::remove(SettingsPath().c_str());
    ASSERT_EQ(::mkfifo(SettingsPath().c_str(), 0644), 0);
    EXPECT_TRUE(ReturnsWithoutAFifoPeer(SettingsPath(), [this] {
        TForm1& f = CreateForm();
        EXPECT_EQ(f.EditSerial->text(), "Unknown");
        EXPECT_EQ(f.EditIP->text(), QString::fromUtf8(DefaultBaseURL));
        f.Button1->click();
    }));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Message, "Unable to write to " + SettingsPath());
    EXPECT_FALSE(Running);
    EXPECT_EQ(form->Button1->text(), "Start");
    EXPECT_TRUE(device.Requests().empty());
    struct stat status {};
    // lstat checks the entry itself, proving the FIFO was left in place and not replaced by a
    // regular file.
    ASSERT_EQ(::lstat(SettingsPath().c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

// Tab goes from the log through the group fields and buttons and back to the log, and the graph
// never takes focus.
TEST_F(WindowTest, FocusStartsInTheLogAndTabVisitsTheControlsInOrder) {
    TForm1& f = CreateForm();
    ShowAndActivate(f);
    EXPECT_TRUE(HasFocus(f.Memo1));

    const std::vector<QWidget*> expected = {
        f.EditExperiment, f.EditSerial, f.RtDoubleEditAx, f.RtDoubleEditBx, f.RtDoubleEditOffset,
        f.EditIP,         f.Button1,    f.ButtonSave,     f.ButtonGraph,    f.Memo1};
    for (QWidget* next : expected) {
        // The key is sent to whatever holds focus, where a real Tab would go.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(HasFocus(next)) << "expected focus on " << next->metaObject()->className() << " got "
                                    << QApplication::focusWidget()->metaObject()->className();
        EXPECT_FALSE(HasFocus(f.RtGraph2D1));
    }
}

// Growing by 276x159 adds the height to the log (150 to 309), moves the buttons down (408 to 567)
// and grows the graph both ways (345x430 to 621x589); the group and its fields stay put, and
// shrinking back restores the designed geometry exactly.
TEST_F(WindowTest, ControlsStandWhereTheDefinitionPutsThemAndFollowTheirAnchors) {
    TForm1& f = CreateForm();
    f.show();
    struct Case {
        const char* name;
        QWidget* control;
        QRect designed;
        QRect grownBy276x159; // after the client area grows from 624x441 to 900x600
    };
    const Case cases[] = {
        {"Memo1", f.Memo1, {0, 248, 265, 150}, {0, 248, 265, 309}},
        {"GroupBox1", f.GroupBox1, {0, 8, 265, 217}, {0, 8, 265, 217}},
        {"RtGraph2D1", f.RtGraph2D1, {271, 8, 345, 430}, {271, 8, 621, 589}},
        {"ButtonSave", f.ButtonSave, {8, 408, 113, 25}, {8, 567, 113, 25}},
        {"ButtonGraph", f.ButtonGraph, {138, 408, 113, 25}, {138, 567, 113, 25}},
        {"EditExperiment", f.EditExperiment, {111, 22, 140, 21}, {111, 22, 140, 21}},
        {"EditSerial", f.EditSerial, {111, 49, 140, 21}, {111, 49, 140, 21}},
        {"RtDoubleEditAx", f.RtDoubleEditAx, {111, 76, 140, 21}, {111, 76, 140, 21}},
        {"RtDoubleEditBx", f.RtDoubleEditBx, {111, 103, 140, 21}, {111, 103, 140, 21}},
        {"RtDoubleEditOffset", f.RtDoubleEditOffset, {111, 130, 140, 21}, {111, 130, 140, 21}},
        {"EditIP", f.EditIP, {111, 154, 140, 21}, {111, 154, 140, 21}},
        {"Button1", f.Button1, {111, 181, 140, 25}, {111, 181, 140, 25}},
    };
    EXPECT_EQ(f.size(), QSize(624, 441));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.control->geometry(), c.designed);
    }
    f.resize(900, 600);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.control->geometry(), c.grownBy276x159);
    }
    f.resize(624, 441);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.control->geometry(), c.designed);
    }
    // The labels stand on the rows of their fields and end where the fields begin, whatever the font.
    const std::pair<QLabel*, QWidget*> rows[] = {
        {f.Label5, f.EditExperiment}, {f.Label1, f.EditSerial},         {f.Label2, f.RtDoubleEditAx},
        {f.Label3, f.RtDoubleEditBx}, {f.Label6, f.RtDoubleEditOffset}, {f.Label4, f.EditIP}};
    for (const auto& [label, field] : rows) {
        SCOPED_TRACE(label->text().toStdString());
        // Each label ends at x 94, is wide enough for its text in the current font, and sits 3 px
        // below its field's top.
        EXPECT_EQ(label->x() + label->width(), 94);
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
        EXPECT_NEAR(label->y(), field->y() + 3, 0);
    }
}

TEST_F(WindowTest, CaptionsOfTheSettingsGroup) {
    TForm1& f = CreateForm();
    EXPECT_EQ(f.GroupBox1->title(), "Settings");
    EXPECT_EQ(f.Label1->text(), "Sensor serial");
    EXPECT_EQ(f.Label2->text(), "Sensor Ax");
    EXPECT_EQ(f.Label3->text(), "Sensor Bx");
    EXPECT_EQ(f.Label4->text(), "WebDAQ IP");
    EXPECT_EQ(f.Label5->text(), "Experiment name");
    EXPECT_EQ(f.Label6->text(), "Sensor offset");
    EXPECT_EQ(f.ButtonSave->text(), "Save");
    EXPECT_EQ(f.ButtonGraph->text(), "Clear graph");
}

// The file is removed after the form is built, so the key release must create it, writing all five
// values in the order and format shown, such as 1.5E20.
TEST_F(WindowTest, AKeyReleaseInTheOffsetFieldSavesAllFiveSettingsInANewFile) {
    TForm1& f = CreateForm();
    std::remove(SettingsPath().c_str());
    f.RtDoubleEditAx->SetValue(-100);
    f.RtDoubleEditBx->SetValue(1.5E20);
    f.RtDoubleEditOffset->setText("2.5");
    QTest::keyClick(f.RtDoubleEditOffset, Qt::Key_Right); // changes nothing, saves all the same
    EXPECT_EQ(ReadSettings(), "[Sensor]\nSerial=S-17\nAx=-100\nBx=1.5E20\nOffset=2.5\n[WebDAQ]\nIP=" +
                                  device.BaseURL() + "\n");
    EXPECT_TRUE(errors.empty());
}

// A folder stands at the settings path, so every save fails and is reported. Ten auto-repeat
// release and press pairs must save nothing, and only the final real release saves once.
TEST_F(WindowTest, AHeldKeyInTheOffsetFieldSavesOnceOnItsFinalRelease) {
    TForm1& f = CreateForm();
    // Every save fails and is reported, so the reports count the saves.
    std::remove(SettingsPath().c_str());
    ASSERT_EQ(mkdir(SettingsPath().c_str(), 0755), 0);
    const auto send = [&](QEvent::Type type, bool autoRepeat) {
        QKeyEvent event(type, Qt::Key_Left, Qt::NoModifier, QString(), autoRepeat);
        QApplication::sendEvent(f.RtDoubleEditOffset, &event);
    };
    send(QEvent::KeyPress, false);
    for (int repeat = 0; repeat < 10; ++repeat) {
        send(QEvent::KeyRelease, true);
        send(QEvent::KeyPress, true);
    }
    const std::size_t whileHeld = errors.size();
    send(QEvent::KeyRelease, false);
    // The folder is removed before the checks, so the settings path is free again whatever they
    // find.
    rmdir(SettingsPath().c_str());
    EXPECT_EQ(whileHeld, 0u);
    EXPECT_EQ(errors.size(), 1u);
}

// "-" is no number, so the field keeps 7, and the save on the key release writes that.
TEST_F(WindowTest, AFieldHoldingNoNumberSavesItsLastNumber) {
    TForm1& f = CreateForm();
    f.RtDoubleEditOffset->setFocus();
    f.RtDoubleEditOffset->setText("7");
    f.RtDoubleEditOffset->setText("-");
    QTest::keyClick(f.RtDoubleEditOffset, Qt::Key_Left);
    EXPECT_NE(ReadSettings().find("Offset=7\n"), std::string::npos) << ReadSettings();
}

// With a comma separator, section and key names match in any letter case and are written back as
// the file spells them, "0,5" and "1E-5" are read, and "0.25" is rejected, leaving 0, which is
// what gets saved.
TEST_F(WindowTest, SettingsFollowTheUsersDecimalSeparator) {
    FormatSettings().DecimalSeparator = ",";
    WriteSettings("[sensor]\nSERIAL=x\nax=0,5\nBx=1E-5\nOffset=0.25\n[WebDAQ]\nIP=" + device.BaseURL() +
                  "\n");
    TForm1& f = CreateForm();
    EXPECT_EQ(f.EditSerial->text(), "x");
    EXPECT_EQ(f.RtDoubleEditAx->Value(), 0.5);
    EXPECT_EQ(f.RtDoubleEditBx->Value(), 1E-5);
    EXPECT_EQ(f.RtDoubleEditOffset->Value(), 0); // written under another separator: lost
    f.SaveIni();
    EXPECT_EQ(ReadSettings(),
              "[sensor]\nSERIAL=x\nax=0,5\nBx=1E-5\nOffset=0\n[WebDAQ]\nIP=" + device.BaseURL() + "\n");
}

// Clicking Start and releasing a key in the offset field each try to save, so two
// EIniFileException reports are expected, and Start does nothing beyond the failed save.
TEST_F(WindowTest, AnUnwritableSettingsFileReachesTheErrorHandlerAndStartDoesNothing) {
    const struct {
        const char* name;
        bool readOnlyFile; // else a folder stands where the file should be
    } cases[] = {{"a folder in its place", false}, {"a read-only file", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        TForm1& f = CreateForm();
        const std::string kept = ReadSettings();
        std::remove(SettingsPath().c_str());
        if (c.readOnlyFile) {
            WriteSettings(kept);
            ASSERT_EQ(chmod(SettingsPath().c_str(), 0444), 0); // binds root too
        } else {
            ASSERT_EQ(mkdir(SettingsPath().c_str(), 0755), 0);
        }
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        QTest::keyClick(f.RtDoubleEditOffset, Qt::Key_Right);
        if (c.readOnlyFile) {
            // The read-only file keeps its content and its 0444 mode.
            EXPECT_EQ(ReadSettings(), kept);
            struct stat status {};
            EXPECT_EQ(stat(SettingsPath().c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 07777, 0444u);
            std::remove(SettingsPath().c_str());
        } else {
            rmdir(SettingsPath().c_str());
        }

        ASSERT_EQ(errors.size(), 2u);
        for (const RecordedError& e : errors) {
            EXPECT_EQ(e.ClassName, "EIniFileException");
            EXPECT_EQ(e.Message, "Unable to write to " + SettingsPath());
        }
        EXPECT_FALSE(Running);
        EXPECT_EQ(f.Button1->text(), "Start");
        EXPECT_EQ(f.Memo1->Text(), "");
        EXPECT_TRUE(device.Requests().empty());
        // The kept settings are restored so the next case's form loads the same values.
        WriteSettings(kept);
    }
}
