// The main of the Google Benchmark programs in bench/.
#include "BenchRun.h"

int main(int argc, char** argv) { return scrivlet::bench::runBenchmarks(argc, argv); }
