/*
 * Shows a text in a fixed-size modal window with a fixed-pitch memo and OK and Cancel buttons, and
 * offers static helpers that split and join lines. Execute builds a TKvCaseMemo from the dialog's
 * settings, loads Lines joined by "\n", and on OK splits the memo's text back into Lines.
 * TKvCaseMemo filters both typing and pasting through the same case rule and room check.
 */
#include "controls/KvMemoDlg.h"

#include "controls/KvFont.h"

#include "controls/KvCentredDialog.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMimeData>
#include <QPushButton>
#include <QStyle>
#include <QTextCursor>

#include <algorithm>
#include <limits>

TKvCaseMemo::TKvCaseMemo(QWidget *parent) : QPlainTextEdit(parent) {}

QString TKvCaseMemo::Cased(const QString &text) const
{
    switch (m_charCase) {
    case TCharCase::Upper: return text.toUpper();
    case TCharCase::Lower: return text.toLower();
    case TCharCase::Normal: break;
    }
    return text;
}

int TKvCaseMemo::Room() const
{
    // A limit of 0 or below means unlimited, which lets left(Room()) below keep the whole paste.
    if (m_maxLength <= 0)
        return std::numeric_limits<int>::max();
    const QTextCursor cursor = textCursor();
    // Example: limit 10, text of 8 characters with 3 selected: length 5, so room 5.
    const int length = int(toPlainText().size()) - int(cursor.selectionEnd() - cursor.selectionStart());
    return std::max(0, m_maxLength - length);
}

void TKvCaseMemo::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    // Only printable text typed without Ctrl or Alt counts as typing. Return yields "\r", which is
    // not printable, so the next branch checks it separately as one character.
    const bool typing = !text.isEmpty() && text.at(0).isPrint() && !isReadOnly()
                        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (typing) {
        if (Room() < text.size()) {
            QApplication::beep();
            return;
        }
        if (m_charCase != TCharCase::Normal) {
            // A copy of the event carries the cased text, and its accepted state is passed back to
            // the original.
            QKeyEvent cased(event->type(), event->key(), event->modifiers(), Cased(text), event->isAutoRepeat(),
                            ushort(event->count()));
            QPlainTextEdit::keyPressEvent(&cased);
            event->setAccepted(cased.isAccepted());
            return;
        }
    } else if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !isReadOnly() && Room() < 1) {
        QApplication::beep();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TKvCaseMemo::insertFromMimeData(const QMimeData *source)
{
    if (!source || !source->hasText() || isReadOnly())
        return;
    // The paste is cased first, then cut to the room left.
    insertPlainText(Cased(source->text()).left(Room()));
}

QStringList TKvMemoDlg::TextToLines(const QString &text)
{
    QString normal = text;
    // Example: "a\r\nb\r" becomes "a\nb\n", then loses the final "\n" and splits to ["a","b"].
    // Empty text gives no lines.
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normal.replace(u'\r', u'\n');
    if (normal.isEmpty())
        return {};
    if (normal.endsWith(u'\n'))
        normal.chop(1);
    return normal.split(u'\n');
}

QString TKvMemoDlg::LinesToText(const QStringList &lines)
{
    QString text;
    // An empty list gives an empty string. TextToLines of the result returns the same lines.
    for (const QString &line : lines)
        text += line + u'\n';
    return text;
}

bool TKvMemoDlg::Execute()
{
    TKvCentredDialog form;
    form.setWindowTitle(m_title);
    // The size is fixed, so width and height below are the client area.
    form.setFixedSize(m_width, m_height);
    const int clientWidth = form.width();
    const int clientHeight = form.height();

    auto *memo = new TKvCaseMemo(&form);
    memo->setObjectName(QStringLiteral("mmoText"));
    memo->setFont(KvFixedFont(QStringLiteral("Courier New"), 10));
    memo->SetMaxLength(m_maxLength);
    memo->setReadOnly(m_readOnly);
    memo->SetCharCase(m_charCase);
    const bool horizontal = m_scrollBars == TScrollBars::Horizontal || m_scrollBars == TScrollBars::Both;
    const bool vertical = m_scrollBars == TScrollBars::Vertical || m_scrollBars == TScrollBars::Both;
    memo->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    memo->setLineWrapMode(m_wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    memo->setPlainText(m_lines.join(u'\n'));

    auto *ok = new QPushButton(form.style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), &form);
    ok->setObjectName(QStringLiteral("btnOk"));
    auto *cancel = new QPushButton(form.style()->standardIcon(QStyle::SP_DialogCancelButton),
                                   QStringLiteral("Cancelar"), &form);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // Both buttons share the larger natural size.
    const QSize button = ok->sizeHint().expandedTo(cancel->sizeHint());
    // Example with a 600x300 client and 80x25 buttons: OK at (425,265), Cancel at (510,265), and
    // the memo 580 wide and 245 high, ending 10 pixels above the buttons.
    ok->setGeometry(clientWidth - 2 * button.width() - 15, clientHeight - button.height() - 10, button.width(),
                    button.height());
    cancel->setGeometry(clientWidth - button.width() - 10, ok->y(), button.width(), button.height());
    memo->setGeometry(10, 10, clientWidth - 20, clientHeight - button.height() - 30);
    // Neither button becomes the default, so Return stays with the memo.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    QObject::connect(ok, &QPushButton::clicked, &form, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &form, &QDialog::reject);
    memo->setFocus();

    // QDialog closes with Cancel on Esc without Shift, Ctrl or Alt.
    if (form.exec() != QDialog::Accepted)
        return false;
    // On cancel Lines keep their earlier value.
    m_lines = TextToLines(memo->toPlainText());
    return true;
}

bool TKvMemoDlg::ClassExecute(const QString &title, QString &text)
{
    TKvMemoDlg dlg;
    dlg.SetTitle(title);
    dlg.SetLines(TextToLines(text));
    const bool ok = dlg.Execute();
    if (ok)
        text = LinesToText(dlg.Lines());
    return ok;
}
