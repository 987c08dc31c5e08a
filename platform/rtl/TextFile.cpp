#include "TextFile.h"

#include <algorithm>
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
#include <unordered_map>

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
    throw EFCreateError(
        BoundedMessage("Cannot create file \"", fullPath, "\". " + std::string(std::strerror(error))));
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

using Converter = std::unique_ptr<void, int (*)(iconv_t)>;

Converter OpenConverter(const std::string& to, const char* from) {
    iconv_t cd = ::iconv_open(to.c_str(), from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        cd = nullptr;
    return Converter(cd, [](iconv_t open) { return open ? ::iconv_close(open) : 0; });
}

// The set's best fit for one character that it cannot hold: one character for one ("é" as "e"), never a
// spelling-out ("€" as "EUR", "ß" as "ss"); else the set's default character, "?".
class BestFit {
  public:
    explicit BestFit(const std::string& charset)
        : transliterate_(OpenConverter(charset + "//TRANSLIT", "UTF-8")),
          decode_(OpenConverter("UTF-8", charset.c_str())) {}

    const std::string& For(std::string_view character) {
        const auto known = fits_.find(std::string(character));
        if (known != fits_.end())
            return known->second;
        return fits_.emplace(std::string(character), Find(character)).first->second;
    }

  private:
    std::string Find(std::string_view character) const {
        if (!transliterate_ || !decode_)
            return "?";
        const std::string fitted = Run(transliterate_.get(), character);
        if (fitted.empty() || fitted == "?")
            return "?";
        // One character of the set: decoded, it is one code point.
        const std::string decoded = Run(decode_.get(), fitted);
        return !decoded.empty() && CharacterLength(decoded.data(), decoded.size()) == decoded.size() ? fitted
                                                                                                     : "?";
    }

    // The whole of input converted, or "" when any of it is refused.
    static std::string Run(iconv_t cd, std::string_view input) {
        const TransliterationScope transliteration;
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char buffer[64];
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        if (::iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0 ||
            ::iconv(cd, nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1))
            return {};
        return std::string(buffer, sizeof buffer - outLeft);
    }

    Converter transliterate_;
    Converter decode_;
    // A log repeats the few characters it holds; each is looked up once.
    std::unordered_map<std::string, std::string> fits_;
};

// Bytes gathered in a fixed buffer and written out whenever it fills, so that a long text never exists
// whole in memory a second time (and no fresh memory is touched per save).
class BufferedOutput {
  public:
    explicit BufferedOutput(int fd) : fd_(fd), buffer_(1 << 20, '\0') {}

    bool Put(std::string_view bytes) {
        if (Free() < bytes.size() && !Flush())
            return false;
        if (bytes.size() >= buffer_.size())
            return WriteAll(fd_, bytes);
        bytes.copy(buffer_.data() + used_, bytes.size());
        used_ += bytes.size();
        return true;
    }
    bool Flush() {
        const bool written = WriteAll(fd_, std::string_view(buffer_.data(), used_));
        used_ = 0;
        return written;
    }

    // Room for iconv to write into directly; Took() then counts what it wrote.
    char* End() { return buffer_.data() + used_; }
    std::size_t Free() const { return buffer_.size() - used_; }
    void Took(std::size_t bytes) { used_ += bytes; }

  private:
    int fd_;
    std::string buffer_;
    std::size_t used_ = 0;
};

// Converts UTF-8 to the set with iconv into the output. What the set cannot hold becomes its best fit,
// else "?". Pieces must hold whole characters.
class ConvertingOutput {
  public:
    ConvertingOutput(BufferedOutput& output, iconv_t converter, const std::string& charset)
        : output_(output), cd_(converter), charset_(charset) {}

    bool Put(std::string_view utf8) {
        if (staged_.size() + utf8.size() > StagingBytes && !Convert())
            return false;
        if (utf8.size() >= StagingBytes)
            return ConvertRun(utf8);
        staged_.append(utf8);
        return true;
    }

    bool Finish() {
        if (!Convert())
            return false;
        // What a stateful set needs to return to its initial state.
        for (;;) {
            char* out = output_.End();
            std::size_t outLeft = output_.Free();
            const std::size_t rc = ::iconv(cd_, nullptr, nullptr, &out, &outLeft);
            const int error = errno;
            output_.Took(output_.Free() - outLeft);
            if (rc != static_cast<std::size_t>(-1) || error != E2BIG)
                return true;
            if (!output_.Flush())
                return false;
        }
    }

  private:
    // Lines are short: they are gathered, so that iconv runs on pieces of a useful size.
    static constexpr std::size_t StagingBytes = 64 * 1024;
    // On a refused character glibc converts the call's input again up to it, so calls are kept short
    // where refusals come thick and grow while none does.
    static constexpr std::size_t SmallestCall = 256;

    bool Convert() {
        const bool converted = ConvertRun(staged_);
        staged_.clear();
        return converted;
    }

    bool ConvertRun(std::string_view utf8) {
        char* in = const_cast<char*>(utf8.data());
        std::size_t inLeft = utf8.size();
        while (inLeft > 0) {
            std::size_t call = std::min(inLeft, callLimit_);
            while (call > 1 && call < inLeft && (static_cast<unsigned char>(in[call]) & 0xC0) == 0x80)
                --call;
            std::size_t callLeft = call;
            char* out = output_.End();
            std::size_t outLeft = output_.Free();
            const std::size_t rc = ::iconv(cd_, &in, &callLeft, &out, &outLeft);
            const int error = errno;
            output_.Took(output_.Free() - outLeft);
            inLeft -= call - callLeft;
            if (rc != static_cast<std::size_t>(-1)) {
                callLimit_ = std::min(callLimit_ * 2, StagingBytes);
                continue;
            }
            if (error == E2BIG) {
                if (!output_.Flush())
                    return false;
                continue;
            }
            // A character the set cannot hold, a broken sequence, or one cut short at the end.
            callLimit_ = SmallestCall;
            const std::size_t length = CharacterLength(in, inLeft);
            const bool wellFormed = length > 1 || static_cast<unsigned char>(*in) < 0x80;
            if (wellFormed && !bestFit_)
                bestFit_ = std::make_unique<BestFit>(charset_);
            if (!output_.Put(wellFormed ? bestFit_->For(std::string_view(in, length)) : "?"))
                return false;
            in += length;
            inLeft -= length;
        }
        return true;
    }

    BufferedOutput& output_;
    iconv_t cd_;
    const std::string& charset_;
    std::string staged_;
    std::size_t callLimit_ = StagingBytes;
    std::unique_ptr<BestFit> bestFit_;
};

// Writes the file's bytes: the BOM and the text for UTF-8, else the text converted to the set.
bool WriteEncoded(int fd, const TextPieces& utf8Text, const std::string& charset) {
    BufferedOutput output(fd);
    if (IsUtf8(charset))
        return output.Put("\xEF\xBB\xBF") &&
               utf8Text([&](std::string_view piece) { return output.Put(piece); }) && output.Flush();
    const Converter converter = OpenConverter(charset, "UTF-8");
    if (!converter) // a set that iconv does not know: the text as it is
        return utf8Text([&](std::string_view piece) { return output.Put(piece); }) && output.Flush();
    ConvertingOutput converting(output, converter.get(), charset);
    return utf8Text([&](std::string_view piece) { return converting.Put(piece); }) && converting.Finish() &&
           output.Flush();
}

// A device or pipe of that name is written to as it stands: there is nothing to replace.
void WriteInPlace(const std::string& fullPath, const std::string& target, const ContentWriter& writeContent) {
    // A FIFO that nobody reads would hold a blocking open for ever; non-blocking, it refuses at once (ENXIO).
    FileDescriptor file(::open(target.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0)
        RaiseCreateError(fullPath, errno);
    // The writes stay non-blocking, so that a reader that stops reading cannot hold the window for ever:
    // each waits for the reader only as long as StalledWriteLimitMs allows.
    if (!writeContent(file.get()) || !file.Close())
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
    SaveTextToFile(fileName, TextPieces([utf8Text](const auto& take) { return take(utf8Text); }), charset);
}

void SaveTextToFile(const std::string& fileName, const TextPieces& utf8Text) {
    SaveTextToFile(fileName, utf8Text, LocaleCharset());
}

void SaveTextToFile(const std::string& fileName, const TextPieces& utf8Text, const std::string& charset) {
    const std::string fullPath = FullPath(fileName);
    if (fileName.find('\0') != std::string::npos)
        RaiseCreateError(fullPath, EINVAL); // no file name holds a NUL
    const std::string target = ReplacedPath(fullPath);
    const ContentWriter writeContent = [&](int fd) { return WriteEncoded(fd, utf8Text, charset); };

    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists) {
        if (S_ISDIR(existing.st_mode))
            RaiseCreateError(fullPath, EISDIR);
        if (!S_ISREG(existing.st_mode)) {
            if (const int readOnly = ReadOnlyFileError(target))
                RaiseCreateError(fullPath, readOnly);
            return WriteInPlace(fullPath, target, writeContent);
        }
    }

    // The new text goes to a temporary file beside the target and replaces it only when complete.
    const FileReplaceResult replaced =
        ReplaceFile(target, writeContent, {.temporaryName = TemporaryName::Hidden, .keepOwner = true});
    if (replaced.failedStep == FileReplaceStep::Write)
        RaiseWriteError();
    if (!replaced)
        RaiseCreateError(fullPath, replaced.error);
}
