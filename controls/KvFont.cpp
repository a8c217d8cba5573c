#include "controls/KvFont.h"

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
