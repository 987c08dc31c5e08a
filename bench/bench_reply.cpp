// One poll and one status query taking a 16 MiB answer from a device on loopback, for every answer of the
// reply-limit tests (realistic rows first, then the dense ones: lines, fields, huge fields, invalid bytes):
// the time of the GUI thread (CPU) and of the whole call (real), which holds the device's sending too.

#include <exception>
#include <memory>
#include <string>

#include <QLineEdit>
#include <benchmark/benchmark.h>

#include "DenseAnswers.h"
#include "FakeDevice.h"
#include "FormBench.h"
#include "UnitWebDAQ.h"

namespace {

constexpr std::size_t AnswerBytes = 16 * 1024 * 1024;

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

FakeReply Sized(const DenseAnswer& answer) {
    FakeReply reply;
    reply.ContentType = answer.contentType;
    reply.Body = answer.body(AnswerBytes);
    return reply;
}

void Poll(benchmark::State& state, const DenseAnswer* answer) {
    Bench& bench = TheBench();
    bench.device.Script(FakeResource::Samples, Sized(*answer));
    for (auto _ : state) {
        Running = true;
        LastSampleIndex = 0; // the row is taken every time
        try {
            bench.form->Tick();
        } catch (const std::exception&) {
            // The answers that raise; the error handler's own cost is not the poll's.
        }
    }
    Running = false;
}

void StatusQuery(benchmark::State& state, const DenseAnswer* answer) {
    Bench& bench = TheBench();
    bench.device.Script(FakeResource::StatusGet, Sized(*answer));
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.form->ScheduleRunning());
}

} // namespace

int main(int argc, char** argv) {
    // Medians of five runs of eight calls for every answer.
    for (const DenseAnswer& answer : DenseAnswers()) {
        const bool samples = answer.to == AnswerTo::Samples;
        benchmark::RegisterBenchmark((std::string(samples ? "Poll/" : "StatusQuery/") + answer.name).c_str(),
                                     samples ? Poll : StatusQuery, &answer)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(8)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    }
    return formbench::RunWithApplication(argc, argv, [] { TheBench().form.reset(); });
}
