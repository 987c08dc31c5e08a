// One poll and one status query taking a 16 MiB answer from a device on loopback, for answers of
// realistic rows and for dense ones (line ends, short lines, invalid bytes): the time of the GUI thread
// (CPU) and of the whole call (real), which holds the device's sending too.

#include <cstdint>
#include <memory>
#include <string>

#include <QLineEdit>
#include <benchmark/benchmark.h>

#include "FakeDevice.h"
#include "FormBench.h"
#include "UnitWebDAQ.h"

namespace {

constexpr std::size_t AnswerBytes = 16 * 1024 * 1024;

// How the answer is filled before its last row (or the status text).
enum Filling { Rows, LineEnds, CrLfLineEnds, ShortLines, InvalidBytes };

const char* const RowText = "17,-0.0312,0.00958,10000";

std::string Answer(Filling filling, const std::string& tail) {
    const std::string filler = filling == Rows           ? std::string(RowText) + "\r\n"
                               : filling == LineEnds     ? "\n"
                               : filling == CrLfLineEnds ? "\r\n"
                               : filling == ShortLines   ? "1\n"
                                                         : "\xFF";
    std::string body;
    body.reserve(AnswerBytes);
    while (body.size() + filler.size() + tail.size() <= AnswerBytes)
        body += filler;
    body.append(AnswerBytes - body.size() - tail.size(), ' ');
    return body + tail;
}

struct Bench {
    FakeDevice device;
    std::unique_ptr<TForm1> form;
};

Bench& TheBench() {
    static Bench bench;
    if (!bench.form) {
        bench.form = formbench::BuildForm();
        bench.form->EditIP->setText(QString::fromStdString(bench.device.BaseURL()));
    }
    return bench;
}

FakeReply Sized(std::string body) {
    FakeReply reply;
    reply.ContentType = "text/plain";
    reply.Body = std::move(body);
    return reply;
}

void Poll(benchmark::State& state) {
    Bench& bench = TheBench();
    const auto filling = static_cast<Filling>(state.range(0));
    bench.device.Script(FakeResource::Samples, Sized(Answer(filling, "\r\n18,-0.0312,0.00958,10000\r\n")));
    for (auto _ : state) {
        Running = true;
        LastSampleIndex = 0; // the row is taken every time
        bench.form->Tick();
    }
    Running = false;
}
// Every filling; medians of five runs of 20 calls.
void EveryFilling(benchmark::internal::Benchmark* bench) {
    bench->ArgName("filling")
        ->DenseRange(Rows, InvalidBytes)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}
BENCHMARK(Poll)->Apply(EveryFilling);

void StatusQuery(benchmark::State& state) {
    Bench& bench = TheBench();
    const auto filling = static_cast<Filling>(state.range(0));
    bench.device.Script(FakeResource::StatusGet, Sized(Answer(filling, "{\"status\": \"running\"}")));
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.form->ScheduleRunning());
}
BENCHMARK(StatusQuery)->Apply(EveryFilling);

} // namespace

int main(int argc, char** argv) {
    return formbench::RunWithApplication(argc, argv, [] { TheBench().form.reset(); });
}
