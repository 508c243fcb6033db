/*
 * Creates the Qt application, silences its messages, then lets the benchmark library parse the
 * arguments and run what they select.
 */
#include "quietrun.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace wirekitbench {

int runQuietly(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace wirekitbench
