/*
 * Tests that failed TIniFile writes throw EIniFileException with the message "Unable to write to "
 * plus the file name, and leave the existing file and folder as they were. Failures come from a
 * read-only folder, files made read-only in several ways, a file size limit, paths that cannot
 * hold a file, an unreadable file, and a FIFO in the file's place. Cases that root would pass
 * regardless run through RunWherePermissionsBind, or are skipped when their setup needs root and
 * PermissionBitsDoNotBind is false. Most cases end by listing the folder, so a file left behind by
 * a failed write is caught.
 */
#include "ChildRun.h"
#include "FifoPeer.h"
#include "IniFiles.h"
#include "SettingsFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using IniFileWriteFailure = SettingsFolder;

// Fails the test if WriteString returns normally. Otherwise it checks the message against the file
// name this TIniFile holds, and checks the ClassName text.
void ExpectUnableToWrite(TIniFile& ini, std::string_view section, std::string_view key) {
    try {
        ini.WriteString(section, key, "1");
        ADD_FAILURE() << "no EIniFileException";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + ini.FileName());
        EXPECT_STREQ(e.ClassName(), "EIniFileException");
    }
}

// Files beyond a few bytes cannot grow while it lives: a full disk, also for root.
class FileSizeLimit {
  public:
    // Only the soft limit is lowered and the hard limit stays. SIGXFSZ is ignored so that a write
    // past the limit fails with an error instead of the signal ending the test process.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit is restored before the handler, so no write can meet the low limit while the
    // signal is back at its default.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, savedHandler_);
    }

  private:
    rlimit saved_{};
    void (*savedHandler_)(int);
};

TEST_F(IniFileWriteFailure, ReadOnlyFolderKeepsTheEarlierKeys) {
    // Root writes into a read-only folder regardless, so the case runs as an unprivileged user there.
    RunWherePermissionsBind({Folder()}, [this] {
        TIniFile ini(IniPath());
        ini.WriteString("Sensor", "Serial", "S1");
        // The file itself keeps its write permission; only the folder becomes read-only after the
        // first write has created prog.ini.
        ASSERT_EQ(::chmod(Folder().c_str(), 0555), 0);
        ExpectUnableToWrite(ini, "Sensor", "Ax");
        // Serial, written before the chmod, survives, and nothing else appears beside prog.ini.
        EXPECT_EQ(ReadFile(), "[Sensor]\nSerial=S1\n");
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"prog.ini"});
    });
}

TEST_F(IniFileWriteFailure, AReadOnlyFileIsNeverReplaced) {
    // Each way of making the file read-only stops root as well, who writes whatever the permission bits.
    const struct {
        const char* name;
        mode_t mode;
        bool immutable;
        bool readOnlyMount;
    } cases[] = {
        {"no write permission for its owner", 0444, false, false},
        {"no write permission for its owner, others may write", 0466, false, false},
        {"immutable", 0644, true, false},
        {"on a read-only mount", 0644, false, true},
    };
    // Covers the other section, the comment, and a key the writes never touch, so any rewrite
    // would show.
    const std::string bytes = "; kept\n[Sensor]\nSerial=S1\nAx=2\n[Other]\nKey=v\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Setting the immutable flag or a read-only mount needs root, so these two cases print a
        // note and are skipped where permission bits bind.
        if ((c.immutable || c.readOnlyMount) && !PermissionBitsDoNotBind()) {
            std::printf("'%s' needs root to set up; not run\n", c.name);
            continue;
        }
        WriteFile(bytes);
        ASSERT_EQ(::chmod(IniPath().c_str(), c.mode), 0);
        if (c.immutable) {
            ASSERT_TRUE(SetImmutable(IniPath(), true));
        }
        // Each of the five writes of one save must throw on its own, not only the first; the float
        // writes check the message against IniPath directly.
        const auto saveAllFive = [this] {
            TIniFile ini(IniPath());
            ExpectUnableToWrite(ini, "Sensor", "Serial");
            for (const char* key : {"Ax", "Bx", "Offset"}) {
                try {
                    ini.WriteFloat("Sensor", key, 1.5);
                    ADD_FAILURE() << key << ": no EIniFileException";
                } catch (const EIniFileException& e) {
                    EXPECT_EQ(std::string(e.what()), "Unable to write to " + IniPath());
                }
            }
            ExpectUnableToWrite(ini, "WebDAQ", "IP");
        };
        if (c.readOnlyMount)
            RunWithFolderReadOnly(Folder(), saveAllFive);
        else
            saveAllFive();
        // The immutable flag is cleared before the checks, because it would also block the chmod
        // at the end of the loop.
        if (c.immutable) {
            ASSERT_TRUE(SetImmutable(IniPath(), false));
        }

        // Content, mode bits and folder listing must all match what came before, so the file was
        // not replaced by a new one with other permissions.
        EXPECT_EQ(ReadFile(), bytes);
        struct stat status {};
        ASSERT_EQ(::stat(IniPath().c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.mode);
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"prog.ini"});
        ::chmod(IniPath().c_str(), 0644);
    }
}

TEST_F(IniFileWriteFailure, DiskFullKeepsTheEarlierKeys) {
    TIniFile ini(IniPath());
    ini.WriteString("Sensor", "Serial", "S1");
    const std::string before = ReadFile();
    {
        // Room for part of the next file only, so that its temporary file is cut short.
        const FileSizeLimit limit(before.size() + 3);
        ExpectUnableToWrite(ini, "Sensor", "Ax");
    }
    // This runs after the block ends, with the limit already restored.
    EXPECT_EQ(ReadFile(), before);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"prog.ini"});
}

TEST_F(IniFileWriteFailure, PathThatCannotHoldAFile) {
    const std::string folderPath = Folder() + "/sub";
    std::filesystem::create_directory(folderPath);
    std::filesystem::create_directory(folderPath + "/x");
    const std::string paths[] = {
        Folder() + "/missing/prog.ini", // its folder does not exist
        folderPath + "/x",              // a folder stands where the file should be
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        TIniFile ini(path);
        ExpectUnableToWrite(ini, "Sensor", "Serial");
        // The failed write left nothing that a later read could find.
        EXPECT_EQ(ini.ReadString("Sensor", "Serial", "Unknown"), "Unknown");
    }
    // Only sub remains at the top, sub holds only x, and x is still empty, so neither failed write
    // left a file or folder behind.
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"sub"});
    EXPECT_TRUE(std::filesystem::is_empty(folderPath + "/x"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folderPath), {}), 1);
}

TEST_F(IniFileWriteFailure, UnreadableFileIsNotOverwritten) {
    WriteFile("[Sensor]\nSerial=S1\nOther=kept\n");
    // The owner may write but not read. The write is expected to throw rather than produce a file
    // without Other=kept.
    ASSERT_EQ(::chmod(IniPath().c_str(), 0200), 0);
    // Root reads the file regardless, so the case runs as an unprivileged user there.
    RunWherePermissionsBind({Folder()}, [this] {
        TIniFile ini(IniPath());
        ExpectUnableToWrite(ini, "Sensor", "Serial");
    });
    // Read permission is given back so that ReadFile can check the content.
    ASSERT_EQ(::chmod(IniPath().c_str(), 0600), 0);
    EXPECT_EQ(ReadFile(), "[Sensor]\nSerial=S1\nOther=kept\n");
}

TEST_F(IniFileWriteFailure, AFifoInTheFilesPlaceGivesTheDefaultsAndRefusesWritesAtOnce) {
    struct Case {
        const char* name;
        bool throughLink;
    };
    const Case cases[] = {{"FIFO", false}, {"link to a FIFO", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string fifo = Folder() + "/pipe";
        // Entries from the previous case are removed first so that mkfifo and symlink can create
        // them again.
        std::filesystem::remove(fifo);
        std::filesystem::remove(IniPath());
        ASSERT_EQ(::mkfifo((c.throughLink ? fifo : IniPath()).c_str(), 0644), 0);
        if (c.throughLink) {
            ASSERT_EQ(::symlink("pipe", IniPath().c_str()), 0);
        }
        TIniFile ini(IniPath());
        // Nothing opens the other end of the FIFO, so an open that waits for a peer would hang.
        // The check expects all three calls to return.
        EXPECT_TRUE(ReturnsWithoutAFifoPeer(c.throughLink ? fifo : IniPath(), [&] {
            EXPECT_EQ(ini.ReadString("Sensor", "Serial", "Unknown"), "Unknown");
            EXPECT_EQ(ini.ReadFloat("Sensor", "Ax", 3), 3);
            ExpectUnableToWrite(ini, "Sensor", "Serial");
        }));
        // The FIFO, and the link in the second case, are still in place, so the failed write did
        // not put a regular file there.
        EXPECT_TRUE(std::filesystem::is_fifo(c.throughLink ? fifo : IniPath()));
        EXPECT_EQ(FolderEntries(), c.throughLink ? (std::vector<std::string>{"pipe", "prog.ini"})
                                                 : std::vector<std::string>{"prog.ini"});
    }
}

} // namespace
