/*
 * Builds and throws the program's exceptions. FormatPattern fills message patterns for
 * EFCreateError and RaiseErrorFmt, and ErrorDisplayText finishes a message for display.
 */
#include "util/Exceptions.h"

#include <QStringList>

// The UTF-8 copy lives as long as the exception, so what() can hand out its pointer.
Exception::Exception(const QString &message) : m_message(message), m_utf8(message.toStdString()) {}

EFCreateError::EFCreateError(const QString &fileName, const QString &reason)
    : Exception(FormatPattern(QStringLiteral("Cannot create file \"%s\". %s"), {fileName, reason})),
      m_fileName(fileName)
{
}

void RaiseCannotCreate(const QString &fileName, const QString &reason)
{
    throw EFCreateError(fileName, reason);
}

void RaiseError(const QString &message)
{
    throw Exception(message);
}

void RaiseErrorFmt(const QString &pattern, const QStringList &args)
{
    throw Exception(FormatPattern(pattern, args));
}

void Abort()
{
    throw EAbort();
}

// Arguments are taken in order whatever the letter. A placeholder with none left prints nothing,
// and a '%' before another character or at the end stays: "%s of %d%" with {"3"} gives "3 of %".
QString FormatPattern(const QString &pattern, const QStringList &args)
{
    QString out;
    out.reserve(pattern.size() + 32);
    qsizetype next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c != u'%' || i + 1 >= pattern.size()) {
            out += c;
            continue;
        }
        const QChar k = pattern.at(i + 1);
        if (k == u'%') {
            out += u'%';
            ++i;
        } else if (k == u's' || k == u'd' || k == u'u') {
            if (next < args.size())
                out += args.at(next);
            ++next;
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

QString ErrorDisplayText(const QString &message)
{
    // An empty message stays empty.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}
