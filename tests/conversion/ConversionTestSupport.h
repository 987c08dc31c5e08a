#pragma once
// Shared helpers of the conversion tests.

#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <limits>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

inline double NextUp(double value) {
    return std::nextafter(value, kInf);
}
inline double NextDown(double value) {
    return std::nextafter(value, -kInf);
}

// `actual` is "about" the decimal `expected`: it rounds to it at the number of decimals written
// there ("759.976" allows +-0.0005).
inline ::testing::AssertionResult RoundsTo(double actual, std::string_view expected) {
    const std::string text(expected);
    const std::size_t point = text.find('.');
    const int decimals = point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
    const double target = std::strtod(text.c_str(), nullptr);
    const double tolerance = 0.5 * std::pow(10.0, -decimals) * (1 + 1e-9);
    if (std::fabs(actual - target) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::setprecision(17) << actual << " is not about " << expected;
}

// Length in UTF-16 code units of UTF-8 text.
inline std::size_t Utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if ((byte & 0xC0) != 0x80)
            units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}
