#pragma once
// Fuzz bodies, shared by the seeded test and the libFuzzer executables. A body returns normally for
// every input. A finding is a crash, a sanitizer report, a hang, an exception other than the run
// time's expected ones, or a broken invariant (FuzzFinding).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

class FuzzFinding : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

// What the poll reads from an answer body's last line, each field converted on its own so that a bad
// field does not hide the ones after it.
struct SampleRowFields {
    bool hasRow = false; // the body holds a line
    std::optional<std::int32_t> index;
    std::optional<double> values[3]; // sensor voltage, thermocouple voltage, thermistor reading
};

// The poll's reading of a device answer (line list, strict "," field list, Trim, StrToInt, StrToFloat
// with the device's separators), with the list and conversion invariants checked on the way. Only
// EStringListError, EConvertError and EOverflow are expected; they leave the field empty.
SampleRowFields ParseSampleRowChecked(std::string_view body);

// Writes fileBytes as a settings file, reads fixed and given names, then writes value under the given
// names and checks that it reads back (exactly, for names and values that a settings file can hold).
void CheckIniFile(std::string_view fileBytes, std::string_view section, std::string_view key,
                  std::string_view value);

// Raw input: a body for ParseSampleRowChecked.
void FuzzSampleRow(const std::uint8_t* data, std::size_t size);
// Raw input: byte 0 the section name's length (mod 32), byte 1 the key's (mod 32), bytes 2-3 the value's
// (little-endian, mod 4096); then those three texts; the rest is the file.
void FuzzIniFile(const std::uint8_t* data, std::size_t size);
