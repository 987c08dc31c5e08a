#include <algorithm>
#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "Exceptions.h"
#include "FormatSettings.h"
#include "FuzzTargets.h"
#include "IniFiles.h"
#include "NumberText.h"

namespace {

void Require(bool holds, const std::string& what) {
    if (!holds)
        throw FuzzFinding(what);
}

// One folder per process for the file under test, removed when the process ends normally.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::string pattern = Base() + "/quorva-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            throw FuzzFinding("cannot create the scratch folder " + pattern);
        folder_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string IniPath() const { return folder_ + "/fuzz.ini"; }

  private:
    // $TMPDIR, else a RAM-backed folder where there is one: every write of the settings file is
    // flushed to disk, which on a busy disk costs milliseconds each.
    static std::string Base() {
        if (const char* base = std::getenv("TMPDIR"); base != nullptr && *base != '\0')
            return base;
        if (::access("/dev/shm", W_OK | X_OK) == 0)
            return "/dev/shm";
        return "/tmp";
    }

    std::string folder_;
};

const std::string& IniPath() {
    static const ScratchFolder folder;
    static const std::string path = folder.IniPath();
    return path;
}

void WriteWholeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    Require(out.good(), "cannot write the scratch file " + path);
}

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string Recased(std::string_view text, char (*recase)(char)) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), recase);
    return result;
}
bool SameName(std::string_view a, std::string_view b) {
    return Recased(a, AsciiLower) == Recased(b, AsciiLower);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}
bool HasNoBreakOrNul(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}
bool HasNoBlankAtEnds(std::string_view text) {
    return text.empty() || (!IsBlank(text.front()) && !IsBlank(text.back()));
}

// Names that a settings file can hold as written: a section between brackets, a key before "=".
bool IsPlainSection(std::string_view section) {
    return HasNoBreakOrNul(section) && HasNoBlankAtEnds(section);
}
bool IsPlainKey(std::string_view key) {
    return HasNoBreakOrNul(key) && HasNoBlankAtEnds(key) && key.find('=') == std::string_view::npos &&
           (key.empty() || (key.front() != '[' && key.front() != ';'));
}
// A value that reads back as written: no blanks or quotes for the read to take off.
bool IsPlainValue(std::string_view value) {
    const auto isQuote = [](char c) { return c == '"' || c == '\''; };
    return HasNoBreakOrNul(value) && HasNoBlankAtEnds(value) &&
           (value.empty() || (!isQuote(value.front()) && !isQuote(value.back())));
}

// A read returns at most 2047 UTF-16 units, and never takes more units than bytes: a value of up to
// 2047 bytes comes back whole, a longer one cut to at least 2046 (a pair that does not fit is left out).
constexpr std::size_t kWholeValueBytes = 2047;

constexpr std::string_view kMissing = "\x01missing";
constexpr double kDefaultFloat = 12345.5;

std::string ReadChecked(const TIniFile& ini, std::string_view section, std::string_view key) {
    const std::string value = ini.ReadString(section, key, kMissing);
    Require(value.find('\n') == std::string::npos, "a value holds no line feed");
    Require(ini.ReadString(Recased(section, AsciiUpper), Recased(key, AsciiLower), kMissing) == value,
            "names are matched without regard to case");

    // ReadFloat is the decimal reading of ReadString with an empty default, else the default.
    double expected = kDefaultFloat;
    if (const std::string text = ini.ReadString(section, key, ""); !text.empty()) {
        try {
            expected = StrToFloat(text, FormatSettings());
        } catch (const EConvertError&) {
        } catch (const EOverflow&) {
        }
    }
    const double got = ini.ReadFloat(section, key, kDefaultFloat);
    Require(std::bit_cast<std::uint64_t>(got) == std::bit_cast<std::uint64_t>(expected),
            "ReadFloat reads the value as a decimal number, else gives the default");
    return value;
}

const std::pair<std::string_view, std::string_view> kSettingsKeys[] = {
    {"Sensor", "Serial"}, {"Sensor", "Ax"}, {"Sensor", "Bx"}, {"Sensor", "Offset"}, {"WebDAQ", "IP"},
};

} // namespace

void CheckIniFile(std::string_view fileBytes, std::string_view section, std::string_view key,
                  std::string_view value) {
    const std::string& path = IniPath();
    WriteWholeFile(path, fileBytes);
    TIniFile ini(path);

    std::vector<std::string> before;
    for (const auto& [fixedSection, fixedKey] : kSettingsKeys)
        before.push_back(ReadChecked(ini, fixedSection, fixedKey));
    ReadChecked(ini, section, key);

    ini.WriteString(section, key, value);
    const std::string got = ReadChecked(ini, section, key);
    if (!IsPlainSection(section) || !IsPlainKey(key))
        return;
    // A line break ends the written value.
    const std::string_view written = value.substr(0, value.find_first_of("\r\n"));
    if (IsPlainValue(written)) {
        if (written.size() <= kWholeValueBytes)
            Require(got == written, "a written value reads back exactly");
        else
            Require(written.starts_with(got) && got.size() >= kWholeValueBytes - 1,
                    "a long written value reads back cut");
    }
    for (std::size_t i = 0; i < std::size(kSettingsKeys); ++i) {
        const auto& [fixedSection, fixedKey] = kSettingsKeys[i];
        if (!(SameName(fixedSection, section) && SameName(fixedKey, key)))
            Require(ReadChecked(ini, fixedSection, fixedKey) == before[i], "a write leaves other keys alone");
    }
}

void FuzzIniFile(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto byteAt = [&](std::size_t i) -> std::size_t { return i < size ? data[i] : 0; };
    std::size_t at = std::min<std::size_t>(size, 4);
    const auto take = [&](std::size_t length) {
        const std::string_view text = input.substr(at, length);
        at += text.size();
        return text;
    };
    const std::string_view section = take(byteAt(0) % 32);
    const std::string_view key = take(byteAt(1) % 32);
    const std::string_view value = take((byteAt(2) | byteAt(3) << 8) % 4096);
    CheckIniFile(input.substr(at), section, key, value);
}
