// The on-screen log over a long run: one appended line and a synchronous repaint, at growing log
// lengths; and the memory a line costs.

#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <benchmark/benchmark.h>

#include "LogPrefill.h"
#include "ProcessMemory.h"
#include "Memo.h"

namespace {

using processmemory::ResidentBytes;

// malloc's count of bytes in use, as an unsigned size.
std::size_t HeapInUse() { return static_cast<std::size_t>(processmemory::HeapBytes()); }

// One log per length, kept across the repetitions of that length.
struct PrefilledLog {
    // The lines the log holds now, including those the timed loop added.
    std::uint64_t lines = 0;
    std::unique_ptr<TMemo> memo;
    double residentBytesPerLine = 0;
    double heapBytesPerLine = 0;
};

// One static log, shared by BM_LinesAddRepaint and BM_Text, so runs of the same length reuse it.
PrefilledLog& Log() {
    static PrefilledLog log;
    return log;
}

// The log is rebuilt whenever its length differs. After BM_LinesAddRepaint at 1,000 with k
// iterations, lines is 1,000 + k, so a later BM_Text at 1,000 builds a new log.
PrefilledLog& LogOfLength(std::uint64_t lines) {
    PrefilledLog& log = Log();
    if (log.memo && log.lines == lines)
        return log;
    // The old log is freed and malloc asked to return free memory first, so its pages do not blur
    // the readings below.
    log.memo.reset();
    malloc_trim(0);
    const long residentBefore = ResidentBytes();
    const std::size_t heapBefore = HeapInUse();
    log.memo = std::make_unique<TMemo>();
    // The same size as the QPlainTextEdit comparison.
    log.memo->resize(265, 150);
    log.memo->show();
    PrefillLog(*log.memo, lines);
    // A paint and the pending events come before the readings, so layout and drawing memory are
    // counted per line.
    log.memo->repaint();
    QApplication::processEvents();
    log.lines = lines;
    // The per-line figures are taken only when the log is built; lines added later do not change
    // them.
    log.residentBytesPerLine = double(ResidentBytes() - residentBefore) / double(lines);
    log.heapBytesPerLine = double(HeapInUse() - heapBefore) / double(lines);
    return log;
}

void BM_LinesAddRepaint(benchmark::State& state) {
    PrefilledLog& log = LogOfLength(static_cast<std::uint64_t>(state.range(0)));
    // Numbering continues from the log's end, so every line differs from the ones before it.
    std::uint64_t index = log.lines + 1;
    for (auto _ : state) {
        log.memo->LinesAdd(LogDataLine(index++));
        log.memo->repaint();
    }
    // The new length is stored, so a later run knows what the log holds.
    log.lines = index - 1;
    state.counters["resident_bytes_per_line"] = log.residentBytesPerLine;
    state.counters["heap_bytes_per_line"] = log.heapBytesPerLine;
}
BENCHMARK(BM_LinesAddRepaint)->Arg(1'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

// The whole text, as Save reads it: linear by nature, shown for scale.
void BM_Text(benchmark::State& state) {
    PrefilledLog& log = LogOfLength(static_cast<std::uint64_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(log.memo->Text());
}
BENCHMARK(BM_Text)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// For comparison: QPlainTextEdit with the same append rule, in two ways. "Careful" checks the last block
// (O(1)) and inserts through a cursor at the end; "naive" reads the whole text to find its ending.
struct PlainTextLog {
    // The lines the edit holds, counted as for PrefilledLog.
    std::uint64_t lines = 0;
    bool naive = false;
    std::unique_ptr<QPlainTextEdit> edit;
    double residentBytesPerLine = 0;

    void Add(const QString& line) {
        QTextDocument* document = edit->document();
        // In the careful way, a last block of length 1 holds only its block end, so the text ends
        // with a break. An empty document is one such block, which matches the naive isEmpty test.
        const bool endsWithBreak = naive ? edit->toPlainText().isEmpty() || edit->toPlainText().endsWith('\n')
                                         : document->lastBlock().length() == 1;
        QTextCursor cursor(document);
        cursor.movePosition(QTextCursor::End);
        // After a break, the line is written and then a break follows it; otherwise a break comes
        // first, then the line.
        if (endsWithBreak) {
            cursor.insertText(line);
            cursor.insertBlock();
        } else {
            cursor.insertBlock();
            cursor.insertText(line);
        }
        // The cursor is moved to the end and made visible, so the view follows the newest line.
        edit->setTextCursor(cursor);
        edit->ensureCursorVisible();
    }
};

PlainTextLog& PlainLog() {
    static PlainTextLog log;
    return log;
}

// The edit is rebuilt when either the length or the naive mode differs from the stored one.
PlainTextLog& PlainTextLogOfLength(std::uint64_t lines, bool naive) {
    PlainTextLog& log = PlainLog();
    if (log.edit && log.lines == lines && log.naive == naive)
        return log;
    log.edit.reset();
    malloc_trim(0);
    const long residentBefore = ResidentBytes();
    log.edit = std::make_unique<QPlainTextEdit>();
    log.edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    log.edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    log.edit->resize(265, 150);
    log.edit->show();
    log.naive = false; // the prefill itself always takes the fast way
    for (std::uint64_t i = 1; i <= lines; ++i)
        log.Add(LogDataLine(i));
    log.edit->repaint();
    QApplication::processEvents();
    // The requested mode is set only after the prefill, so only timed additions take the naive
    // way.
    log.naive = naive;
    log.lines = lines;
    log.residentBytesPerLine = double(ResidentBytes() - residentBefore) / double(lines);
    return log;
}

void BM_PlainTextEditAddRepaint(benchmark::State& state) {
    // A nonzero second argument selects the naive way.
    PlainTextLog& log = PlainTextLogOfLength(static_cast<std::uint64_t>(state.range(0)), state.range(1) != 0);
    std::uint64_t index = log.lines + 1;
    for (auto _ : state) {
        log.Add(LogDataLine(index++));
        log.edit->repaint();
    }
    log.lines = index - 1;
    state.counters["resident_bytes_per_line"] = log.residentBytesPerLine;
}
// Six runs: each of the three lengths, once careful and once naive.
BENCHMARK(BM_PlainTextEditAddRepaint)
    ->ArgNames({"lines", "naive"})
    ->ArgsProduct({{1'000, 100'000, 1'000'000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Offscreen unless the caller chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // While the QApplication still exists.
    Log().memo.reset();
    // The widgets would otherwise be destroyed with their statics after main returns, once the
    // QApplication is already gone.
    PlainLog().edit.reset();
    return 0;
}
