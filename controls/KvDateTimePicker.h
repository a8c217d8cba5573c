#pragma once
// The labelled date picker: a date edit that may stay empty (no date entered), with a button
// that drops down a calendar. Two-digit years are read in the hundred years from Epoch on.
#include "controls/KvLabel.h"

#include <QDate>
#include <QDateTime>
#include <QLineEdit>
#include <functional>

class QCalendarWidget;
class QFrame;
class QToolButton;

class TKvwwDBDateTimePicker : public QLineEdit, public TKvLabelled {
    Q_OBJECT
public:
    using TNotify = std::function<void(TKvwwDBDateTimePicker *)>;

    explicit TKvwwDBDateTimePicker(QWidget *parent = nullptr);
    ~TKvwwDBDateTimePicker() override;

    // The text as shown; empty while no date is entered.
    QString Text() const { return text(); }
    bool IsNull() const { return text().trimmed().isEmpty(); }
    // The date the text holds: a null date when empty; a text that is no date raises
    // EConvertError.
    QDate Date() const;
    // A null date empties the picker.
    void SetDate(const QDate &date);
    // The date at midnight (invalid when empty).
    QDateTime DateTime() const;
    void Clear() { QLineEdit::clear(); }

    // Two-digit years fall in Epoch .. Epoch + 99.
    int Epoch() const { return m_epoch; }
    void SetEpoch(int epoch) { m_epoch = epoch; }
    bool ShowButton() const { return m_showButton; }
    void SetShowButton(bool show);
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool readOnly);

    // Reads a typed date: day, month and year in the locale's order separated by the date
    // separator (or "/", "-", "."), or the digits alone (dd, ddmm, ddmmyy, ddmmyyyy); the year
    // and the month may be left out.
    QDate ParseText(const QString &text) const;
    // The text the picker shows for a date: the locale's short date with four-digit years.
    static QString DateText(const QDate &date);

    // Runs when the user leaves the field, before the typed date is checked.
    void SetOnExit(TNotify handler) { m_onExit = std::move(handler); }

    QToolButton *Button() const { return m_button; }
    // The drop-down calendar (created on first use).
    QCalendarWidget *Calendar();
    bool IsDroppedDown() const;
    void DropDown();
    void CloseUp();

signals:
    // A date was chosen in the calendar.
    void CloseUpDate(const QDate &date);

protected:
    bool UsesDisabledColor() const override { return !isEnabled() || isReadOnly(); }
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool IsValidChar(QChar c) const;
    void UpdateButton();
    void DoExit();
    void CalendarChosen(const QDate &date);

    QToolButton *m_button = nullptr;
    QFrame *m_popup = nullptr;
    QCalendarWidget *m_calendar = nullptr;
    TNotify m_onExit;
    int m_epoch = 1950;
    bool m_showButton = true;
    bool m_entered = false;
};
