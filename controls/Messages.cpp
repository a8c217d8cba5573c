/*
 * Runs every message box through ShowMessageBox: it maps the kind to an icon and a default
 * caption, adds the buttons chosen in the set from a table kept in TMsgButton order, picks the
 * default and Esc buttons, runs the box modally and maps the clicked button back to an answer.
 * TPlacedBox positions the box on the work area once its real size is known. The Ask and Show
 * helpers only fill the parameters. RaiseControlError moves the focus to the offending control,
 * selects its text and throws the message as an exception.
 */
#include "controls/Messages.h"

#include "controls/MessageBox.h"
#include "platform/WorkArea.h"
#include "util/Exceptions.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QShowEvent>

#include <array>
#include <utility>

namespace {

struct TButtonInfo {
    // Caption, with '&' before the mnemonic letter.
    const char16_t *text;
    // The role tells QMessageBox where to put the button among the others.
    QMessageBox::ButtonRole role;
    TMsgAnswer answer;
};

// Indexed by TMsgButton.
const std::array<TButtonInfo, 12> kButtons = {{
    {u"&Sim", QMessageBox::YesRole, TMsgAnswer::Yes},
    {u"&Não", QMessageBox::NoRole, TMsgAnswer::No},
    {u"OK", QMessageBox::AcceptRole, TMsgAnswer::OK},
    {u"Cancelar", QMessageBox::RejectRole, TMsgAnswer::Cancel},
    {u"&Anular", QMessageBox::RejectRole, TMsgAnswer::Abort},
    {u"&Repetir", QMessageBox::AcceptRole, TMsgAnswer::Retry},
    {u"&Ignorar", QMessageBox::AcceptRole, TMsgAnswer::Ignore},
    {u"&Todos", QMessageBox::YesRole, TMsgAnswer::All},
    {u"N&ão para todos", QMessageBox::NoRole, TMsgAnswer::NoToAll},
    {u"Sim para t&odos", QMessageBox::YesRole, TMsgAnswer::YesToAll},
    {u"A&juda", QMessageBox::HelpRole, TMsgAnswer::Help},
    {u"&Fechar", QMessageBox::RejectRole, TMsgAnswer::Close},
}};

QMessageBox::Icon IconOf(TMsgKind kind)
{
    switch (kind) {
    case TMsgKind::Warning: return QMessageBox::Warning;
    case TMsgKind::Error: return QMessageBox::Critical;
    case TMsgKind::Information: return QMessageBox::Information;
    case TMsgKind::Confirmation: return QMessageBox::Question;
    case TMsgKind::Custom: break;
    }
    // Custom boxes show no icon.
    return QMessageBox::NoIcon;
}

QString CaptionOf(TMsgKind kind)
{
    switch (kind) {
    case TMsgKind::Warning: return QStringLiteral("Aviso");
    case TMsgKind::Error: return QStringLiteral("Erro");
    case TMsgKind::Information: return QStringLiteral("Informação");
    case TMsgKind::Confirmation: return QStringLiteral("Confirmação");
    case TMsgKind::Custom: break;
    }
    // Custom boxes are titled with the application's name unless the caller gives a title.
    return QApplication::applicationName();
}

// Places itself once its final size is known, just before it appears.
class TPlacedBox final : public QMessageBox {
public:
    TPlacedBox(int offset, int vertical, int horizontal)
        : m_offset(offset), m_vertical(vertical), m_horizontal(horizontal)
    {
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        // The base class finishes its own show handling before the box is moved.
        QMessageBox::showEvent(event);
        // The rule works on the box's outer size, the size the user sees.
        PlaceOuterRect(this, [this](QSize size) {
            const QRect area = WorkAreaRect();
            return QPoint(Place(area.x(), ExclusiveRight(area), area.width(), size.width(), m_horizontal),
                          Place(area.y(), ExclusiveBottom(area), area.height(), size.height(), m_vertical));
        });
    }

private:
    // One coordinate: plStart puts the box offset pixels in from the area's start and plEnd offset
    // pixels in from its end; an area ending at 1920, a box 400 wide and offset 20 give 1500 for
    // plEnd.
    int Place(int start, int end, int extent, int size, int placement) const
    {
        switch (placement) {
        case plStart: return start + m_offset;
        case plEnd: return end - size - m_offset;
        default: return (extent - size) / 2;
        }
    }

    int m_offset;
    int m_vertical;
    int m_horizontal;
};

} // namespace

QString BoxText(const QString &msg)
{
    QString text = msg;
    // CRLF goes first so a Windows line end becomes one break, not two; then lone CRs become
    // breaks, so "a\r\nb\rc" shows three lines.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

TMsgAnswer ShowMessageBox(const TMessageBoxParams &params)
{
    TPlacedBox box(params.offset, params.vertical, params.horizontal);
    box.setWindowTitle(params.title.isNull() ? CaptionOf(params.kind) : params.title);
    box.setIcon(IconOf(params.kind));
    box.setTextFormat(Qt::PlainText);
    box.setText(BoxText(params.msg));

    // Null slots mark buttons not in the set; the default, Esc and answer lookups rely on that.
    std::array<QPushButton *, kButtons.size()> made{};
    for (std::size_t i = 0; i < kButtons.size(); ++i) {
        if (params.buttons.Contains(static_cast<TMsgButton>(i)))
            made[i] = box.addButton(QString::fromUtf16(kButtons[i].text), kButtons[i].role);
    }
    // A default button outside the set leaves QMessageBox's own choice.
    if (QPushButton *def = made[static_cast<std::size_t>(params.defaultButton)])
        box.setDefaultButton(def);
    // Esc answers Cancel, or else No, or else OK, as the program's users expect.
    for (TMsgButton b : {TMsgButton::Cancel, TMsgButton::No, TMsgButton::OK}) {
        if (QPushButton *esc = made[static_cast<std::size_t>(b)]) {
            box.setEscapeButton(esc);
            break;
        }
    }

    box.exec();
    const QAbstractButton *clicked = box.clickedButton();
    for (std::size_t i = 0; i < kButtons.size(); ++i) {
        // Only buttons made here can match; when none was clicked the answer is Cancel.
        if (clicked && made[i] == clicked)
            return kButtons[i].answer;
    }
    return TMsgAnswer::Cancel;
}

TMsgAnswer AskAt(const QString &msg, TMsgKind kind, TMsgButtons buttons, int offset, int vertical, int horizontal,
                 TMsgButton defaultButton)
{
    TMessageBoxParams params;
    params.msg = msg;
    params.kind = kind;
    params.buttons = buttons;
    params.offset = offset;
    params.vertical = vertical;
    params.horizontal = horizontal;
    params.defaultButton = defaultButton;
    return ShowMessageBox(params);
}

TMsgAnswer AskCentered(const QString &msg, TMsgKind kind, TMsgButtons buttons, TMsgButton defaultButton)
{
    return AskAt(msg, kind, buttons, 0, plCenter, plCenter, defaultButton);
}

TMsgAnswer ShowInfo(const QString &msg)
{
    return AskCentered(msg, TMsgKind::Information, {TMsgButton::OK}, TMsgButton::OK);
}

void ShowWarning(const QString &msg)
{
    // The warning beeps before its box appears.
    QApplication::beep();
    AskCentered(msg, TMsgKind::Warning, {TMsgButton::OK}, TMsgButton::OK);
}

namespace {

// The widget that really takes the focus: composite controls hand it to a proxy.
QWidget *FocusTarget(QWidget *control)
{
    QWidget *w = control;
    // Follows the chain of focus proxies to its end; the self check stops at a widget that proxies
    // to itself.
    while (w->focusProxy() && w->focusProxy() != w)
        w = w->focusProxy();
    return w;
}

void SelectAllText(QWidget *w)
{
    // Line edits, editable combos and spin boxes are selected directly; other widgets only when
    // they declare a selectAll() slot.
    if (auto *line = qobject_cast<QLineEdit *>(w)) {
        line->selectAll();
    } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
        if (QLineEdit *line = combo->lineEdit())
            line->selectAll();
    } else if (auto *spin = qobject_cast<QAbstractSpinBox *>(w)) {
        spin->selectAll();
    } else if (w->metaObject()->indexOfMethod("selectAll()") >= 0) {
        // Any other text control that offers the slot (text edits, our own typed edits).
        QMetaObject::invokeMethod(w, "selectAll", Qt::DirectConnection);
    }
}

void FocusControl(QWidget *control)
{
    if (!control)
        return;
    QWidget *target = FocusTarget(control);
    // A hidden, disabled or unfocusable control leaves the focus where it is; the caller still
    // raises the error.
    if (!control->isVisible() || !control->isEnabled() || !target->isVisible() || !target->isEnabled()
        || target->focusPolicy() == Qt::NoFocus)
        return;
    target->setFocus(Qt::OtherFocusReason);
    // The whole text is selected so the user can type over the bad value.
    SelectAllText(target);
}

} // namespace

void RaiseControlError(QWidget *control, const QString &msg)
{
    // A failure while focusing is swallowed so the caller still gets the exception carrying msg.
    try {
        FocusControl(control);
    } catch (...) {
        // The error itself matters more than where the focus ends up.
    }
    throw Exception(msg);
}

void RaiseControlErrorFmt(QWidget *control, const QString &pattern, const QStringList &args)
{
    // The arguments fill the pattern before the error is raised on the control.
    RaiseControlError(control, FormatPattern(pattern, args));
}
