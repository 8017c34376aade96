#include "platform/storedchanges.h"

#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/threading.h"

namespace quorlin::platform {

namespace {

// The notices this adapter passes on, in the order their signals come out.
const QStringList &storedNotices()
{
    static const QStringList names = {
        events::sourceSaved,         events::sourceProcessed,   events::sourceReprocessed,
        events::sourceRenamed,       events::sourceDeleted,     events::wikiUpdated,
        events::chatResponseCompleted, events::chatAttachmentsLinked, events::conversationRenamed,
        events::conversationDeleted, events::noteFoldersChanged, events::pendingDeletionsChanged,
        events::aiSettingsChanged,   events::authStateChanged,
    };
    return names;
}

void addOnce(QStringList &ids, const QVariant &value)
{
    if (value.typeId() == QMetaType::QString) {
        if (const QString id = value.toString(); !id.isEmpty() && !ids.contains(id))
            ids.append(id);
    } else if (value.typeId() == QMetaType::QStringList) {
        for (const QString &id : value.toStringList())
            addOnce(ids, id);
    }
}

// A text value of userInfo; empty when there is none or it is no text.
QString storedChangeText(const QVariantMap &userInfo, const QString &key)
{
    const QVariant value = userInfo.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

} // namespace

StoredChanges::StoredChanges(EventBus &bus, QObject *parent) : QObject(parent)
{
    Q_ASSERT(isGuiThread());
    connect(&bus, &EventBus::posted, this, &StoredChanges::take);
}

StoredChanges::~StoredChanges() = default;

StoredChanges &StoredChanges::instance()
{
    Q_ASSERT(isGuiThread());
    static StoredChanges *adapter = new StoredChanges(EventBus::instance(), &EventBus::instance());
    return *adapter;
}

void StoredChanges::take(const QString &name, const QVariantMap &userInfo, const QVariant &object)
{
    if (name == events::noteFolderMoved) {
        const QVariant from = userInfo.value(events::keys::from);
        const QVariant to = userInfo.value(events::keys::to);
        if (from.typeId() != QMetaType::QString || to.typeId() != QMetaType::QString)
            return;
        m_moves.append({from.toString(), to.toString()});
    } else if (name == events::captureSaved) {
        m_captureMessages.append(storedChangeText(userInfo, events::keys::message));
    } else if (storedNotices().contains(name)) {
        auto entry = std::find_if(m_pending.begin(), m_pending.end(),
                                  [&](const auto &pending) { return pending.first == name; });
        if (entry == m_pending.end()) {
            m_pending.append({name, {}});
            entry = m_pending.end() - 1;
        }
        addOnce(entry->second, object);
        addOnce(entry->second, userInfo.value(events::keys::id));
        addOnce(entry->second, userInfo.value(events::keys::conversationId));
        if (name == events::sourceProcessed || name == events::wikiUpdated) {
            const TitledNotice notice{storedChangeText(userInfo, events::keys::id),
                                      storedChangeText(userInfo, events::keys::title)};
            (name == events::sourceProcessed ? m_processed : m_wikis).append(notice);
        }
    } else {
        return;
    }
    // The bus's deliveries already queued run before this call, so they join this signal.
    if (!std::exchange(m_flushQueued, true))
        QMetaObject::invokeMethod(this, &StoredChanges::flush, Qt::QueuedConnection);
}

void StoredChanges::flush()
{
    m_flushQueued = false;
    const QList<QPair<QString, QStringList>> pending = std::exchange(m_pending, {});
    const QList<QPair<QString, QString>> moves = std::exchange(m_moves, {});
    const QList<TitledNotice> processed = std::exchange(m_processed, {});
    const QList<TitledNotice> wikis = std::exchange(m_wikis, {});
    const QStringList captureMessages = std::exchange(m_captureMessages, {});
    QHash<QString, QStringList> ids;
    for (const auto &[name, named] : pending)
        ids.insert(name, named);
    // A move first: who follows a folder retargets before the folder list drops the old path.
    for (const auto &[from, to] : moves)
        Q_EMIT noteFolderMoved(from, to);
    bool library = false;
    for (const QString &name : storedNotices()) {
        const auto found = ids.constFind(name);
        if (found == ids.constEnd())
            continue;
        library = library || events::libraryChangeNotifications.contains(name);
        const QStringList &named = *found;
        if (name == events::sourceSaved)
            Q_EMIT sourcesSaved(named);
        else if (name == events::sourceProcessed)
            Q_EMIT sourcesProcessed(named);
        else if (name == events::sourceReprocessed)
            Q_EMIT sourcesReprocessed(named);
        else if (name == events::sourceRenamed)
            Q_EMIT sourcesRenamed(named);
        else if (name == events::sourceDeleted)
            Q_EMIT sourcesDeleted(named);
        else if (name == events::wikiUpdated)
            Q_EMIT wikisUpdated(named);
        else if (name == events::chatResponseCompleted)
            Q_EMIT answersCompleted(named);
        else if (name == events::chatAttachmentsLinked)
            Q_EMIT attachmentsLinked(named);
        else if (name == events::conversationRenamed)
            Q_EMIT conversationsRenamed(named);
        else if (name == events::conversationDeleted)
            Q_EMIT conversationsDeleted(named);
        else if (name == events::noteFoldersChanged)
            Q_EMIT noteFoldersChanged();
        else if (name == events::pendingDeletionsChanged)
            Q_EMIT pendingDeletionsChanged();
        else if (name == events::aiSettingsChanged)
            Q_EMIT aiSettingsChanged();
        else if (name == events::authStateChanged)
            Q_EMIT authStateChanged();
        // What each notice said follows the ids of its kind.
        if (name == events::sourceProcessed)
            Q_EMIT sourcesProcessedTitled(processed);
        else if (name == events::wikiUpdated)
            Q_EMIT wikisUpdatedTitled(wikis);
    }
    if (!captureMessages.isEmpty())
        Q_EMIT capturesSaved(captureMessages);
    if (library)
        Q_EMIT libraryChanged();
}

} // namespace quorlin::platform
