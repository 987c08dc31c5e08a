#pragma once
// Seeded generators of near-valid device answers and settings files. The same seed gives the same
// texts on every machine and with every standard library.

#include <cstddef>
#include <cstdint>
#include <string>

class FuzzRandom {
  public:
    explicit FuzzRandom(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next();
    // 0 to n - 1; n > 0.
    std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
    bool OneIn(std::size_t n) { return Below(n) == 0; }
    template <class T, std::size_t N> const T& Pick(const T (&items)[N]) { return items[Below(N)]; }

  private:
    std::uint64_t state_;
};

// Integers and decimal numbers, mostly well-formed, some at the ranges' edges, some broken.
std::string NumberText(FuzzRandom& random);
// A row field: a number with blanks, control characters, quotes or junk around it, or junk alone.
std::string FieldText(FuzzRandom& random);
// Fields joined by ",".
std::string RowText(FuzzRandom& random);
// Rows and header lines joined by every kind of line break, now and then a NUL.
std::string BodyText(FuzzRandom& random);

// Section and key names: the settings file's own in any letter case, and near-valid others.
std::string IniName(FuzzRandom& random);
// Values: plain, numeric, quoted, blank-padded, broken by line breaks, around the read's length limit.
std::string IniValue(FuzzRandom& random);
// A settings file: sections, key lines, comments, blank and junk lines, mixed line breaks, a BOM.
std::string IniText(FuzzRandom& random);
