/*
 * Shows the saved conversations in a scrolling column with a header, a hint below the rows, and a
 * bar that slides in for deleting several at once. The model holds the rows, the ticks and the
 * mode; its changed signal leads to refresh(), which sets texts and visibility, starts or stops
 * the spinner timer and the bar's slide, and then has placeParts() set the geometry by hand.
 * Clicks and menu choices go to the model or to the owner's callbacks in Setup. Renaming and
 * deleting first open a dialog that doesn't block, so the list can change before the answer comes.
 */
#include "ui/chat/conversationlistview.h"

#include "ui/design/theme/appearance.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/datelabels.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/containers/destructivequestion.h"
#include "ui/design/behaviour/fadeprogress.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/containers/quorlinemptystate.h"
#include "ui/design/painted/quorlinhairline.h"
#include "ui/design/containers/quorlinpageheader.h"
#include "ui/design/painted/symbolicons.h"
#include "ui/design/theme/themedwidgets.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QShowEvent>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace quorlin::ui::chat {

using design::AppTheme;
using design::PaddedLabel;

const QString ConversationListView::failedTitle = QStringLiteral("대화 목록을 불러오지 못했어요");

namespace {

// Both insets are taken off each side of the content frame: a frame 920 wide leaves 920 - 2 * 30 =
// 860 for the rows.
constexpr int listInsetX = 30;
constexpr int listInsetY = 18;

} // namespace

// ---- ConversationListView ----

ConversationListView::ConversationListView(std::unique_ptr<ConversationListModel> model, Setup setup, QWidget *parent)
    : QWidget(parent),
      m_model(model.release()),
      m_setup(std::move(setup)),
      m_select(new design::QuorlinButton(QStringLiteral("선택"), design::QuorlinButtonStyle::outline(12.5))),
      m_cancel(new design::QuorlinButton(QStringLiteral("선택 취소"), design::QuorlinButtonStyle::outline(12.5))),
      m_newChat(new design::QuorlinButton(QStringLiteral("새 대화"), design::QuorlinButtonStyle::solid(12.5))),
      m_list(new QListView(this)),
      m_delegate(new ConversationRowDelegate(m_setup.now, this)),
      m_footer(new PaddedLabel(m_setup.quickFindKeys + QStringLiteral("에서 대화 제목을 검색해 바로 이동할 수도 있어요"),
                               PaddedLabel::oneLine(11.5, QFont::Normal, AppTheme::textTertiary), this)),
      m_bar(new QWidget(this)),
      m_bulkDelete(new design::QuorlinButton(QString(), design::QuorlinButtonStyle::danger(12.5))),
      m_selectAll(new design::QuorlinButton(QString(), design::QuorlinButtonStyle::text(12.5, AppTheme::textPrimary))),
      m_spin(new QTimer(this)),
      m_barSlide(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("conversationListView"));
    // The constructor released the unique_ptr, so from here the parent link is what frees the
    // model.
    m_model->setParent(this);
    m_select->setToolTip(QStringLiteral("여러 대화를 골라 한 번에 삭제"));
    // The header, the divider and the two placeholders are missing from the initializer list and
    // are made here in the body. refresh() at the end of the constructor uses them, so they have
    // to exist before it runs.
    m_header = new design::QuorlinPageHeader(QStringLiteral("전체 대화"), QString(), columnWidth, nullptr,
                                             {m_select, m_cancel, m_newChat}, this);
    m_divider = new design::QuorlinHairline(this);

    const auto newChatAction = [this] {
        auto *button = new design::QuorlinButton(QStringLiteral("새 대화"), design::QuorlinButtonStyle::solid(12.5));
        // onNewChat may be left empty in Setup, so the callback is tested when the button is
        // pressed, here and for the header's button.
        connect(button, &QAbstractButton::clicked, this, [this] {
            if (m_setup.onNewChat)
                m_setup.onNewChat();
        });
        return button;
    };
    m_empty = new design::QuorlinEmptyState(QStringLiteral("bubble.left"), QStringLiteral("아직 대화가 없어요"),
                                            QStringLiteral("‘새 대화’로 저장된 메모와 위키에 질문해 보세요."),
                                            newChatAction(), this);
    m_failed = new design::QuorlinEmptyState(QStringLiteral("bubble.left"), failedTitle, QString(), nullptr, this);

    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    m_list->setFrameShape(QFrame::NoFrame);
    // Without tracking, move events arrive only while a mouse button is down, and eventFilter()
    // needs them to find the row under the pointer.
    m_list->setMouseTracking(true);
    // Ticks live in the model's selectedIds(), not in the view's selection; clicked is still
    // emitted and does the ticking.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Row heights differ, because the delegate leaves out the reply line or the count line when
    // there is none.
    m_list->setUniformItemSizes(false);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // With no fill of its own, the list lets the surface colour from paintEvent() show through.
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    m_list->viewport()->setCursor(Qt::PointingHandCursor);
    connect(m_list, &QAbstractItemView::clicked, this, &ConversationListView::clicked);
    // The hover fill follows the pointer over the rows and fades; the view redraws each step.
    m_list->viewport()->installEventFilter(this);
    connect(m_delegate, &ConversationRowDelegate::hoverChanged, m_list->viewport(), qOverload<>(&QWidget::update));
    connect(m_list, &QWidget::customContextMenuRequested, this, &ConversationListView::showMenu);

    auto *barRow = new QHBoxLayout(m_bar);
    barRow->setContentsMargins(30, 13, 30, 12);
    barRow->setSpacing(10);
    barRow->addWidget(m_bulkDelete, 0, Qt::AlignVCenter);
    barRow->addWidget(new PaddedLabel(QStringLiteral("메시지까지 함께 삭제돼요"),
                                      PaddedLabel::oneLine(12, QFont::Normal, AppTheme::textTertiary)),
                      0, Qt::AlignVCenter);
    barRow->addStretch(1);
    barRow->addWidget(m_selectAll, 0, Qt::AlignVCenter);
    m_bar->setObjectName(QStringLiteral("selectionBar"));
    // Hidden until it slides in: shown with the view, it would sit below the bottom edge with
    // its buttons still taking the keyboard focus.
    m_bar->hide();
    for (design::QuorlinButton *button : {m_select, m_cancel, m_newChat, m_bulkDelete, m_selectAll}) {
        // The same cursor and fixed size policy go to the header's buttons and the bar's, so a
        // layout can't stretch them.
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    connect(m_select, &QAbstractButton::clicked, m_model, &ConversationListModel::enterSelectionMode);
    connect(m_cancel, &QAbstractButton::clicked, m_model, &ConversationListModel::exitSelectionMode);
    connect(m_newChat, &QAbstractButton::clicked, this, [this] {
        if (m_setup.onNewChat)
            m_setup.onNewChat();
    });
    connect(m_bulkDelete, &QAbstractButton::clicked, this, &ConversationListView::confirmBulkDelete);
    connect(m_selectAll, &QAbstractButton::clicked, m_model, &ConversationListModel::toggleSelectAll);
    connect(m_model, &ConversationListModel::changed, this, &ConversationListView::refresh);
    // A row that starts or stops generating may arrive as dataChanged alone. refresh() has to run
    // then too, since it decides whether the spinner timer is needed. Changes that name other
    // roles don't touch anything outside the row and are left to the view.
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &, const QModelIndex &,
                                                                   const QList<int> &roles) {
        if (roles.contains(ConversationListModel::GeneratingRole))
            refresh();
    });

    m_barSlide->setEasingCurve(AppTheme::quickAnimation.easingCurve());
    // Each step stores the position, moves the bar and repaints. The repaint is of this widget,
    // because paintEvent() draws the bar's background. At 0 the bar is hidden, which also takes
    // its buttons out of the focus chain.
    connect(m_barSlide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_barShown = value.toReal();
        m_bar->setVisible(m_barShown > 0);
        placeParts();
        update();
    });

    // The spinners turn while a listed conversation is being answered.
    m_spin->setInterval(50);
    connect(m_spin, &QTimer::timeout, m_list->viewport(), qOverload<>(&QWidget::update));
    design::followTheme(this);
    // Sets the starting state. The widget isn't visible yet, so slideBar() can't start an
    // animation here.
    refresh();
}

// Only asks the model to load. The widgets are brought up to date by refresh() when the model
// reports a change.
void ConversationListView::reload()
{
    m_model->load();
}

void ConversationListView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as when a minimised window is
    // restored; they don't reload the list.
    if (!event->spontaneous())
        reload();
}

// Derives the whole visible state from the model and keeps nothing between calls except the bar's
// position and the timer, so it can be run again at any time.
void ConversationListView::refresh()
{
    const qsizetype count = m_model->conversations().size();
    const bool selecting = m_model->isSelecting();
    const bool empty = count == 0;
    m_header->subtitleLabel()->setText(empty ? QStringLiteral("주제별로 나눠 이어서 물어볼 수 있어요")
                                             : QStringLiteral("%1개 · 주제별로 나눠 이어서 물어볼 수 있어요").arg(count));
    // While selecting, the cancel button stands alone in the header; with no conversations there
    // is nothing to select, and the new-chat button is left.
    m_select->setVisible(!selecting && !empty);
    m_cancel->setVisible(selecting);
    m_newChat->setVisible(!selecting);
    // A failed load counts only while there are no rows. If some are already listed, they stay on
    // screen and no failure note covers them.
    const bool failed = empty && m_model->loadFailed();
    m_failed->setVisible(failed);
    // Before the first read is back nothing says there are no conversations.
    m_empty->setVisible(empty && !failed && !m_model->isLoading());
    m_list->setVisible(!empty);
    m_footer->setVisible(!empty);
    // Has to come before placeParts(), which gives the bar a place only if it is visible.
    slideBar(selecting);
    const qsizetype chosen = m_model->selectedIds().size();
    m_bulkDelete->setText(QStringLiteral("선택한 %1개 삭제").arg(chosen));
    m_bulkDelete->setEnabled(chosen > 0);
    m_selectAll->setText(m_model->allSelected() ? QStringLiteral("전체 해제") : QStringLiteral("전체 선택"));
    m_selectAll->setEnabled(!empty);
    bool generating = false;
    // One generating row is enough to need the timer, so the search stops at the first.
    for (int row = 0; row < m_model->rowCount() && !generating; ++row)
        generating = m_model->index(row).data(ConversationListModel::GeneratingRole).toBool();
    // start() on a running timer begins its interval anew, so frequent refreshes could keep
    // putting off the next spinner step.
    if (generating && !m_spin->isActive())
        m_spin->start();
    else if (!generating)
        m_spin->stop();
    m_header->updateGeometry();
    // The new texts and rows may have changed the heights that the layout is built from.
    placeParts();
    m_list->viewport()->update();
}

// Brings the bar in or out. refresh() calls this on every change, so a call that asks for the
// state already reached or already under way must do nothing.
void ConversationListView::slideBar(bool in)
{
    const qreal target = in ? 1 : 0;
    const bool moving = m_barSlide->state() == QAbstractAnimation::Running;
    // While moving, the goal is the animation's end value; at rest it is m_barShown. Without this
    // test, ticking a row during the slide would start it over.
    if ((moving && m_barSlide->endValue().toReal() == target) || (!moving && m_barShown == target))
        return;
    m_barSlide->stop();
    const int duration = AppTheme::durationMs(AppTheme::quickAnimation);
    // With animations off or the view hidden, the bar jumps to its end. No layout is done here, as
    // refresh() calls placeParts() right after.
    if (duration <= 0 || !isVisible()) {
        m_barShown = target;
        m_bar->setVisible(in);
        return;
    }
    m_bar->setVisible(true);
    m_barSlide->setDuration(duration);
    // Starts from where the bar is now, so a reversal has no jump: cancelling at 0.4 slides from
    // 0.4 to 0.
    m_barSlide->setStartValue(m_barShown);
    m_barSlide->setEndValue(target);
    m_barSlide->start();
}

// Places the children from top to bottom without a layout. It runs on refresh, on resize and on
// each step of the bar's slide.
void ConversationListView::placeParts()
{
    const int headerHeight = m_header->sizeHint().height();
    m_header->setGeometry(0, 0, width(), headerHeight);
    m_divider->setGeometry(0, headerHeight, width(), 1);
    int bottom = height();
    if (m_bar->isVisible()) {
        // The list gives way to the whole bar at once; the bar moves in over it from the bottom.
        const int barHeight = m_bar->sizeHint().height();
        bottom -= m_model->isSelecting() ? barHeight : 0;
        // With a bar 56 high and m_barShown at 0.25, the top is 14 above the bottom edge and the
        // rest lies below it.
        m_bar->setGeometry(0, height() - qRound(barHeight * m_barShown), width(), barHeight);
    }
    // The extra 1 is the divider. For a height of 700, a header of 90 and a bar of 56, the area
    // starts at 91 and is 700 - 56 - 90 - 1 = 553 high; a window too short for that gives 0, not a
    // negative height.
    const QRect area(0, headerHeight + 1, width(), std::max(0, bottom - headerHeight - 1));
    // The two placeholders can share one area because refresh() shows at most one of them.
    m_empty->setGeometry(area);
    m_failed->setGeometry(area);
    const QRect frame = design::QuorlinPageHeader::contentFrame(area, columnWidth)
                            .adjusted(listInsetX, listInsetY, -listInsetX, -listInsetY);
    const int footerHeight = m_footer->sizeHint().height() + 14;
    int rows = 0;
    // Row heights vary, so they are added up one by one; each includes the delegate's gap.
    for (int row = 0; row < m_model->rowCount(); ++row)
        rows += m_list->sizeHintForRow(row);
    // The list is as high as its rows until the footer would be pushed out; then it scrolls. With
    // 517 available and 30 for the footer, rows of 400 give 400 and rows of 900 give 487. The
    // inner max keeps the upper bound from falling below 0, which std::clamp requires.
    const int listHeight = std::clamp(rows, 0, std::max(0, frame.height() - footerHeight));
    m_list->setGeometry(frame.left(), frame.top(), frame.width(), listHeight);
    m_footer->setGeometry(frame.left() + 4, frame.top() + listHeight + 14, frame.width() - 8, footerHeight - 14);
}

void ConversationListView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeParts();
}

// Watches the pointer over the rows without consuming the events, so the list still handles them.
// Below the last row indexAt() is invalid, which clears the hover; hiding the viewport clears it
// as well.
bool ConversationListView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport()) {
        if (event->type() == QEvent::MouseMove)
            m_delegate->setHoveredRow(m_list->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint()));
        else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide)
            m_delegate->setHoveredRow({});
    }
    return QWidget::eventFilter(watched, event);
}

void ConversationListView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::surface.current());
    // m_bar is a plain QWidget that draws no background, so its fill and top line are painted
    // here, at its current place in the slide.
    if (m_bar->isVisible()) {
        painter.fillRect(m_bar->geometry(), AppTheme::raisedSurface.current());
        painter.fillRect(QRect(0, m_bar->y(), width(), 1), AppTheme::hairline.current());
    }
}

// Returns a copy, so the caller's conversation outlives a reload. An invalid index, or a row past
// the end of the current list, gives nullopt.
std::optional<storage::Conversation> ConversationListView::conversationAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_model->conversations().size())
        return std::nullopt;
    return m_model->conversations()[index.row()];
}

void ConversationListView::clicked(const QModelIndex &index)
{
    const std::optional<storage::Conversation> conversation = conversationAt(index);
    if (!conversation)
        return;
    if (m_model->isSelecting())
        m_model->toggleSelection(conversation->id);
    else if (m_setup.onSelect)
        m_setup.onSelect(*conversation);
}

void ConversationListView::showMenu(const QPoint &at)
{
    // menu.exec() runs its own event loop, and the list may change meanwhile. A persistent index
    // follows its row, or turns invalid if the row is removed, and then the actions do nothing.
    const QPersistentModelIndex index = m_list->indexAt(at);
    if (!index.isValid())
        return;
    QMenu menu(this);
    menu.addAction(QStringLiteral("새 탭에서 열기"), this, [this, index] { openInNewTab(index); });
    menu.addAction(QStringLiteral("이름 바꾸기"), this, [this, index] { startRename(index); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("삭제"), this, [this, index] { confirmDelete(index); });
    // The requested point is in viewport coordinates, so the viewport does the mapping.
    menu.exec(m_list->viewport()->mapToGlobal(at));
}

void ConversationListView::openInNewTab(const QModelIndex &index)
{
    if (const auto conversation = conversationAt(index); conversation && m_setup.onOpenInNewTab)
        m_setup.onOpenInNewTab(conversation->id);
}

void ConversationListView::startRename(const QModelIndex &index)
{
    const std::optional<storage::Conversation> conversation = conversationAt(index);
    // One prompt at a time. The QPointer returns to null once the closed dialog has deleted
    // itself.
    if (!conversation || m_renamePrompt)
        return;
    auto *prompt = new QInputDialog(this);
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    prompt->setWindowTitle(QStringLiteral("이름 바꾸기"));
    prompt->setLabelText(QStringLiteral("이름 바꾸기"));
    prompt->setTextValue(conversation->title);
    prompt->setOkButtonText(QStringLiteral("바꾸기"));
    prompt->setCancelButtonText(QStringLiteral("취소"));
    // QInputDialog has no setter for the placeholder, so it is set on the line edit inside.
    if (auto *field = prompt->findChild<QLineEdit *>())
        field->setPlaceholderText(QStringLiteral("이름"));
    // The list may reload while the prompt is open; the prompt keeps its own copy.
    const storage::Conversation renamed = *conversation;
    // textValueSelected comes only when the prompt is accepted; cancelling leaves the title alone.
    connect(prompt, &QInputDialog::textValueSelected, this,
            [this, renamed](const QString &text) { m_model->rename(renamed, text); });
    m_renamePrompt = prompt;
    prompt->open();
}

void ConversationListView::confirmDelete(const QModelIndex &index)
{
    const std::optional<storage::Conversation> conversation = conversationAt(index);
    // m_question is shared with confirmBulkDelete(), so the two questions can't be open together.
    if (!conversation || m_question)
        return;
    QMessageBox *box = design::destructiveQuestion(this, QStringLiteral("이 대화를 삭제할까요?"),
                                                   QStringLiteral("잠깐 동안 되돌릴 수 있어요."), QStringLiteral("삭제"));
    // Copied for the same reason as in startRename(): the row may have moved or gone by the time
    // the answer comes.
    const storage::Conversation doomed = *conversation;
    // finished is emitted however the box is closed, so the chosen button has to be checked before
    // deleting.
    connect(box, &QDialog::finished, this, [this, box, doomed] {
        if (design::choseDestructive(*box))
            m_model->deleteOne(doomed);
    });
    m_question = box;
    box->open();
}

void ConversationListView::confirmBulkDelete()
{
    const qsizetype chosen = m_model->selectedIds().size();
    // The button is disabled at 0, but this method is public and can be called without it.
    if (chosen == 0 || m_question)
        return;
    QMessageBox *box = design::destructiveQuestion(
        this, QStringLiteral("선택한 %1개 대화를 삭제할까요?").arg(chosen),
        QStringLiteral("잠깐 동안 되돌릴 수 있어요. 그 뒤로는 오간 메시지까지 함께 삭제돼요."),
        QStringLiteral("%1개 삭제").arg(chosen));
    connect(box, &QDialog::finished, this, [this, box] {
        // No ids are captured here; the model deletes from its own selection.
        if (design::choseDestructive(*box))
            m_model->deleteSelected();
    });
    m_question = box;
    box->open();
}

} // namespace quorlin::ui::chat
