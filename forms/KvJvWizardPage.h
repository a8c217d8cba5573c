#pragma once
// One interior page of the wizard frame, with its header (title, subtitle, divider), and the
// button kinds and sets that say which navigation buttons the page shows and enables.
#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>

class QPainter;
class TKvJvWizard;

// Button kinds in the wizard's order (start = 0 ... help = 6).
enum TKvWizardButtonKind : int { bkStart = 0, bkLast, bkBack, bkNext, bkFinish, bkCancel, bkHelp };
constexpr int KvWizardButtonCount = 7;

// A set of button kinds.
class TKvWizardButtonSet {
public:
    constexpr TKvWizardButtonSet() = default;
    constexpr TKvWizardButtonSet(std::initializer_list<TKvWizardButtonKind> kinds)
    {
        for (TKvWizardButtonKind k : kinds)
            m_bits |= Bit(k);
    }
    static constexpr TKvWizardButtonSet All()
    {
        TKvWizardButtonSet s;
        s.m_bits = (1u << KvWizardButtonCount) - 1;
        return s;
    }
    constexpr bool Contains(TKvWizardButtonKind k) const { return (m_bits & Bit(k)) != 0; }
    constexpr bool IsEmpty() const { return m_bits == 0; }
    constexpr TKvWizardButtonSet &Include(TKvWizardButtonKind k)
    {
        m_bits |= Bit(k);
        return *this;
    }
    constexpr TKvWizardButtonSet &Exclude(TKvWizardButtonKind k)
    {
        m_bits &= ~Bit(k);
        return *this;
    }
    constexpr TKvWizardButtonSet With(TKvWizardButtonKind k, bool on) const
    {
        TKvWizardButtonSet s = *this;
        return on ? s.Include(k) : s.Exclude(k);
    }
    constexpr unsigned Bits() const { return m_bits; }
    friend constexpr bool operator==(TKvWizardButtonSet a, TKvWizardButtonSet b) { return a.m_bits == b.m_bits; }

private:
    static constexpr unsigned Bit(TKvWizardButtonKind k) { return 1u << int(k); }
    unsigned m_bits = 0;
};

// "[bkBack, bkNext]" — used by the form description.
QString KvWizardButtonSetText(TKvWizardButtonSet set);
QString KvWizardButtonKindName(TKvWizardButtonKind kind);

// Modal results of the base forms and of the buttons that close them.
enum TKvModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2 };

enum TKvHelpType : int { htKeyword = 0, htContext = 1 };

// One interior page. Its own area starts with the header (title, subtitle, divider); the
// controls that a form places on the page use page coordinates, below the header.
class TKvJvWizardPage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString HeaderTitle READ Title WRITE SetTitle)
    Q_PROPERTY(QString HeaderSubtitle READ Subtitle WRITE SetSubtitle)
    Q_PROPERTY(int HeaderHeight READ HeaderHeight WRITE SetHeaderHeight)
    Q_PROPERTY(bool HeaderVisible READ HeaderVisible WRITE SetHeaderVisible)
    Q_PROPERTY(bool ShowDivider READ ShowDivider WRITE SetShowDivider)
    Q_PROPERTY(QString VisibleButtons READ VisibleButtonsText)
    Q_PROPERTY(QString EnabledButtons READ EnabledButtonsText)
    Q_PROPERTY(bool EnableJumpToPage READ EnableJumpToPage WRITE SetEnableJumpToPage)

public:
    // With a wizard, the page appends itself to its pages.
    explicit TKvJvWizardPage(TKvJvWizard *wizard = nullptr);
    ~TKvJvWizardPage() override;

    TKvJvWizard *Wizard() const { return m_wizard; }
    int PageIndex() const;

    QString Title() const { return m_title; }
    void SetTitle(const QString &title);
    QString Subtitle() const { return m_subtitle; }
    void SetSubtitle(const QString &subtitle);
    QFont TitleFont() const { return m_titleFont; }
    void SetTitleFont(const QFont &font);
    QFont SubtitleFont() const { return m_subtitleFont; }
    void SetSubtitleFont(const QFont &font);
    int HeaderHeight() const { return m_headerHeight; }
    void SetHeaderHeight(int height);
    bool HeaderVisible() const { return m_headerVisible; }
    void SetHeaderVisible(bool visible);
    bool ShowDivider() const { return m_showDivider; }
    void SetShowDivider(bool show);
    // The text of the page's node in the route map; the title when empty.
    QString Caption() const { return m_caption.isEmpty() ? m_title : m_caption; }
    void SetCaption(const QString &caption);

    TKvWizardButtonSet VisibleButtons() const { return m_visibleButtons; }
    void SetVisibleButtons(TKvWizardButtonSet buttons);
    TKvWizardButtonSet EnabledButtons() const { return m_enabledButtons; }
    void SetEnabledButtons(TKvWizardButtonSet buttons);
    void SetButtonVisible(TKvWizardButtonKind kind, bool visible);
    void SetButtonEnabled(TKvWizardButtonKind kind, bool enabled);

    // Disabled pages (QWidget::setEnabled(false)) are skipped by navigation; pages that do
    // not allow jumping cannot be reached from the route map.
    bool PageEnabled() const;
    bool EnableJumpToPage() const { return m_enableJumpToPage; }
    void SetEnableJumpToPage(bool enable);

    TKvHelpType HelpType() const { return m_helpType; }
    void SetHelpType(TKvHelpType type) { m_helpType = type; }
    int HelpContext() const { return m_helpContext; }
    void SetHelpContext(int context) { m_helpContext = context; }
    QString HelpKeyword() const { return m_helpKeyword; }
    void SetHelpKeyword(const QString &keyword) { m_helpKeyword = keyword; }
    bool HasHelp() const;

    // Page-level button handlers, run before the wizard's; setting stop ends the click there.
    using TButtonHandler = std::function<void(bool &stop)>;
    void SetOnButtonClick(TKvWizardButtonKind kind, TButtonHandler handler);
    void SetOnFinishButtonClick(TButtonHandler handler) { SetOnButtonClick(bkFinish, std::move(handler)); }

    // Client rectangle under the header: where a page's own controls go.
    QRect ClientRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    friend class TKvJvWizard;
    QString VisibleButtonsText() const { return KvWizardButtonSetText(m_visibleButtons); }
    QString EnabledButtonsText() const { return KvWizardButtonSetText(m_enabledButtons); }
    void Changed();

    QPointer<TKvJvWizard> m_wizard;
    QString m_title = QStringLiteral("Title");
    QString m_subtitle = QStringLiteral("Subtitle");
    QString m_caption;
    QFont m_titleFont;
    QFont m_subtitleFont;
    int m_headerHeight = 70;
    bool m_headerVisible = true;
    bool m_showDivider = true;
    TKvWizardButtonSet m_visibleButtons{bkBack, bkNext, bkFinish, bkCancel};
    TKvWizardButtonSet m_enabledButtons = TKvWizardButtonSet::All();
    bool m_enableJumpToPage = true;
    TKvHelpType m_helpType = htContext;
    int m_helpContext = 0;
    QString m_helpKeyword;
    TButtonHandler m_handlers[KvWizardButtonCount];
};

// The etched line under a page's header and over the wizard's button bar.
void KvDrawEtchedLine(QPainter &p, int y, int x1, int x2, const QPalette &pal);
