#include "controls/KvFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>

QFont KvFormFont(int pixelSize, bool bold)
{
    QFont font = QGuiApplication::font();
    QStringList families{QStringLiteral("Tahoma"), QStringLiteral("Verdana"),
                         QStringLiteral("DejaVu Sans")};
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

QFont KvFixedFont(const QString &family, int pointSize)
{
    QFont font(family, pointSize);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    if (QFontInfo(font).fixedPitch())
        return font;
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(pointSize);
    return fixed;
}
