#pragma once
// The main window as the benchmarks build it, and the program's start-up around a benchmark run.

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>

#include <QApplication>
#include <benchmark/benchmark.h>

#include "Application.h"
#include "IniFiles.h"
#include "Thermocouples.h"
#include "UnitWebDAQ.h"

namespace formbench {

// A form as the program builds it; the settings file points at loopback, and nothing polls.
inline std::unique_ptr<TForm1> BuildForm() {
    const std::string ini = ChangeFileExt(Application->ExeName(), ".ini");
    std::ofstream(ini, std::ios::trunc) << "[WebDAQ]\nIP=http://127.0.0.1:9\n";
    auto form = std::make_unique<TForm1>();
    Form1 = form.get();
    form->Construct();
    std::remove(ini.c_str());
    return form;
}

// Runs the registered benchmarks inside the application object and the units they need;
// beforeShutdown lets go of what the benchmarks kept (forms among them) while the application stands.
inline int RunWithApplication(int argc, char** argv, const std::function<void()>& beforeShutdown = {}) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    TApplication application;
    ThermocouplesInitialization();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (beforeShutdown)
        beforeShutdown();
    ThermocouplesFinalization();
    return 0;
}

} // namespace formbench
