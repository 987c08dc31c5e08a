#include "SettingsFileIo.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileReplace.h"

std::optional<std::string> ReadFileBytes(const std::string& path, bool& missing) {
    missing = false;
    // Without O_NONBLOCK a FIFO in the file's place would hold the open until some writer came.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        missing = errno == ENOENT || errno == ENOTDIR;
        return std::nullopt;
    }
    // Only a regular file holds settings; reading a pipe or a device could wait for ever.
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    std::string bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (got == 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

bool ReplaceFileBytes(const std::string& path, std::string_view bytes) {
    const FileReplaceResult replaced = ReplaceFile(
        ReplacedPath(path), bytes, {.temporaryName = TemporaryName::Appended, .keepOwner = false});
    return static_cast<bool>(replaced);
}
