#pragma once
// The system's ANSI code page: the real one on Windows, Windows-1252 (the Brazilian offices'
// code page) elsewhere.
#include <QByteArray>
#include <QString>

// Characters the code page cannot represent become '?', its default character.
QByteArray AnsiEncode(const QString &text);

// Every byte has a character; the five unassigned ones map to the C1 controls of the same number,
// so decoding and encoding again gives the same bytes.
QString AnsiDecode(const QByteArray &bytes);
