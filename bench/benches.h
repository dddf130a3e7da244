#pragma once
// The benchmarks of kes_bench, each printing its figures.
namespace kes::bench {

void codecRoundTrips(int runs);
void channelRoundTrips(int runs);
// Against a devservice started for the run; false when it could not be started.
bool apiMeCalls(int runs);
// Update download against curl and MD5 against md5sum, with the peak memory rise.
bool updateFigures();

} // namespace kes::bench
