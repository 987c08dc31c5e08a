#include "TextFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Exceptions.h"

namespace {

bool IsUtf8(const std::string& charset) {
    std::string upper;
    for (char c : charset)
        if (c != '-' && c != '_')
            upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return upper == "UTF8";
}

std::string FullPath(const std::string& fileName) {
    if (!fileName.empty() && fileName.front() == '/')
        return fileName;
    char buffer[4096];
    if (getcwd(buffer, sizeof buffer) == nullptr)
        return fileName;
    return std::string(buffer) + "/" + fileName;
}

[[noreturn]] void RaiseCreateError(const std::string& fullPath, int error) {
    throw EFCreateError("Cannot create file \"" + fullPath + "\". " + std::strerror(error));
}

// Converts with iconv, best fit where the target set has one, "?" for what it cannot hold at all.
std::string Convert(std::string_view utf8Text, const std::string& charset) {
    iconv_t cd = iconv_open((charset + "//TRANSLIT").c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        cd = iconv_open(charset.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::string(utf8Text);
    std::string out;
    out.resize(utf8Text.size() * 2 + 16);
    char* in = const_cast<char*>(utf8Text.data());
    std::size_t inLeft = utf8Text.size();
    std::size_t outUsed = 0;
    while (inLeft > 0) {
        char* outPtr = out.data() + outUsed;
        std::size_t outLeft = out.size() - outUsed;
        const std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        outUsed = out.size() - outLeft;
        if (rc != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
        } else {
            // A character the set cannot hold (or a broken sequence): one "?" for the whole character.
            if (out.size() - outUsed < 8)
                out.resize(out.size() * 2);
            out[outUsed++] = '?';
            std::size_t skip = 1;
            while (skip < inLeft && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80)
                ++skip;
            in += skip;
            inLeft -= skip;
        }
    }
    out.resize(outUsed);
    iconv_close(cd);
    return out;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

std::string LocaleCharset() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && *codeset != '\0' ? codeset : "UTF-8";
}

void SaveTextToFile(const std::string& fileName, std::string_view utf8Text) {
    SaveTextToFile(fileName, utf8Text, LocaleCharset());
}

void SaveTextToFile(const std::string& fileName, std::string_view utf8Text, const std::string& charset) {
    const std::string fullPath = FullPath(fileName);

    mode_t mode = 0666;
    struct stat existing {};
    const bool exists = ::stat(fullPath.c_str(), &existing) == 0;
    if (exists) {
        if (S_ISDIR(existing.st_mode))
            RaiseCreateError(fullPath, EISDIR);
        // A read-only file is not replaced, whoever runs the program.
        if ((existing.st_mode & 0222) == 0)
            RaiseCreateError(fullPath, EACCES);
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }

    // The new text goes to a temporary file beside the target and replaces it only when complete.
    const std::size_t slash = fullPath.rfind('/');
    std::string temporary = fullPath.substr(0, slash + 1) + "." + fullPath.substr(slash + 1) + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        RaiseCreateError(fullPath, errno);

    std::string content;
    if (IsUtf8(charset)) {
        content.reserve(utf8Text.size() + 3);
        content = "\xEF\xBB\xBF";
        content.append(utf8Text);
    } else {
        content = Convert(utf8Text, charset);
    }

    const bool written = WriteAll(fd, content.data(), content.size()) && ::fchmod(fd, mode) == 0 &&
                         ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(temporary.c_str());
        throw EWriteError("Stream write error");
    }
    if (::rename(temporary.c_str(), fullPath.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        RaiseCreateError(fullPath, error);
    }
}
