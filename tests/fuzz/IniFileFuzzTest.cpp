/*
 * Runs CheckIniFile under GoogleTest twice, once with "." and once with "," as the global decimal
 * separator. NearValidFiles feeds it generated files, names and values from seeds 21 and 22, and
 * RawBytes feeds FuzzIniFile random byte strings from seed 23. Each test stops at its first
 * finding, which NoFinding reports with the seed, the iteration and the input.
 */
#include <string>

#include <gtest/gtest.h>

#include "FormatSettings.h"
#include "FuzzCheck.h"
#include "FuzzTargets.h"
#include "Generators.h"

namespace {

// Bounded so that the run takes seconds, and well under a minute with the sanitizers.
constexpr int kFilesPerSeed = 300;

// The settings file's floats are read with the user's separator: every file is read under both.
class IniFileFuzz : public testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        // The global settings are saved before the change and restored in TearDown, so later tests
        // keep the separator they had.
        saved_ = FormatSettings();
        FormatSettings().DecimalSeparator = GetParam();
    }
    void TearDown() override { FormatSettings() = saved_; }

  private:
    TFormatSettings saved_;
};

TEST_P(IniFileFuzz, NearValidFiles) {
    for (const std::uint64_t seed : {21u, 22u}) {
        FuzzRandom random(seed);
        for (int i = 0; i < kFilesPerSeed; ++i) {
            const std::string file = IniText(random);
            const std::string section = IniName(random);
            const std::string key = IniName(random);
            const std::string value = IniValue(random);
            // Each part is labelled so that the failure report shows where the file, section, key
            // and value begin.
            const std::string input =
                "file " + file + "\nsection " + section + "\nkey " + key + "\nvalue " + value;
            if (!NoFinding([&] { CheckIniFile(file, section, key, value); }, input, Where(seed, i)))
                return;
        }
    }
}

TEST_P(IniFileFuzz, RawBytes) {
    FuzzRandom random(23);
    for (int i = 0; i < kFilesPerSeed; ++i) {
        // From 0 to 199 bytes, so some inputs are shorter than FuzzIniFile's four length bytes.
        std::string bytes(random.Below(200), '\0');
        for (char& c : bytes)
            c = static_cast<char>(random.Below(256));
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        if (!NoFinding([&] { FuzzIniFile(data, bytes.size()); }, bytes, Where(23, i)))
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Separators, IniFileFuzz, testing::Values(".", ","),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "." ? "Point" : "Comma";
                         });

} // namespace
