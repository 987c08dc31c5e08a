#include "IniFiles.h"

#include <gtest/gtest.h>

TEST(ChangeFileExt, ReplacesFromTheLastDotOfTheFileName) {
    struct Case {
        const char* fileName;
        const char* expected;
    };
    const Case cases[] = {
        {"/opt/quorva/prog.exe", "/opt/quorva/prog.ini"},
        {"/opt/quorva/prog", "/opt/quorva/prog.ini"},
        {"/a/b.c/prog", "/a/b.c/prog.ini"}, // a dot in a folder is no extension
        {"/a/b/a.b.c", "/a/b/a.b.ini"},
        {"prog.exe", "prog.ini"},
        {"prog", "prog.ini"},
        {"prog.", "prog.ini"},
        {"/a/.hidden", "/a/.ini"}, // the whole name counts as the extension, as the run time has it
        {"/a/b/", "/a/b/.ini"},
        {"", ".ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        EXPECT_EQ(ChangeFileExt(c.fileName, ".ini"), c.expected);
    }
}
