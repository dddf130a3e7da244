#pragma once
// The benchmarks of kes_bench, each printing its figures.
namespace kes::bench {

void codecRoundTrips(int runs);
void channelRoundTrips(int runs);
// Against a devservice started for the run; false when it could not be started.
bool apiMeCalls(int runs);
// The component download against curl -o, with the peak memory rise; false when the devservice
// or curl did not run.
bool componentFigures(int rounds);
// Update download against curl && md5sum and MD5 against md5sum, with the peak memory rise.
bool updateFigures();
// fastestNode over large node lists with every node measured, cold and at a redraw.
void lineChoiceFigures();
// One measurement of `endpoints` loopback lines with the real ping program; false when some
// endpoint gave no echo (no ping program, or not allowed to ping).
bool lineMeasurementFigures(int endpoints);

} // namespace kes::bench
