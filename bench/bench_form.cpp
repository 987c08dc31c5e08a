// The main window over a long run: one more sample appended to the three chart vectors and the log,
// then the window brought up to date (queued chart redraw and a synchronous repaint), against the
// number of samples already held; and the process's memory per sample.

#include <memory>

#include <benchmark/benchmark.h>

#include "ChartFill.h"
#include "FormBench.h"
#include "LogPrefill.h"
#include "Memo.h"
#include "RtDoubleVector.h"
#include "UnitWebDAQ.h"

namespace {

std::unique_ptr<TForm1> BuildForm() {
    std::unique_ptr<TForm1> form = formbench::BuildForm();
    form->show();
    return form;
}

void AppendSample(TForm1& form, chartfill::SampleSource& source, std::uint64_t index) {
    const chartfill::Sample s = source.Next();
    form.RtDoubleVectorpO2->Add(s.pO2);
    form.Memo1->LinesAdd(LogDataLine(index));
    form.RtDoubleVectorTime->Add(s.time);
    form.RtDoubleVectorTemp->Add(s.temperature);
}

void Settle(TForm1& form) {
    QCoreApplication::processEvents();
    form.repaint();
}

void FormAppendAndRepaint(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const long before = chartfill::ResidentBytes();
    std::unique_ptr<TForm1> form = BuildForm();
    chartfill::SampleSource source(n);
    source.Append(*form->RtDoubleVectorTime, *form->RtDoubleVectorTemp, *form->RtDoubleVectorpO2, 0);
    for (int i = 0; i < n; ++i)
        AppendSample(*form, source, static_cast<std::uint64_t>(i) + 1);
    Settle(*form);
    const long after = chartfill::ResidentBytes();

    std::uint64_t index = static_cast<std::uint64_t>(n) + 1;
    for (auto _ : state) {
        AppendSample(*form, source, index++);
        Settle(*form);
    }
    state.counters["bytes_per_sample"] = static_cast<double>(after - before) / n;
}

} // namespace

BENCHMARK(FormAppendAndRepaint)
    ->Arg(1'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(200);

int main(int argc, char** argv) {
    return formbench::RunWithApplication(argc, argv);
}
