/*
 * Gives each test its own temporary folder for the settings file, created by SetUp and removed
 * with everything in it by TearDown. Between the two, WriteFile and ReadFile move the bytes of the
 * file at IniPath unchanged, and FolderEntries lists what the folder holds.
 */
#include "SettingsFolder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

void SettingsFolder::SetUp() {
    std::string pattern = testing::TempDir() + "inifiles-XXXXXX";
    // mkdtemp overwrites the trailing XXXXXX inside the buffer itself, so afterwards pattern holds
    // the created folder's name; if it fails, the assertion ends SetUp and the test body does not
    // run.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
}

void SettingsFolder::TearDown() {
    // A test may have left the folder read-only.
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
    std::filesystem::remove_all(folder_);
}

void SettingsFolder::WriteFile(std::string_view bytes) const {
    // trunc drops any earlier content, and binary keeps line breaks exactly as passed.
    std::ofstream out(IniPath(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good());
}

std::string SettingsFolder::ReadFile() const {
    std::ifstream in(IniPath(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> SettingsFolder::FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
        names.push_back(entry.path().filename().string());
    // directory_iterator yields entries in no set order, so sorting lets whole lists be compared.
    std::sort(names.begin(), names.end());
    return names;
}
