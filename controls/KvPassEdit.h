#pragma once
// The labelled password edit. Its text is masked, and nothing outside the program's own calls
// can read or change it: no copy, cut or drag, nothing for input methods, and an accessible
// interface that neither exposes nor accepts the text.
#include "controls/KvLabel.h"

#include <QLineEdit>

class TKvPassEdit : public QLineEdit, public TKvLabelled {
    Q_OBJECT
public:
    explicit TKvPassEdit(QWidget *parent = nullptr);
    ~TKvPassEdit() override;

    // The program's own access to the password.
    QString Password() const;
    void SetPassword(const QString &password);
    QString Text() const { return Password(); }
    void SetText(const QString &text) { SetPassword(text); }

    // The masking character, "*" unless changed.
    QChar PasswordChar() const { return m_passwordChar; }
    void SetPasswordChar(QChar c);

    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool readOnly) { setReadOnly(readOnly); }

    // The plain-text paths of QLineEdit are closed on this class; use Password().
    QString text() const = delete;
    void setText(const QString &) = delete;
    QString selectedText() const = delete;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    bool UsesDisabledColor() const override { return !isEnabled() || isReadOnly(); }
#ifndef QT_NO_CONTEXTMENU
    void contextMenuEvent(QContextMenuEvent *event) override;
#endif

private:
    QChar m_passwordChar = u'*';
};
