#include "SettingsFileIo.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "FileReplace.h"

std::optional<std::string> ReadFileBytes(const std::string& path, bool& missing) {
    missing = false;
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        missing = errno == ENOENT || errno == ENOTDIR;
        return std::nullopt;
    }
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
