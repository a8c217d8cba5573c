/*
 * Writes a live object tree as nested "object Name: TClass ... end" blocks, indented two spaces
 * per level. TWriter::Object writes the header line, then the widget's geometry, font and items,
 * then the properties the class declares itself, then the labelled-control settings, then each
 * child's block, and finally end. Single values go through KvFormTextValue and the helpers Quoted,
 * ListText, EnumText and FontStyle, which render strings, lists, enums and sets in the
 * description's notation. KvFormText starts the walk at the root and returns the text the writer
 * has built up.
 */
#include "forms/KvFormText.h"

#include "controls/KvEdit.h"
#include "controls/KvLabel.h"

#include <QAction>
#include <QColor>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaProperty>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <QWidget>

namespace {

QString Quoted(const QString &text)
{
    // 'abc''d'#13'e': quoted runs of printable characters, control characters as #code.
    if (text.isEmpty())
        return QStringLiteral("''");
    QString out;
    bool inQuote = false;
    // For a'b followed by a carriage return the loop gives 'a''b'#13: the quote is doubled inside
    // the quoted run, and the run is closed before the code.
    for (QChar c : text) {
        // Characters below 32 break out of the quoted run; all other characters, including
        // non-ASCII ones, stay inside it.
        if (c.unicode() < 32) {
            if (inQuote) {
                out += QLatin1Char('\'');
                inQuote = false;
            }
            out += QLatin1Char('#') + QString::number(c.unicode());
        } else {
            if (!inQuote) {
                out += QLatin1Char('\'');
                inQuote = true;
            }
            if (c == QLatin1Char('\''))
                out += QLatin1Char('\'');
            out += c;
        }
    }
    // Closes a run that trailing printable characters left open.
    if (inQuote)
        out += QLatin1Char('\'');
    return out;
}

// Puts each item on its own line, two spaces past indent, and places the closing parenthesis
// directly after the last item, so an empty list comes out as ().
QString ListText(const QStringList &items, const QString &indent)
{
    QString out = QStringLiteral("(");
    for (const QString &s : items)
        out += QLatin1Char('\n') + indent + QStringLiteral("  ") + Quoted(s);
    return out + QLatin1Char(')');
}

// Flag enums become a bracketed set, with the '|' separators from valueToKeys turned into ", ".
// Plain enums give their key name, or the bare number when the value has no key.
QString EnumText(const QMetaProperty &prop, const QVariant &value)
{
    const QMetaEnum e = prop.enumerator();
    const int v = value.toInt();
    if (e.isFlag()) {
        const QByteArray keys = e.valueToKeys(v);
        return QLatin1Char('[') + QString::fromLatin1(keys).replace(QLatin1Char('|'), QStringLiteral(", "))
               + QLatin1Char(']');
    }
    const char *key = e.valueToKey(v);
    return key ? QString::fromLatin1(key) : QString::number(v);
}

// Names only the styles that are switched on, so a regular font gives [].
QString FontStyle(const QFont &f)
{
    QStringList s;
    if (f.bold())
        s << QStringLiteral("fsBold");
    if (f.italic())
        s << QStringLiteral("fsItalic");
    if (f.underline())
        s << QStringLiteral("fsUnderline");
    if (f.strikeOut())
        s << QStringLiteral("fsStrikeOut");
    return QLatin1Char('[') + s.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Indexed by the integer LabelPos value; NameOf falls back to the number for values outside the
// table.
const char *const kPositionNames[] = {"poLeftTop",     "poLeftCenter",  "poLeftBottom",   "poRightTop",
                                      "poRightCenter", "poRightBottom", "poTopLeft",      "poTopCenter",
                                      "poTopRight",    "poBottomLeft",  "poBottomCenter", "poBottomRight"};
const char *const kDataTypeNames[] = {"dtCurrency", "dtDate", "dtDateTime",  "dtFloat",   "dtInteger",
                                      "dtString",   "dtTime", "dtShortTime", "dtTimeZone"};
const char *const kAlignmentNames[] = {"taLeftJustify", "taRightJustify", "taCenter"};

// Checks value against the array length N, which is 9 for kDataTypeNames, so a DataType of 9 or -1
// is written as the number.
template <std::size_t N>
QString NameOf(const char *const (&names)[N], int value)
{
    return value >= 0 && std::size_t(value) < N ? QString::fromLatin1(names[value]) : QString::number(value);
}

QString Bool(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

// Builds the description in out. Every method appends and none clears it, so each walk needs a new
// writer.
class TWriter {
public:
    QString out;

    void Line(int depth, const QString &text)
    {
        // Indents two spaces per level, so depth 3 gives six spaces.
        out += QString(depth * 2, QLatin1Char(' ')) + text + QLatin1Char('\n');
    }
    void Prop(int depth, const QString &name, const QString &value)
    {
        Line(depth, name + QStringLiteral(" = ") + value);
    }

    // Only an unnamed root takes its name from its class: class TMainForm gives "object MainForm:
    // TMainForm". Other unnamed objects are written as "object : TClass". Properties come before
    // the child blocks, so each block reads header, properties, children, end.
    void Object(const QObject *obj, int depth, bool isRoot)
    {
        const QString cls = QString::fromLatin1(obj->metaObject()->className());
        QString name = obj->objectName();
        if (name.isEmpty() && isRoot && cls.startsWith(QLatin1Char('T')))
            name = cls.mid(1);
        Line(depth, QStringLiteral("object ") + (name.isEmpty() ? QString() : name) + QStringLiteral(": ") + cls);
        const auto *w = qobject_cast<const QWidget *>(obj);
        if (w)
            WidgetProps(w, depth + 1, isRoot);
        ClassProps(obj, depth + 1);
        LabelledProps(obj, depth + 1);
        Children(obj, depth + 1);
        Line(depth, QStringLiteral("end"));
    }

    void Children(const QObject *obj, int depth)
    {
        // Children of Qt's internal parts (names starting with qt_ or _q_) are written at the same
        // depth as if they belonged to obj. Non-widget children appear only when they have a name.
        for (const QObject *child : obj->children()) {
            const QString name = child->objectName();
            const auto *cw = qobject_cast<const QWidget *>(child);
            if (name.startsWith(QLatin1String("qt_")) || name.startsWith(QLatin1String("_q_"))) {
                // Qt's own parts of a control: their contents belong to the control.
                if (cw && !cw->isWindow())
                    Children(child, depth);
                continue;
            }
            if (cw) {
                // Popups and other windows appear only when the program named them (menus).
                if (cw->isWindow() && name.isEmpty())
                    continue;
                Object(child, depth, false);
            } else if (!name.isEmpty()) {
                Object(child, depth, false);
            }
        }
    }

    // Top-level widgets write ClientWidth, ClientHeight, Caption and an explicit Visible. Child
    // widgets write Width and Height and mention Visible only when hidden, so a missing Visible
    // means visible.
    void WidgetProps(const QWidget *w, int depth, bool isRoot)
    {
        if (isRoot || w->isWindow()) {
            Prop(depth, QStringLiteral("Left"), QString::number(w->x()));
            Prop(depth, QStringLiteral("Top"), QString::number(w->y()));
            Prop(depth, QStringLiteral("ClientWidth"), QString::number(w->width()));
            Prop(depth, QStringLiteral("ClientHeight"), QString::number(w->height()));
            Prop(depth, QStringLiteral("Caption"), Quoted(w->windowTitle()));
            Prop(depth, QStringLiteral("Visible"), w->isVisible() ? QStringLiteral("True") : QStringLiteral("False"));
        } else {
            Prop(depth, QStringLiteral("Left"), QString::number(w->x()));
            Prop(depth, QStringLiteral("Top"), QString::number(w->y()));
            Prop(depth, QStringLiteral("Width"), QString::number(w->width()));
            Prop(depth, QStringLiteral("Height"), QString::number(w->height()));
            if (w->isHidden())
                Prop(depth, QStringLiteral("Visible"), QStringLiteral("False"));
        }
        // Enabled is written only when false, whether the widget was disabled itself or through an
        // ancestor.
        if (!w->isEnabledTo(w->parentWidget() ? w->parentWidget() : w) || !w->isEnabled())
            Prop(depth, QStringLiteral("Enabled"), QStringLiteral("False"));
        // The font is written for the root and for widgets that set their own, so inherited fonts
        // are not repeated at every level.
        if (isRoot || w->testAttribute(Qt::WA_SetFont)) {
            const QFont f = w->font();
            Prop(depth, QStringLiteral("Font.Name"), Quoted(f.family()));
            // Pixel-sized fonts become a negative Font.Height, so 13 px gives -13; point-sized
            // fonts give Font.Size.
            if (f.pixelSize() > 0)
                Prop(depth, QStringLiteral("Font.Height"), QString::number(-f.pixelSize()));
            else
                Prop(depth, QStringLiteral("Font.Size"), QString::number(f.pointSizeF()));
            Prop(depth, QStringLiteral("Font.Style"), FontStyle(f));
        }
        // A colour appears only when the palette was set explicitly and the background is filled,
        // or for the root.
        if (w->testAttribute(Qt::WA_SetPalette) && (w->autoFillBackground() || isRoot))
            Prop(depth, QStringLiteral("Color"), Quoted(w->palette().color(w->backgroundRole()).name()));
        if (!w->toolTip().isEmpty())
            Prop(depth, QStringLiteral("Hint"), Quoted(w->toolTip()));
        if (const auto *cb = qobject_cast<const QComboBox *>(w)) {
            QStringList items;
            for (int i = 0; i < cb->count(); ++i)
                items << cb->itemText(i);
            // Items are indented to the property's depth, so they line up under Items.Strings.
            Prop(depth, QStringLiteral("Items.Strings"), ListText(items, QString(depth * 2, QLatin1Char(' '))));
        } else if (const auto *lw = qobject_cast<const QListWidget *>(w)) {
            QStringList items;
            for (int i = 0; i < lw->count(); ++i)
                items << lw->item(i)->text();
            Prop(depth, QStringLiteral("Items.Strings"), ListText(items, QString(depth * 2, QLatin1Char(' '))));
        }
    }

    // The settings of the in-house labelled controls, which are not Qt properties.
    void LabelledProps(const QObject *obj, int depth)
    {
        // Objects without the labelled base return before anything is written. Edits add their
        // data settings after the label settings, and they omit DisplayFormat when it is empty.
        const auto *labelled = dynamic_cast<const TKvLabelled *>(obj);
        if (!labelled)
            return;
        Prop(depth, QStringLiteral("LabelCaption"), Quoted(labelled->LabelCaption()));
        Prop(depth, QStringLiteral("LabelPos"), NameOf(kPositionNames, labelled->LabelPos()));
        Prop(depth, QStringLiteral("LabelSpace"), QString::number(labelled->LabelSpace()));
        Prop(depth, QStringLiteral("LabelVisible"), Bool(labelled->LabelVisible()));
        if (const auto *edit = dynamic_cast<const TKvEdit *>(obj)) {
            Prop(depth, QStringLiteral("DataType"), NameOf(kDataTypeNames, edit->DataType()));
            Prop(depth, QStringLiteral("Alignment"), NameOf(kAlignmentNames, edit->Alignment()));
            if (!edit->DisplayFormat().isEmpty())
                Prop(depth, QStringLiteral("DisplayFormat"), Quoted(edit->DisplayFormat()));
            Prop(depth, QStringLiteral("Required"), Bool(edit->Required()));
            Prop(depth, QStringLiteral("StrZero"), QString::number(edit->StrZero()));
        }
    }

    // Properties declared below QWidget (or QObject) in the class chain: the control's own.
    void ClassProps(const QObject *obj, int depth)
    {
        const QMetaObject *mo = obj->metaObject();
        // Starting at the base class's property count skips every property inherited from QWidget
        // or QObject, such as geometry and objectName, which WidgetProps and the header already
        // cover.
        const int first = qobject_cast<const QWidget *>(obj) ? QWidget::staticMetaObject.propertyCount()
                                                             : QObject::staticMetaObject.propertyCount();
        for (int i = first; i < mo->propertyCount(); ++i) {
            const QMetaProperty prop = mo->property(i);
            if (!prop.isReadable() || !prop.isDesignable() || !prop.isStored())
                continue;
            // Read-only properties of Qt's classes are derived state; our own are kept.
            const bool own = QByteArray(prop.enclosingMetaObject()->className()).startsWith('T');
            // So a read-only property declared by a class named with T is written, while one
            // declared by a Qt class such as QLineEdit is dropped.
            if (!prop.isWritable() && !own)
                continue;
            QVariant value = prop.read(obj);
            // A masked edit keeps its text to itself here too.
            if (const auto *edit = qobject_cast<const QLineEdit *>(obj);
                edit && edit->echoMode() != QLineEdit::Normal && qstrcmp(prop.name(), "text") == 0)
                value = edit->displayText();
            // Enums go by name, string lists become indented lists, and everything else goes
            // through KvFormTextValue. A null result means the type has no notation, and the
            // property is left out.
            QString text;
            if (prop.isEnumType())
                text = EnumText(prop, value);
            else if (value.metaType().id() == QMetaType::QStringList)
                text = ListText(value.toStringList(), QString(depth * 2, QLatin1Char(' ')));
            else
                text = KvFormTextValue(value);
            if (text.isNull())
                continue;
            Prop(depth, QString::fromLatin1(prop.name()), text);
        }
    }
};

} // namespace

// Integers are written as plain digits, and floating values keep up to 15 significant digits, so
// 0.1 stays 0.1. Strings, dates, times, colours and key sequences become quoted text. Any other
// type returns a null string, which ClassProps takes as "skip".
QString KvFormTextValue(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong: return value.toString();
    case QMetaType::Double:
    case QMetaType::Float: return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QString: return Quoted(value.toString());
    case QMetaType::QChar: return Quoted(QString(value.toChar()));
    // A list passed in directly has no depth, so its items get only the two-space step.
    case QMetaType::QStringList: return ListText(value.toStringList(), QString());
    case QMetaType::QDate: return Quoted(value.toDate().toString(Qt::ISODate));
    case QMetaType::QTime: return Quoted(value.toTime().toString(Qt::ISODate));
    case QMetaType::QDateTime: return Quoted(value.toDateTime().toString(Qt::ISODate));
    case QMetaType::QColor: return Quoted(value.value<QColor>().name());
    case QMetaType::QKeySequence: return Quoted(value.value<QKeySequence>().toString(QKeySequence::PortableText));
    default: return QString();
    }
}

// A null root gives a null string. Otherwise the root is written at depth 0 and may take its name
// from its class.
QString KvFormText(const QObject *root)
{
    if (!root)
        return QString();
    TWriter writer;
    writer.Object(root, 0, true);
    return writer.out;
}
