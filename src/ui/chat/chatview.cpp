#include "ui/chat/chatview.h"

#include "capture/notedrag.h"
#include "ui/chat/chatcolumn.h"
#include "ui/chat/chatdropoverlay.h"
#include "ui/chat/chatfailurerow.h"
#include "ui/chat/chatjumpbutton.h"
#include "ui/chat/chatlistcontent.h"
#include "ui/chat/chatnewchatbar.h"
#include "ui/chat/chatinputview.h"
#include "ui/chat/chattexteditor.h"
#include "ui/chat/messagebubbleview.h"
#include "ui/chat/streaminganswerview.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/containers/quorlinemptystate.h"
#include "ui/design/painted/quorlinhairline.h"
#include "ui/design/controls/quorliniconbutton.h"
#include "ui/design/theme/themedwidgets.h"

#include <QDragEnterEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace quorlin::ui::chat {

using design::AppTheme;

const QString ChatView::emptyTitle = QStringLiteral("저장한 메모와 위키에 물어보세요");
const QString ChatView::emptyMessage = QStringLiteral("모아 둔 메모와 위키를 근거로 답해요.");
const QString ChatView::jumpLabel = QStringLiteral("맨 아래로");

ChatView::ChatView(std::unique_ptr<ChatScreenModel> model, Setup setup, QWidget *parent)
    : QWidget(parent),
      m_model(model.release()),
      m_setup(std::move(setup)),
      m_scroll(new QScrollArea),
      m_content(new ChatListContent),
      m_empty(new design::QuorlinEmptyState(QStringLiteral("sparkles"), emptyTitle, emptyMessage)),
      m_streaming(new StreamingAnswerView(m_setup.dataRoot, m_setup.now, m_setup.calls)),
      m_failure(new ChatFailureRow),
      m_bar(new ChatNewChatBar),
      m_input(new ChatInputView)
{
    m_model->setParent(this);
    setObjectName(QStringLiteral("chatView"));
    setAcceptDrops(true);
    // Whoever gives the page the keyboard (the palette, a tab switch, the home page's question
    // turning into this conversation) gives it to the question box.
    setFocusProxy(m_input->editor());

    auto *list = new QVBoxLayout(m_content);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(listSpacing);
    m_content->setContentsMargins(ChatColumn::margins(0, listVerticalInset));
    m_empty->setMinimumHeight(emptyStateMinimumHeight);
    list->addWidget(m_empty, 1);
    list->addWidget(m_streaming);
    list->addWidget(m_failure);
    list->addStretch(0);
    m_streaming->hide();
    m_failure->hide();

    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_content);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_scroll, 1);
    column->addWidget(m_bar);
    column->addWidget(new design::QuorlinHairline);
    column->addWidget(m_input);
    m_bar->hide();

    auto *jump = new ChatJumpButton(this, jumpLabel);
    m_jump = jump;
    m_overlay = new ChatDropOverlay(this);
    design::followTheme(this);

    connect(m_model, &ChatScreenModel::messagesChanged, this, &ChatView::syncMessages);
    // The user's own question is where they look next, wherever the list was.
    connect(m_model, &ChatScreenModel::questionSent, this, &ChatView::scrollToBottom);
    connect(m_model, &ChatScreenModel::answerStateChanged, this, &ChatView::refreshAnswer);
    connect(m_model, &ChatScreenModel::answerAppended, this, &ChatView::appendAnswer);
    connect(m_model, &ChatScreenModel::inputChanged, this, &ChatView::refreshInput);
    connect(m_model, &ChatScreenModel::actionErrorChanged, this, &ChatView::showAlert);
    connect(m_input, &ChatInputView::textEdited, this, [this](const QString &text) {
        if (!m_applyingInput)
            m_model->setInputText(text);
    });
    connect(m_input, &ChatInputView::attachmentsChanged, this, [this](const QList<QUrl> &files) {
        if (!m_applyingInput)
            m_model->setAttachments(files);
    });
    connect(m_input, &ChatInputView::sendRequested, m_model, &ChatScreenModel::submitInput);
    connect(m_input, &ChatInputView::stopRequested, m_model, &ChatScreenModel::stopAnswer);
    connect(m_failure, &ChatFailureRow::retryRequested, this, [this] {
        if (const auto question = m_model->failedQuestion())
            m_model->retry(*question);
    });
    connect(m_bar, &ChatNewChatBar::newChatRequested, m_model, &ChatScreenModel::requestNewChat);
    connect(jump->button(), &QAbstractButton::clicked, this, &ChatView::scrollToBottom);
    QScrollBar *bar = m_scroll->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this] {
        updateScrollState(true);
        buildRowsNearView();
    });
    connect(bar, &QScrollBar::rangeChanged, this, [this] {
        updateScrollState(false);
        // The text of the last follow laid out late: it still belongs to that follow.
        if (m_settlingFollow && m_atBottom && m_model->isPending())
            placeBottomAt(m_streaming);
    });
    refreshAnswer();
}

QDateTime ChatView::now() const
{
    return m_setup.now ? m_setup.now() : QDateTime::currentDateTimeUtc();
}

QList<MessageBubbleView *> ChatView::messageRows() const
{
    QList<MessageBubbleView *> rows;
    for (const storage::Message &message : m_model->messages())
        if (MessageBubbleView *row = m_rows.value(message.id))
            rows.append(row);
    return rows;
}

void ChatView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    m_model->prepare();
    syncMessages();
    refreshInput();
    refreshAnswer();
    scrollToBottom();
}

void ChatView::syncMessages()
{
    // Read before the rows change: the list's new height may move it to (or from) its end.
    const bool followEnd = m_atBottom;
    auto *list = static_cast<QVBoxLayout *>(m_content->layout());
    const QList<storage::Message> &messages = m_model->messages();
    QHash<QString, MessageBubbleView *> kept;
    for (const storage::Message &message : messages) {
        MessageBubbleView *row = m_rows.take(message.id);
        const QList<quorlin::chat::ChatReference> references = m_model->references(message.id);
        if (row && (row->message() != message || row->references() != references)) {
            dropRow(row);
            row = nullptr;
        }
        if (!row) {
            MessageBubbleServices services;
            services.dataRoot = m_setup.dataRoot;
            // What the load resolved: a row never reads the database on the GUI thread.
            services.findSource = [model = QPointer(m_model)](const QString &id) {
                return model ? model->resolvedSource(id) : std::nullopt;
            };
            services.findWiki = [model = QPointer(m_model)](const QString &id) {
                return model ? model->resolvedWiki(id) : std::nullopt;
            };
            services.sourceMarkdown = m_setup.sourceMarkdown;
            services.wikiMarkdown = m_setup.wikiMarkdown;
            services.calls = m_setup.calls;
            row = new MessageBubbleView(message, references, std::move(services), m_content);
            connect(row, &MessageBubbleView::referenceOpened, m_model, &ChatScreenModel::openReference);
        }
        kept.insert(message.id, row);
    }
    for (MessageBubbleView *gone : std::as_const(m_rows))
        dropRow(gone);
    m_rows = kept;
    // Rows go between the empty state and the streaming answer, in message order.
    int at = 1;
    for (const storage::Message &message : messages) {
        MessageBubbleView *row = m_rows.value(message.id);
        list->removeWidget(row);
        list->insertWidget(at++, row);
        row->show();
    }
    showEnd();
    QTimer::singleShot(0, this, &ChatView::buildRowsNearView);
    if (messages.size() != m_shownCount) {
        const bool first = m_shownCount < 0;
        m_shownCount = messages.size();
        // A reader who scrolled up keeps their place when the answer is stored.
        if (!first && followEnd)
            scrollToBottom();
    }
}

void ChatView::dropRow(MessageBubbleView *row)
{
    // Out of the list at once; deleted later, since a row's own signal may be on the stack.
    m_content->layout()->removeWidget(row);
    row->hide();
    row->deleteLater();
}

void ChatView::refreshAnswer()
{
    // The whole streamed text is read only when the answer's state changes (it started, ended or
    // was set anew); while it streams, the pieces come with their signal (appendAnswer).
    const QString stream = m_model->isPending() ? m_model->currentStreamingText()
                           : m_model->isSettling() ? m_shownStream
                                                   : QString();
    showStream(stream);
    showEnd();
}

void ChatView::appendAnswer(const QString &text)
{
    showStream(m_shownStream + text);
}

void ChatView::showStream(const QString &stream)
{
    if (stream == m_shownStream)
        return;
    m_shownStream = stream;
    m_streaming->setDisplayText(m_displayText.of(stream));
    m_settlingFollow = false;
    if (m_model->isPending())
        followStream();
}

void ChatView::showEnd()
{
    const bool pending = m_model->isPending();
    const bool answering = pending || m_model->isSettling();
    const bool empty = m_model->showsEmptyState();
    auto *list = static_cast<QVBoxLayout *>(m_content->layout());
    m_empty->setVisible(empty);
    list->setStretch(list->count() - 1, empty ? 0 : 1);
    m_input->setLoading(pending);
    m_streaming->setVisible(answering);
    // The stored reply took the streamed one's place: the next answer starts from nothing.
    if (!answering)
        showStream(QString());

    const auto question = m_model->failedQuestion();
    const auto failure = m_model->currentFailure();
    if (question)
        m_failure->show(m_model->failureText(), !(failure && failure->needsNewChat), !pending);
    else
        m_failure->hide();
    m_bar->setVisible(m_model->isConversationTooLong());

    const QString failureMessage = failure ? failure->message : QString();
    if (failureMessage != m_shownFailure) {
        m_shownFailure = failureMessage;
        if (failure && question)
            scrollToWidgetBottom(m_failure);
    }
}

void ChatView::refreshInput()
{
    m_applyingInput = true;
    if (m_input->text() != m_model->inputText())
        m_input->setText(m_model->inputText());
    if (m_input->attachments() != m_model->attachments())
        m_input->setAttachments(m_model->attachments());
    m_applyingInput = false;
}

void ChatView::showAlert()
{
    const auto &error = m_model->actionError();
    if (!error) {
        if (m_alert)
            m_alert->close();
        return;
    }
    if (m_alert)
        return;
    auto *box = new QMessageBox(QMessageBox::Warning, ChatScreenModel::saveFailedTitle, *error,
                                QMessageBox::NoButton, this);
    box->addButton(QStringLiteral("확인"), QMessageBox::RejectRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Any way of closing it clears the error.
    connect(box, &QMessageBox::finished, m_model, &ChatScreenModel::clearActionError);
    m_alert = box;
    box->open();
}

void ChatView::updateScrollState(bool moved)
{
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    const int offset = bar->value();
    const int visible = m_scroll->viewport()->height();
    const int content = m_content->height();
    // Content growing under a reader at the bottom (a streamed answer between two follows) is
    // not the reader leaving it: only a move of the list, or a shrink, decides anew. Otherwise a
    // burst of text longer than 40 points while following waits would stop following for good.
    const bool atBottom = offset + visible >= content - atBottomSlack;
    if (moved || !m_atBottom)
        m_atBottom = atBottom;
    const bool scrolledUp = content - (offset + visible) > scrolledUpDistance;
    if (scrolledUp != m_scrolledUp) {
        m_scrolledUp = scrolledUp;
        m_jump->setVisible(scrolledUp);
        m_jump->raise();
    }
}

void ChatView::scrollToWidgetBottom(QWidget *widget)
{
    // Also on the next turn: a row that just changed reports its new height to the list only
    // once the posted layout requests have run.
    placeBottomAt(widget);
    QPointer<QWidget> target(widget);
    QTimer::singleShot(0, this, [this, target] { placeBottomAt(target); });
}

void ChatView::placeBottomAt(QWidget *widget)
{
    if (!widget || !widget->isVisible())
        return;
    if (auto *row = qobject_cast<MessageBubbleView *>(widget))
        row->build();
    relayoutList();
    QScrollBar *bar = m_scroll->verticalScrollBar();
    const int bottom = widget->geometry().bottom() + 1;
    bar->setValue(qBound(bar->minimum(), bottom - m_scroll->viewport()->height(), bar->maximum()));
    buildRowsNearView();
}

void ChatView::relayoutList()
{
    // The list's new size now (the scroll area would apply it only on a later turn), so the
    // range already includes what was just added or built.
    QLayout *layout = m_content->layout();
    layout->activate();
    const int width = m_scroll->viewport()->width();
    const int needed = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                   : layout->totalSizeHint().height();
    const QSize size(width, qMax(needed, m_scroll->viewport()->height()));
    if (m_content->size() != size)
        m_content->resize(size);
    layout->activate();
}

void ChatView::buildRowsNearView()
{
    if (m_buildingRows)
        return;
    m_buildingRows = true;
    QScrollBar *bar = m_scroll->verticalScrollBar();
    const int visible = m_scroll->viewport()->height();
    // Building changes heights, which can bring further rows near: repeat until none is left.
    for (bool builtAny = true; builtAny;) {
        builtAny = false;
        const int top = bar->value();
        const QRect near(0, top - visible, m_content->width(), 3 * visible);
        int grownAbove = 0;
        for (MessageBubbleView *row : messageRows()) {
            if (row->isBuilt() || !row->geometry().intersects(near))
                continue;
            const bool above = row->geometry().bottom() < top;
            const int estimated = row->height();
            row->build();
            if (above)
                grownAbove += row->heightForWidth(row->width()) - estimated;
            builtAny = true;
        }
        if (!builtAny)
            break;
        relayoutList();
        // What is on screen stays where it was when rows above it take their real height.
        if (grownAbove != 0)
            bar->setValue(bar->value() + grownAbove);
    }
    m_buildingRows = false;
}

QWidget *ChatView::listEnd() const
{
    if (m_model->isPending() || m_model->isSettling())
        return m_streaming;
    if (m_model->messages().isEmpty())
        return nullptr;
    return m_rows.value(m_model->messages().last().id);
}

void ChatView::scrollToBottom()
{
    // What lays out late below (the thinking dots under a question just sent) still belongs to
    // this scroll.
    m_settlingFollow = true;
    placeBottomAt(listEnd());
    // Again on the next turn, with the end looked up anew: a question just stored becomes
    // pending right after its row is added, and the answer below it is then the end. Keeping
    // the question's row as the target would leave the answer below the view and the list no
    // longer at its end, so the stream would not be followed.
    QTimer::singleShot(0, this, [this] { placeBottomAt(listEnd()); });
}

void ChatView::followStream()
{
    if (!m_atBottom)
        return;
    const QDateTime time = now();
    if (m_lastFollow.isValid() && m_lastFollow.msecsTo(time) <= followIntervalMs)
        return;
    m_lastFollow = time;
    scrollToBottom();
}

void ChatView::setDropTargeted(bool targeted)
{
    m_dropTarget = targeted && !capture::NoteDrag::isOwnDragInFlight();
    m_overlay->setVisible(m_dropTarget);
    if (m_dropTarget)
        m_overlay->raise();
}

void ChatView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeFloating();
    updateScrollState(true);
    QTimer::singleShot(0, this, &ChatView::buildRowsNearView);
}

void ChatView::placeFloating()
{
    m_overlay->setGeometry(rect());
    const QRect area = m_scroll->geometry();
    m_jump->move(area.right() + 1 - 20 - m_jump->width(), area.bottom() + 1 - 14 - m_jump->height());
}

void ChatView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::surface.current());
}

void ChatView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setDropTargeted(true);
}

void ChatView::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void ChatView::dragLeaveEvent(QDragLeaveEvent *event)
{
    setDropTargeted(false);
    QWidget::dragLeaveEvent(event);
}

void ChatView::dropEvent(QDropEvent *event)
{
    setDropTargeted(false);
    const bool taken = m_model->acceptDrop(event->mimeData()->urls());
    if (taken)
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace quorlin::ui::chat
