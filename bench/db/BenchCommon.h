#pragma once
// Small helpers shared by the access-layer benchmarks.
#include <QElapsedTimer>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

// The median wall time in milliseconds of `runs` runs of `work`.
inline double MedianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

inline void PrintLine(const char *what, double ms)
{
    std::printf("  %-42s %10.1f ms\n", what, ms);
}

inline void PrintRatio(const char *what, double ms, double baselineMs)
{
    std::printf("  %-42s %10.2f\n", what, baselineMs > 0 ? ms / baselineMs : 0.0);
}
