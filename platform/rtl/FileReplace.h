#pragma once
// Replacing a file all at once: the new bytes go to a temporary file beside it, which is flushed and renamed
// over the old one, so that a reader sees either the old file or the new one, never part of it.

#include <functional>
#include <string>
#include <string_view>

// A file descriptor, closed when it goes out of scope.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    // Closes now, so that a failing close is seen.
    bool Close();

  private:
    int fd_;
};

// How long a descriptor opened non-blocking (a pipe) may take no byte, counted from the last write that took
// some, before the write fails; process-wide, so that tests can shorten it.
inline int StalledWriteLimitMs = 10000;

// Writes all of bytes (again after a signal); false when a write fails or takes nothing, or when a
// non-blocking descriptor takes nothing for StalledWriteLimitMs, even if it keeps saying it is writable.
bool WriteAll(int fd, std::string_view bytes);

// The file that a write through path should replace: where a chain of symbolic links ends (its target may
// not exist yet), as opening the name would write through; else the path itself.
std::string ReplacedPath(std::string path);

// Why an existing file must not be replaced, as errno; 0 when nothing stands at path or it may be written.
// A file whose owner has no write permission is read-only for every process, root included (the bits
// would not stop root, nor would a rename over it); so is a file that the system will not let this
// process write (an immutable file, a read-only mount, no permission).
int ReadOnlyFileError(const std::string& path);

// How the temporary file beside the target is named; both names hold the process id and a counter.
enum class TemporaryName {
    Hidden,   // ".<name>.tmp<pid>-<n>", the name cut short so that the whole stays within NAME_MAX bytes
    Appended, // "<name>.tmp-<pid>-<n>"
};

struct FileReplaceOptions {
    TemporaryName temporaryName = TemporaryName::Hidden;
    // Also carry the old file's owner and group over, where the process may set them.
    bool keepOwner = false;
};

// The step at which a replacement failed.
enum class FileReplaceStep {
    None,            // replaced
    ReadOnly,        // target is read-only (ReadOnlyFileError): it is never replaced
    CreateTemporary, // no temporary file could be created beside the target
    Write,           // permission bits, bytes, flush or close of the temporary file
    Rename,          // the temporary file could not take the target's name
};

struct FileReplaceResult {
    FileReplaceStep failedStep = FileReplaceStep::None;
    int error = 0; // errno right after the failed step
    explicit operator bool() const { return failedStep == FileReplaceStep::None; }
};

// Replaces target (the end of any chain of links: see ReplacedPath) by a file holding bytes, unless target
// is read-only. The temporary file takes the old file's permission bits (a new one the umask's), is
// flushed to disk and renamed over target; then the folder is flushed so that the rename survives a power
// cut. On failure the temporary file is removed and target is left as it was.
FileReplaceResult ReplaceFile(const std::string& target, std::string_view bytes,
                              const FileReplaceOptions& options);

// Writes the new content to the file descriptor, in as many writes as it likes; false on failure.
using ContentWriter = std::function<bool(int fd)>;
// As above, the content coming from writeContent, so that a large file need not be built in memory first.
FileReplaceResult ReplaceFile(const std::string& target, const ContentWriter& writeContent,
                              const FileReplaceOptions& options);
