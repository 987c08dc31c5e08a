// Save of a long log: the window's Save beside a plain write + fsync of the same bytes, at growing log
// lengths; and the heap that a save takes on top of the log while it runs. For scale, the way the log
// used to be saved: its text as UTF-16, then as UTF-8, then with the BOM put in front, then written.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include <QLineEdit>
#include <benchmark/benchmark.h>

#include "FileReplace.h"
#include "FormBench.h"
#include "LogPrefill.h"
#include "Memo.h"
#include "UnitWebDAQ.h"

// Bytes handed out by operator new, now and at the most since the last reset: the save's strings and
// buffers all come from it.
namespace {
std::atomic<long> heapNow{0};
std::atomic<long> heapPeak{0};
} // namespace

void* operator new(std::size_t size) {
    void* block = std::malloc(size + sizeof(std::max_align_t));
    if (!block)
        throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = size;
    const long now = heapNow += static_cast<long>(size);
    for (long peak = heapPeak; now > peak && !heapPeak.compare_exchange_weak(peak, now);) {
    }
    return static_cast<char*>(block) + sizeof(std::max_align_t);
}

void operator delete(void* pointer) noexcept {
    if (!pointer)
        return;
    void* block = static_cast<char*>(pointer) - sizeof(std::max_align_t);
    heapNow -= static_cast<long>(*static_cast<std::size_t*>(block));
    std::free(block);
}

void operator delete(void* pointer, std::size_t) noexcept {
    operator delete(pointer);
}

namespace {

namespace fs = std::filesystem;

// A form as the program builds it, its log holding `lines` data lines, saving into a folder of its own.
struct SaveSetup {
    std::uint64_t lines = 0;
    std::unique_ptr<TForm1> form;
    fs::path folder;
    std::size_t fileBytes = 0;
};

// The log's text as Save writes it under a UTF-8 locale, BOM first.
std::string FileBytes(const TMemo& memo) {
    std::string bytes = "\xEF\xBB\xBF";
    memo.ForEachUtf8Piece([&](std::string_view piece) {
        bytes.append(piece);
        return true;
    });
    return bytes;
}

SaveSetup& TheSetup() {
    static SaveSetup setup;
    return setup;
}

SaveSetup& SetupWithLines(std::uint64_t lines) {
    SaveSetup& setup = TheSetup();
    if (setup.form && setup.lines == lines)
        return setup;
    setup.form.reset();
    if (setup.folder.empty()) {
        std::string pattern = (fs::temp_directory_path() / "bench-save-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        setup.folder = pattern;
        fs::current_path(setup.folder);
    }
    setup.form = formbench::BuildForm();
    setup.form->EditExperiment->setText(QStringLiteral("bench"));
    PrefillLog(*setup.form->Memo1, lines);
    setup.lines = lines;
    setup.fileBytes = FileBytes(*setup.form->Memo1).size();
    return setup;
}

void RemoveSavedFiles(const SaveSetup& setup) {
    for (const auto& entry : fs::directory_iterator(setup.folder))
        fs::remove(entry.path());
}

void Report(benchmark::State& state, const SaveSetup& setup, long peakExtra) {
    state.counters["file_bytes"] = static_cast<double>(setup.fileBytes);
    state.counters["peak_extra_bytes"] = static_cast<double>(peakExtra);
    state.counters["peak_extra_per_file_byte"] = static_cast<double>(peakExtra) / setup.fileBytes;
}

// The window's Save, as a click runs it.
void BM_Save(benchmark::State& state) {
    SaveSetup& setup = SetupWithLines(static_cast<std::uint64_t>(state.range(0)));
    long peakExtra = 0;
    for (auto _ : state) {
        const long before = heapNow;
        heapPeak = before;
        setup.form->ButtonSaveClick(nullptr);
        peakExtra = std::max(peakExtra, heapPeak - before);
    }
    RemoveSavedFiles(setup);
    Report(state, setup, peakExtra);
}

// The floor: the same bytes, already in memory, written with one write and flushed to disk.
void BM_PlainWriteFsync(benchmark::State& state) {
    SaveSetup& setup = SetupWithLines(static_cast<std::uint64_t>(state.range(0)));
    const std::string bytes = FileBytes(*setup.form->Memo1);
    const std::string path = (setup.folder / "plain.csv").string();
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || !WriteAll(fd, bytes) || ::fsync(fd) != 0 || ::close(fd) != 0)
            state.SkipWithError("write failed");
    }
    RemoveSavedFiles(setup);
    Report(state, setup, 0);
}

// The earlier Save: UTF-16 text, UTF-8 copy, BOM-prefixed copy, then the same safe replace.
void BM_SaveThroughUtf16(benchmark::State& state) {
    SaveSetup& setup = SetupWithLines(static_cast<std::uint64_t>(state.range(0)));
    const std::string path = (setup.folder / "old.csv").string();
    long peakExtra = 0;
    for (auto _ : state) {
        const long before = heapNow;
        heapPeak = before;
        const std::string utf8 = setup.form->Memo1->Text().toStdString();
        std::string content;
        content.reserve(utf8.size() + 3);
        content = "\xEF\xBB\xBF";
        content.append(utf8);
        if (!ReplaceFile(path, content, {.temporaryName = TemporaryName::Hidden, .keepOwner = true}))
            state.SkipWithError("replace failed");
        // QString's buffer comes from malloc, not operator new: add the UTF-16 copy it held.
        peakExtra = std::max(peakExtra, heapPeak - before + static_cast<long>(2 * (utf8.size())));
    }
    RemoveSavedFiles(setup);
    Report(state, setup, peakExtra);
}

} // namespace

int main(int argc, char** argv) {
    // Length by length, so that the three stand side by side and each log is built once.
    for (const std::int64_t lines : {1'000, 100'000, 1'000'000}) {
        for (const auto& [name, function] : {std::pair{"BM_Save", &BM_Save},
                                             std::pair{"BM_PlainWriteFsync", &BM_PlainWriteFsync},
                                             std::pair{"BM_SaveThroughUtf16", &BM_SaveThroughUtf16}})
            benchmark::RegisterBenchmark(name, function)
                ->Arg(lines)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    }
    return formbench::RunWithApplication(argc, argv, [] {
        TheSetup().form.reset();
        fs::remove_all(TheSetup().folder);
    });
}
