/*
 * Tests what TIniFile writes to disk. A new file gets its sections and keys in the order of the
 * writes. An existing file keeps its comments, blank lines, foreign keys, name spelling, line ends
 * and byte order mark, and only the values change. Writes pick up changes made to the file between
 * them, and a rewrite keeps the file's permission bits and follows a symbolic link in its place.
 * SaveSettings issues the five writes of one save in a fixed order, and that order sets the layout
 * expected in new files.
 */
#include "IniFiles.h"
#include "SettingsFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include <sys/stat.h>

namespace {

using IniFileWrite = SettingsFolder;

// The writes of one save, in its order.
void SaveSettings(TIniFile& ini, std::string_view serial, double ax, double bx, double offset,
                  std::string_view ip) {
    ini.WriteString("Sensor", "Serial", serial);
    ini.WriteFloat("Sensor", "Ax", ax);
    ini.WriteFloat("Sensor", "Bx", bx);
    ini.WriteFloat("Sensor", "Offset", offset);
    ini.WriteString("WebDAQ", "IP", ip);
}

TEST_F(IniFileWrite, NewFileTakesTheOrderOfTheWrites) {
    {
        TIniFile ini(IniPath());
        SaveSettings(ini, "S-123", 1.5, -0.25, 0, "http://127.0.0.1:8080");
    }
    EXPECT_EQ(ReadFile(), "[Sensor]\n"
                          "Serial=S-123\n"
                          "Ax=1.5\n"
                          "Bx=-0.25\n"
                          "Offset=0\n"
                          "[WebDAQ]\n"
                          "IP=http://127.0.0.1:8080\n");
    // No other entry is left beside prog.ini after the writes.
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"prog.ini"});
}

TEST_F(IniFileWrite, ExistingFileChangesOnlyTheValues) {
    WriteFile("; lab settings\n"
              "[webdaq]\n"
              "ip = http://127.0.0.1:6\n"
              "Ax=9 misplaced\n"
              "\n"
              "[Unused]\n"
              "Key=kept\n"
              "\n"
              "[SENSOR]\n"
              "Offset=\"5\"\n"
              "Comment=not ours\n"
              "serial=old\n"
              "Bx=7\n"
              "\n"
              "; trailing comment\n"
              "[Last]\n"
              "x=y\n");
    {
        TIniFile ini(IniPath());
        // Names keep the spelling found in the file (ip, serial, SENSOR), the blanks around = in
        // the ip line are dropped, the quoted Offset loses its quotes, and 1E-5 is written in
        // exponent form. The misplaced Ax under webdaq is left alone.
        SaveSettings(ini, "S-9", 0.5, 2, 1E-5, "http://127.0.0.1:9");
    }
    // Ax was only in the wrong section: it joins its own after the last key, before the blank line.
    EXPECT_EQ(ReadFile(), "; lab settings\n"
                          "[webdaq]\n"
                          "ip=http://127.0.0.1:9\n"
                          "Ax=9 misplaced\n"
                          "\n"
                          "[Unused]\n"
                          "Key=kept\n"
                          "\n"
                          "[SENSOR]\n"
                          "Offset=1E-5\n"
                          "Comment=not ours\n"
                          "serial=S-9\n"
                          "Bx=2\n"
                          "Ax=0.5\n"
                          "\n"
                          "; trailing comment\n"
                          "[Last]\n"
                          "x=y\n");
    const TIniFile ini(IniPath());
    // A fresh TIniFile reads the new Ax from its own section, not the misplaced one above it.
    EXPECT_EQ(ini.ReadFloat("Sensor", "Ax", 0), 0.5);
}

TEST_F(IniFileWrite, LineEndsAndByteOrderMarkAreKept) {
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    // Written lines copy the file's line end, CR LF in the first case, and a leading byte order
    // mark stays. A last line without a break gets one before new lines follow, and an empty file
    // ends up like a new one.
    const Case cases[] = {
        {"CR LF", "[Sensor]\r\nSerial=old\r\n", "[Sensor]\r\nSerial=new\r\nAx=1\r\n[WebDAQ]\r\nIP=u\r\n"},
        {"BOM", "\xEF\xBB\xBF[Sensor]\nSerial=old\n",
         "\xEF\xBB\xBF[Sensor]\nSerial=new\nAx=1\n[WebDAQ]\nIP=u\n"},
        {"no break at the end", "[Sensor]\nSerial=old", "[Sensor]\nSerial=new\nAx=1\n[WebDAQ]\nIP=u\n"},
        {"empty file", "", "[Sensor]\nSerial=new\nAx=1\n[WebDAQ]\nIP=u\n"},
        {"only a comment without break", "; c", "; c\n[Sensor]\nSerial=new\nAx=1\n[WebDAQ]\nIP=u\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(c.before);
        TIniFile ini(IniPath());
        ini.WriteString("Sensor", "Serial", "new");
        ini.WriteFloat("Sensor", "Ax", 1);
        ini.WriteString("WebDAQ", "IP", "u");
        EXPECT_EQ(ReadFile(), c.after);
        EXPECT_EQ(ini.ReadString("Sensor", "Serial", ""), "new");
    }
}

TEST_F(IniFileWrite, EmptyValueStaysAKey) {
    WriteFile("[Sensor]\nSerial=S1\n");
    TIniFile ini(IniPath());
    ini.WriteString("Sensor", "Serial", "");
    ini.WriteString("WebDAQ", "IP", "");
    EXPECT_EQ(ReadFile(), "[Sensor]\nSerial=\n[WebDAQ]\nIP=\n");
    EXPECT_EQ(ini.ReadString("Sensor", "Serial", "Unknown"), "");
    EXPECT_EQ(ini.ReadString("WebDAQ", "IP", "http://127.0.0.1:5"), "");
    // An empty value reads as an empty string, but as a float it is unusable text, so the default
    // 4 comes back.
    EXPECT_EQ(ini.ReadFloat("Sensor", "Serial", 4), 4);
}

TEST_F(IniFileWrite, ValuesReadBackAsWritten) {
    const std::string longText = std::string(2046, 'a') + "\xE2\x82\xAC"; // 2047 units
    // The characters ; # [ ] = inside a value are kept as text, and a value at the 2047-unit limit
    // comes back whole.
    const char* texts[] = {"http://127.0.0.1:8080/api", "Ünïcödé 测试", "a;b#c[d]e=f", longText.c_str()};
    TIniFile ini(IniPath());
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        ini.WriteString("Sensor", "Serial", text);
        EXPECT_EQ(ini.ReadString("Sensor", "Serial", ""), text);
    }
}

TEST_F(IniFileWrite, LineBreakEndsAValue) {
    TIniFile ini(IniPath());
    ini.WriteString("Sensor", "Serial", "first\r\nSerial=second");
    ini.WriteString("Sensor", "Ax", "1\n[Other]");
    // Each value is cut at its first line break, so neither write can add a key or a section:
    // Serial keeps first and Ax keeps 1.
    EXPECT_EQ(ReadFile(), "[Sensor]\nSerial=first\nAx=1\n");
}

TEST_F(IniFileWrite, WritesSeeChangesMadeMeanwhile) {
    TIniFile ini(IniPath());
    ini.WriteString("Sensor", "Serial", "S1");
    WriteFile("[Sensor]\nSerial=S1\nAdded=elsewhere\n");
    ini.WriteString("Sensor", "Ax", "1");
    // Added, written straight to the file between the two writes, stays in place, and Ax goes
    // after it.
    EXPECT_EQ(ReadFile(), "[Sensor]\nSerial=S1\nAdded=elsewhere\nAx=1\n");
}

TEST_F(IniFileWrite, PermissionBitsAreKept) {
    WriteFile("[Sensor]\nSerial=S1\n");
    ASSERT_EQ(::chmod(IniPath().c_str(), 0640), 0);
    TIniFile(IniPath()).WriteString("Sensor", "Serial", "S2");
    struct stat st {};
    ASSERT_EQ(::stat(IniPath().c_str(), &st), 0);
    // The rewritten file still has mode 0640.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFile(), "[Sensor]\nSerial=S2\n");
}

TEST_F(IniFileWrite, SymbolicLinkIsFollowed) {
    std::filesystem::create_symlink("real.ini", IniPath());
    TIniFile ini(IniPath());
    ini.WriteString("Sensor", "Serial", "S1"); // the target comes into being
    ini.WriteString("Sensor", "Ax", "1");      // and is replaced
    // prog.ini is still a link, and the data sits in real.ini. The writes went through the link
    // instead of replacing it with a regular file.
    EXPECT_TRUE(std::filesystem::is_symlink(IniPath()));
    EXPECT_EQ(ReadFile(), "[Sensor]\nSerial=S1\nAx=1\n");
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"prog.ini", "real.ini"}));
}

} // namespace
