#pragma once
// The main() of the wirekit benchmarks: the benchmarks named on the command
// line, run in a Qt application whose messages go nowhere (the pool's own
// lines would bury the figures).

namespace wirekitbench {

int runQuietly(int argc, char** argv);

} // namespace wirekitbench
