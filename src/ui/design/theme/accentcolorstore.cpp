/*
 * Turns the stored accent setting into a checked 24-bit value and caches it in m_hex. The
 * constructor fills the cache through storedHex(), and each settings change runs reload(), which
 * compares, stores and announces. hex() and color() read only the cache, so a new setting shows
 * once reload() has run.
 */
#include "ui/design/theme/accentcolorstore.h"

#include "platform/settings.h"
#include "platform/threading.h"

#include <QCoreApplication>
#include <QMetaType>
#include <QVariant>

namespace quorlin::ui::design {

namespace {

std::optional<quint32> accentValue(qint64 value)
{
    if (value < 0 || value > 0xFFFFFF)
        return std::nullopt;
    return static_cast<quint32>(value);
}

std::optional<quint32> accentValue(const QVariant &stored)
{
    // Chosen by stored type, not by convertibility: a bool or double would convert to a number but
    // falls to the default.
    switch (stored.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return accentValue(stored.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort: {
        // Checked before narrowing, since 0x100000001 would become 1 as a quint32.
        const qulonglong value = stored.toULongLong();
        return value > 0xFFFFFF ? std::nullopt : std::optional<quint32>(quint32(value));
    }
    case QMetaType::QString: {
        // Digits only: no sign, spaces, hex prefix or fraction, which toULongLong would accept
        // or round.
        const QString text = stored.toString();
        if (text.isEmpty())
            return std::nullopt;
        for (QChar c : text) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
        }
        bool ok = false;
        const qulonglong value = text.toULongLong(&ok);
        // ok is false when the digits overflow 64 bits. "15222815" gives 0xE8481F, while
        // "16777216" is one too large.
        if (!ok || value > 0xFFFFFF)
            return std::nullopt;
        return quint32(value);
    }
    default:
        return std::nullopt;
    }
}

} // namespace

AccentColorStore &AccentColorStore::shared()
{
    static AccentColorStore *store = [] {
        auto *created = new AccentColorStore;
        // First use may come from another thread; the move makes queued settings changes run
        // reload() on the application's thread.
        if (auto *app = QCoreApplication::instance(); app && created->thread() != app->thread())
            created->moveToThread(app->thread());
        return created;
    }();
    return *store;
}

AccentColorStore::AccentColorStore()
    : m_hex(storedHex())
{
    // Any key may be the accent's (or a whole reset); a reload that finds the same value is free.
    connect(&platform::Settings::notifier(), &platform::SettingsNotifier::changed, this,
            [this] { reload(); });
}

QColor AccentColorStore::color() const
{
    return QColor::fromRgb((m_hex >> 16) & 0xFF, (m_hex >> 8) & 0xFF, m_hex & 0xFF);
}

quint32 AccentColorStore::storedHex()
{
    return accentValue(platform::Settings::value(settingsKey)).value_or(defaultHex);
}

void AccentColorStore::reload()
{
    Q_ASSERT(isGuiThread());
    const quint32 value = storedHex();
    if (value == m_hex)
        return;
    // Stored before the signal, so slots that call hex() see the new value.
    m_hex = value;
    Q_EMIT hexChanged(m_hex);
}

} // namespace quorlin::ui::design
