/*
 * Implements the wizard page. Every setter stores its value and then calls Changed, which repaints
 * the page. Changed then either refreshes the wizard's buttons, when this is the active page, or
 * repaints the route map. The constructor registers the page through AddPage, and the destructor
 * calls RemovePage only while the guarded wizard pointer is still set. paintEvent draws only the
 * header band, and ClientRect gives the area below it.
 */
#include "forms/KvJvWizardPage.h"
#include "controls/KvFont.h"
#include "forms/KvJvWizard.h"

#include <QPainter>

namespace {

// Indexed by the TKvWizardButtonKind value, so the order must match the enum's: index 3 is bkNext.
const char *const kKindNames[KvWizardButtonCount] = {"bkStart",  "bkLast",   "bkBack", "bkNext",
                                                     "bkFinish", "bkCancel", "bkHelp"};

} // namespace

void KvDrawEtchedLine(QPainter &p, int y, int x1, int x2, const QPalette &pal)
{
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(x1, y, x2, y);
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(x1, y + 1, x2, y + 1);
}

QString KvWizardButtonKindName(TKvWizardButtonKind kind)
{
    // Out-of-range values such as -1 or 7 give an empty string instead of reading past the table.
    const int k = int(kind);
    return k >= 0 && k < KvWizardButtonCount ? QString::fromLatin1(kKindNames[k]) : QString();
}

QString KvWizardButtonSetText(TKvWizardButtonSet set)
{
    QStringList names;
    // Walks the kinds in enum order, so the text does not depend on how the set was built:
    // {bkNext, bkBack} prints "[bkBack, bkNext]", and an empty set prints "[]".
    for (int k = 0; k < KvWizardButtonCount; ++k)
        if (set.Contains(TKvWizardButtonKind(k)))
            names << KvWizardButtonKindName(TKvWizardButtonKind(k));
    return QLatin1Char('[') + names.join(QStringLiteral(", ")) + QLatin1Char(']');
}

TKvJvWizardPage::TKvJvWizardPage(TKvJvWizard *wizard)
    : QWidget(wizard), m_titleFont(KvFormFont(16, true)), m_subtitleFont(KvFormFont(11))
{
    if (wizard)
        wizard->AddPage(this);
}

TKvJvWizardPage::~TKvJvWizardPage()
{
    // The QPointer is null once the wizard has been destroyed, so no call goes to it then.
    if (m_wizard)
        m_wizard->RemovePage(this);
}

int TKvJvWizardPage::PageIndex() const
{
    return m_wizard ? int(m_wizard->Pages().indexOf(const_cast<TKvJvWizardPage *>(this))) : -1;
}

void TKvJvWizardPage::SetTitle(const QString &title)
{
    m_title = title;
    Changed();
}

void TKvJvWizardPage::SetSubtitle(const QString &subtitle)
{
    m_subtitle = subtitle;
    Changed();
}

void TKvJvWizardPage::SetTitleFont(const QFont &font)
{
    m_titleFont = font;
    Changed();
}

void TKvJvWizardPage::SetSubtitleFont(const QFont &font)
{
    m_subtitleFont = font;
    Changed();
}

void TKvJvWizardPage::SetHeaderHeight(int height)
{
    m_headerHeight = qMax(0, height);
    Changed();
}

void TKvJvWizardPage::SetHeaderVisible(bool visible)
{
    m_headerVisible = visible;
    Changed();
}

void TKvJvWizardPage::SetShowDivider(bool show)
{
    m_showDivider = show;
    Changed();
}

void TKvJvWizardPage::SetCaption(const QString &caption)
{
    m_caption = caption;
    Changed();
}

void TKvJvWizardPage::SetVisibleButtons(TKvWizardButtonSet buttons)
{
    m_visibleButtons = buttons;
    Changed();
}

void TKvJvWizardPage::SetEnabledButtons(TKvWizardButtonSet buttons)
{
    m_enabledButtons = buttons;
    Changed();
}

void TKvJvWizardPage::SetButtonVisible(TKvWizardButtonKind kind, bool visible)
{
    SetVisibleButtons(m_visibleButtons.With(kind, visible));
}

void TKvJvWizardPage::SetButtonEnabled(TKvWizardButtonKind kind, bool enabled)
{
    SetEnabledButtons(m_enabledButtons.With(kind, enabled));
}

bool TKvJvWizardPage::PageEnabled() const
{
    return !testAttribute(Qt::WA_Disabled);
}

void TKvJvWizardPage::SetEnableJumpToPage(bool enable)
{
    m_enableJumpToPage = enable;
    Changed();
}

bool TKvJvWizardPage::HasHelp() const
{
    // Context help counts only a nonzero context number, and keyword help only a non-empty
    // keyword; with the defaults (htContext, 0) a page has no help.
    return m_helpType == htContext ? m_helpContext != 0 : !m_helpKeyword.isEmpty();
}

void TKvJvWizardPage::SetOnButtonClick(TKvWizardButtonKind kind, TButtonHandler handler)
{
    m_handlers[int(kind)] = std::move(handler);
}

QRect TKvJvWizardPage::ClientRect() const
{
    const int top = m_headerVisible ? m_headerHeight : 0;
    // The height is clamped so that a header taller than the page gives an empty rectangle: with a
    // header of 70 and a page 50 high, the result is (0, 70, width, 0).
    return QRect(0, top, width(), qMax(0, height() - top));
}

void TKvJvWizardPage::Changed()
{
    update();
    // The active page's changes can alter the visible or enabled buttons; any other page only
    // needs its route-map node redrawn.
    if (m_wizard && m_wizard->ActivePage() == this)
        m_wizard->UpdateButtons();
    else if (m_wizard && m_wizard->RouteMap())
        m_wizard->RouteMap()->update();
}

void TKvJvWizardPage::paintEvent(QPaintEvent *)
{
    if (!m_headerVisible || m_headerHeight <= 0)
        return;
    QPainter p(this);
    const QRect header(0, 0, width(), m_headerHeight);
    p.fillRect(header, palette().color(QPalette::Base));
    p.setPen(palette().color(QPalette::Text));

    const int left = 12;
    p.setFont(m_titleFont);
    const QFontMetrics tm(m_titleFont);
    // Centres the title, the subtitle line and 6 px of gaps in the header, never higher than y=4:
    // a header of 70 with heights 21 and 14 gives (70-21-14-6)/2 = 14.
    const int titleTop = qMax(4, (m_headerHeight - tm.height() - QFontMetrics(m_subtitleFont).height() - 6) / 2);
    const QRect titleRect(left, titleTop, width() - 2 * left, tm.height());
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_title);

    p.setFont(m_subtitleFont);
    const QRect subRect(left + 16, titleRect.bottom() + 5, width() - 2 * left - 16,
                        qMax(0, m_headerHeight - titleRect.bottom() - 7));
    p.drawText(subRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_subtitle);

    if (m_showDivider)
        KvDrawEtchedLine(p, m_headerHeight - 2, 0, width(), palette());
}
