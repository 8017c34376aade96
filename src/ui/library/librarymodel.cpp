#include "ui/library/librarymodel.h"

#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/graphemes.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "storage/databasequeue.h"
#include "storage/sourcerepository.h"
#include "storage/wikirepository.h"

#include <QPointer>

namespace quorlin::ui::library {

using storage::Source;
using storage::SqlConnection;

LibraryModel::LibraryModel(Setup setup, QObject *parent)
    : QObject(parent), m_setup(std::move(setup)), m_reload(reloadDelay, *m_setup.calls)
{
    Q_ASSERT(m_setup.sources && m_setup.wikis);
    m_state.item = effectiveItem(m_setup.item);
    m_state.sortOrder =
        sortOrderFromName(platform::Settings::value(sortOrderKey).toString());
    if (m_setup.bus) {
        connect(m_setup.bus, &platform::EventBus::posted, this,
                [this](const QString &name) { onEvent(name); });
    }
    // One screen's choice of order shows in every other.
    connect(&platform::Settings::notifier(), &platform::SettingsNotifier::changed, this,
            [this](const QString &key) {
                if (key != sortOrderKey)
                    return;
                m_state.sortOrder =
                    sortOrderFromName(platform::Settings::value(sortOrderKey).toString());
                Q_EMIT changed();
            });
}

LibraryModel::~LibraryModel()
{
    m_reload.cancel();
    if (m_applySearchCall)
        m_applySearchCall->cancel();
}

void LibraryModel::load()
{
    const QSet<QString> hidden = m_setup.hiddenMemoIds ? m_setup.hiddenMemoIds() : QSet<QString>();
    auto read = m_setup.sources->dbQueue().read(
        [](SqlConnection &db) { return storage::SourceRepository::fetchAllNewestFirst(db); });
    if (read.ok()) {
        m_sources.clear();
        for (const Source &source : read.value()) {
            if (!hidden.contains(source.id))
                m_sources.append(source);
        }
    } else {
        logWarning(QStringLiteral("Failed to load sources: ") + read.error().description());
    }
    loadWikiMembership();
    Q_EMIT changed();
}

void LibraryModel::loadWikiMembership()
{
    const storage::WikiRepository &wikis = *m_setup.wikis;
    auto membership = wikis.dbQueue().read(
        [](SqlConnection &db) { return storage::WikiRepository::wikisBySource(db); });
    if (!membership.ok()) {
        logWarning(QStringLiteral("Failed to load wiki membership: ")
                   + membership.error().description());
        return;
    }
    m_state.wikiMembership = membership.value();
    auto count = wikis.dbQueue().read(
        [](SqlConnection &db) { return storage::WikiRepository::count(db); });
    if (!count.ok()) {
        logWarning(QStringLiteral("Failed to load wiki membership: ")
                   + count.error().description());
        Q_EMIT changed();
        return;
    }
    m_wikiCount = static_cast<int>(count.value());
    // A wiki filter cannot stay on while there is no page.
    if (m_wikiCount == 0)
        m_state.wikiFilter = WikiFilter::all;
    Q_EMIT changed();
}

void LibraryModel::onEvent(const QString &name)
{
    if (name == events::wikiUpdated) {
        m_reload.schedule(this, [this] { loadWikiMembership(); });
        return;
    }
    if (name == events::sourceSaved || name == events::sourceProcessed
        || name == events::sourceReprocessed || name == events::pendingDeletionsChanged
        || name == events::noteFoldersChanged)
        m_reload.schedule(this, [this] { load(); });
}

void LibraryModel::setKindFilter(KindFilter filter)
{
    m_state.kindFilter = filter;
    Q_EMIT changed();
}

void LibraryModel::setWikiFilter(WikiFilter filter)
{
    m_state.wikiFilter = filter;
    Q_EMIT changed();
}

void LibraryModel::setDateFilter(const std::optional<DateRangeFilter> &filter)
{
    m_state.dateFilter = filter;
    Q_EMIT changed();
}

void LibraryModel::setSortOrder(SortOrder order)
{
    m_state.sortOrder = order;
    platform::Settings::setValue(sortOrderKey, sortOrderName(order));
    Q_EMIT changed();
}

void LibraryModel::setSelectedIDs(const QSet<QString> &ids)
{
    m_state.selectedIDs = ids;
    Q_EMIT changed();
}

void LibraryModel::setSearchText(const QString &text)
{
    m_searchText = text;
    scheduleSearch(false);
}

void LibraryModel::submitSearch()
{
    scheduleSearch(true);
}

void LibraryModel::scheduleSearch(bool immediate)
{
    if (m_applySearchCall) {
        m_applySearchCall->cancel();
        m_applySearchCall.reset();
    }
    const QString text = m_searchText.trimmed();
    if (immediate || text.isEmpty()) {
        applySearch(text);
        return;
    }
    m_applySearchCall = m_setup.calls->callLater(searchApplyDelay, this, [this, text] {
        m_applySearchCall.reset();
        applySearch(text);
    });
}

void LibraryModel::applySearch(const QString &text)
{
    if (text == m_state.appliedSearch)
        return;
    m_state.appliedSearch = text;
    runSemanticSearch(text);
    Q_EMIT changed();
}

void LibraryModel::clearSemanticMatches()
{
    m_state.semanticMatchIDs.clear();
    m_wikiMatches.clear();
    m_semanticSearching = false;
}

void LibraryModel::runSemanticSearch(const QString &query)
{
    // Whatever runs now may no longer write.
    const quint64 generation = ++m_searchGeneration;
    const QString q = query.trimmed();
    if (platform::graphemeCount(q) < 2 || !m_setup.semanticSearch) {
        clearSemanticMatches();
        return;
    }
    m_semanticSearching = true;
    QPointer<LibraryModel> self(this);
    m_setup.semanticSearch(q, [self, generation](std::optional<SemanticMatches> matches,
                                                 QString error) {
        // The screen may be gone, or a newer search may have started.
        if (!self || generation != self->m_searchGeneration)
            return;
        self->m_semanticSearching = false;
        if (!matches) {
            logWarning(QStringLiteral("Semantic search failed: ") + error);
        } else {
            self->m_state.semanticMatchIDs = matches->memoIDs;
            self->m_wikiMatches = matches->wikis;
        }
        Q_EMIT self->changed();
    });
}

} // namespace quorlin::ui::library
