#pragma once
// A modal window that shows or edits a multi-line text in a fixed-pitch font.
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>

// A plain-text memo that can force the case of what is typed or pasted, and limit the length.
class TKvCaseMemo final : public QPlainTextEdit {
    Q_OBJECT
public:
    enum class TCharCase { Normal, Upper, Lower };

    explicit TKvCaseMemo(QWidget *parent = nullptr);

    TCharCase CharCase() const { return m_charCase; }
    void SetCharCase(TCharCase charCase) { m_charCase = charCase; }
    int MaxLength() const { return m_maxLength; } // 0: no limit
    void SetMaxLength(int maxLength) { m_maxLength = maxLength; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    QString Cased(const QString &text) const;
    // How many more characters fit, replacing the selection.
    int Room() const;

    TCharCase m_charCase = TCharCase::Normal;
    int m_maxLength = 0;
};

class TKvMemoDlg {
public:
    enum class TScrollBars { None, Horizontal, Vertical, Both };

    TKvMemoDlg() = default;

    // Runs the window modally; on OK copies the memo's lines to Lines and returns true.
    bool Execute();
    // A dialog titled `title` over the text; on OK the text becomes the lines, each ended by "\n".
    static bool ClassExecute(const QString &title, QString &text);

    TKvCaseMemo::TCharCase CharCase() const { return m_charCase; }
    void SetCharCase(TKvCaseMemo::TCharCase charCase) { m_charCase = charCase; }
    int Height() const { return m_height; }
    void SetHeight(int height) { m_height = height; }
    const QStringList &Lines() const { return m_lines; }
    void SetLines(const QStringList &lines) { m_lines = lines; }
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int maxLength) { m_maxLength = maxLength; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    TScrollBars ScrollBars() const { return m_scrollBars; }
    void SetScrollBars(TScrollBars scrollBars) { m_scrollBars = scrollBars; }
    const QString &Title() const { return m_title; }
    void SetTitle(const QString &title) { m_title = title; }
    int Width() const { return m_width; }
    void SetWidth(int width) { m_width = width; }
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool wordWrap) { m_wordWrap = wordWrap; }

    // Text to lines: CR LF, LF or CR end a line; a final line break adds no empty line.
    static QStringList TextToLines(const QString &text);
    // Lines to text: every line followed by "\n".
    static QString LinesToText(const QStringList &lines);

private:
    TKvCaseMemo::TCharCase m_charCase = TKvCaseMemo::TCharCase::Normal;
    int m_height = 300;
    QStringList m_lines;
    int m_maxLength = 0;
    bool m_readOnly = false;
    TScrollBars m_scrollBars = TScrollBars::None;
    QString m_title;
    int m_width = 600;
    bool m_wordWrap = false;
};
