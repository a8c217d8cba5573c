#pragma once
// The bytes of a text report file, gathered in blocks so a file of many rows costs few writes.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <functional>

class TReportOutput {
public:
    using TSink = std::function<void(QByteArrayView)>;
    explicit TReportOutput(TSink sink);

    // As UTF-8.
    void Append(QStringView text);
    // Bytes already UTF-8 (literals of this source).
    void AppendUtf8(QByteArrayView bytes)
    {
        m_buffer.append(bytes);
        Spill();
    }
    void Append(char c) { m_buffer.append(c); }
    // Text in an XML or HTML element or attribute: markup characters as references, CR and LF
    // as references so parsers keep them, and characters XML cannot hold as U+FFFD.
    void AppendEscaped(QStringView text);
    // Hands the rest to the sink.
    void Flush();

private:
    void Spill()
    {
        if (m_buffer.size() >= kBlock)
            Flush();
    }
    static constexpr qsizetype kBlock = 1 << 16;
    TSink m_sink;
    QByteArray m_buffer;
};

// An amount in ten-thousandths as a plain decimal number, exact: "-1234.5", "0".
QString ReportDecimalText(qint64 tenThousandths);
