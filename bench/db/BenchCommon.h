#pragma once
// Small helpers shared by the access-layer benchmarks.
#include "db/KvClientDataSet.h"

#include <QElapsedTimer>
#include <QStringList>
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

struct TBenchArgs {
    qint64 rows = 0;
    int runs = 3;
};

// [--rows N] [--runs R] from the command line.
inline TBenchArgs ReadBenchArgs(const QStringList &args, qint64 defaultRows)
{
    TBenchArgs a;
    a.rows = defaultRows;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--rows")
            a.rows = args[i + 1].toLongLong();
        else if (args[i] == u"--runs")
            a.runs = qMax(1, args[i + 1].toInt());
    }
    return a;
}

// Every value of the data set read back as text, as the grid and the file export do; the
// characters read.
inline qint64 ReadEveryField(TKvClientDataSet &cds)
{
    qint64 chars = 0;
    for (cds.First(); !cds.Eof(); cds.Next())
        for (int f = 0; f < cds.FieldCount(); ++f)
            chars += cds.Fields(f).AsString().size();
    return chars;
}
