#include "ui/sidebar/sidebarmemotree.h"

#include "app/notefolderstore.h"
#include "app/shortcutcatalogue.h"
#include "app/undoabledeletion.h"
#include "capture/memocomposermodel.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/settings.h"
#include "storage/notefolders.h"
#include "storage/sourcerepository.h"
#include "ui/design/apptheme.h"
#include "ui/design/quorlinhairline.h"
#include "ui/sidebar/folderdrop.h"
#include "ui/sidebar/sidebarfolderrow.h"
#include "ui/sidebar/sidebarmemorow.h"
#include "ui/sidebar/sidebarrow.h"
#include "ui/sidebar/sidebarservices.h"
#include "workspace/memosortorder.h"

#include <QDragEnterEvent>
#include <QEvent>
#include <QMimeData>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quorlin::ui::sidebar {

using design::AppTheme;

const QString SidebarMemoTree::emptyText = QStringLiteral("아직 메모가 없어요");
const QString SidebarMemoTree::noMatchText = QStringLiteral("맞는 폴더·메모가 없어요");
const QString SidebarMemoTree::collapseText = QStringLiteral("접기");
const QString SidebarMemoTree::failureTitle = QStringLiteral("폴더 작업을 마치지 못했어요");

QString SidebarMemoTree::moreText(qsizetype hidden)
{
    return QStringLiteral("더 보기 (%1)").arg(hidden);
}

QString SidebarMemoTree::newMemoText()
{
    return QStringLiteral("새 메모 (") + app::ShortcutCatalogue::newMemo().display()
           + QLatin1Char(')');
}

QStringList SidebarMemoTree::countedFolders(const QString &path)
{
    QStringList counted;
    QStringList pieces = path.split(u'/', Qt::SkipEmptyParts);
    QString current = path;
    while (true) {
        counted.append(current);
        if (pieces.size() < 2)
            break;
        pieces.removeLast();
        current = pieces.join(u'/');
    }
    return counted;
}

SidebarMemoTree::SidebarMemoTree(const SidebarServices &services, QWidget *parent)
    : QWidget(parent), m_services(services),
      m_reloader(reloadDelay, services.calls ? *services.calls : platform::DelayedCalls::system()),
      m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(6, 4, 6, 8);
    m_column->setSpacing(1);
    setFocusPolicy(Qt::ClickFocus);
    setAcceptDrops(true);
    connect(&platform::EventBus::instance(), &platform::EventBus::posted, this,
            [this](const QString &name) {
                if (events::folderTreeChangeNotifications.contains(name))
                    m_reloader.schedule(this, [this] { reload(); });
            });
    connect(&platform::Settings::notifier(), &platform::SettingsNotifier::changed, this,
            [this](const QString &key) {
                if (key == workspace::memoSortOrderKey)
                    reload();
            });
    if (app::NoteFolderStore *store = services.folders) {
        connect(store, &app::NoteFolderStore::foldersChanged, this, &SidebarMemoTree::rebuild);
        connect(store, &app::NoteFolderStore::expandedChanged, this, &SidebarMemoTree::rebuild);
        connect(store, &app::NoteFolderStore::lastErrorChanged, this,
                &SidebarMemoTree::showFailureIfActive);
    }
    reload();
}

void SidebarMemoTree::reload()
{
    const QSet<QString> hidden =
        m_services.deletion ? m_services.deletion->hiddenMemoIds() : QSet<QString>{};
    const auto visible = [&hidden](QList<storage::Source> memos) {
        memos.removeIf([&hidden](const storage::Source &source) { return hidden.contains(source.id); });
        return memos;
    };
    const QList<storage::Source> filed =
        visible(m_services.readFiledMemos ? m_services.readFiledMemos() : QList<storage::Source>{});
    m_rootMemos =
        visible(m_services.readRootMemos ? m_services.readRootMemos() : QList<storage::Source>{});

    const workspace::SortOrder order = sortOrder();
    workspace::sortMemos(m_rootMemos, order);
    m_filed.clear();
    m_folderTotals.clear();
    for (const storage::Source &source : filed)
        m_filed[source.folder.value_or(QString())].append(source);
    // Stable, so equal keys keep the newest-first order of the read.
    for (QList<storage::Source> &group : m_filed)
        workspace::sortMemos(group, order);
    for (auto group = m_filed.cbegin(); group != m_filed.cend(); ++group) {
        // A memo filed under the empty text is in no folder's count.
        if (group.key().isEmpty())
            continue;
        for (const QString &folder : countedFolders(group.key()))
            m_folderTotals[folder] += int(group.value().size());
    }
    rebuild();
}

workspace::SortOrder SidebarMemoTree::sortOrder()
{
    return workspace::sortOrderFromName(platform::Settings::value(workspace::memoSortOrderKey).toString());
}

bool SidebarMemoTree::isFiltering() const
{
    return !m_filterText.trimmed().isEmpty();
}

void SidebarMemoTree::setFilterText(const QString &text)
{
    if (text == m_filterText)
        return;
    m_filterText = text;
    rebuild();
}

void SidebarMemoTree::setActiveItems(const std::optional<QString> &folder,
                                     const std::optional<QString> &sourceId)
{
    if (folder == m_activeFolder && sourceId == m_activeSourceId)
        return;
    m_activeFolder = folder;
    m_activeSourceId = sourceId;
    rebuild();
}

SidebarTreeContext SidebarMemoTree::context()
{
    SidebarTreeContext made;
    made.activeFolder = m_activeFolder;
    made.activeSourceId = m_activeSourceId;
    made.filed = m_filed;
    made.folderTotals = m_folderTotals;
    made.cursor = hasFocus() ? m_cursor : std::nullopt;
    made.renamingId = m_renamingId;
    made.onOpen = [this](const QString &path) {
        m_cursor = SidebarTreeContext::folderCursorId(path);
        setFocus(Qt::OtherFocusReason);
        if (onOpenFolder)
            onOpenFolder(path);
    };
    made.onOpenSource = [this](const storage::Source &source) {
        m_cursor = SidebarTreeContext::memoCursorId(source.id);
        setFocus(Qt::OtherFocusReason);
        if (onOpenSource)
            onOpenSource(source);
    };
    made.onCreate = [this](const QString &parent) { promptForFolderName(parent, std::nullopt); };
    made.onRename = [this](const QString &path) { promptForFolderName(std::nullopt, path); };
    made.onDelete = [this](const QString &path) { confirmFolderDelete(path); };
    made.onNewMemo = [](const QString &path) {
        capture::MemoComposerModel::setPendingNewMemoFolder(path);
        platform::EventBus::instance().post(events::requestNewMemo);
    };
    made.onStartRename = [this](const storage::Source &source) {
        m_renamingId = source.id;
        rebuild();
    };
    made.onFinishRename = [this](const storage::Source &source, const std::optional<QString> &title) {
        m_renamingId.reset();
        if (title && m_services.renameMemo)
            m_services.renameMemo(source, *title);
        rebuild();
    };
    return made;
}

void SidebarMemoTree::rebuild()
{
    // Rows go later: a rebuild may come from a row's own button or menu.
    for (QObject *child : children())
        if (auto *widget = qobject_cast<QWidget *>(child)) {
            widget->hide();
            widget->deleteLater();
        }
    while (QLayoutItem *item = m_column->takeAt(0))
        delete item;

    const SidebarTreeContext made = context();
    if (isFiltering()) {
        addSearchResults(made);
    } else {
        const QStringList top = m_services.folders ? m_services.folders->children(std::nullopt)
                                                   : QStringList{};
        for (const QString &path : top)
            addBranch(path, 0, made);
        if (!m_rootMemos.isEmpty()) {
            if (!top.isEmpty()) {
                auto *inset = new QHBoxLayout;
                inset->setContentsMargins(24, 6, 6, 6);
                inset->addWidget(new design::QuorlinHairline(this));
                m_column->addLayout(inset);
            }
            addRootSection(made);
        } else if (top.isEmpty()) {
            addSidebarNote(m_column, emptyText, 13, QFont::Normal, QMargins(4, 8, 4, 4));
            auto *create = new SidebarTextRow(QString(), newMemoText(), Qt::ElideRight, this);
            create->setLeadingInset(4);
            create->onClick = [this] {
                if (onCreateMemo)
                    onCreateMemo();
            };
            m_column->addWidget(create);
        }
    }
    m_column->addStretch();
}

void SidebarMemoTree::addBranch(const QString &path, int depth, const SidebarTreeContext &context)
{
    auto *row = new SidebarFolderRow(path, depth, context, m_services, this);
    m_column->addWidget(row);
    if (!m_services.folders || !m_services.folders->expanded().contains(path))
        return;
    for (const QString &child : m_services.folders->children(path))
        addBranch(child, depth + 1, context);
    for (const storage::Source &source : context.filed.value(path))
        m_column->addWidget(new SidebarMemoRow(source, depth, context, m_services, this));
}

void SidebarMemoTree::addRootSection(const SidebarTreeContext &context)
{
    const qsizetype count = m_rootMemos.size();
    const qsizetype shown = m_rootExpanded ? count : std::min<qsizetype>(count, rootLimit);
    for (qsizetype i = 0; i < shown; ++i)
        m_column->addWidget(new SidebarMemoRow(m_rootMemos.at(i), -1, context, m_services, this));
    if (count <= rootLimit)
        return;
    auto *toggle = new SidebarTextRow(QString(), m_rootExpanded ? collapseText : moreText(count - rootLimit),
                                      Qt::ElideRight, this);
    toggle->setLeadingInset(28);
    toggle->setColor(AppTheme::textTertiary);
    toggle->onClick = [this] {
        m_rootExpanded = !m_rootExpanded;
        rebuild();
    };
    m_column->addWidget(toggle);
}

void SidebarMemoTree::addSearchResults(const SidebarTreeContext &context)
{
    const QString query = m_filterText.trimmed().toLower();
    bool any = false;
    if (m_services.folders) {
        for (const QString &path : m_services.folders->folders()) {
            // Only the folder's own name: a folder is not listed for what lies inside it.
            if (!storage::NoteFolders::leafName(path).toLower().contains(query))
                continue;
            auto *row = new SidebarTextRow(QStringLiteral("folder"), path, Qt::ElideLeft, this);
            row->onClick = [open = context.onOpen, path] {
                if (open)
                    open(path);
            };
            m_column->addWidget(row);
            any = true;
        }
    }
    QList<storage::Source> memos = m_rootMemos;
    for (const QList<storage::Source> &group : std::as_const(m_filed))
        memos.append(group);
    memos.removeIf([&query](const storage::Source &source) {
        return !source.displayTitle().toLower().contains(query);
    });
    workspace::sortMemos(memos, sortOrder());
    for (const storage::Source &source : memos)
        m_column->addWidget(new SidebarMemoRow(source, -1, context, m_services, this));
    if (!any && memos.isEmpty())
        addSidebarNote(m_column, noMatchText, 13, QFont::Normal, QMargins(4, 8, 4, 0));
}

void SidebarMemoTree::promptForNewFolder()
{
    promptForFolderName(std::nullopt, std::nullopt);
}

void SidebarMemoTree::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (m_services.folders && m_services.sources && data->hasText()
        && acceptsFolderDrop(std::nullopt, data->text(), *m_services.folders, *m_services.sources))
        event->acceptProposedAction();
    else
        event->ignore();
}

void SidebarMemoTree::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (m_services.folders && m_services.sources && data->hasText()
        && dropOnFolder(std::nullopt, {data->text()}, *m_services.folders, *m_services.sources))
        event->acceptProposedAction();
    else
        event->ignore();
}

void SidebarMemoTree::promptForFolderName(const std::optional<QString> &parent,
                                          const std::optional<QString> &renaming)
{
    auto *prompt = new QInputDialog(window());
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    QString title = QStringLiteral("새 폴더");
    if (renaming)
        title = QStringLiteral("폴더 이름 바꾸기");
    else if (parent)
        title = QStringLiteral("‘") + storage::NoteFolders::leafName(*parent) + QStringLiteral("’ 안에 새 폴더");
    prompt->setWindowTitle(title);
    prompt->setLabelText(title);
    prompt->setTextValue(renaming ? storage::NoteFolders::leafName(*renaming) : QString());
    prompt->setOkButtonText(renaming ? QStringLiteral("바꾸기") : QStringLiteral("만들기"));
    prompt->setCancelButtonText(QStringLiteral("취소"));
    if (auto *field = prompt->findChild<QLineEdit *>())
        field->setPlaceholderText(QStringLiteral("폴더 이름"));
    connect(prompt, &QInputDialog::textValueSelected, this, [this, parent, renaming](const QString &text) {
        const QString name = text.trimmed();
        app::NoteFolderStore *store = m_services.folders;
        if (name.isEmpty() || !store || !m_services.sources)
            return;
        if (renaming) {
            const auto renamed = storage::NoteFolders::rename(*renaming, name, *m_services.sources);
            if (!renamed.ok()) {
                store->setLastError(renamed.error().description());
                return;
            }
            store->renameExpanded(*renaming, renamed.value());
            app::postNoteFolderMoved(*renaming, renamed.value());
            store->reload(true);
            return;
        }
        const auto made = storage::NoteFolders::create(m_services.sources->locations(), name, parent);
        if (!made.ok()) {
            store->setLastError(made.error().description());
            return;
        }
        store->reveal(parent);
        store->reload(true);
        if (onOpenFolder)
            onOpenFolder(made.value());
    });
    prompt->open();
}

void SidebarMemoTree::confirmFolderDelete(const QString &path)
{
    auto *box = new QMessageBox(QMessageBox::Warning, QString(), QString(), QMessageBox::NoButton, window());
    const QString title = QStringLiteral("‘") + storage::NoteFolders::leafName(path)
                          + QStringLiteral("’ 폴더를 지울까요?");
    box->setWindowTitle(title);
    box->setText(title);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(QStringLiteral("안의 메모는 지우지 않고 한 칸 위 폴더로 꺼내요."));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *remove = box->addButton(QStringLiteral("폴더 지우기"), QMessageBox::DestructiveRole);
    box->addButton(QStringLiteral("취소"), QMessageBox::RejectRole);
    connect(box, &QMessageBox::buttonClicked, this, [this, path, remove](QAbstractButton *button) {
        app::NoteFolderStore *store = m_services.folders;
        if (button != remove || !store || !m_services.sources)
            return;
        if (!storage::NoteFolders::deleteFolder(path, *m_services.sources))
            store->setLastError(QStringLiteral(
                "메모는 위 폴더로 꺼냈지만, 앱이 모르는 파일이 남아 있어 폴더는 지우지 않았어요."));
        store->reload(true);
    });
    box->open();
}

void SidebarMemoTree::showFailureIfActive()
{
    app::NoteFolderStore *store = m_services.folders;
    if (!store || !store->lastError() || m_failureAlert)
        return;
    // Only the active window speaks; another one shows the failure once it becomes active.
    QWidget *top = window();
    if (m_watchedWindow != top) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = top;
        top->installEventFilter(this);
    }
    if (!top->isActiveWindow())
        return;
    auto *alert = new QMessageBox(QMessageBox::Warning, failureTitle, failureTitle,
                                  QMessageBox::NoButton, top);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setTextFormat(Qt::PlainText);
    alert->setInformativeText(*store->lastError());
    alert->addButton(QStringLiteral("확인"), QMessageBox::RejectRole);
    connect(alert, &QDialog::finished, this, [this] {
        if (m_services.folders)
            m_services.folders->setLastError(std::nullopt);
    });
    m_failureAlert = alert;
    alert->open();
}

bool SidebarMemoTree::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::WindowActivate)
        showFailureIfActive();
    return QWidget::eventFilter(watched, event);
}

void SidebarMemoTree::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    if (m_cursor)
        rebuild();
}

void SidebarMemoTree::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    if (m_cursor)
        rebuild();
}

QList<QWidget *> SidebarMemoTree::shownItems() const
{
    return layoutWidgets(m_column);
}

QList<SidebarFolderRow *> SidebarMemoTree::folderRows() const
{
    return widgetsOf<SidebarFolderRow>(shownItems());
}

QList<SidebarMemoRow *> SidebarMemoTree::memoRows() const
{
    return widgetsOf<SidebarMemoRow>(shownItems());
}

} // namespace quorlin::ui::sidebar
