#include "platform/naturalorder.h"

namespace quorlin::platform {

namespace {

// Qt's collator ignores numeric mode in the C locale, which is what a session started without
// a language (services, tests) has; English collation is the neutral stand-in.
QLocale collatingLocale(const QLocale &locale)
{
    if (locale.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

} // namespace

NaturalOrder::NaturalOrder() : NaturalOrder(QLocale()) {}

NaturalOrder::NaturalOrder(const QLocale &locale) : m_collator(collatingLocale(locale))
{
    m_collator.setNumericMode(true);
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

int NaturalOrder::compare(QStringView a, QStringView b) const
{
    if (const int order = m_collator.compare(a, b))
        return order;
    return a.compare(b);
}

} // namespace quorlin::platform
