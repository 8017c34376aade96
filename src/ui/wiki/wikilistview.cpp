/*
 * Keeps the page's widgets in step with a WikiListModel. User actions go to the model or to the
 * owner's callbacks; on the model's changed() signal, refresh() compares what the header, banner,
 * body and toast show with the model's state and rebuilds the parts that differ. Row ids reported
 * between two refreshes gather in m_changedRows, which the list reads before refresh() empties it.
 * The list is thrown away when another body takes its place, while the map is hidden and kept.
 * Deleting, merging and naming folders pass through window-modal dialogs that call the model once
 * the user has answered.
 */
#include "ui/wiki/wikilistview.h"

#include "platform/storedchanges.h"
#include "platform/eventnames.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/containers/quorlinemptystate.h"
#include "ui/design/painted/quorlinhairline.h"
#include "ui/design/containers/quorlinpageheader.h"
#include "ui/design/controls/quorlinsearchfield.h"
#include "ui/design/controls/quorlinsegmentedcontrol.h"
#include "ui/design/containers/quorlintoast.h"
#include "ui/design/theme/themedwidgets.h"
#include "ui/wiki/lintsuggestioncard.h"
#include "ui/wiki/newwikifolderdialog.h"
#include "ui/wiki/wikiattentionbanner.h"
#include "ui/wiki/wikibackbutton.h"
#include "ui/wiki/wikicolumnplacement.h"
#include "ui/wiki/wikifoldergroupview.h"
#include "ui/wiki/wikifolderprompt.h"
#include "ui/wiki/wikigraphpanel.h"
#include "ui/wiki/wikigraphview.h"
#include "ui/wiki/wikiliststates.h"
#include "ui/wiki/wikirowscard.h"
#include "ui/wiki/wikitoolsbutton.h"
#include "wiki/wikilistmenus.h"
#include "wiki/wikilistsections.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QShortcut>
#include <QVBoxLayout>

namespace quorlin::ui::wiki {

using design::AppTheme;
using quorlin::wiki::deleteWikiMessage;
using quorlin::wiki::deleteWikiTitle;
using quorlin::wiki::LintSuggestion;
using quorlin::wiki::WikiLayout;
using quorlin::wiki::WikiListBody;
using quorlin::wiki::WikiMenuAction;
using quorlin::wiki::WikiMenuItem;
using storage::Wiki;

namespace {

constexpr int columnWidth = 920;
constexpr int bandWidth = 1120;

// A padded column at most columnWidth wide at the leading side of a centred band at most
// bandWidth.
QWidget *inBand(QWidget *content, const QMargins &padding)
{
    // The outer stretches take only what the inner widget cannot use. On a page 1400 wide the
    // inner widget stops at 1120 and each stretch gets 140. With side paddings of 30 the content
    // is at most 920 - 30 - 30 = 860 wide, and the trailing stretch fills the remaining 200 of the
    // band, which keeps the content at the leading side.
    auto *band = new QWidget;
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(0, 0, 0, 0);
    auto *inner = new QWidget;
    inner->setMaximumWidth(bandWidth);
    auto *innerRow = new QHBoxLayout(inner);
    innerRow->setContentsMargins(padding);
    // The padding lies inside the column's width, as in the page header.
    content->setMaximumWidth(columnWidth - padding.left() - padding.right());
    innerRow->addWidget(content, 1);
    innerRow->addStretch(0);
    row->addStretch(0);
    row->addWidget(inner, 1);
    row->addStretch(0);
    return band;
}

} // namespace

WikiListView::WikiListView(WikiListModel *model, Callbacks callbacks,
                           services::UsageRecorder recordUsage, QWidget *parent)
    : QWidget(parent), m_model(model), m_callbacks(std::move(callbacks)), m_recordUsage(std::move(recordUsage))
{
    // The model must not be null: it is used without a check from here on. The reference that
    // model() hands out lasts only as long as the page.
    m_model->setParent(this);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    m_headerSlot = new QWidget;
    auto *headerSlot = new QVBoxLayout(m_headerSlot);
    headerSlot->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_headerSlot);

    // The toolbar stays for the page's life, so typing keeps the field's focus.
    auto *toolbar = new QWidget;
    auto *toolbarColumn = new QVBoxLayout(toolbar);
    toolbarColumn->setContentsMargins(0, 0, 0, 0);
    toolbarColumn->setSpacing(10);
    auto *searchRow = new QHBoxLayout;
    searchRow->setSpacing(6);
    m_search = new design::QuorlinSearchField(searchPlaceholder, 200);
    searchRow->addWidget(m_search, 1);
    m_tools = new WikiToolsButton;
    auto *menu = new QMenu(m_tools);
    // The menu is filled each time it opens, so the checked sort and the enabled state of the
    // relink entry are current without refresh() having to touch them.
    connect(menu, &QMenu::aboutToShow, this, &WikiListView::fillToolsMenu);
    m_tools->setMenu(menu);
    searchRow->addWidget(m_tools);
    toolbarColumn->addLayout(searchRow);
    m_bannerSlot = new QVBoxLayout;
    m_bannerSlot->setContentsMargins(0, 0, 0, 0);
    toolbarColumn->addLayout(m_bannerSlot);
    m_toolbar = inBand(toolbar, QMargins(30, 0, 30, 12));
    m_column->addWidget(m_toolbar);
    m_column->addWidget(new design::QuorlinHairline);

    auto *bodyHolder = new QWidget;
    m_bodySlot = new QVBoxLayout(bodyHolder);
    m_bodySlot->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(bodyHolder, 1);

    connect(m_search, &design::QuorlinSearchField::textChanged, m_model, &WikiListModel::setFilterText);
    auto *find = new QShortcut(QKeySequence::Find, this);
    // Ctrl+F works only while the focus is on the page or one of its children, so it does not take
    // the key from other widgets in the same window.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, &WikiListView::focusSearch);
    // The rows model follows changed() first (the model connects it when it is made), so its
    // ranges are in before the page looks at them.
    const WikiRowsModel *rows = &m_model->rows();
    // Both ends of the range count: rows 2 to 4 record three ids. Ids are kept instead of row
    // numbers because a later insertion or removal before the refresh would shift the numbers.
    // Removed rows need no record, since refreshList() no longer finds them in the model.
    const auto rowsChanged = [this, rows](int first, int last) {
        for (int row = first; row <= last; ++row)
            m_changedRows.insert(rows->rows().at(row).wiki.id);
    };
    connect(rows, &QAbstractItemModel::rowsInserted, this,
            [rowsChanged](const QModelIndex &, int first, int last) { rowsChanged(first, last); });
    connect(rows, &QAbstractItemModel::dataChanged, this,
            [rowsChanged](const QModelIndex &from, const QModelIndex &to) { rowsChanged(from.row(), to.row()); });
    // A reset carries no range, so a flag stands for all rows until refreshList() turns it into
    // ids.
    connect(rows, &QAbstractItemModel::modelReset, this, [this] { m_everyRowChanged = true; });
    connect(m_model, &WikiListModel::changed, this, &WikiListView::refresh);
    connect(m_model, &WikiListModel::toastChanged, this, &WikiListView::rebuildToast);
    // The one place the list hears of stored changes.
    platform::StoredChanges &changes = platform::StoredChanges::instance();
    connect(&changes, &platform::StoredChanges::wikisUpdated, this, [this](const QStringList &ids) {
        // A notice that names no page may concern any.
        if (ids.isEmpty())
            m_model->wikiUpdated(QString());
        for (const QString &id : ids)
            m_model->wikiUpdated(id);
    });
    connect(&changes, &platform::StoredChanges::pendingDeletionsChanged, this,
            [this] { m_model->pendingDeletionsChanged(); });
    design::followTheme(this);
    // Fills the slots from the model's state at once, so there is a header and a body before the
    // page is first shown. Reading the data waits for showEvent().
    refresh();
}

void WikiListView::focusSearch()
{
    m_search->setFocused(true);
}

void WikiListView::applyPendingFolder()
{
    m_model->applyPendingFolder();
}

void WikiListView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Only a show made by the program, such as switching to this page, reloads.
    if (!event->spontaneous()) {
        m_model->reload();
        m_model->applyPendingFolder();
    }
}

void WikiListView::refresh()
{
    // Typing reaches the model through textChanged, so the two texts normally agree already. The
    // field is written only when the filter text was changed from somewhere else.
    if (m_search->text() != m_model->filter().text)
        m_search->setText(m_model->filter().text);
    m_toolbar->setVisible(!m_model->wikis().isEmpty());
    m_tools->setRelinking(m_model->isRelinking());
    m_tools->setToolTip(m_model->toolsHelp());
    refreshHeader();
    refreshBanner();
    refreshBody();
    rebuildToast();
    // Must come after refreshBody(): refreshList() reads these ids to know which rows to build
    // again, and clearing them earlier would leave old rows on screen. When another body shows,
    // the ids can be dropped too, because a list built later starts from the model's current rows.
    m_changedRows.clear();
    m_everyRowChanged = false;
}

void WikiListView::refreshHeader()
{
    const bool named = m_model->filter().folder.kind() == quorlin::wiki::WikiFilter::FolderScope::Kind::named;
    const bool switches = m_model->wikis().size() >= 2;
    // A snapshot of what the header depends on. Anything new that the header shows has to be added
    // here as well, or a change in it alone would not rebuild the header.
    const QVariant shows = QVariantList{m_model->headerTitle(), m_model->countLine(), named, switches,
                                        int(m_model->effectiveLayout())};
    if (m_header && shows == m_headerShows)
        return;
    m_headerShows = shows;
    retireWikiWidget(m_header);
    QWidget *eyebrow = nullptr;
    if (named) {
        // Pages dropped on the back button are passed on without a folder, the same std::nullopt
        // that runMenuItem() uses to move a page out of its folder.
        auto *back = new WikiBackButton([this](const QStringList &ids) {
            return m_model->handleWikiDrop(ids, std::nullopt);
        });
        connect(back, &QAbstractButton::clicked, m_model, &WikiListModel::showAllFolders);
        eyebrow = back;
    }
    QList<QWidget *> actions;
    if (switches) {
        auto *layouts = new design::QuorlinSegmentedControl;
        QList<design::QuorlinSegment> segments;
        for (WikiLayout layout : quorlin::wiki::allWikiLayouts())
            segments.append({QVariant(int(layout)), quorlin::wiki::label(layout)});
        layouts->setSegments(segments);
        // Set before the signal is connected, so showing the current layout cannot come back as a
        // choice by the user.
        layouts->setSelection(int(m_model->effectiveLayout()));
        connect(layouts, &design::QuorlinSegmentedControl::selectionChosen, m_model,
                [this](const QVariant &value) { m_model->setLayout(WikiLayout(value.toInt())); });
        actions.append(layouts);
    }
    auto *create = new design::QuorlinButton(newWikiText, design::QuorlinButtonStyle::solid(12.5));
    create->setToolTip(QStringLiteral("정리할 메모를 골라 새 위키를 만들어요"));
    connect(create, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.createWiki)
            m_callbacks.createWiki();
    });
    actions.append(create);
    m_header = new design::QuorlinPageHeader(m_model->headerTitle(), m_model->countLine(), columnWidth,
                                             eyebrow, actions);
    m_headerSlot->layout()->addWidget(m_header);
}

void WikiListView::refreshBanner()
{
    const QSet<QString> attention = m_model->attentionIds();
    const bool active = m_model->filter().attention;
    // The banner stays while its filter is on, even when no page needs attention any more. It is
    // the button that switches the filter, so hiding it then would leave the filter on without its
    // toggle.
    const bool shown = !attention.isEmpty() || active;
    const QStringList reasons =
        shown ? quorlin::wiki::attentionBannerReasons(m_model->wikis(), m_model->suggestions()) : QStringList();
    // No banner is stored as an invalid QVariant, which is also the initial value of
    // m_bannerShows. A page with nothing to report therefore returns below without building or
    // retiring anything.
    const QVariant shows = shown ? QVariant(QVariantList{attention.size(), reasons, active}) : QVariant();
    if (shows == m_bannerShows && bool(m_banner) == shown)
        return;
    m_bannerShows = shows;
    retireWikiWidget(m_banner);
    m_banner = nullptr;
    if (!shown)
        return;
    auto *banner = new WikiAttentionBanner(attention.size(), reasons, active);
    connect(banner, &QAbstractButton::clicked, m_model, &WikiListModel::toggleAttention);
    m_banner = banner;
    m_bannerSlot->addWidget(m_banner);
}

WikiListView::BodyKind WikiListView::bodyKind() const
{
    // The order of the checks matters: emptiness means nothing before the first read, and the
    // links count only in the map layout. A filter that matches nothing in the list layout still
    // gives BodyKind::list, because refreshList() places that empty state inside the list, where
    // lint cards can share the column.
    if (!m_model->isLoaded())
        return BodyKind::blank;
    if (m_model->isEmptyPage())
        return BodyKind::emptyPage;
    if (m_model->effectiveLayout() != WikiLayout::map)
        return BodyKind::list;
    const bool active = m_model->filter().isActive();
    if (active && m_model->rows().rowCount() == 0)
        return BodyKind::mapFilterEmpty;
    // Missing links replace the map only without a filter. If a filter leaves three pages with no
    // links between them, the result is still the map, showing those three.
    if (!active && m_model->visibleLinks().isEmpty())
        return BodyKind::mapNoLinks;
    return BodyKind::map;
}

void WikiListView::refreshBody()
{
    const BodyKind kind = bodyKind();
    // Only the no-links state depends on the relink, because its button is enabled or disabled
    // when it is built. Counting the flag for that kind alone rebuilds the state when a relink
    // starts or ends and leaves a list or map in place.
    const bool relinking = kind == BodyKind::mapNoLinks && m_model->isRelinking();
    if (m_body && m_bodyKind == kind && m_bodyRelinking == relinking) {
        if (kind == BodyKind::list)
            refreshList();
        else if (kind == BodyKind::map)
            m_graph->setGraph(m_model->visibleWikis(), m_model->visibleLinks());
        return;
    }
    // The map keeps its zoom, offset and selection while another body shows: it is hidden, not
    // replaced.
    if (m_body && m_body != m_mapHolder)
        retireWikiWidget(m_body);
    // Has to happen before buildBody(). refreshList() reuses whatever m_lintCards, m_flatCard and
    // m_groups still hold, and those widgets belong to the list just retired.
    if (m_list && m_body == m_list)
        dropListParts();
    if (m_mapHolder)
        m_mapHolder->hide();
    QWidget *next = buildBody(kind);
    m_bodyKind = kind;
    m_bodyRelinking = relinking;
    // The map holder is already in the slot when it comes back, while the other bodies are new and
    // still have to be added.
    if (m_bodySlot->indexOf(next) < 0)
        m_bodySlot->addWidget(next);
    m_body = next;
    next->show();
}

QWidget *WikiListView::buildBody(BodyKind kind)
{
    const auto filterEmpty = [this] { return makeWikiFilterEmptyState([this] { m_model->clearFilter(); }); };
    switch (kind) {
    case BodyKind::blank:
        // Blank until the first read is back: neither an empty state nor rows that are not true.
        return new QWidget;
    case BodyKind::emptyPage:
        return makeEmptyWikiPage([this] {
            if (m_callbacks.createWiki)
                m_callbacks.createWiki();
        });
    case BodyKind::mapFilterEmpty:
        return filterEmpty();
    case BodyKind::mapNoLinks:
        return makeWikiNoLinksState(m_model->isRelinking(), [this] { m_model->startRelink(); });
    case BodyKind::map:
        // Made on first use and kept in the members from then on, so a page whose map is never
        // opened does not build one.
        if (!m_graph) {
            m_mapHolder = new QWidget;
            auto *padding = new QVBoxLayout(m_mapHolder);
            padding->setContentsMargins(20, 20, 20, 20);
            m_graph = new WikiGraphView(
                [this](const Wiki &wiki) { m_model->openFromMap(wiki.id); }, 56, m_recordUsage);
            padding->addWidget(m_graph);
        }
        // Needed for a kept map too: refreshBody() updates the graph only while it shows, so it
        // may have missed changes while hidden.
        m_graph->setGraph(m_model->visibleWikis(), m_model->visibleLinks());
        return m_mapHolder;
    case BodyKind::list:
        break;
    }
    return buildList();
}

QWidget *WikiListView::buildList()
{
    auto *column = new QWidget;
    m_listColumn = new QVBoxLayout(column);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    m_listColumn->setSpacing(12);
    // m_listColumn has to be set by now, since refreshList() places its items there. The other
    // list members are empty at this point, so each card and group is built new.
    refreshList();
    m_list = new QScrollArea;
    m_list->setFrameShape(QFrame::NoFrame);
    // The band follows the viewport's width, which lets the limits and stretches of inBand() work;
    // the list then scrolls only vertically.
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QWidget *band = inBand(column, QMargins(30, 16, 30, 16));
    band->setAutoFillBackground(false);
    m_list->setWidget(band);
    // setWidget turns the content's own background on; the page's surface shows through.
    band->setAutoFillBackground(false);
    m_list->viewport()->setAutoFillBackground(false);
    return m_list;
}

void WikiListView::dropListParts()
{
    // The parts are the list's children and go with it; an unplaced groups column is ours.
    if (m_groupsColumn && !m_groupsColumn->parent())
        delete m_groupsColumn;
    m_groupsColumn = nullptr;
    m_groups.clear();
    m_lintCards.clear();
    m_filterEmpty = nullptr;
    m_flatCard = nullptr;
    m_listColumn = nullptr;
    m_list = nullptr;
}

// Matches the parts on screen with the model. A lint card or group that still applies is taken out
// of its member collection and reused, missing ones are built, and what is left in the collection
// is retired. Everything is placed in the column in one go at the end, so the order of items is
// the order on screen.
void WikiListView::refreshList()
{
    // The rows as the item model holds them now; every range it reported is in m_changedRows.
    const WikiRowsModel &model = m_model->rows();
    QList<Wiki> shown;
    WikiRowsCard::Rows rows{{}, {}, m_model->folders()};
    for (const WikiRowsModel::Row &row : model.rows()) {
        shown.append(row.wiki);
        rows.relatedCounts.insert(row.wiki.id, row.relatedCount);
        if (row.needsAttention)
            rows.attentionIds.insert(row.wiki.id);
    }
    // A copy, because after a reset the ids of all shown pages are added for this pass only;
    // refresh() clears the members itself.
    QSet<QString> changed = m_changedRows;
    if (m_everyRowChanged)
        for (const Wiki &wiki : std::as_const(shown))
            changed.insert(wiki.id);
    // One decision for the whole list, taken from the filter and the counts. The branches below
    // build or update the part named by section.body and retire the parts of the other two.
    const quorlin::wiki::WikiListSection section = quorlin::wiki::wikiListSection(
        m_model->filter(), shown.size(), m_model->suggestions().size(), m_model->folders().size());
    QList<WikiColumnItem> items;

    // The lint cards: a card stays while its suggestion reads the same.
    QList<LintSuggestionCard *> cards;
    const QList<LintSuggestion> suggestions = section.showsCards ? m_model->suggestions() : QList<LintSuggestion>();
    for (const LintSuggestion &suggestion : suggestions) {
        LintSuggestionCard *card = nullptr;
        for (LintSuggestionCard *built : std::as_const(m_lintCards))
            if (built->suggestion() == suggestion)
                card = built;
        if (!card) {
            LintSuggestionCard::Callbacks callbacks;
            callbacks.merge = [this](const LintSuggestion &s) { askMerge(s); };
            callbacks.deleteOrphan = [this](const LintSuggestion &s) {
                // A page deleted elsewhere meanwhile asks nothing.
                m_model->orphanToDelete(s, [this](const std::optional<Wiki> &wiki) {
                    if (wiki)
                        askDelete(*wiki);
                });
            };
            callbacks.dismiss = [this](const LintSuggestion &s) { m_model->dismissSuggestion(s); };
            card = new LintSuggestionCard(suggestion, std::move(callbacks));
        }
        // A reused card leaves m_lintCards, so the loop below retires exactly those without a
        // suggestion. It also means that of two equal suggestions the second cannot claim the
        // first one's card and gets its own. For a new card there is nothing to remove.
        m_lintCards.removeOne(card);
        cards.append(card);
        items.append(card);
    }
    for (LintSuggestionCard *gone : std::as_const(m_lintCards))
        retireWikiWidget(gone);
    m_lintCards = cards;

    const auto open = [this](const Wiki &wiki) {
        if (m_callbacks.openWiki)
            m_callbacks.openWiki(wiki);
    };
    if (section.body == WikiListBody::filterEmpty) {
        if (!m_filterEmpty)
            m_filterEmpty = makeWikiFilterEmptyState([this] { m_model->clearFilter(); });
        items.append(m_filterEmpty);
    } else {
        // The member is nulled in the same step, so the next pass that needs this state builds a
        // new one instead of placing a retired widget.
        retireWikiWidget(std::exchange(m_filterEmpty, nullptr));
    }

    if (section.body == WikiListBody::flat) {
        if (m_flatCard)
            m_flatCard->showWikis(shown, section.rowsShowFolder, rows, changed);
        else
            m_flatCard = new WikiRowsCard(
                shown, section.rowsShowFolder, rows,
                {open, [this](const WikiMenuItem &item, const Wiki &wiki) { runMenuItem(item, &wiki); }});
        items.append(m_flatCard);
    } else {
        retireWikiWidget(std::exchange(m_flatCard, nullptr));
    }

    // The folder groups, by key: a group kept shows its new state, its unchanged rows kept.
    QHash<QString, WikiFolderGroupView *> groups;
    QList<WikiColumnItem> groupItems;
    if (section.body == WikiListBody::groups) {
        for (const quorlin::wiki::WikiFolderGroup &group :
             quorlin::wiki::wikiFolderGroups(m_model->folders(), shown, m_model->dropTarget().has_value())) {
            const bool collapsed = m_model->collapsed().contains(group.key);
            // With no drop target the optional is empty and equals no key, so no group is marked.
            const bool target = m_model->dropTarget() == group.key;
            // take() removes the view from m_groups, so the views still there after the loop are
            // those whose folder group is gone.
            WikiFolderGroupView *view = m_groups.take(group.key);
            if (view) {
                view->showGroup(group, collapsed, target, rows, changed);
            } else {
                WikiFolderGroupView::Callbacks callbacks;
                callbacks.toggle = [this](const QString &key) { m_model->toggleCollapsed(key); };
                callbacks.dropHover = [this](const QString &key, bool hovering) {
                    m_model->setDropHover(key, hovering);
                };
                callbacks.drop = [this](const QStringList &ids, const std::optional<QString> &folder) {
                    return m_model->handleWikiDrop(ids, folder);
                };
                callbacks.open = open;
                callbacks.menu = [this](const WikiMenuItem &item, const Wiki *wiki) { runMenuItem(item, wiki); };
                view = new WikiFolderGroupView(group, collapsed, target, rows, std::move(callbacks));
            }
            // The hash serves only to find a view by its key on the next pass. The order on screen
            // comes from groupItems, as a QHash keeps none.
            groups.insert(group.key, view);
            groupItems.append(view);
        }
    }
    for (WikiFolderGroupView *gone : std::as_const(m_groups))
        retireWikiWidget(gone);
    m_groups = groups;
    if (!groupItems.isEmpty()) {
        if (!m_groupsColumn) {
            m_groupsColumn = new QVBoxLayout;
            // Groups stand 16 apart while the list's own column uses 12, which takes a nested
            // layout.
            m_groupsColumn->setSpacing(16);
        }
        items.append(m_groupsColumn);
    }
    // Must run before the groups column is deleted: without groups the column is missing from
    // items, and this call takes it out of the list.
    placeInWikiColumn(m_listColumn, items, true);
    if (m_groupsColumn) {
        if (groupItems.isEmpty()) {
            delete std::exchange(m_groupsColumn, nullptr); // taken out of the list above
        } else {
            placeInWikiColumn(m_groupsColumn, groupItems, false);
        }
    }
}

void WikiListView::rebuildToast()
{
    // Both toastChanged and refresh() lead here, so a toast that is already showing must be left
    // alone when nothing about it changed.
    if (m_shownToast == m_model->toast())
        return;
    m_shownToast = m_model->toast();
    retireWikiWidget(m_toast);
    m_toast = nullptr;
    if (!m_shownToast)
        return;
    m_toast = new design::QuorlinToast(m_shownToast->text, true,
                                       m_shownToast->failure ? design::QuorlinToast::Kind::failure
                                                             : design::QuorlinToast::Kind::success,
                                       this);
    // The toast is in no layout and is created while the page may already be visible, when a new
    // child stays hidden until shown. raise() puts it above the header and body.
    m_toast->show();
    m_toast->raise();
    placeToast();
}

void WikiListView::placeToast()
{
    if (!m_toast)
        return;
    // Keeps 20 free on each side, but never goes below 120. With a hint of 500, a page 800 wide
    // gives 500 at x = 150, a page 300 wide gives 260 at x = 20, and a page 130 wide gives 120 at
    // x = 5. The height follows from the width because the text may wrap; the lower edge stays 26
    // above the page's.
    const int width = std::min(m_toast->sizeHint().width(), std::max(120, this->width() - 40));
    const int height = m_toast->heightForWidth(width);
    m_toast->setGeometry((this->width() - width) / 2, this->height() - 26 - height, width, height);
}

void WikiListView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout moves the toast, so it has to be placed again whenever the page's size changes.
    placeToast();
}

void WikiListView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The colour is read at each paint, so a repaint after a theme change is enough to show the
    // new one.
    painter.fillRect(rect(), AppTheme::surface.current());
}

QList<QAction *> WikiListView::toolsActions()
{
    // Filling clears the menu first, so actions returned by an earlier call must not be used after
    // this one or after the menu has opened again.
    fillToolsMenu();
    return m_tools->menu()->actions();
}

void WikiListView::fillToolsMenu()
{
    QMenu *menu = m_tools->menu();
    menu->clear();
    if (m_model->effectiveLayout() == WikiLayout::list) {
        menu->addSection(QStringLiteral("정렬"));
        // An action group is exclusive by default, so checking one sort unchecks the one before.
        auto *group = new QActionGroup(menu);
        for (quorlin::wiki::WikiSort sort : quorlin::wiki::allWikiSorts()) {
            QAction *action = menu->addAction(quorlin::wiki::label(sort));
            action->setCheckable(true);
            action->setChecked(sort == m_model->sort());
            group->addAction(action);
            connect(action, &QAction::triggered, m_model, [this, sort] { m_model->setSort(sort); });
        }
        menu->addSeparator();
    }
    connect(menu->addAction(QStringLiteral("새 폴더…")), &QAction::triggered, this, &WikiListView::beginNewFolder);
    QAction *relink = menu->addAction(QStringLiteral("관계도 다시 그리기"));
    relink->setEnabled(m_model->canRelink());
    connect(relink, &QAction::triggered, m_model, &WikiListModel::startRelink);
}

void WikiListView::runMenuItem(const WikiMenuItem &item, const Wiki *wiki)
{
    using Prompt = WikiListModel::FolderPrompt;
    // The wiki is null when the menu belongs to a folder's header and not to a page, so the
    // actions on a page check it first. Dividers and submenu entries do nothing themselves.
    switch (item.action) {
    case WikiMenuAction::divider:
    case WikiMenuAction::submenu:
        break;
    case WikiMenuAction::showOnlyFolder:
        m_model->showOnlyFolder(item.folder);
        break;
    case WikiMenuAction::renameFolder:
        askFolderName(Prompt{Prompt::Kind::rename, {}, item.folder}, item.folder);
        break;
    case WikiMenuAction::removeFolder:
        m_model->removeFolder(item.folder);
        break;
    case WikiMenuAction::openInNewTab:
        if (wiki)
            m_model->openInNewTab(*wiki);
        break;
    case WikiMenuAction::moveOutOfFolder:
        if (wiki)
            m_model->moveWiki(*wiki, std::nullopt);
        break;
    case WikiMenuAction::moveToFolder:
        if (wiki)
            m_model->moveWiki(*wiki, item.folder);
        break;
    case WikiMenuAction::moveToNewFolder:
        // The prompt carries its own copy of the page, because askFolderName() returns before the
        // user has typed a name. The name starts empty here, while a rename starts with the
        // current one.
        if (wiki)
            askFolderName(Prompt{Prompt::Kind::create, *wiki, {}}, QString());
        break;
    case WikiMenuAction::deleteWiki:
        if (wiki)
            askDelete(*wiki);
        break;
    }
}

void WikiListView::askDelete(const Wiki &wiki)
{
    // Shared with askMerge(), so at most one confirmation is open and a second request is dropped.
    // The QPointer becomes null when the closed box is deleted, which lets the next request
    // through.
    if (m_confirmation)
        return;
    auto *box = new QMessageBox(QMessageBox::Warning, deleteWikiTitle(wiki),
                                deleteWikiTitle(wiki), QMessageBox::NoButton, this);
    box->setInformativeText(deleteWikiMessage(wiki));
    QPushButton *remove = box->addButton(QStringLiteral("삭제"), QMessageBox::DestructiveRole);
    box->addButton(QStringLiteral("취소"), QMessageBox::RejectRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // The page is captured by value: open() returns at once, and the list may refresh and drop the
    // row while the question is still open. Any button other than the delete button changes
    // nothing.
    connect(box, &QMessageBox::buttonClicked, this, [this, remove, wiki](QAbstractButton *button) {
        if (button == remove)
            m_model->confirmDelete(wiki);
    });
    m_confirmation = box;
    box->open();
}

void WikiListView::askMerge(const LintSuggestion &suggestion)
{
    if (m_confirmation)
        return;
    // A merge needs two pages, so a suggestion without a second one opens no question.
    if (!suggestion.secondaryWikiId)
        return;
    const QString title = m_model->mergeTitle(suggestion);
    auto *box = new QMessageBox(QMessageBox::Question, title, title, QMessageBox::NoButton, this);
    box->setInformativeText(m_model->mergeMessage(suggestion));
    QPushButton *merge = box->addButton(QStringLiteral("합치기"), QMessageBox::DestructiveRole);
    box->addButton(QStringLiteral("취소"), QMessageBox::RejectRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    connect(box, &QMessageBox::buttonClicked, this, [this, merge, suggestion](QAbstractButton *button) {
        if (button == merge)
            m_model->merge(suggestion);
    });
    m_confirmation = box;
    box->open();
}

void WikiListView::askFolderName(const WikiListModel::FolderPrompt &prompt, const QString &name)
{
    if (m_folderPrompt)
        return;
    auto *dialog = new WikiFolderPrompt(
        prompt.title(), name,
        [this, prompt](const QString &typed, std::function<void(bool)> closes) {
            // If commitFolderPrompt() returns false, the dialog gets its answer here. After true
            // the answer is left to the model, which was handed closes for that purpose.
            if (!m_model->commitFolderPrompt(prompt, typed, closes))
                closes(false);
        },
        this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    m_folderPrompt = dialog;
    dialog->open();
}

void WikiListView::beginNewFolder()
{
    if (m_newFolder)
        return;
    auto *sheet = new NewWikiFolderDialog(m_model->sortedWikis(), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    // The sheet can still be read here: WA_DeleteOnClose deletes it through the event loop, after
    // accepted has been handled. Cancelling does not emit accepted, so no folder is made.
    connect(sheet, &QDialog::accepted, this, [this, sheet] {
        m_model->createFolderFromPicked(sheet->name(), sheet->pickedIds());
    });
    m_newFolder = sheet;
    sheet->open();
}

} // namespace quorlin::ui::wiki
