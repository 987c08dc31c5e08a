#include "TextFile.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "Exceptions.h"
#include "FileReplace.h"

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
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr)
        return fileName;
    return std::string(buffer) + "/" + fileName;
}

[[noreturn]] void RaiseCreateError(const std::string& fullPath, int error) {
    throw EFCreateError("Cannot create file \"" + fullPath + "\". " + std::strerror(error));
}

[[noreturn]] void RaiseWriteError() {
    throw EWriteError("Stream write error");
}

// Length of the well-formed UTF-8 character at the start of text, 1 for a stray byte.
std::size_t CharacterLength(const char* text, std::size_t size) {
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
    if (lead >= 0xF5 || length > size)
        return 1;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return 1;
    return length;
}

// glibc takes its best-fit table from the thread's LC_CTYPE; the bare C locale's knows few letters
// ("é" has none there), so a fixed, fuller table keeps a save's bytes the same whatever the locale.
locale_t TransliterationLocale() {
    static const locale_t locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return locale;
}

class TransliterationScope {
  public:
    TransliterationScope()
        : previous_(TransliterationLocale() ? ::uselocale(TransliterationLocale()) : locale_t{}) {}
    ~TransliterationScope() {
        if (previous_)
            ::uselocale(previous_);
    }
    TransliterationScope(const TransliterationScope&) = delete;
    TransliterationScope& operator=(const TransliterationScope&) = delete;

  private:
    locale_t previous_;
};

// Converts with iconv, best fit where the target set has one, "?" for what it cannot hold at all.
std::string Convert(std::string_view utf8Text, const std::string& charset) {
    iconv_t cd = ::iconv_open((charset + "//TRANSLIT").c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        cd = ::iconv_open(charset.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::string(utf8Text); // a set that iconv does not know: the text as it is
    const std::unique_ptr<void, int (*)(iconv_t)> converter(cd, ::iconv_close);
    const TransliterationScope transliteration;

    std::string out(utf8Text.size() + 16, '\0');
    std::size_t outUsed = 0;
    const auto grow = [&] { out.resize(out.size() * 2); };
    char* in = const_cast<char*>(utf8Text.data());
    std::size_t inLeft = utf8Text.size();
    for (;;) {
        char* outPtr = out.data() + outUsed;
        std::size_t outLeft = out.size() - outUsed;
        // The last call (no input) writes what a stateful set needs to return to its initial state.
        const bool flushing = inLeft == 0;
        const std::size_t rc = flushing ? ::iconv(cd, nullptr, nullptr, &outPtr, &outLeft)
                                        : ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        const int error = errno;
        outUsed = out.size() - outLeft;
        if (rc != static_cast<std::size_t>(-1)) {
            if (flushing)
                break;
            continue;
        }
        if (error == E2BIG) {
            grow();
            continue;
        }
        if (flushing)
            break;
        // A character the set cannot hold (or a broken sequence): one "?" for it.
        if (out.size() - outUsed < 8)
            grow();
        out[outUsed++] = '?';
        const std::size_t skip = CharacterLength(in, inLeft);
        in += skip;
        inLeft -= skip;
    }
    out.resize(outUsed);
    return out;
}

std::string Encode(std::string_view utf8Text, const std::string& charset) {
    if (!IsUtf8(charset))
        return Convert(utf8Text, charset);
    std::string content;
    content.reserve(utf8Text.size() + 3);
    content = "\xEF\xBB\xBF";
    content.append(utf8Text);
    return content;
}

// A device or pipe of that name is written to as it stands: there is nothing to replace.
void WriteInPlace(const std::string& fullPath, const std::string& target, std::string_view content) {
    FileDescriptor file(::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (file.get() < 0)
        RaiseCreateError(fullPath, errno);
    if (!WriteAll(file.get(), content) || !file.Close())
        RaiseWriteError();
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
    if (fileName.find('\0') != std::string::npos)
        RaiseCreateError(fullPath, EINVAL); // no file name holds a NUL
    const std::string target = ReplacedPath(fullPath);
    const std::string content = Encode(utf8Text, charset);

    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists) {
        if (S_ISDIR(existing.st_mode))
            RaiseCreateError(fullPath, EISDIR);
        if (const int readOnly = ReadOnlyFileError(target))
            RaiseCreateError(fullPath, readOnly);
        if (!S_ISREG(existing.st_mode))
            return WriteInPlace(fullPath, target, content);
    }

    // The new text goes to a temporary file beside the target and replaces it only when complete.
    const FileReplaceResult replaced =
        ReplaceFile(target, content, {.temporaryName = TemporaryName::Hidden, .keepOwner = true});
    if (replaced.failedStep == FileReplaceStep::Write)
        RaiseWriteError();
    if (!replaced)
        RaiseCreateError(fullPath, replaced.error);
}
