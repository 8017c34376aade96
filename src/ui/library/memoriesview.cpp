#include "ui/library/memoriesview.h"

#include "app/notefolderstore.h"
#include "storage/notefolders.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/painted/quorlinhairline.h"
#include "ui/design/containers/quorlinpageheader.h"
#include "ui/design/controls/quorlinsearchfield.h"
#include "ui/design/containers/quorlintoast.h"
#include "ui/design/theme/themedwidgets.h"
#include "app/memorenaming.h"
#include "ui/library/bandrow.h"
#include "ui/library/folderpathbar.h"
#include "ui/library/libraryselection.h"
#include "ui/library/librarytexts.h"
#include "ui/library/selectionbar.h"
#include "workspace/tabtitle.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorlin::ui::library {

using design::AppTheme;
using design::QuorlinButton;
using design::QuorlinButtonStyle;
using workspace::LibraryItem;

namespace {

constexpr int columnWidth = BandRow::columnWidth;

// A confirmation with a destructive action and "취소"; *confirm is the action's button (the
// box orders its buttons by role, so the first one need not be it).
QMessageBox *confirmation(QWidget *parent, const QString &title, const QString &message,
                          const QString &action, QAbstractButton **confirm)
{
    auto *box = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, parent);
    box->setInformativeText(message);
    *confirm = box->addButton(action, QMessageBox::DestructiveRole);
    box->addButton(QStringLiteral("취소"), QMessageBox::RejectRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    return box;
}

} // namespace

MemoriesView::MemoriesView(Setup setup, QWidget *parent)
    : QWidget(parent), m_setup(std::move(setup)),
      m_model(std::make_unique<LibraryModel>(m_setup.model)),
      m_selection(std::make_unique<LibrarySelection>())
{
    Q_ASSERT(m_setup.folders && m_setup.model.sources);
    const LibraryItem item = m_model->state().item;

    // The rows' dialogs belong to the screen.
    MemoryListView::Services services = m_setup.services;
    services.rename = [this](const storage::Source &memo) { askRename(memo); };
    services.remove = [this](const storage::Source &memo) { askDelete(memo); };
    services.deleteFolder = [this](const QString &path) { askDeleteFolder(path); };
    if (m_setup.promote) {
        // The sheet opens over the window the screen is in at the moment of the click.
        services.promote = [this](const QList<storage::Source> &memos, std::function<void(bool)> done) {
            m_setup.promote(window(), memos, std::move(done));
        };
    }

    auto *actions = new QWidget;
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(8);
    m_select = new QuorlinButton(QStringLiteral("선택"), QuorlinButtonStyle::outline(12.5));
    m_select->setToolTip(QStringLiteral("메모를 골라 위키로 정리하거나 한꺼번에 지워요"));
    m_newMemo = new QuorlinButton(QStringLiteral("새 메모"), QuorlinButtonStyle::solid(12.5));
    m_cancelSelection = new QuorlinButton(QStringLiteral("선택 취소"), QuorlinButtonStyle::outline(12.5));
    actionRow->addWidget(m_select);
    actionRow->addWidget(m_newMemo);
    actionRow->addWidget(m_cancelSelection);
    connect(m_select, &QAbstractButton::clicked, this, [this] { m_selection->begin(); });
    connect(m_cancelSelection, &QAbstractButton::clicked, this, [this] { m_selection->end(); });
    connect(m_newMemo, &QAbstractButton::clicked, this, &MemoriesView::newMemo);

    QWidget *eyebrow = nullptr;
    if (item.kind == LibraryItem::Kind::folder) {
        eyebrow = new FolderPathBar(item.path, [this](const LibraryItem &target) {
            if (m_setup.navigate)
                m_setup.navigate(target);
        });
    }
    // The page is titled as its tab is.
    const QString title = workspace::tabTitle(workspace::AppRoute::memories(item));
    m_header = new design::QuorlinPageHeader(title, QString(), columnWidth, eyebrow, {actions});

    m_search = new design::QuorlinSearchField(placeholder, 0);
    m_search->setText(m_setup.searchText);
    m_model->setSearchText(m_setup.searchText);
    m_search->setOnSubmit([this] { m_model->submitSearch(); });
    connect(m_search, &design::QuorlinSearchField::textChanged, this, [this](const QString &text) {
        m_list->setFieldText(text);
        m_model->setSearchText(text);
        if (m_setup.searchTextChanged)
            m_setup.searchTextChanged(text);
    });

    m_filterBar = new LibraryFilterBar(*m_model, *m_selection, m_setup.calendar);
    m_list = new MemoryListView(*m_model, *m_selection, *m_setup.folders, *m_setup.model.sources,
                                services);
    m_list->setFieldText(m_setup.searchText);
    m_list->setCompactRows(m_filterBar->compactRows());
    connect(m_filterBar, &LibraryFilterBar::compactRowsChanged, m_list, &MemoryListView::setCompactRows);
    connect(m_list, &MemoryListView::searchCleared, this, [this] { m_search->setText(QString()); });
    m_selectionBar = new SelectionBar(*m_list);

    // The divider under the filter row.
    auto *divider = new design::QuorlinHairline;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(new BandRow(m_search, 12));
    column->addWidget(new BandRow(m_filterBar, 12));
    column->addWidget(divider);
    column->addWidget(m_list, 1);
    column->addWidget(m_selectionBar);

    m_undoBanner = new QWidget(this);
    m_undoBanner->setObjectName(QStringLiteral("undoBanner"));
    auto *bannerRow = new QHBoxLayout(m_undoBanner);
    bannerRow->setContentsMargins(0, 0, 0, 0);
    bannerRow->setSpacing(10);
    auto *undo = new QuorlinButton(QStringLiteral("되돌리기"), QuorlinButtonStyle::solid(12.5));
    m_undo = undo;
    connect(undo, &QAbstractButton::clicked, this, [this] { m_model->undoDeletion(); });
    bannerRow->addWidget(undo);
    m_undoBanner->hide();

    connect(m_model.get(), &LibraryModel::changed, this, &MemoriesView::refresh);
    connect(m_selection.get(), &LibrarySelection::changed, this, &MemoriesView::refresh);
    connect(m_selection.get(), &LibrarySelection::changed, this,
            [this] { m_model->setSelectedIDs(m_selection->ids()); });
    design::followTheme(this);
    refresh();
}

MemoriesView::~MemoriesView()
{
    // Committing a pending deletion while the model goes must reach no half-gone view: the
    // views that watch the model and selection go first, then the model.
    m_model->disconnect();
    m_selection->disconnect();
    delete m_selectionBar;
    delete m_list;
    delete m_filterBar;
    m_model.reset();
}

QAbstractButton *MemoriesView::undoButton() const
{
    return m_undo;
}

void MemoriesView::refresh()
{
    const bool selecting = m_selection->isSelecting();
    m_select->setVisible(!selecting);
    m_newMemo->setVisible(!selecting);
    m_cancelSelection->setVisible(selecting);
    const QKeySequence keys = m_setup.services.quickMemoryKeys ? m_setup.services.quickMemoryKeys() : QKeySequence();
    m_newMemo->setToolTip(QStringLiteral("메모를 쓰거나 파일을 끌어다 놓아 저장해요 (") + shortcutText(keys)
                          + QLatin1Char(')'));
    const QDateTime now = m_setup.model.now ? m_setup.model.now() : QDateTime::currentDateTime();
    // The list, connected to the same changes first, has just computed what it lists: counting
    // it again would copy every loaded memo on each change and each click while selecting.
    // No count before the memos are read: "0개" would say the library is empty.
    m_header->subtitleLabel()->setText(
        m_model->hasLoaded() ? countLine(m_list->content().visibleMemoCount(), m_model->sources(),
                                         m_model->state().item, now, m_model->state().timeZone)
                             : QString());
    m_selectionBar->setVisible(selecting);

    // The undo banner: the toast is remade when its text changes.
    const std::optional<QString> message = m_model->undoBannerMessage();
    if (message && (!m_undoToast || m_undoToast->message() != *message)) {
        delete m_undoToast;
        m_undoToast = new design::QuorlinToast(*message, true, design::QuorlinToast::Kind::success);
        static_cast<QHBoxLayout *>(m_undoBanner->layout())->insertWidget(0, m_undoToast);
    }
    m_undoBanner->setVisible(message.has_value());
    placeUndoBanner();
    if (m_model->actionError() && !m_failureDialog)
        showFailure();
}

void MemoriesView::placeUndoBanner()
{
    if (!m_undoBanner->isVisible())
        return;
    m_undoBanner->adjustSize();
    const QSize size = m_undoBanner->sizeHint();
    const int bottom = (m_selectionBar->isVisible() ? m_selectionBar->height() : 0) + 20;
    m_undoBanner->setGeometry((width() - size.width()) / 2, height() - bottom - size.height(),
                              size.width(), size.height());
    m_undoBanner->raise();
}

void MemoriesView::askRename(const storage::Source &memo)
{
    if (m_renameDialog)
        m_renameDialog->close();
    auto *dialog = new QInputDialog(this);
    dialog->setWindowTitle(QStringLiteral("이름 바꾸기"));
    dialog->setLabelText(QStringLiteral("이름"));
    dialog->setTextValue(app::memoTitleForRename(memo));
    dialog->setOkButtonText(QStringLiteral("바꾸기"));
    dialog->setCancelButtonText(QStringLiteral("취소"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    const storage::SourceRepository *repository = m_setup.model.sources;
    connect(dialog, &QInputDialog::textValueSelected, this,
            [memo, repository](const QString &text) { app::renameMemo(memo, text, *repository); });
    m_renameDialog = dialog;
    dialog->open();
}

void MemoriesView::askDelete(const storage::Source &memo)
{
    if (m_deleteDialog)
        m_deleteDialog->close();
    QAbstractButton *confirm = nullptr;
    QMessageBox *box = confirmation(
        this, QStringLiteral("이 메모를 삭제할까요?"),
        QStringLiteral("삭제한 뒤 잠깐 동안 되돌릴 수 있어요. 그 뒤로는 원본과 정리본도 함께 삭제돼요."),
        QStringLiteral("삭제"), &confirm);
    connect(confirm, &QAbstractButton::clicked, this,
            [this, memo] { m_model->scheduleDeletion({memo}); });
    m_deleteDialog = box;
    box->open();
}

void MemoriesView::askDeleteFolder(const QString &path)
{
    if (m_folderDialog)
        m_folderDialog->close();
    QAbstractButton *confirm = nullptr;
    QMessageBox *box = confirmation(
        this, QChar(0x2018) + storage::NoteFolders::leafName(path) + QStringLiteral("’ 폴더를 삭제할까요?"),
        QStringLiteral("안의 메모는 삭제하지 않고 위 폴더로 꺼내요. 잠깐 동안 되돌릴 수 있어요."),
        QStringLiteral("폴더 삭제"), &confirm);
    connect(confirm, &QAbstractButton::clicked, this,
            [this, path] { m_model->deleteFolders({path}); });
    m_folderDialog = box;
    box->open();
}

void MemoriesView::showFailure()
{
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("지우지 못했어요"),
                                *m_model->actionError(), QMessageBox::NoButton, this);
    box->addButton(QStringLiteral("확인"), QMessageBox::RejectRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    QPointer<LibraryModel> model(m_model.get());
    connect(box, &QDialog::finished, this, [model] {
        if (model)
            model->dismissActionError();
    });
    m_failureDialog = box;
    box->open();
}

void MemoriesView::focusSearch()
{
    m_search->setFocused(true);
}

void MemoriesView::setSearchText(const QString &text)
{
    if (m_search->text() != text)
        m_search->setText(text);
}

void MemoriesView::newMemo()
{
    const LibraryItem &item = m_model->state().item;
    if (!m_setup.services.newMemo)
        return;
    // A memo started from a folder's page is filed into that folder.
    m_setup.services.newMemo(item.kind == LibraryItem::Kind::folder ? std::optional<QString>(item.path)
                                                                    : std::nullopt);
}

void MemoriesView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model->show();
    if (m_setup.takeSelectionRequest && m_setup.takeSelectionRequest()) {
        m_model->setWikiFilterIfPagesExist(WikiFilter::unlinked);
        m_selection->begin();
    }
}

void MemoriesView::hideEvent(QHideEvent *event)
{
    m_model->hide();
    QWidget::hideEvent(event);
}

void MemoriesView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeUndoBanner();
}

void MemoriesView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::surface.current());
}

} // namespace quorlin::ui::library
