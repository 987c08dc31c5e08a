/*
 * Checks SaveTextToFile against a real temporary folder: each test switches into a fresh
 * directory, saves a text or a stream of pieces in some charset, then reads back the bytes,
 * permission bits and directory entries. Charset cases compare exact bytes, including the kBom
 * prefix on UTF-8 output and the substitution of characters the charset cannot hold. FIFO cases
 * pair the save with a reader thread of a chosen behaviour and run it under
 * ReturnsWithoutAFifoPeer. Permission and file-size cases fork a child with other privileges or
 * limits. Many cases also check Entries() to show that no extra file is left beside the target.
 */
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ChildRun.h"
#include "Exceptions.h"
#include "FifoPeer.h"
#include "FileReplace.h"
#include "TextFile.h"

namespace {

// The three bytes the UTF-8 cases expect before the text. The other charsets, including an unknown
// one, get none.
constexpr const char* kBom = "\xEF\xBB\xBF";

// Each test works in a fresh folder that is also the current directory, so names are relative.
class TextFileTest : public testing::Test {
  protected:
    // mkdtemp fills in the XXXXXX in place, so pattern becomes the new folder's name. canonical
    // makes folder_ absolute with links resolved, which is the form FullPath uses when comparing
    // against error messages.
    void SetUp() override {
        std::string pattern = testing::TempDir() + "textfile-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = std::filesystem::canonical(pattern).string();
        // Kept so TearDown can step out of the folder before deleting it.
        previousDirectory_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
    }
    void TearDown() override {
        // Leaves the folder first, so the process is not left in a deleted current directory.
        std::filesystem::current_path(previousDirectory_);
        // A test may have left the folder or a file in it read-only.
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(folder_);
    }

    // Empties the folder, which stays the current directory.
    void ClearFolder() const {
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            // Opens the permissions first, so a read-only file or directory left by the previous
            // case can be removed.
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all);
            std::filesystem::remove_all(entry.path());
        }
    }

    // Absolute form of a name, as the save quotes it in its error messages.
    std::string FullPath(const std::string& name) const { return folder_ + "/" + name; }

    // The file's bytes; empty when there is no file of that name.
    static std::string ReadBytes(const std::string& name) {
        // is_regular_file follows links. A link to a file therefore reads its target, while a
        // directory or FIFO yields empty instead of opening it, which could block on a FIFO.
        if (!std::filesystem::is_regular_file(name))
            return {};
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void WriteBytes(const std::string& name, const std::string& bytes) {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out << bytes;
        // In a void helper, ASSERT only returns from the helper; the calling test keeps running
        // and is marked failed.
        ASSERT_TRUE(out.good());
    }
    // Names in the folder (a left-behind temporary file shows up here), sorted.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static mode_t PermissionBits(const std::string& name) {
        struct stat status {};
        EXPECT_EQ(::stat(name.c_str(), &status), 0);
        // Masks off the file type, keeping the permission, setuid, setgid and sticky bits for
        // comparison with literals such as 0640.
        return status.st_mode & 07777;
    }

    std::string folder_;

  private:
    std::filesystem::path previousDirectory_;
};

// One row: the text passed to the save and the exact bytes the file must then hold.
struct EncodingCase {
    const char* charset;
    std::string text;
    std::string bytes;
};

TEST_F(TextFileTest, WritesTheTextInTheCharsetExactlyAsGiven) {
    using namespace std::string_literals;
    const EncodingCase cases[] = {
        {"UTF-8", "", kBom},
        {"UTF-8", "1;2024-03-03 09:07:05;812.4;2.153E-07\r\n",
         kBom + "1;2024-03-03 09:07:05;812.4;2.153E-07\r\n"s},
        {"UTF-8", "a\r\nb", kBom + "a\r\nb"s}, // no final break added
        {"UTF-8", "°C € ł 中", kBom + "°C € ł 中"s},
        {"utf8", "x", kBom + "x"s},
        {"ISO-8859-1", "", ""},
        {"ISO-8859-1", "1;2024-03-03 09.07.05;812,4;2,153E-07\r\n",
         "1;2024-03-03 09.07.05;812,4;2,153E-07\r\n"},
        {"ISO-8859-1", "a\r\n\r\nb\n", "a\r\n\r\nb\n"},
        {"ISO-8859-1", "é°ß", "\xE9\xB0\xDF"},
        {"ISO-8859-1", "ł“", "l\""}, // best fit, one character for one
        {"ISO-8859-1", "€", "?"},    // its best fit would be three characters
        {"CP1252", "€ł“é", "\x80l\x93\xE9"},
        {"ISO-8859-1", "中😀x", "??x"},        // no best fit
        {"ISO-8859-1", "a\xFF\xC3z", "a??z"}, // bytes that are no UTF-8
        {"ASCII", "12.5;1.0E-07\r\n", "12.5;1.0E-07\r\n"},
        {"ANSI_X3.4-1968", "é€łß", "e?l?"},
        {"ANSI_X3.4-1968", "Ä½x", "A?x"},
        {"ANSI_X3.4-1968", "°中", "??"},
    };
    // Every case saves over the same name, so each one also checks that replacing a file leaves
    // only log.csv.
    for (const EncodingCase& c : cases) {
        SCOPED_TRACE(std::string(c.charset) + " " + testing::PrintToString(c.text));
        SaveTextToFile("log.csv", c.text, c.charset);
        EXPECT_EQ(ReadBytes("log.csv"), c.bytes);
        EXPECT_EQ(Entries(), std::vector<std::string>{"log.csv"});
    }
}

TEST_F(TextFileTest, ATextLongerThanTheConversionBufferIsWrittenWhole) {
    std::string text, bytes;
    // Each line holds an index, é and €, and 200000 of them make several megabytes of input. In
    // Latin-1, é becomes the single byte 0xE9 and € becomes ?, as in the charset table.
    for (int i = 0; i < 200000; ++i) {
        text += std::to_string(i) + ";é€\r\n";
        bytes += std::to_string(i) + ";\xE9?\r\n";
    }
    SaveTextToFile("log.csv", text, "ISO-8859-1");
    // EXPECT_TRUE instead of EXPECT_EQ keeps a mismatch from printing the whole multi-megabyte
    // strings.
    EXPECT_TRUE(ReadBytes("log.csv") == bytes);
    EXPECT_EQ(Entries(), std::vector<std::string>{"log.csv"});
}

TEST_F(TextFileTest, ALinePastTheOutputBufferAndAnUnknownCharsetAreWrittenExactly) {
    using namespace std::string_literals;
    // A pasted line of 3 MiB, three times the output buffer, between two short ones; as the log hands its
    // lines over, each line and each break a piece of its own.
    std::string longLine, longLatin1;
    // Each repetition is 6 ASCII bytes plus é (2), € (3), ° (2), 中 (3) and x, making 17 UTF-8
    // bytes. The Latin-1 version is 11 bytes, with ? for € and 中. The loop stops at 3 << 20 =
    // 3145728 bytes or just past it.
    while (longLine.size() < 3u << 20) {
        longLine += "812.4;\u00e9\u20ac\u00b0\u4e2dx";
        longLatin1 += "812.4;\xE9?\xB0?x";
    }
    const std::vector<std::string> lines = {"1;first", longLine, "3;last"};
    // The save calls this with a take callback for each piece. Returning false as soon as take
    // does stops feeding pieces once the save has given up.
    const TextPieces pieces = [&lines](const auto& take) {
        for (const std::string& line : lines)
            if (!take(line) || !take("\r\n"))
                return false;
        return true;
    };
    // The pieces joined in order, with a break after every line, including the last.
    const std::string utf8 = "1;first\r\n" + longLine + "\r\n3;last\r\n";
    struct Case {
        const char* charset;
        std::string bytes;
    };
    const Case cases[] = {
        {"UTF-8", kBom + utf8},
        {"ISO-8859-1", "1;first\r\n" + longLatin1 + "\r\n3;last\r\n"},
        {"NO-SUCH-CHARSET-42", utf8}, // a set that iconv does not know: the text as it is, no BOM
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset);
        // The same pieces object is reused, so it must be callable once per save.
        SaveTextToFile("log.csv", pieces, c.charset);
        EXPECT_TRUE(ReadBytes("log.csv") == c.bytes);
        EXPECT_EQ(Entries(), std::vector<std::string>{"log.csv"});
    }
    // Also checks the plain-string overload with an unknown charset: its non-ASCII bytes must pass
    // through unchanged.
    SaveTextToFile("short.csv", "°C;é\r\n", "NO-SUCH-CHARSET-42");
    EXPECT_EQ(ReadBytes("short.csv"), "°C;é\r\n");
}

TEST_F(TextFileTest, UsesTheLocalesCharset) {
    // Copied, because the string setlocale returns may be overwritten by the next setlocale call.
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    EXPECT_EQ(LocaleCharset(), "UTF-8");
    // With no charset argument, the save takes the current LC_CTYPE charset, here UTF-8, so a BOM
    // is written.
    SaveTextToFile("utf8.csv", "é");
    std::setlocale(LC_CTYPE, "C");
    EXPECT_EQ(LocaleCharset(), "ANSI_X3.4-1968");
    // Under the C locale the charset is ASCII, so é is written as its best fit e.
    SaveTextToFile("ascii.csv", "é");
    // Restored before the checks, so later tests run under the original locale.
    std::setlocale(LC_CTYPE, previous.c_str());
    EXPECT_EQ(ReadBytes("utf8.csv"), std::string(kBom) + "é");
    EXPECT_EQ(ReadBytes("ascii.csv"), "e");
}

TEST_F(TextFileTest, ReplacesAFileOfThatNameKeepingItsPermissionBits) {
    WriteBytes("log.csv", std::string(1000, 'o'));
    // After the save the content is new but the mode is still 0640, and Entries shows that nothing
    // is left beside the file.
    ASSERT_EQ(::chmod("log.csv", 0640), 0);
    SaveTextToFile("log.csv", "new\r\n", "UTF-8");
    EXPECT_EQ(ReadBytes("log.csv"), std::string(kBom) + "new\r\n");
    EXPECT_EQ(PermissionBits("log.csv"), 0640u);
    EXPECT_EQ(Entries(), std::vector<std::string>{"log.csv"});
}

TEST_F(TextFileTest, ANewFileTakesTheUmask) {
    // A new file gets 0666 masked by 027, which is 0640. umask returns the old mask, which is
    // restored at once so later tests are not affected.
    const mode_t previous = ::umask(027);
    SaveTextToFile("log.csv", "x", "UTF-8");
    ::umask(previous);
    EXPECT_EQ(PermissionBits("log.csv"), 0640u);
}

TEST_F(TextFileTest, ALinkIsWrittenThrough) {
    WriteBytes("target.csv", "old");
    ASSERT_EQ(::symlink("target.csv", "link.csv"), 0);
    // The save follows the link and replaces what the target holds, while link.csv itself stays a
    // link.
    SaveTextToFile("link.csv", "new", "ISO-8859-1");
    EXPECT_EQ(ReadBytes("target.csv"), "new");
    EXPECT_TRUE(std::filesystem::is_symlink("link.csv"));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"link.csv", "target.csv"}));
}

// How the other end of a FIFO treats a save.
enum class FifoReader {
    None,         // nobody has the FIFO open
    ReadsAfter,   // reads once the save has returned
    DrainsLate,   // starts reading a while after the save began, then takes everything
    DrainsSlowly, // takes 16 KiB every 200 ms, so that the writer waits often, but never for long
    LeavesEarly,  // takes 100 bytes, then closes its end
    NeverReads,   // holds the FIFO open and reads nothing
};

// Reads the FIFO from a thread as `manner` says; the reading end is opened at once, so a save finds it.
class FifoReaderThread {
  public:
    // O_NONBLOCK lets the reading end open before any writer exists. With None, nothing opens it,
    // so a writer's non-blocking open finds no reader and fails with ENXIO.
    FifoReaderThread(const std::string& path, FifoReader manner)
        : manner_(manner),
          fd_(manner == FifoReader::None ? -1 : ::open(path.c_str(), O_RDONLY | O_NONBLOCK)) {
        // Only the three manners that read during the save get a thread. ReadsAfter reads in
        // Finish, and NeverReads only keeps fd_ open.
        if (manner_ == FifoReader::DrainsLate || manner_ == FifoReader::DrainsSlowly ||
            manner_ == FifoReader::LeavesEarly)
            thread_ = std::thread([this] { Read(); });
    }
    ~FifoReaderThread() { Finish(); }

    // None counts as opened because it is not meant to open anything.
    bool Opened() const { return manner_ == FifoReader::None || fd_ >= 0; }
    // Once the save has returned: everything the reader got.
    std::string Finish() {
        // Joins first, so got_ is complete and the thread no longer uses fd_ when it is closed
        // below.
        if (thread_.joinable())
            thread_.join();
        if (manner_ == FifoReader::ReadsAfter)
            ReadAvailable();
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        return got_;
    }

  private:
    void Read() {
        if (manner_ == FifoReader::DrainsLate)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // npos means no cap. With LeavesEarly, wanted is 100, and the min below never reads past
        // it.
        const std::size_t wanted = manner_ == FifoReader::LeavesEarly ? 100 : std::string::npos;
        const std::size_t piece = manner_ == FifoReader::DrainsSlowly ? 16384 : 65536;
        char buffer[65536];
        while (got_.size() < wanted) {
            if (manner_ == FifoReader::DrainsSlowly)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            pollfd readable{fd_, POLLIN, 0};
            // A 20 s poll timeout ends the loop if the writer stalls without closing its end.
            if (::poll(&readable, 1, 20000) <= 0)
                break;
            // The piece size caps DrainsSlowly at 16 KiB per 200 ms wake-up.
            const ssize_t n = ::read(fd_, buffer, std::min(piece, wanted - got_.size()));
            if (n <= 0)
                break; // the writer has closed its end
            got_.append(buffer, static_cast<std::size_t>(n));
        }
        // Closing the reading end while the writer still has data makes its next writes fail with
        // EPIPE, since the test ignores SIGPIPE.
        if (manner_ == FifoReader::LeavesEarly) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    void ReadAvailable() {
        char buffer[65536];
        // Stops at 0 when the writer has closed, or at -1 when the pipe is empty.
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
            got_.append(buffer, static_cast<std::size_t>(n));
    }

    FifoReader manner_;
    // -1 when nothing is open, or after LeavesEarly or Finish has closed it.
    int fd_;
    // Filled by the thread, or by Finish for ReadsAfter, and read only after the join.
    std::string got_;
    std::thread thread_;
};

TEST_F(TextFileTest, APipeIsWrittenInPlaceWhileItsReaderTakesTheTextAndFailsTheSaveWhenNot) {
    // As the program does at start-up: a reader that leaves fails the write instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Lowers the global stall limit to 2 s for this test and restores it when the test leaves the
    // scope, including after a failed ASSERT.
    struct ShorterStallLimit {
        int before = StalledWriteLimitMs;
        ShorterStallLimit() { StalledWriteLimitMs = 2000; }
        ~ShorterStallLimit() { StalledWriteLimitMs = before; }
    } shorterStallLimit;
    const std::string shortText = "row\r\n";
    std::string longText; // more than a pipe holds
    while (longText.size() < (1u << 20))
        longText += "17;2024-03-03 09:07:00;712.5;2.094E-05\r\n";
    // Past what the pipe holds by 20 of the slow reader's pieces: about 4 s, twice the limit, to take.
    const std::string slowText = longText.substr(0, 384u << 10);
    // The expected message suffix when nobody reads the FIFO: the error a non-blocking open for
    // writing gets with no reader.
    const std::string cannotCreate = std::string(". ") + std::strerror(ENXIO);
    struct Case {
        const char* name;
        bool throughLink;
        FifoReader reader;
        // A reference, so the megabyte texts are not copied for each row. They outlive the array.
        const std::string& text;
        const char* outcome; // "saved", or the end of the error's message
    };
    const Case cases[] = {
        {"FIFO with a reader", false, FifoReader::ReadsAfter, shortText, "saved"},
        {"link to a FIFO with a reader", true, FifoReader::ReadsAfter, shortText, "saved"},
        {"FIFO that nobody reads", false, FifoReader::None, shortText, cannotCreate.c_str()},
        {"link to a FIFO that nobody reads", true, FifoReader::None, shortText, cannotCreate.c_str()},
        {"a reader that drains a long text late", false, FifoReader::DrainsLate, longText, "saved"},
        {"a reader that drains slowly for longer than the limit", false, FifoReader::DrainsSlowly, slowText,
         "saved"},
        {"a reader that leaves after 100 bytes", false, FifoReader::LeavesEarly, longText,
         "Stream write error"},
        {"a reader that never reads", false, FifoReader::NeverReads, longText, "Stream write error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder, because the previous FIFO and link are still
        // there.
        ClearFolder();
        ASSERT_EQ(::mkfifo("pipe.csv", 0644), 0);
        const std::string name = c.throughLink ? "link.csv" : "pipe.csv";
        if (c.throughLink) {
            ASSERT_EQ(::symlink("pipe.csv", "link.csv"), 0);
        }
        // Built before the save, so the FIFO already has a reading end when the save opens it
        // (except with None).
        FifoReaderThread reader("pipe.csv", c.reader);
        ASSERT_TRUE(reader.Opened());
        std::string outcome;
        // The save runs inside ReturnsWithoutAFifoPeer with an 8 s bound. That is longer than the
        // 2 s stall limit and the slow reader's 4 s, and the test expects it to return true.
        EXPECT_TRUE(ReturnsWithoutAFifoPeer(
            "pipe.csv",
            [&] {
                try {
                    SaveTextToFile(name, c.text, "UTF-8");
                    outcome = "saved";
                } catch (const Exception& e) {
                    outcome = e.Message;
                }
            },
            std::chrono::seconds(8)));
        // Finish joins the reader, so got holds everything it received. For failing cases it is
        // not checked.
        const std::string got = reader.Finish();
        if (std::string(c.outcome) == "saved") {
            EXPECT_EQ(outcome, "saved");
            // The + 3 counts the BOM bytes in the size shown on failure.
            EXPECT_TRUE(got == kBom + c.text) << got.size() << " bytes of " << c.text.size() + 3;
        } else if (c.reader == FifoReader::None) {
            // Uses name, so the link cases expect the link's path in the message, not the FIFO's.
            EXPECT_EQ(outcome, "Cannot create file \"" + FullPath(name) + "\"" + c.outcome);
        } else {
            EXPECT_EQ(outcome, c.outcome);
        }
        // The FIFO must still be a FIFO, not replaced by a regular file. The entry count shows
        // that nothing else was created.
        EXPECT_TRUE(std::filesystem::is_fifo("pipe.csv"));
        EXPECT_EQ(Entries().size(), c.throughLink ? 2u : 1u);
    }
}

TEST_F(TextFileTest, ARelativeNameIsResolvedAgainstTheCurrentDirectory) {
    std::filesystem::create_directory("sub");
    // A relative name with a folder part, saved from the test folder.
    SaveTextToFile("sub/log.csv", "in sub", "ISO-8859-1");
    std::filesystem::current_path("sub");
    SaveTextToFile("here.csv", "here", "ISO-8859-1");
    SaveTextToFile("../up.csv", "up", "ISO-8859-1");
    // Returns to the test folder so the reads below and TearDown work as usual.
    std::filesystem::current_path(folder_);
    EXPECT_EQ(ReadBytes("sub/log.csv"), "in sub");
    EXPECT_EQ(ReadBytes("sub/here.csv"), "here");
    EXPECT_EQ(ReadBytes("up.csv"), "up");
    // An absolute name works too.
    SaveTextToFile(FullPath("absolute.csv"), "abs", "ISO-8859-1");
    EXPECT_EQ(ReadBytes("absolute.csv"), "abs");
}

// prepare builds the state before the save. error is the errno whose strerror text must end the
// message.
struct CreateFailureCase {
    const char* what;
    void (*prepare)();
    std::string fileName;
    int error;
};

TEST_F(TextFileTest, AFileThatCannotBeCreatedRaisesAndLeavesTheFolderAsItWas) {
    // The NUL case builds its name with an explicit length of 8, so the string keeps the bytes
    // after the NUL.
    const CreateFailureCase cases[] = {
        {"missing folder", [] {}, "missing/log.csv", ENOENT},
        {"directory of that name", [] { std::filesystem::create_directory("log.csv"); }, "log.csv", EISDIR},
        {"read-only file",
         [] {
             // Mode 0444: nobody may write the file.
             WriteBytes("log.csv", "old");
             ::chmod("log.csv", 0444);
         },
         "log.csv", EACCES},
        {"file its owner may not write",
         [] {
             // Mode 0466: the owner's own bits allow only reading, even though group and others
             // may write.
             WriteBytes("log.csv", "old");
             ::chmod("log.csv", 0466);
         },
         "log.csv", EACCES},
        {"NUL in the name", [] {}, std::string("log\0.csv", 8), EINVAL},
    };
    for (const CreateFailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        ClearFolder();
        c.prepare();
        // Snapshots taken after prepare, so a failed save must leave exactly this state.
        const std::vector<std::string> before = Entries();
        const std::string oldBytes = ReadBytes("log.csv");
        try {
            SaveTextToFile(c.fileName, "text\r\n", "UTF-8");
            ADD_FAILURE() << "no error raised";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(e.Message,
                      "Cannot create file \"" + FullPath(c.fileName) + "\". " + std::strerror(c.error));
        }
        EXPECT_EQ(Entries(), before);
        // The old content must survive too, not only the list of names.
        EXPECT_EQ(ReadBytes("log.csv"), oldBytes);
    }
}

TEST_F(TextFileTest, AReadOnlyFolderRaises) {
    // Root writes into a read-only folder regardless, so the case runs as an unprivileged user there.
    RunWherePermissionsBind({folder_}, [this] {
        // Created inside body so that, under root, it belongs to nobody after the chown of
        // folder_, and its 0555 mode binds.
        std::filesystem::create_directory("locked");
        ASSERT_EQ(::chmod("locked", 0555), 0);
        try {
            SaveTextToFile("locked/log.csv", "text", "UTF-8");
            ADD_FAILURE() << "no error raised";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(e.Message,
                      "Cannot create file \"" + FullPath("locked/log.csv") + "\". " + std::strerror(EACCES));
        }
        // A failed save must not leave a temporary file in the locked folder.
        EXPECT_TRUE(std::filesystem::is_empty("locked"));
    });
}

// The child's outcome, as the class name and message of what it raised.
std::string SaveInChildWithFileSizeLimit(const std::string& name, const std::string& text,
                                         rlim_t limitBytes) {
    // Carries the child's outcome string to the parent.
    int channel[2];
    if (::pipe(channel) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::string outcome = "no error";
        // Soft and hard limits are both set to limitBytes.
        const rlimit limit{limitBytes, limitBytes};
        ::signal(SIGXFSZ, SIG_IGN); // a write past the limit then fails with EFBIG instead of killing
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            outcome = "no limit";
        else
            try {
                // Runs in the child, so the file size limit applies only there.
                SaveTextToFile(name, text, "UTF-8");
            } catch (const Exception& e) {
                outcome = std::string(e.ClassName()) + ": " + e.Message;
            } catch (...) {
                outcome = "foreign exception";
            }
        // One write is enough for an outcome this short. _exit then skips the forked copy's atexit
        // handlers and static destructors.
        [[maybe_unused]] const ssize_t sent = ::write(channel[1], outcome.data(), outcome.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    // The parent has closed its write end, so the read loop sees end of file once the child exits.
    std::string outcome;
    char buffer[256];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        outcome.append(buffer, static_cast<std::size_t>(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal, or one that exited with another code, is reported with its raw
    // status.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child died, status " + std::to_string(status);
    return outcome;
}

TEST_F(TextFileTest, ADiskThatFillsDuringTheWriteLeavesTheOldFile) {
    const std::string oldBytes = "0;2024-03-03 09:07:05;812.4;2.153E-07\r\n";
    WriteBytes("log.csv", oldBytes);
    // A 64 KiB text under a 4096-byte limit makes a write fail with EFBIG, which the save must
    // report as EWriteError.
    EXPECT_EQ(SaveInChildWithFileSizeLimit("log.csv", std::string(64 * 1024, 'x'), 4096),
              "EWriteError: Stream write error");
    // The old file is untouched and, per Entries, no temporary file is left.
    EXPECT_EQ(ReadBytes("log.csv"), oldBytes);
    EXPECT_EQ(Entries(), std::vector<std::string>{"log.csv"});
}

} // namespace
