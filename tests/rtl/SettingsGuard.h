#pragma once
// Restores the process-wide format settings after a test that changes them.

#include <gtest/gtest.h>

#include "FormatSettings.h"

class SettingsGuardTest : public testing::Test {
  protected:
    void SetUp() override { saved_ = FormatSettings(); }
    void TearDown() override { FormatSettings() = saved_; }

    static TFormatSettings Comma() {
        TFormatSettings settings;
        settings.DecimalSeparator = ",";
        return settings;
    }

  private:
    TFormatSettings saved_;
};
