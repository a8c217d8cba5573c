#include "platform/CNumericLocale.h"

#include <clocale>
#include <cstring>

#ifdef Q_OS_WIN

// The C runtime starts in the "C" locale and Qt leaves it there: only a changed one is set back.
TCNumericLocale::TCNumericLocale()
{
    const char *now = std::setlocale(LC_NUMERIC, nullptr);
    if (now && std::strcmp(now, "C") != 0) {
        m_previous = now;
        std::setlocale(LC_NUMERIC, "C");
    }
}

TCNumericLocale::~TCNumericLocale()
{
    if (!m_previous.empty())
        std::setlocale(LC_NUMERIC, m_previous.c_str());
}

#else

// This thread only, and only the numbers: messages and the rest keep the user's locale.
TCNumericLocale::TCNumericLocale()
{
    const locale_t base = duplocale(uselocale(locale_t(0)));
    if (base == locale_t(0))
        return;
    m_c = newlocale(LC_NUMERIC_MASK, "C", base);
    if (m_c == locale_t(0)) {
        freelocale(base);
        return;
    }
    m_previous = uselocale(m_c);
}

TCNumericLocale::~TCNumericLocale()
{
    if (m_c == locale_t(0))
        return;
    uselocale(m_previous);
    freelocale(m_c);
}

#endif
