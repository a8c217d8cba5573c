#pragma once
// Typed reads and writes of named values over two text primitives. Numbers use "." as the
// decimal separator and dates "/" and ":" as separators whatever the locale, so the stored
// text does not change with the user's regional settings.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <functional>

class TKvConfig {
public:
    using TReadEvent =
        std::function<void(const TKvConfig &sender, const QString &ident, const QString &defValue, QString &value)>;
    using TWriteEvent = std::function<void(TKvConfig &sender, const QString &ident, const QString &value)>;

    TKvConfig() = default;
    virtual ~TKvConfig() = default;
    TKvConfig(const TKvConfig &) = delete;
    TKvConfig &operator=(const TKvConfig &) = delete;

    const TReadEvent &OnRead() const { return m_onRead; }
    void SetOnRead(TReadEvent handler) { m_onRead = std::move(handler); }
    const TWriteEvent &OnWrite() const { return m_onWrite; }
    void SetOnWrite(TWriteEvent handler) { m_onWrite = std::move(handler); }

    QString ReadString(const QString &ident, const QString &defValue = QString()) const;

    // Text that is not a decimal integer gives defValue. With a range (inclusive), a value outside
    // it gives defValue when defValue lies inside, otherwise minValue; the same rule holds for
    // every ranged read below.
    int ReadInteger(const QString &ident, int defValue = 0) const;
    int ReadInteger(const QString &ident, int defValue, int minValue, int maxValue) const;

    double ReadFloat(const QString &ident, double defValue = 0) const;
    double ReadFloat(const QString &ident, double defValue, double minValue, double maxValue) const;

    // The default and bounds are cut to `decimals` places (toward zero); the stored value is not.
    double ReadDec(const QString &ident, int decimals) const;
    double ReadDec(const QString &ident, double defValue, int decimals) const;
    double ReadDec(const QString &ident, double defValue, double minValue, double maxValue, int decimals) const;

    // The locale's short date and long time patterns; the time is left out at midnight.
    // A null value stands for "no date" (the Windows zero date-time) and is stored as empty text;
    // a bare time is stored on day zero, 30/12/1899.
    QDateTime ReadDateTime(const QString &ident, const QDateTime &defValue = QDateTime()) const;
    QDateTime ReadDateTime(const QString &ident, const QDateTime &defValue, const QDateTime &minValue,
                           const QDateTime &maxValue) const;
    QDate ReadDate(const QString &ident, const QDate &defValue = QDate()) const;
    QDate ReadDate(const QString &ident, const QDate &defValue, const QDate &minValue, const QDate &maxValue) const;
    QTime ReadTime(const QString &ident, const QTime &defValue = QTime()) const;
    QTime ReadTime(const QString &ident, const QTime &defValue, const QTime &minValue, const QTime &maxValue) const;

    // "1" / "0"; any non-zero integer reads as true.
    bool ReadBool(const QString &ident, bool defValue = false) const;

    void WriteString(const QString &ident, const QString &value);
    void WriteInteger(const QString &ident, int value);
    void WriteFloat(const QString &ident, double value);
    void WriteDec(const QString &ident, double value, int decimals);
    void WriteDateTime(const QString &ident, const QDateTime &value);
    void WriteDate(const QString &ident, const QDate &value);
    void WriteTime(const QString &ident, const QTime &value);
    void WriteBool(const QString &ident, bool value);

protected:
    // The base versions only call the handlers; with no OnRead a read yields empty text.
    virtual void DoReadString(const QString &ident, const QString &defValue, QString &value) const;
    virtual void DoWriteString(const QString &ident, const QString &value);

private:
    TReadEvent m_onRead;
    TWriteEvent m_onWrite;
};
