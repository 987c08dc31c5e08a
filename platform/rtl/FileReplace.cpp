#include "FileReplace.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool FileDescriptor::Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
}

namespace {

using Clock = std::chrono::steady_clock;

// Waits until fd takes a byte again (or reports an error, which the next write meets); false when it has
// not by deadline.
bool WaitUntilWritable(int fd, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd waiting{fd, POLLOUT, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

} // namespace

bool WriteAll(int fd, std::string_view bytes) {
    constexpr std::chrono::milliseconds firstPause(2), longestPause(100);
    const std::chrono::milliseconds limit(StalledWriteLimitMs);
    // Counted from the last write that took bytes, so that a slow reader may take long in all.
    auto deadline = Clock::now() + limit;
    bool saidWritable = false;
    auto pause = firstPause;
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (saidWritable) {
                // A device without poll support says writable at every ask and may still take nothing:
                // asking again at once would spin until the deadline.
                std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - Clock::now()));
                pause = std::min(pause * 2, longestPause);
            }
            if (!WaitUntilWritable(fd, deadline))
                return false;
            saidWritable = true;
            continue;
        }
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
        deadline = Clock::now() + limit;
        saidWritable = false;
        pause = firstPause;
    }
    return true;
}

namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string TemporaryPath(const std::string& target, TemporaryName naming, unsigned count) {
    const std::string pid = std::to_string(::getpid());
    if (naming == TemporaryName::Appended)
        return target + ".tmp-" + pid + "-" + std::to_string(count);
    const std::size_t slash = target.rfind('/');
    const std::string suffix = ".tmp" + pid + "-";
    // Room for the suffix and its counter within the longest name that a folder takes.
    const std::string base = target.substr(slash + 1, NAME_MAX - 1 - suffix.size() - 10);
    return target.substr(0, slash + 1) + "." + base + suffix + std::to_string(count);
}

// A new, empty file beside target; -1 on failure.
int CreateTemporary(const std::string& target, TemporaryName naming, std::string& temporaryPath) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath = TemporaryPath(target, naming, counter++);
        const int fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool WriteTemporary(FileDescriptor& file, const std::string& target, const ContentWriter& writeContent,
                    const FileReplaceOptions& options) {
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0) {
        // Owner and group carry over where the process may set them (if asked); the permission bits always.
        if (options.keepOwner) {
            [[maybe_unused]] const int owned = ::fchown(file.get(), existing.st_uid, existing.st_gid);
        }
        if (::fchmod(file.get(), existing.st_mode & 07777) != 0)
            return false;
    }
    return writeContent(file.get()) && ::fsync(file.get()) == 0 && file.Close();
}

void SyncFolder(const std::string& folder) {
    const FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

} // namespace

int ReadOnlyFileError(const std::string& path) {
    struct stat existing {};
    if (::stat(path.c_str(), &existing) != 0)
        return 0;
    if ((existing.st_mode & S_IWUSR) == 0)
        return EACCES;
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return errno;
    return 0;
}

std::string ReplacedPath(std::string path) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat linkStat {};
        if (::lstat(path.c_str(), &linkStat) != 0 || !S_ISLNK(linkStat.st_mode))
            return path;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
        if (length < 0)
            return path;
        const std::string next(target, static_cast<std::size_t>(length));
        path = next.starts_with('/') ? next : FolderOf(path) + "/" + next;
    }
    return path;
}

FileReplaceResult ReplaceFile(const std::string& target, std::string_view bytes,
                              const FileReplaceOptions& options) {
    return ReplaceFile(target, [bytes](int fd) { return WriteAll(fd, bytes); }, options);
}

FileReplaceResult ReplaceFile(const std::string& target, const ContentWriter& writeContent,
                              const FileReplaceOptions& options) {
    // The rename would replace a read-only file whenever its folder takes new files.
    if (const int readOnly = ReadOnlyFileError(target))
        return {FileReplaceStep::ReadOnly, readOnly};
    std::string temporaryPath;
    FileDescriptor file(CreateTemporary(target, options.temporaryName, temporaryPath));
    if (file.get() < 0)
        return {FileReplaceStep::CreateTemporary, errno};
    if (!WriteTemporary(file, target, writeContent, options)) {
        const int error = errno;
        ::unlink(temporaryPath.c_str());
        return {FileReplaceStep::Write, error};
    }
    if (::rename(temporaryPath.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporaryPath.c_str());
        return {FileReplaceStep::Rename, error};
    }
    // So that the rename itself survives a power cut; the new file is complete either way.
    SyncFolder(FolderOf(target));
    return {};
}
