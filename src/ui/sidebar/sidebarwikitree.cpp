/*
 * Builds the wiki tab's column of folder headers and page rows from the pages of its model. Model
 * changes, the filter text and the stored set of expanded folders all lead to refresh(), which
 * describes the wanted items and hands them to m_items. Clicks, drops and menu actions do not edit
 * the column: they call the services, queue a move on the model or write the setting, and the
 * display follows when a notice comes back. The active page is the exception, set directly on the
 * rows.
 */
#include "ui/sidebar/sidebarwikitree.h"

#include "app/undoabledeletion.h"
#include "capture/notedrag.h"
#include "platform/appcommands.h"
#include "platform/delayedcalls.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/naturalorder.h"
#include "platform/settings.h"
#include "platform/storedchanges.h"
#include "storage/databasequeue.h"
#include "storage/wikifolders.h"
#include "storage/wikirepository.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/painted/quorlinhairline.h"
#include "ui/design/labels/spacedtext.h"
#include "ui/sidebar/folderdrop.h"
#include "ui/sidebar/sidebarservices.h"
#include "ui/sidebar/sidebarwikifolderheader.h"
#include "ui/sidebar/sidebarwikimodel.h"
#include "ui/sidebar/sidebarwikirow.h"
#include "ui/sidebar/wikimemodrop.h"
#include "wiki/wikilistmenus.h"
#include "workspace/approute.h"

#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quorlin::ui::sidebar {

using capture::NoteDrag;

const QString SidebarWikiTree::emptyText =
    QStringLiteral("아직 위키가 없어요 — 메모를 골라 새 위키를 만들어요");
const QString SidebarWikiTree::noMatchText = QStringLiteral("맞는 위키가 없어요");
const QString SidebarWikiTree::expandedKey = QStringLiteral("sidebarWikiFoldersExpanded");

namespace {

// Left insets of a page row: in the flat filtered list, outside every folder, and inside a folder.
constexpr int filteredIndent = 10;
constexpr int looseIndent = 28;
constexpr int folderPageIndent = 42;

// isSpace() also accepts line breaks, so these are taken out again: LF, CR, the line and paragraph
// separators, vertical tab, form feed and NEL.
bool isSpaceOrTab(QChar c)
{
    return c.isSpace() && c != u'\n' && c != u'\r' && c != QChar(0x2028) && c != QChar(0x2029)
           && c != u'\v' && c != u'\f' && c != QChar(0x85);
}

// The page's folder; an empty stored folder counts as none.
std::optional<QString> folderOf(const storage::Wiki &page)
{
    if (page.folder && !page.folder->isEmpty())
        return page.folder;
    return std::nullopt;
}

// Adapts the services to the model's callbacks. An absent service leaves its callback empty, which
// the model handles. The deletion and wikis pointers are kept as they are, so both objects must
// outlive the model's use of them.
SidebarWikiModel::Setup wikiModelSetup(const SidebarServices &services)
{
    SidebarWikiModel::Setup setup;
    setup.read = services.readWikis;
    if (const app::UndoableDeletion *deletion = services.deletion)
        setup.hiddenIds = [deletion] { return deletion->hiddenWikiIds(); };
    if (services.wikis && services.moveWiki)
        setup.move = [wikis = services.wikis, move = services.moveWiki](
                         const QString &id, const std::optional<QString> &folder) -> std::optional<QString> {
            // The page is read again by id on the worker, so the move starts from what is stored
            // then, not from the copy a menu or drag was made with.
            const auto read = wikis->dbQueue().read(
                [&id](storage::SqlConnection &db) { return storage::WikiRepository::wiki(db, id); });
            if (!read.ok() || !read.value())
                return std::nullopt;
            return move(*read.value(), folder);
        };
    return setup;
}

} // namespace

QString SidebarWikiTree::trimmedFilter(const QString &text)
{
    // Two indexes close in from both ends. For "\t ab \n" begin stops at 2 and end stays at 6,
    // because the last character is a line break, which gives "ab \n". In a text of blanks begin
    // meets end and the result is empty.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpaceOrTab(text[begin]))
        ++begin;
    while (end > begin && isSpaceOrTab(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString SidebarWikiTree::storedExpanded(const QSet<QString> &names)
{
    // A set has no fixed order, so sorting gives equal sets the same text: {"b", "", "a"} becomes
    // "a\nb". The empty name is dropped, as expandedFolders() skips empty parts when splitting.
    QStringList sorted(names.cbegin(), names.cend());
    sorted.removeAll(QString());
    std::sort(sorted.begin(), sorted.end()); // code-point order, not the shown order
    return sorted.join(u'\n');
}

// The signals are connected before reload() asks for the first read, so its result and changes
// during it reach refresh(). m_column must be declared before m_items in the class, since m_items
// is built on it.
SidebarWikiTree::SidebarWikiTree(const SidebarServices &services, QWidget *parent)
    : QWidget(parent), m_services(services),
      m_model(new SidebarWikiModel(wikiModelSetup(services), this)), m_column(new QVBoxLayout(this)),
      m_items(m_column)
{
    m_column->setContentsMargins(6, 4, 6, 8);
    m_column->setSpacing(1);
    setAcceptDrops(true);
    m_model->follow(platform::StoredChanges::instance());
    connect(&platform::Settings::notifier(), &platform::SettingsNotifier::changed, this,
            [this](const QString &key) {
                if (key == expandedKey)
                    refresh();
            });
    // Every range leaves the model whole: the shown items are described again from it.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &SidebarWikiTree::refresh);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &SidebarWikiTree::refresh);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &SidebarWikiTree::refresh);
    connect(m_model, &QAbstractItemModel::modelReset, this, &SidebarWikiTree::refresh);
    // The first read says whether there are pages at all, even when it changed no row.
    connect(m_model, &SidebarWikiModel::readShown, this, &SidebarWikiTree::refresh);
    refresh();
    reload();
}

SidebarWikiTree::~SidebarWikiTree() = default;

void SidebarWikiTree::reload()
{
    m_model->reload();
}

void SidebarWikiTree::setWikis(const QList<storage::Wiki> &wikis)
{
    m_model->setWikis(wikis);
}

const QList<storage::Wiki> &SidebarWikiTree::wikis() const
{
    return m_model->wikis();
}

void SidebarWikiTree::setFilterText(const QString &text)
{
    if (text == m_filterText)
        return;
    m_filterText = text;
    refresh();
}

void SidebarWikiTree::setActiveWikiId(const std::optional<QString> &id)
{
    if (id == m_activeWikiId)
        return;
    m_activeWikiId = id;
    // The active page is not part of an item's content in refresh(), so no row would be rebuilt
    // for it: existing rows are told here, new ones get it in makeRow().
    for (SidebarWikiRow *row : pageRows())
        row->setActive(row->wiki().id == id);
}

QSet<QString> SidebarWikiTree::expandedFolders() const
{
    // Read from the settings on each call, with no copy kept in the tree, so the trees of all
    // windows work on the same set.
    const QStringList names =
        platform::Settings::value(expandedKey, QString()).toString().split(u'\n', Qt::SkipEmptyParts);
    return QSet<QString>(names.cbegin(), names.cend());
}

QStringList SidebarWikiTree::folderNames() const
{
    QStringList names;
    for (const storage::Wiki &page : wikis())
        if (const auto folder = folderOf(page); folder && !names.contains(*folder))
            names.append(*folder);
    // Names were collected by exact comparison, while this order ignores case: "Work" and "work"
    // are two folders. Where the order finds two names equal, the stable sort keeps the one with
    // the newer page first.
    const platform::NaturalOrder order;
    std::stable_sort(names.begin(), names.end(),
                     [&order](const QString &a, const QString &b) { return order(a, b); });
    return names;
}

QList<storage::Wiki> SidebarWikiTree::matches() const
{
    const QString query = trimmedFilter(m_filterText);
    QList<storage::Wiki> found;
    for (const storage::Wiki &page : wikis())
        if (page.title.contains(query, Qt::CaseInsensitive))
            found.append(page);
    return found;
}

void SidebarWikiTree::toggleFolder(const QString &name)
{
    QSet<QString> names = expandedFolders();
    // remove() returns true when the name was in the set, so one call both tests and collapses;
    // otherwise the folder is added.
    if (!names.remove(name))
        names.insert(name);
    setExpanded(names);
}

void SidebarWikiTree::setExpanded(const QSet<QString> &names)
{
    // The notifier rebuilds the trees of every window.
    platform::Settings::setValue(expandedKey, storedExpanded(names));
}

void SidebarWikiTree::openFolder(const QString &name)
{
    // toggleFolder() would collapse a folder that is already open, so it is called only for a
    // collapsed one.
    if (!expandedFolders().contains(name))
        toggleFolder(name);
    // Set before onOpenFolder(), so the name is already pending when the list is shown.
    if (m_services.setPendingWikiFolder)
        m_services.setPendingWikiFolder(name);
    if (onOpenFolder)
        onOpenFolder();
}

void SidebarWikiTree::tellFailure(const QString &description)
{
    platform::AppCommands::instance().showFailureToast(description);
}

void SidebarWikiTree::moveWiki(const QString &id, const std::optional<QString> &folder)
{
    // Without these services the model has no move function and would report no failure, so
    // nothing is started and no event is posted.
    if (!m_services.wikis || !m_services.moveWiki)
        return;
    // The callback may hold this because the model is a child of the tree and does not call done
    // once it is gone.
    m_model->moveWiki(id, folder, [this](const std::optional<QString> &failure) {
        if (failure)
            tellFailure(*failure);
        platform::EventBus::instance().post(events::wikiUpdated);
    });
}

bool SidebarWikiTree::dropWikis(const QStringList &texts, const std::optional<QString> &folder)
{
    bool handled = false;
    for (const QString &text : texts) {
        const auto payload = NoteDrag::Payload::fromString(text);
        if (!payload || payload->kind != NoteDrag::Payload::Kind::wiki)
            continue;
        // Set by the payload's kind alone, before the move has run: the result says that the drop
        // was understood, not that a page moved. Two pages in one drop are two separate moves.
        handled = true;
        moveWiki(payload->value(), folder);
    }
    return handled;
}

bool SidebarWikiTree::dropMemos(const QStringList &texts, const storage::Wiki &page)
{
    const QStringList ids = WikiMemoDrop::memoIds(texts);
    if (ids.isEmpty() || !m_services.dropMemosOnWiki)
        return false;
    m_services.dropMemosOnWiki(page, ids);
    return true;
}

void SidebarWikiTree::buildMenu(QMenu &menu, const storage::Wiki &page)
{
    // The actions capture copies of the page or its id, since a refresh can replace the row while
    // the menu is still open.
    menu.addAction(QStringLiteral("새 탭에서 열기"), this, [this, page] {
        if (m_services.openInNewTab)
            m_services.openInNewTab(workspace::AppRoute::wikiDetail(page));
    });
    QMenu *folders = menu.addMenu(QStringLiteral("폴더로 옮기기"));
    const QString id = page.id;
    const std::optional<QString> current = folderOf(page);
    if (current) {
        folders->addAction(QStringLiteral("폴더에서 꺼내기"), this, [this, id] { moveWiki(id, std::nullopt); });
        folders->addSeparator();
    }
    const QStringList names = folderNames();
    for (const QString &name : names) {
        QAction *into = folders->addAction(name, this, [this, id, name] { moveWiki(id, name); });
        // The folder the page is in already is disabled. For a page in no folder current is
        // nullopt, which differs from every name, so all stay enabled.
        into->setEnabled(current != name);
    }
    if (!names.isEmpty())
        folders->addSeparator();
    folders->addAction(QStringLiteral("새 폴더…"), this, [this, page] { promptForNewFolder(page); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("삭제"), this, [this, page] { confirmDelete(page); });
}

void SidebarWikiTree::promptForNewFolder(const storage::Wiki &page)
{
    // One prompt at a time. A closed prompt deletes itself, and the QPointer turns null when its
    // dialog is gone.
    if (m_prompt)
        m_prompt->close();
    auto *prompt = new QInputDialog(window());
    m_prompt = prompt;
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    prompt->setWindowTitle(QStringLiteral("새 폴더"));
    prompt->setLabelText(QStringLiteral("이 위키를 새 폴더에 담아요."));
    prompt->setOkButtonText(QStringLiteral("만들기"));
    prompt->setCancelButtonText(QStringLiteral("취소"));
    // QInputDialog has no setter for a placeholder or for disabling a button, so the field here
    // and the button box below are looked up among its children.
    QLineEdit *field = prompt->findChild<QLineEdit *>();
    if (field)
        field->setPlaceholderText(QStringLiteral("폴더 이름"));
    // A blank name would take the page out of its folder instead of making one.
    const auto refreshCreate = [prompt](const QString &typed) {
        if (auto *buttons = prompt->findChild<QDialogButtonBox *>())
            if (QPushButton *create = buttons->button(QDialogButtonBox::Ok))
                create->setEnabled(!storage::trimmedWikiFolderName(typed).isEmpty());
    };
    connect(prompt, &QInputDialog::textValueChanged, prompt, refreshCreate);
    const QString id = page.id;
    // Sent when the prompt is accepted, not on cancel. The blank test is repeated here, so the
    // rule does not rest on the button's state alone.
    connect(prompt, &QInputDialog::textValueSelected, this, [this, id](const QString &typed) {
        if (!storage::trimmedWikiFolderName(typed).isEmpty())
            moveWiki(id, typed);
    });
    prompt->open();
    // No change signal comes for the empty field the prompt starts with, so the button is disabled
    // by this call.
    refreshCreate(QString());
}

void SidebarWikiTree::confirmDelete(const storage::Wiki &page)
{
    // As with the folder prompt, a second request replaces the open dialog. The callback keeps the
    // page as it was when asked.
    if (m_confirmation)
        m_confirmation->close();
    m_confirmation = openDeleteConfirmation(
        window(), wiki::deleteWikiTitle(page),
        QStringLiteral("잠깐 동안 되돌릴 수 있어요. 정리에 쓰인 메모는 그대로 남아요."), [this, page] {
            if (m_services.deleteWiki)
                m_services.deleteWiki(page);
        });
}

SidebarWikiRow *SidebarWikiTree::makeRow(const storage::Wiki &page, int indent)
{
    auto *row = new SidebarWikiRow(page, indent, m_activeWikiId == page.id, this);
    row->onClick = [this, page] {
        if (onOpenWiki)
            onOpenWiki(page);
    };
    row->onDropMemos = [this, page](const QStringList &texts) { return dropMemos(texts, page); };
    row->fillMenu = [this, page](QMenu &menu) { buildMenu(menu, page); };
    return row;
}

// Lists the items top to bottom for one of four states: not loaded, no pages, filtered, or
// folders. Each item has a key, a content value, a builder and optional margins; while key and
// content stay the same, the widget is kept. Example: page a in the open folder "Work" and page b
// in none give "h:Work" with {1, true}, "p:a" at inset 42, the hairline, and "p:b" at inset 28.
void SidebarWikiTree::refresh()
{
    QList<SidebarKeyedColumn::Item> items;
    // A page row shows every field of its page: its handlers carry the page.
    const auto addRow = [this, &items](const storage::Wiki &page, int indent) {
        // The prefixes keep the kinds apart: a folder named "empty" has the key "h:empty", not
        // that of the empty text. The inset belongs to the content, so a page going from a folder
        // to the filtered list is built again with 10 instead of 42.
        items.append({QStringLiteral("p:") + page.id, QVariantList{page.toRow(), indent},
                      [this, page, indent] { return makeRow(page, indent); }, std::nullopt});
    };
    const QMargins noteMargins(4, 8, 4, 0);
    const QList<storage::Wiki> &pages = wikis();
    if (!m_model->hasLoaded()) {
        // Neither pages nor "none yet" before a read is back.
    } else if (pages.isEmpty()) {
        // The long empty text wraps rather than being cut in a narrow column.
        items.append({QStringLiteral("empty"), emptyText,
                      [this] {
                          return new design::SpacedText(
                              emptyText, design::designFont(13), 0,
                              [] { return design::AppTheme::textTertiary.current(); }, Qt::AlignLeft,
                              QWIDGETSIZE_MAX, this);
                      },
                      noteMargins});
    } else if (!trimmedFilter(m_filterText).isEmpty()) {
        const QList<storage::Wiki> found = matches();
        if (found.isEmpty())
            items.append({QStringLiteral("no match"), noMatchText,
                          [this] {
                              return new design::PaddedLabel(
                                  noMatchText,
                                  design::PaddedLabel::oneLine(13, QFont::Normal,
                                                               design::AppTheme::textTertiary),
                                  this);
                          },
                          noteMargins});
        for (const storage::Wiki &page : found)
            addRow(page, filteredIndent);
    } else {
        const QSet<QString> expanded = expandedFolders();
        const QStringList names = folderNames();
        for (const QString &name : names) {
            QList<storage::Wiki> inside;
            for (const storage::Wiki &page : pages)
                if (folderOf(page) == name)
                    inside.append(page);
            const bool open = expanded.contains(name);
            const qsizetype count = inside.size();
            // Count and open state are the header's content: a third page in an open folder of two
            // changes {2, true} to {3, true} and builds a new header, while a new title inside
            // changes only that page's row.
            items.append({QStringLiteral("h:") + name, QVariantList{count, open},
                          [this, name, count, open] {
                              platform::DelayedCalls &calls = m_services.calls
                                                                  ? *m_services.calls
                                                                  : platform::DelayedCalls::system();
                              auto *header = new SidebarWikiFolderHeader(name, count, open, calls, this);
                              header->onToggle = [this, name] { toggleFolder(name); };
                              header->onClick = [this, name] { openFolder(name); };
                              header->onDropWikis = [this, name](const QStringList &texts) {
                                  return dropWikis(texts, name);
                              };
                              return header;
                          },
                          std::nullopt});
            // Pages of a closed folder get no item and show only in the header's count.
            if (open)
                for (const storage::Wiki &page : inside)
                    addRow(page, folderPageIndent);
        }
        const bool anyLoose = std::any_of(pages.cbegin(), pages.cend(),
                                          [](const storage::Wiki &page) { return !folderOf(page); });
        if (!names.isEmpty() && anyLoose)
            items.append({QStringLiteral("hairline"), QString(),
                          [this] { return new design::QuorlinHairline(this); }, QMargins(24, 6, 6, 6)});
        for (const storage::Wiki &page : pages)
            if (!folderOf(page))
                addRow(page, looseIndent);
    }
    m_items.show(items);
}

void SidebarWikiTree::dragEnterEvent(QDragEnterEvent *event)
{
    // The tree itself takes pages only; a memo drag has to be over a page row to be accepted.
    if (carriesWiki(droppedTexts(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void SidebarWikiTree::dropEvent(QDropEvent *event)
{
    // Outside every header a page leaves its folder.
    if (dropWikis(droppedTexts(event->mimeData()), std::nullopt))
        event->acceptProposedAction();
    else
        event->ignore();
}

QList<QWidget *> SidebarWikiTree::shownItems() const
{
    return layoutWidgets(m_column);
}

QList<SidebarWikiFolderHeader *> SidebarWikiTree::folderHeaders() const
{
    return widgetsOf<SidebarWikiFolderHeader>(shownItems());
}

QList<SidebarWikiRow *> SidebarWikiTree::pageRows() const
{
    // Picked from the layout by type, so no second list of rows has to be kept in step with
    // m_items.
    return widgetsOf<SidebarWikiRow>(shownItems());
}

} // namespace quorlin::ui::sidebar
