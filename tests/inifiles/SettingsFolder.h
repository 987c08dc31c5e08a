#pragma once
// A fresh folder per test for the settings file, removed afterwards.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

class SettingsFolder : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The settings file's path inside the folder.
    std::string IniPath() const { return folder_ + "/prog.ini"; }
    const std::string& Folder() const { return folder_; }

    void WriteFile(std::string_view bytes) const;
    std::string ReadFile() const;
    // Names in the folder, sorted.
    std::vector<std::string> FolderEntries() const;

  private:
    std::string folder_;
};
