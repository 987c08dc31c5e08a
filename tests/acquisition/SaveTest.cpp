// Save: the log written to "<experiment> YYYY-MM-DD_hh-mm.csv" in the current directory.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QLineEdit>
#include <QPushButton>

#include "DateTime.h"
#include "FormFixture.h"
#include "Memo.h"

namespace fs = std::filesystem;

// Fixture that makes a fresh temporary folder the working directory for each test, so the relative
// file written by Save lands there and Files() sees only what the test wrote.
class SaveTest : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        previous_ = fs::current_path();
        // The process id in the folder name keeps concurrent test processes apart, and remove_all
        // clears anything an earlier run with the same id left behind.
        folder_ = fs::temp_directory_path() / ("quorva-save-" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // The form writes into the current directory, so the folder is made the current path only
        // after it exists.
        fs::current_path(folder_);
    }
    void TearDown() override {
        // Return to the old working directory before deleting the folder so later tests do not run
        // inside a path that no longer exists.
        fs::current_path(previous_);
        fs::remove_all(folder_);
        FormFixture::TearDown();
    }
    // Presses Save; returns the file it wrote (the minute may turn while it runs).
    fs::path Save(const std::string& experiment) {
        form->EditExperiment->setText(QString::fromStdString(experiment));
        // Stamps are taken on both sides of the click; at 10:59:59.9 before and 11:00:00.1 after,
        // the file carries one of the two names, so both are tried, and an empty path means
        // neither exists.
        const std::string before = FormatDateTime("YYYY-MM-DD_hh-mm", Now());
        form->ButtonSave->click();
        const std::string after = FormatDateTime("YYYY-MM-DD_hh-mm", Now());
        for (const std::string& stamp : {before, after}) {
            const fs::path path = folder_ / (experiment + " " + stamp + ".csv");
            if (fs::exists(path))
                return path;
        }
        return {};
    }
    // Reads in binary mode so the BOM and each CR LF pair are compared byte for byte, with no
    // newline translation.
    static std::string Bytes(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // Counts regular files at any depth, so folders made by a test, such as "runs" or the blocking
    // ones, never show up.
    std::vector<fs::path> Files() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder_))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        return files;
    }

    fs::path previous_;
    fs::path folder_;
};

TEST_F(SaveTest, WritesTheLogAsHeldWithTheBomAndCrLf) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::string typed; // text the user typed at the end, no break
        std::string expected;
    };
    // Lines added with LinesAdd each end in CR LF, text typed at the end without a break is
    // written without one, and an empty log yields only the three-byte UTF-8 BOM.
    const Case cases[] = {
        {"empty log", {}, "", ""},
        {"appended lines", {"Schedule currently stopped", "1;2026-12-15 10:00:00;812.4;2.153E-07"}, "",
         "Schedule currently stopped\r\n1;2026-12-15 10:00:00;812.4;2.153E-07\r\n"},
        {"edited end without a break", {"a"}, "note: furnace door opened", "a\r\nnote: furnace door opened"},
        {"text the locale's set holds", {"T = 812,4 \u00BAC, \u00B5V"}, "", "T = 812,4 \u00BAC, \u00B5V\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm1& f = CreateForm();
        for (const std::string& line : c.lines)
            f.Memo1->LinesAdd(QString::fromStdString(line));
        if (!c.typed.empty())
            f.Memo1->SetText(f.Memo1->Text() + QString::fromStdString(c.typed));
        // Snapshot of the log, to prove that saving leaves the memo text untouched.
        const QString logBefore = f.Memo1->Text();
        const fs::path path = Save("Experiment");
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(Bytes(path), "\xEF\xBB\xBF" + c.expected);
        EXPECT_EQ(f.Memo1->Text(), logBefore);
        EXPECT_TRUE(errors.empty());
        // Each file is removed so the next case, likely in the same minute, cannot be fooled by an
        // earlier case's file.
        fs::remove(path);
    }
}

// Names go into the file name unchanged: an empty name gives a file starting with a blank, outer
// blanks stay, and a slash places the file in a subfolder.
TEST_F(SaveTest, TheExperimentNameIsUsedAsTyped) {
    TForm1& f = CreateForm();
    f.Memo1->LinesAdd("x");
    // The subfolder must exist beforehand, because saving does not create folders, as the failure
    // test shows.
    fs::create_directories(folder_ / "runs");
    for (const std::string name : {"Experiment", "", "  two blanks ", "runs/oven 3"}) {
        SCOPED_TRACE(name);
        const fs::path path = Save(name);
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(Bytes(path), "\xEF\xBB\xBFx\r\n");
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(SaveTest, ASecondSaveInTheSameMinuteReplacesTheFile) {
    TForm1& f = CreateForm();
    f.Memo1->LinesAdd("first");
    const fs::path first = Save("Run");
    f.Memo1->LinesAdd("second");
    const fs::path second = Save("Run");
    // Two saves in different minutes write different files, so the overwrite cannot be judged and
    // the test is skipped.
    if (first != second)
        GTEST_SKIP() << "the minute turned between the two saves";
    EXPECT_EQ(Bytes(second), "\xEF\xBB\xBF" "first\r\nsecond\r\n");
    // A single file proves the second save replaced the first rather than adding a copy.
    EXPECT_EQ(Files().size(), 1u);
}

TEST_F(SaveTest, AFailedSaveReachesTheErrorHandlerAndChangesNothing) {
    struct Case {
        const char* name;
        std::string experiment;
        const char* className;
    };
    const Case cases[] = {
        {"folder that does not exist", "missing/run", "EFCreateError"},
        {"a folder stands where the file goes", "", "EFCreateError"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        TForm1& f = CreateForm();
        f.Memo1->LinesAdd("measured");
        // Values that would show if a failed save reset the acquisition state.
        Running = true;
        LastSampleIndex = 5;
        std::string experiment = c.experiment;
        // An empty experiment selects the blocked-name case: folders are made under the names for
        // this minute and the next (1/1440 of a day), so the click's stamp collides whichever
        // minute it reads.
        if (experiment.empty()) {
            experiment = "taken";
            for (const std::string& stamp : {FormatDateTime("YYYY-MM-DD_hh-mm", Now()),
                                             FormatDateTime("YYYY-MM-DD_hh-mm", Now() + 1.0 / 1440)})
                fs::create_directories(folder_ / (experiment + " " + stamp + ".csv"));
        }
        f.EditExperiment->setText(QString::fromStdString(experiment));
        f.ButtonSave->click();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].ClassName, c.className);
        // The message must hold the full path up to the blank before the stamp.
        EXPECT_NE(errors[0].Message.find(folder_.string() + "/" + experiment + " "), std::string::npos)
            << errors[0].Message;
        EXPECT_EQ(LogLines(), std::vector<std::string>{"measured"});
        EXPECT_TRUE(Running);
        EXPECT_EQ(LastSampleIndex, 5u);
        // The blocking folders are not regular files, so an empty list means nothing at all was
        // written.
        EXPECT_TRUE(Files().empty());
        Running = false;
        // Clears the folder, blocking folders included, so the next case starts empty.
        for (const auto& entry : fs::directory_iterator(folder_))
            fs::remove_all(entry.path());
    }
}
