#pragma once
// The labelled single-line edit that knows the type of the value it holds: it filters
// keystrokes by that type, rewrites the text into the type's canonical form when the user
// leaves the field, refuses an empty required field, shows a formatted display text while it
// does not have the focus and offers typed reads and writes.
#include "controls/KvLabel.h"
#include "controls/KvTypes.h"

#include <QDate>
#include <QDateTime>
#include <QLineEdit>
#include <QTime>
#include <functional>

// The case the letters of a TKvEdit are kept in.
enum TKvCharCase : std::uint8_t { ecNormal, ecUpperCase, ecLowerCase };

class TKvEdit : public QLineEdit, public TKvLabelled {
    Q_OBJECT
public:
    using TNotify = std::function<void(TKvEdit *)>;

    explicit TKvEdit(QWidget *parent = nullptr);
    ~TKvEdit() override;

    TKvAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TKvAlignment alignment);
    // Changing the type also aligns the display text: right for numbers, left otherwise.
    TKvDataType DataType() const { return m_dataType; }
    void SetDataType(TKvDataType dataType);
    // Numbers: a pattern such as "#,##0.00" (see FormatFloat); dates and times: a QDateTime
    // pattern such as "dd/MM/yyyy HH:mm"; time zones: a QTime pattern such as "hh:mm".
    QString DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString &format);
    bool Required() const { return m_required; }
    void SetRequired(bool required) { m_required = required; }
    // Width to which an all-digit text is zero-padded on validation (0: off).
    int StrZero() const { return m_strZero; }
    void SetStrZero(int width);
    bool TrimText() const { return m_trimText; }
    void SetTrimText(bool on) { m_trimText = on; }
    // True since the last successful Validate; any change of the text clears it.
    bool Validated() const { return m_validated; }
    void SetValidated(bool validated) { m_validated = validated; }
    bool ValidateOnExit() const { return m_validateOnExit; }
    void SetValidateOnExit(bool on) { m_validateOnExit = on; }
    // Characters a dtString edit accepts from the keyboard (empty: all).
    QString ValidChars() const { return m_validChars; }
    void SetValidChars(const QString &chars) { m_validChars = chars; }
    // Letters typed, pasted or written go into the text in this case; setting it converts the
    // text already there. ecNormal keeps them as they come.
    TKvCharCase CharCase() const { return m_charCase; }
    void SetCharCase(TKvCharCase charCase);
    // Select all text when the field is entered other than by a mouse click.
    bool AutoSelect() const { return m_autoSelect; }
    void SetAutoSelect(bool on) { m_autoSelect = on; }
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool readOnly) { setReadOnly(readOnly); }

    // Runs at the end of a successful Validate; an exception thrown there fails it.
    void SetOnValidate(TNotify handler) { m_onValidate = std::move(handler); }
    // Runs when the user leaves the field, before the field validates itself (so it sees the
    // text as typed). An exception thrown there is reported and skips the validation.
    void SetOnExit(TNotify handler) { m_onExit = std::move(handler); }

    // Typed access. None looks at DataType. Reads of an empty text give 0 (dates and times:
    // a null value); a text that does not convert raises EConvertError.
    QString AsString() const { return text(); }
    void SetAsString(const QString &value);
    // Rounded to 1/10000, ties to even.
    double AsCurrency() const;
    void SetAsCurrency(double value);
    QDate AsDate() const;
    void SetAsDate(const QDate &value);
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime &value);
    double AsFloat() const;
    void SetAsFloat(double value);
    int AsInteger() const;
    void SetAsInteger(int value);
    QTime AsTime() const;
    void SetAsTime(const QTime &value);
    QTime AsShortTime() const;
    void SetAsShortTime(const QTime &value);
    // Signed minutes; an empty text does not convert.
    int AsTimeZone() const;
    void SetAsTimeZone(int minutes);

    bool IsNull() const { return text().isEmpty(); }
    // What the edit shows while it does not have the focus; never raises.
    QString DisplayText() const;

    // Trims, zero-pads, checks Required, rewrites the text in canonical form and calls
    // OnValidate. On failure the edit takes the focus back and the error is rethrown.
    void Validate();
    // Rewrites a non-empty text in its type's canonical form; a conversion error is rethrown
    // when `raise` is set and otherwise leaves the text as typed.
    void FormatText(bool raise);
    // The keystroke filter: whether a typed character may go in.
    bool IsValidChar(QChar c) const;

protected:
    bool UsesDisabledColor() const override { return !isEnabled() || isReadOnly(); }
    // The per-character test the key handler applies; subclasses may refuse more.
    virtual bool AcceptChar(QChar c) const { return IsValidChar(c); }
    // Focus back to the field (when it can take it and is showing), all text selected.
    void TakeFocusBack();

    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void WriteText(const QString &text);
    void DoExit(Qt::FocusReason reason);

    TKvAlignment m_alignment = taLeftJustify;
    TKvDataType m_dataType = dtString;
    QString m_displayFormat;
    QString m_validChars;
    TNotify m_onValidate;
    TNotify m_onExit;
    int m_strZero = 0;
    TKvCharCase m_charCase = ecNormal;
    bool m_required = false;
    bool m_trimText = true;
    bool m_validated = false;
    bool m_validateOnExit = true;
    bool m_autoSelect = true;
    // The user is in the field: entered and not yet left (window switches do not count).
    bool m_entered = false;
};
