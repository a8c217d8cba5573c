/*
 * Builds a bitmap button's icon either from a strip of equal-width pictures or from a ready icon,
 * and keeps the strip and its picture count for the getters.
 */
#include "controls/KvStdCtrls.h"

TKvBitBtn::TKvBitBtn(QWidget *parent) : QPushButton(parent) {}

TKvBitBtn::TKvBitBtn(const QString &caption, QWidget *parent) : QPushButton(caption, parent) {}

void TKvBitBtn::SetGlyph(const QPixmap &glyph, int numGlyphs)
{
    m_glyph = glyph;
    // Counts outside 1..4 are clamped, so 0 acts as 1 and 7 as 4; a 64-pixel strip with 2 glyphs
    // gives two 32-pixel frames.
    m_numGlyphs = qBound(1, numGlyphs, 4);
    if (glyph.isNull()) {
        setIcon(QIcon());
        return;
    }
    const int w = glyph.width() / m_numGlyphs;
    QIcon icon;
    icon.addPixmap(glyph.copy(0, 0, w, glyph.height()), QIcon::Normal);
    if (m_numGlyphs >= 2)
        icon.addPixmap(glyph.copy(w, 0, w, glyph.height()), QIcon::Disabled);
    setIcon(icon);
    setIconSize(QSize(w, glyph.height()));
}

void TKvBitBtn::SetGlyph(const QIcon &icon)
{
    m_glyph = QPixmap();
    m_numGlyphs = 1;
    setIcon(icon);
    setIconSize(QSize(16, 16));
}
