#pragma once
// A TKvEdit with a small button inside its right edge (an ellipsis by default) that opens a
// search or a file choice; Alt+Down clicks it from the keyboard.
#include "controls/KvEdit.h"

#include <QIcon>
#include <QKeySequence>
#include <QPixmap>

class QToolButton;

// Puts a button inside the right edge of a line edit, as high as the edit's inside, and keeps
// the text clear of it while it is visible.
void PlaceInnerButton(QLineEdit *edit, QWidget *button, int width, bool visible);

class TKvComboEdit : public TKvEdit {
    Q_OBJECT
public:
    using TButtonClick = std::function<void(TKvComboEdit *)>;

    explicit TKvComboEdit(QWidget *parent = nullptr);
    ~TKvComboEdit() override;

    QToolButton *Button() const { return m_button; }
    Qt::CursorShape ButtonCursor() const;
    void SetButtonCursor(Qt::CursorShape cursor);
    // The picture; with numGlyphs 2 or more the pixmap holds that many pictures side by side,
    // the first for the enabled button and the second for the disabled one.
    QPixmap ButtonGlyph() const { return m_glyph; }
    void SetButtonGlyph(const QPixmap &glyph, int numGlyphs = 2);
    int ButtonNumGlyphs() const { return m_numGlyphs; }
    QString ButtonHint() const;
    void SetButtonHint(const QString &hint);
    QKeySequence ButtonShortCut() const { return m_shortCut; }
    void SetButtonShortCut(const QKeySequence &shortCut) { m_shortCut = shortCut; }
    bool ButtonVisible() const { return m_buttonVisible; }
    void SetButtonVisible(bool visible);
    int ButtonWidth() const { return m_buttonWidth; }
    void SetButtonWidth(int width);

    // Called when the button is clicked (after the edit has taken the focus).
    void SetOnButtonClick(TButtonClick handler) { m_onButtonClick = std::move(handler); }
    // Clicks the button: focus to the edit, then OnButtonClick, then select all.
    void ButtonClick();

    // The two-glyph ellipsis picture (enabled, disabled) the button starts with.
    static QPixmap EllipsisGlyph();

signals:
    void ButtonClicked();

protected:
    bool AcceptChar(QChar c) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void UpdateButtonBounds();

    QToolButton *m_button = nullptr;
    QPixmap m_glyph;
    QKeySequence m_shortCut;
    TButtonClick m_onButtonClick;
    int m_numGlyphs = 2;
    int m_buttonWidth = 17;
    bool m_buttonVisible = true;
};
