#pragma once
// Runs fuzz inputs under GoogleTest: a finding fails the test and names the input that caused it.

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <string_view>

inline std::string Printable(std::string_view input) {
    constexpr std::size_t shown = 400;
    std::string text = testing::PrintToString(std::string(input.substr(0, shown)));
    if (input.size() > shown)
        text += " ... (" + std::to_string(input.size()) + " bytes)";
    return text;
}

inline std::string Where(std::uint64_t seed, int iteration) {
    return "seed " + std::to_string(seed) + ", iteration " + std::to_string(iteration);
}

// True when the body ran without a finding.
template <class Body> bool NoFinding(Body&& body, std::string_view input, const std::string& where) {
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        ADD_FAILURE() << where << ": " << e.what() << "\ninput: " << Printable(input);
    } catch (...) {
        ADD_FAILURE() << where << ": an exception of no std class\ninput: " << Printable(input);
    }
    return false;
}
