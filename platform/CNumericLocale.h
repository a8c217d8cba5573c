#pragma once
// While it lives, C's printf family on this thread writes numbers with a '.' whatever the user's
// locale: a library that writes file formats with it (libxlsxwriter) would otherwise write
// "64,5" under a Brazilian locale, and the file would not open.
#include <QtGlobal>

#include <string>

#ifndef Q_OS_WIN
#include <clocale>
#include <locale.h>
#endif

class TCNumericLocale {
public:
    TCNumericLocale();
    ~TCNumericLocale();
    TCNumericLocale(const TCNumericLocale &) = delete;
    TCNumericLocale &operator=(const TCNumericLocale &) = delete;

private:
#ifdef Q_OS_WIN
    std::string m_previous; // empty: nothing changed
#else
    locale_t m_c = locale_t(0);
    locale_t m_previous = locale_t(0);
#endif
};
