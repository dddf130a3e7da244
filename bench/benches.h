#pragma once
// The benchmarks of kes_bench, each printing its figures.
namespace kes::bench {

void codecRoundTrips(int runs);
void channelRoundTrips(int runs);
// Against a devservice started for the run; false when it could not be started.
bool apiMeCalls(int runs);

} // namespace kes::bench
