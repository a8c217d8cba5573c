#include "controls/KvFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>

QFont KvFormFont(int pixelSize, bool bold)
{
    QFont font = QGuiApplication::font();
    QStringList families{QStringLiteral("Tahoma"), QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")};
    const QStringList fallback = QGuiApplication::font().families();
    for (const QString &f : fallback) {
        if (!families.contains(f))
            families << f;
    }
    font.setFamilies(families);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

bool KvDrawsFixedPitch(const QFont &font)
{
    // What is drawn decides: font metadata calls some monospaced faces proportional
    // (Noto Sans Mono) and maps some names to stand-ins (Courier New to Nimbus Mono PS).
    const QFontMetricsF metrics(font);
    return KvDrawsFixedPitch([&metrics](const QString &text) { return metrics.horizontalAdvance(text); });
}

bool KvDrawsFixedPitch(const std::function<qreal(const QString &)> &advance)
{
    const qreal narrow = advance(QStringLiteral("iiii"));
    return narrow > 0 && narrow == advance(QStringLiteral("WWWW")) && narrow == advance(QStringLiteral("0189"));
}

QFont KvFixedFont(const QString &family, int pointSize)
{
    // The requested face, then faces found on the platforms the program ships on, then the
    // system's fixed font.
    static const char *const known[] = {"Consolas",        "Courier New",    "DejaVu Sans Mono",
                                        "Liberation Mono", "Noto Sans Mono", "Nimbus Mono PS"};
    QList<QFont> candidates;
    auto add = [&](const QString &name) {
        QFont font(name, pointSize);
        font.setStyleHint(QFont::TypeWriter);
        font.setFixedPitch(true);
        candidates << font;
    };
    add(family);
    for (const char *name : known)
        add(QString::fromLatin1(name));
    QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    system.setPointSize(pointSize);
    candidates << system;
    for (const QFont &font : std::as_const(candidates)) {
        if (KvDrawsFixedPitch(font))
            return font;
    }
    return system;
}
