/*
 * TReportOutput buffers UTF-8 bytes and hands them to its sink once a text append leaves 64 KiB or
 * more, and on Flush; Append(char) never spills. ReportDecimalText formats ten-thousandths with
 * integer arithmetic only, so no amount is rounded.
 */
#include "report/writers/ReportOutput.h"

#include "util/StrUtils.h"

#include <utility>

TReportOutput::TReportOutput(TSink sink) : m_sink(std::move(sink))
{
    // The 4096 bytes beyond kBlock give room for an append that carries the buffer past the block
    // just before Spill hands it on.
    m_buffer.reserve(kBlock + 4096);
}

void TReportOutput::Append(QStringView text)
{
    m_buffer += text.toUtf8();
    Spill();
}

void TReportOutput::AppendEscaped(QStringView text)
{
    qsizetype plain = 0; // start of the run not yet appended
    const auto flushRun = [&](qsizetype end) {
        if (end > plain)
            m_buffer += text.mid(plain, end - plain).toUtf8();
    };
    // Runs of plain characters are copied whole: for "a<b" the loop appends "a" then "&lt;", and
    // the last flushRun adds "b".
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t u = text[i].unicode();
        qsizetype len = 1;
        // A surrogate pair is one code point of two units; len makes both the loop and the next
        // run skip both of them.
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            u = QChar::surrogateToUcs4(text[i], text[i + 1]);
            len = 2;
        } else if (QChar::isSurrogate(u)) {
            // With u set to 0 the lone half falls to the default branch, where IsXmlChar decides
            // whether it is replaced.
            u = 0; // a lone half is no character
        }
        const char *ref = nullptr;
        switch (u) {
        case u'&': ref = "&amp;"; break;
        case u'<': ref = "&lt;"; break;
        case u'>': ref = "&gt;"; break;
        case u'"': ref = "&quot;"; break;
        case u'\r': ref = "&#13;"; break;
        case u'\n': ref = "&#10;"; break;
        default:
            if (!IsXmlChar(u))
                ref = "\xEF\xBF\xBD";
        }
        if (ref) {
            flushRun(i);
            m_buffer += ref;
            plain = i + len;
        }
        i += len - 1;
    }
    flushRun(text.size());
    Spill();
}

void TReportOutput::Flush()
{
    if (m_buffer.isEmpty())
        return;
    m_sink(m_buffer);
    m_buffer.clear();
}

QString ReportDecimalText(qint64 tenThousandths)
{
    const bool negative = tenThousandths < 0;
    // Through unsigned, so the most negative amount has its digits too.
    const quint64 magnitude = negative ? 0 - quint64(tenThousandths) : quint64(tenThousandths);
    // Example: -12345000 gives 1234 and fraction 5000, padded to "5000" and trimmed to "5", so
    // "-1234.5"; a fraction of 5 pads to "0005" and keeps its zeros.
    QString text = QString::number(magnitude / 10000);
    quint64 fraction = magnitude % 10000;
    if (fraction != 0) {
        QString digits = QString::number(fraction).rightJustified(4, u'0');
        while (digits.endsWith(u'0'))
            digits.chop(1);
        text += u'.' + digits;
    }
    return negative ? u'-' + text : text;
}
