/*
 * Tests how TIniFile reads. Section and key names match regardless of case and surrounding blanks,
 * and the first matching key in the first matching section wins. One pair of matching quotes is
 * stripped, and anything missing or unreadable gives the caller's default. Each case writes raw
 * bytes with WriteFile and reads through a TIniFile, so the file on disk is the only input. A read
 * of a missing file creates nothing, and a TIniFile built before the file exists still sees it
 * once it is written.
 */
#include "IniFiles.h"
#include "SettingsFolder.h"

#include <gtest/gtest.h>

namespace {

using IniFileRead = SettingsFolder;

TEST_F(IniFileRead, MissingFileGivesDefaultsAndCreatesNothing) {
    const TIniFile ini(IniPath());
    EXPECT_EQ(ini.FileName(), IniPath());
    EXPECT_EQ(ini.ReadString("Sensor", "Serial", "Unknown"), "Unknown");
    EXPECT_EQ(ini.ReadFloat("Sensor", "Ax", 0), 0);
    EXPECT_EQ(ini.ReadString("WebDAQ", "IP", "http://127.0.0.1:7"), "http://127.0.0.1:7");
    // Reading must leave the folder empty: neither the file nor anything else is created.
    EXPECT_TRUE(FolderEntries().empty());
}

TEST_F(IniFileRead, FindsKeysByNameWhereverTheyStand) {
    WriteFile("Serial=before any section\n"
              "; Serial=commented out\n"
              "[webdaq]\n"
              "IP=http://127.0.0.1:8080\n"
              "Ax=misplaced\n"
              "[ SENSOR ]\n"
              "Offset=12.5\n"
              "  serial  =  S-42  \n"
              "Bx=\n"
              "Quoted=\"  a b  \"\n"
              "Single='x'\n"
              "Unbalanced=\"x'\n"
              "Lone=\"\n"
              "Inner=a=b\n"
              "NoEquals\n"
              "Serial=second of the same name\n"
              "[Sensor]\n"
              "Ax=second section of the same name\n"
              "[Other]\n"
              "Serial=other section\n");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    // Traced from the text: [ SENSOR ] matches Sensor after trimming, and its first serial line
    // wins over the later Serial. Lines before any section and under [Other] are ignored. Ax
    // appears only under [webdaq] and under the second [Sensor], which lookups never reach. Quotes
    // come off only when the first and last characters are the same quote mark, so "x' and a lone
    // " stay as they are. Inner splits at the first =, and a line without = is not a key.
    const Case cases[] = {
        {"WebDAQ", "IP", "http://127.0.0.1:8080"},
        {"Sensor", "Serial", "S-42"}, // other case, blanks trimmed, first of two
        {"sensor", "SERIAL", "S-42"},
        {"Sensor", "Offset", "12.5"},    // before Serial in the file
        {"Sensor", "Bx", ""},            // an empty value is no missing key
        {"Sensor", "Ax", "(default)"},   // only in the wrong section and in a later one of the same name
        {"Sensor", "Quoted", "  a b  "}, // quotes taken off, blanks inside kept
        {"Sensor", "Single", "x"},
        {"Sensor", "Unbalanced", "\"x'"},
        {"Sensor", "Lone", "\""},
        {"Sensor", "Inner", "a=b"},
        {"Sensor", "NoEquals", "(default)"},
        {"Other", "Serial", "other section"},
        {"Missing", "Serial", "(default)"},
    };
    const TIniFile ini(IniPath());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ini.ReadString(c.section, c.key, "(default)"), c.expected);
    }
}

TEST_F(IniFileRead, LineEndsAndByteOrderMark) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Every byte layout must give the same two values: a leading UTF-8 byte order mark and a CR
    // before LF belong to neither names nor values, and a last line without a break still counts.
    const Case cases[] = {
        {"LF", "[Sensor]\nSerial=S1\nAx=2\n"},
        {"CR LF", "[Sensor]\r\nSerial=S1\r\nAx=2\r\n"},
        {"BOM and CR LF", "\xEF\xBB\xBF[Sensor]\r\nSerial=S1\r\nAx=2\r\n"},
        {"BOM and LF", "\xEF\xBB\xBF[Sensor]\nSerial=S1\nAx=2\n"},
        {"no break at the end", "[Sensor]\nSerial=S1\nAx=2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(c.bytes);
        const TIniFile ini(IniPath());
        EXPECT_EQ(ini.ReadString("Sensor", "Serial", "Unknown"), "S1");
        EXPECT_EQ(ini.ReadFloat("Sensor", "Ax", 0), 2);
    }
}

TEST_F(IniFileRead, LongValuesAreCutAt2047Utf16Units) {
    const std::string euro = "\xE2\x82\xAC";      // U+20AC, one unit
    const std::string emoji = "\xF0\x9F\x98\x80"; // U+1F600, a surrogate pair
    struct Case {
        const char* name;
        std::string stored;
        std::string expected;
    };
    // Lengths count UTF-16 units: a three-byte UTF-8 character is one unit and a four-byte one is
    // two. With 2046 a's the emoji would need units 2047 and 2048, so the whole pair is dropped
    // rather than split. With 2045 a's it ends exactly at 2047 and stays. In the last case 2000
    // a's plus two euros make 2002 units, which leaves room for 45 b's.
    const Case cases[] = {
        {"3000 ASCII", std::string(3000, 'a'), std::string(2047, 'a')},
        {"exactly 2047", std::string(2047, 'a'), std::string(2047, 'a')},
        {"three-byte character as unit 2047", std::string(2046, 'a') + euro + "bc",
         std::string(2046, 'a') + euro},
        {"pair across the limit", std::string(2046, 'a') + emoji, std::string(2046, 'a')},
        {"pair ending at the limit", std::string(2045, 'a') + emoji + "b", std::string(2045, 'a') + emoji},
        {"units, not bytes", std::string(2000, 'a') + euro + euro + std::string(100, 'b'),
         std::string(2000, 'a') + euro + euro + std::string(45, 'b')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("[Sensor]\nSerial=" + c.stored + "\n");
        EXPECT_EQ(TIniFile(IniPath()).ReadString("Sensor", "Serial", ""), c.expected);
    }
}

TEST_F(IniFileRead, EveryReadSeesTheFileAsItIsNow) {
    const TIniFile ini(IniPath());
    EXPECT_EQ(ini.ReadString("Sensor", "Serial", "Unknown"), "Unknown");
    // The TIniFile was built while the file was missing, yet the next read finds S1, so no content
    // is kept from construction.
    WriteFile("[Sensor]\nSerial=S1\n");
    EXPECT_EQ(ini.ReadString("Sensor", "Serial", "Unknown"), "S1");
}

TEST_F(IniFileRead, UnreadablePathGivesDefaults) {
    // A folder where the file should be.
    const TIniFile ini(Folder());
    // Both the string read and the float read fall back to their defaults instead of throwing.
    EXPECT_EQ(ini.ReadString("Sensor", "Serial", "Unknown"), "Unknown");
    EXPECT_EQ(ini.ReadFloat("Sensor", "Ax", 3), 3);
}

} // namespace
