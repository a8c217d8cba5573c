#pragma once
#include <QString>
#include <QtGlobal>

// The two 32-bit numbers of a file's fixed version block; both 0 when it has none.
struct TFileVersion {
    quint32 ms = 0;
    quint32 ls = 0;
};

TFileVersion FileVersion(const QString &path);

// "a.b.c.d" from the four 16-bit halves; 0.0.0.0 for an unreadable version.
QString FileVersionText(const TFileVersion &version);
