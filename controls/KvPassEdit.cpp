/*
 * A masked password line edit whose text is hidden from clipboard, drag, input methods and
 * accessibility. A shared proxy style supplies each edit's own masking character. An accessible
 * factory, installed once per process, wraps every TKvPassEdit in an interface that reports no
 * value and ignores set-text requests.
 */
#include "controls/KvPassEdit.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QProxyStyle>

namespace {

// Draws the mask with each edit's own password character.
class TKvPasswordStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *ret) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter) {
            // Other widgets using this style get the base style's character.
            if (auto *edit = qobject_cast<const TKvPassEdit *>(widget))
                return edit->PasswordChar().unicode();
        }
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

QStyle *PasswordStyle()
{
    // One style is shared by every edit and parented to the application. The QPointer lets it be
    // recreated if it was destroyed.
    static QPointer<TKvPasswordStyle> style;
    if (!style) {
        style = new TKvPasswordStyle;
        style->setParent(qApp);
    }
    return style;
}

// What assistive technology (and any process talking to it) sees: a password field with a
// name, no text, and no way to set one.
class TKvPassEditAccessible : public QAccessibleWidget {
public:
    explicit TKvPassEditAccessible(QWidget *w) : QAccessibleWidget(w, QAccessible::EditableText) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return QString();
        return QAccessibleWidget::text(t);
    }
    void setText(QAccessible::Text, const QString &) override {}
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.passwordEdit = true;
        s.editable = true;
        return s;
    }
};

QAccessibleInterface *PassEditAccessibleFactory(const QString &, QObject *object)
{
    if (auto *edit = qobject_cast<TKvPassEdit *>(object))
        return new TKvPassEditAccessible(edit);
    return nullptr;
}

} // namespace

TKvPassEdit::TKvPassEdit(QWidget *parent) : QLineEdit(parent), TKvLabelled(this)
{
    // The static initializer runs once, so the factory is installed a single time however many
    // edits are built.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(PassEditAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    setEchoMode(QLineEdit::Password);
    setStyle(PasswordStyle());
    setDragEnabled(false);
    // Input methods are switched off, and the hints mark the text as hidden and sensitive for any
    // that still look.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    InitLabelled();
}

TKvPassEdit::~TKvPassEdit() = default;

QString TKvPassEdit::Password() const
{
    return QLineEdit::text();
}

void TKvPassEdit::SetPassword(const QString &password)
{
    QLineEdit::setText(password);
}

void TKvPassEdit::SetPasswordChar(QChar c)
{
    m_passwordChar = c;
    // The line edit reads the style's password character again only on a style change.
    QEvent styleChange(QEvent::StyleChange);
    // Without this event, an edit already showing would keep its old masking character.
    QApplication::sendEvent(this, &styleChange);
    update();
}

QVariant TKvPassEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // Text queries return empty, so an input method cannot read what surrounds the cursor.
    switch (query) {
    case Qt::ImSurroundingText:
    case Qt::ImCurrentSelection:
    case Qt::ImTextBeforeCursor:
    case Qt::ImTextAfterCursor: return QString();
    default: return QLineEdit::inputMethodQuery(query);
    }
}

#ifndef QT_NO_CONTEXTMENU
void TKvPassEdit::contextMenuEvent(QContextMenuEvent *event)
{
    // Only the commands that keep the password inside: undo, redo, delete, select all.
    QMenu *menu = createStandardContextMenu();
    // Actions are matched by their object names: cut and copy end up hidden and paste is shown,
    // while the other actions keep the state the standard menu gave them.
    for (QAction *a : menu->actions()) {
        const QString name = a->objectName();
        if (name == QLatin1String("edit-cut") || name == QLatin1String("edit-copy")
            || name == QLatin1String("edit-paste"))
            a->setVisible(name == QLatin1String("edit-paste"));
    }
    // popup does not block; the menu frees itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
#endif
