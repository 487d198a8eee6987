// Runs the benchmarks the arguments select, as the library's own main does, and answers the exit
// status: 1, with a line on stderr for each, when a benchmark stopped with an error or none ran.
#pragma once

namespace scrivlet::bench {

int runBenchmarks(int argc, char** argv);

}  // namespace scrivlet::bench
