#pragma once
// The benchmarks of kes_bench, each printing its figures.
#include <QList>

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
// One measurement of `lines` lines on distinct loopback addresses with the real ping program;
// false when some line gave no echo (no ping program, not allowed to ping, or starved).
bool lineMeasurementFigures(int lines);
// The same lines pinged with each bound on the ping processes at once, for choosing the bound.
void pingBoundFigures(int lines, const QList<int>& bounds);

} // namespace kes::bench
