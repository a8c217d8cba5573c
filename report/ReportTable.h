#pragma once
// What a report file shows: columns with captions and kinds, and rows in the order the user
// sees them. The window hands over the grid's visible columns in the view's order and its
// sorted rows; the command line the data set's shown fields and its own order. Writers read
// cells through this interface only, so they keep no copy of the result.
#include <QDate>
#include <QString>
#include <QtGlobal>

// Rate: a percentage shown with four decimals, held like money in ten-thousandths.
enum class TReportColumnKind { Text, Money, Date, Rate };

// The number format of a rate column.
inline constexpr char kReportRateFormat[] = "#,##0.0000";

class TReportTable {
public:
    virtual ~TReportTable() = default;

    virtual int ColumnCount() const = 0;
    virtual QString Caption(int column) const = 0;
    virtual TReportColumnKind Kind(int column) const = 0;
    // The column's display width, in characters.
    virtual int DisplayWidth(int column) const = 0;

    virtual qint64 RowCount() const = 0;
    // `row` counts in display order, from 0. A null text or date shows as empty.
    virtual bool IsNull(qint64 row, int column) const = 0;
    // The text as the grid shows it ("1.234,50", "05/03/2025", "" for a null date).
    virtual QString DisplayText(qint64 row, int column) const = 0;
    // The same text appended to `out` (a table may write it without a string per cell).
    virtual void AppendDisplayText(qint64 row, int column, QString &out) const { out += DisplayText(row, column); }
    // Money and rate columns: the amount in ten-thousandths, exact (12,345 is 123450).
    virtual qint64 Amount(qint64 row, int column) const = 0;
    // Date columns: the date (invalid when null).
    virtual QDate Date(qint64 row, int column) const = 0;
};

// A table with the title it is shown under (a sheet's name in a workbook).
struct TNamedTable {
    QString Name;
    const TReportTable *Table = nullptr;
};
