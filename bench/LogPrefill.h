#pragma once
// Fills a log with data lines shaped like the acquisition's, for benchmarks of a long run.

#include <cstdint>

#include <QString>

#include "Memo.h"

// "1234567;2026-12-15 19:20:05;812.4;2.153E-07": about 40 characters, varying with the index.
inline QString LogDataLine(std::uint64_t index) {
    const std::uint64_t second = index / 2;
    return QStringLiteral("%1;2026-12-%2 %3:%4:%5;%6.%7;%8.%9E-07")
        .arg(index)
        .arg(1 + second / 86400 % 28, 2, 10, QLatin1Char('0'))
        .arg(second / 3600 % 24, 2, 10, QLatin1Char('0'))
        .arg(second / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(second % 60, 2, 10, QLatin1Char('0'))
        .arg(700 + index % 300)
        .arg(index % 10)
        .arg(1 + index % 9)
        .arg(index % 1000, 3, 10, QLatin1Char('0'));
}

// Appends `lines` data lines through the log's own append, as the ticks of a run would.
inline void PrefillLog(TMemo& memo, std::uint64_t lines, std::uint64_t firstIndex = 1) {
    for (std::uint64_t i = 0; i < lines; ++i)
        memo.LinesAdd(LogDataLine(firstIndex + i));
}
