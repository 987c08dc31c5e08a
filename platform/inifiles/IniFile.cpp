#include "IniFiles.h"

#include "NumberText.h"
#include "ProfileDocument.h"
#include "SettingsFileIo.h"

namespace {

// The private-profile read goes through a buffer of 2048 UTF-16 units, its terminating zero included.
constexpr std::size_t kReadBufferUnits = 2047;

// Length in bytes of the longest prefix of text that fits maxUnits UTF-16 units without splitting a
// character; a byte that starts no valid sequence counts as one unit (it becomes U+FFFD).
std::size_t PrefixFittingUtf16Units(std::string_view text, std::size_t maxUnits) {
    std::size_t bytes = 0;
    std::size_t units = 0;
    while (bytes < text.size()) {
        const auto lead = static_cast<unsigned char>(text[bytes]);
        std::size_t length = 1;
        std::size_t charUnits = 1;
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3;
        else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            charUnits = 2;
        }
        for (std::size_t i = 1; i < length; ++i) {
            if (bytes + i >= text.size() || (static_cast<unsigned char>(text[bytes + i]) & 0xC0) != 0x80) {
                length = 1;
                charUnits = 1;
                break;
            }
        }
        if (units + charUnits > maxUnits)
            break;
        units += charUnits;
        bytes += length;
    }
    return bytes;
}

} // namespace

TIniFile::TIniFile(std::string FileName) : FileName_(std::move(FileName)) {}

TIniFile::~TIniFile() {
    UpdateFile();
}

void TIniFile::UpdateFile() {}

std::string TIniFile::ReadString(std::string_view Section, std::string_view Ident,
                                 std::string_view Default) const {
    // A file that cannot be read has no keys, as for the platform's reads.
    bool missing = false;
    const std::optional<std::string> bytes = ReadFileBytes(FileName_, missing);
    if (!bytes)
        return std::string(Default);
    const std::optional<std::string> value = TProfileDocument(*bytes).Find(Section, Ident);
    if (!value)
        return std::string(Default);
    return value->substr(0, PrefixFittingUtf16Units(*value, kReadBufferUnits));
}

double TIniFile::ReadFloat(std::string_view Section, std::string_view Name, double Default) const {
    const std::string text = ReadString(Section, Name, "");
    if (text.empty())
        return Default;
    double value = 0;
    try {
        if (!TryStrToFloat(text, value, FormatSettings()))
            return Default;
    } catch (const EOverflow&) {
        // A number beyond the double range reads like any other unusable value.
        return Default;
    }
    return value;
}

void TIniFile::WriteString(std::string_view Section, std::string_view Ident, std::string_view Value) {
    bool missing = false;
    const std::optional<std::string> bytes = ReadFileBytes(FileName_, missing);
    // Writing over a file that exists but cannot be read would lose every other line in it.
    if (!bytes && !missing)
        throw EIniFileException("Unable to write to " + FileName_);
    TProfileDocument document(bytes ? *bytes : std::string());
    document.Set(Section, Ident, Value);
    if (!ReplaceFileBytes(FileName_, document.Text()))
        throw EIniFileException("Unable to write to " + FileName_);
}

void TIniFile::WriteFloat(std::string_view Section, std::string_view Name, double Value) {
    WriteString(Section, Name, FloatToStr(Value));
}
