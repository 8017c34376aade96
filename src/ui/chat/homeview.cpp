/*
 * Lays out a scrollable question page with an input card, suggestion cards and shortcut hints, and
 * passes what the user asks or opens to the callbacks in m_setup. Draft, attachments and the count
 * of hint sends are turned into visible and enabled parts by refresh(), which has to run after a
 * change to one of them. Showing the page starts an asynchronous read of the suggestions, whose
 * result reaches showSuggestions() unless a newer read has started since. Presses and drags on the
 * card arrive through eventFilter().
 */
#include "ui/chat/homeview.h"

#include "capture/notedrag.h"
#include "chat/chatattachmentchips.h"
#include "platform/globalshortcuts.h"
#include "platform/settings.h"
#include "platform/shortcutnames.h"
#include "platform/whenfinished.h"
#include "platform/workpool.h"
#include "ui/chat/chatattachmentchipsview.h"
#include "ui/chat/chatinputview.h"
#include "ui/chat/chatsendbutton.h"
#include "ui/chat/chattexteditor.h"
#include "ui/chat/homeinputcard.h"
#include "ui/design/theme/appearance.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/containers/colorfill.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/containers/flowlayout.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/labels/spacedtext.h"
#include "ui/design/painted/quorlinlabels.h"
#include "ui/design/painted/symboltile.h"
#include "ui/design/painted/symbolview.h"
#include "ui/design/theme/themedwidgets.h"

#include <QDragEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorlin::ui::chat {

using design::AppTheme;
using design::PaddedLabel;

const QString HomeView::noShortcut = QStringLiteral("단축키 없음");

namespace {

constexpr int columnWidth = 640;
// The highest count at which the hint still shows: counts 0 to 4 show it, and from 5 on it is
// hidden.
constexpr int homeMaximumHintSends = 4;
const QString placeholderText = QStringLiteral("메모와 위키에 무엇이든 물어보세요");

// A leading-aligned wrapping text whose lines are lineHeight points apart.
design::SpacedText *wrapping(const QString &text, qreal size, QFont::Weight weight, design::AdaptiveColor color,
                             qreal lineHeight, qreal tracking = 0)
{
    QFont font = design::designFont(size, weight);
    if (tracking != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    // The colour is resolved inside the function rather than here, so the label is not tied to the
    // theme in force when it was built.
    auto *label = new design::SpacedText(text, font, lineHeight, [color] { return color.current(); });
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    return label;
}

} // namespace

HomeView::HomeView(Setup setup, QWidget *parent)
    : QWidget(parent),
      m_setup(std::move(setup)),
      m_card(new HomeInputCard(m_dropTarget)),
      m_chips(new ChatAttachmentChipsView),
      m_editor(new ChatTextEditor),
      m_placeholder(new PaddedLabel(placeholderText, PaddedLabel::oneLine(14, QFont::Normal, AppTheme::textTertiary))),
      m_hint(new PaddedLabel(QStringLiteral("Enter 전송 · Shift+Enter 줄바꿈"),
                             PaddedLabel::oneLine(11.5, QFont::Normal, AppTheme::textTertiary))),
      m_send(new ChatSendButton(7)),
      m_grid(new QGridLayout),
      // The hints go on in a second row where a narrow pane has no room for all three.
      m_shortcutRow(new design::FlowLayout(22, 10))
{
    setObjectName(QStringLiteral("homeView"));
    // Whoever gives the page the keyboard gives it to the question.
    setFocusProxy(m_editor);
    auto *scroll = new QScrollArea;
    // The page grows to fill the viewport, which gives the stretches above and below the band room
    // to centre it; when the content is taller, the page scrolls.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    auto *page = new design::ColorFill(design::AppTheme::surface);
    scroll->setWidget(page);
    auto *pageRows = new QVBoxLayout(page);
    pageRows->setContentsMargins(30, 30, 30, 30);
    auto *band = new QHBoxLayout;
    auto *column = new QWidget;
    column->setMaximumWidth(columnWidth);
    // The stretches of 1, 100 and 1 give the column nearly all the width until it reaches its
    // maximum. In a band 860 wide the column stops at 640 and the sides share the remaining 220,
    // 110 each.
    band->addStretch(1);
    band->addWidget(column, 100);
    band->addStretch(1);
    pageRows->addStretch(1);
    pageRows->addLayout(band);
    pageRows->addStretch(1);

    auto *rows = new QVBoxLayout(column);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(
        new design::SymbolTile(design::SymbolTile::accentLook(38, 11, QStringLiteral("sparkles"), 21)),
        0, Qt::AlignLeft);
    rows->addSpacing(20);
    // The line heights follow the font sizes: 36 is 1.2 times 30 here, and 22.475 is 1.55 times
    // 14.5 in the text below.
    rows->addWidget(wrapping(QStringLiteral("무엇이든 물어보세요"), 30, AppTheme::titleWeight, AppTheme::textPrimary, 36, -0.84));
    rows->addSpacing(9);
    rows->addWidget(wrapping(QStringLiteral("모아 둔 메모와 위키를 근거로 답해요. 정확한 낱말을 몰라도 뜻이 비슷한 것까지 찾아요."),
                             14.5, QFont::Normal, AppTheme::textSecondary, 22.475));
    rows->addSpacing(26);
    rows->addWidget(m_card);
    rows->addSpacing(14);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(9);
    m_grid->setColumnStretch(0, 1);
    m_grid->setColumnStretch(1, 1);
    rows->addLayout(m_grid);
    rows->addSpacing(26);
    m_shortcutRow->setContentsMargins(0, 0, 0, 0);
    rows->addLayout(m_shortcutRow);

    m_card->setObjectName(QStringLiteral("homeInputCard"));
    auto *cardRows = new QVBoxLayout(m_card);
    cardRows->setContentsMargins(15, 14, 15, 14);
    cardRows->setSpacing(14);
    cardRows->addWidget(m_chips);
    auto *editorCell = new QGridLayout;
    editorCell->setContentsMargins(0, 0, 0, 0);
    editorCell->addWidget(m_editor, 0, 0);
    // The placeholder shares the editor's grid cell and so lies over it; it lets the mouse through
    // so that a click on it still lands in the editor.
    editorCell->addWidget(m_placeholder, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    m_placeholder->setObjectName(QStringLiteral("placeholder"));
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_editor->setMinimumHeight(22);
    // The placeholder is hidden once there is text, so the editor carries the same words as its
    // accessible name.
    m_editor->setAccessibleName(placeholderText);
    cardRows->addLayout(editorCell);
    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    bottom->addStretch(1);
    bottom->addWidget(m_hint, 0, Qt::AlignVCenter);
    bottom->addWidget(m_send, 0, Qt::AlignVCenter);
    cardRows->addLayout(bottom);
    // A press on the hint goes through to the card, where eventFilter() turns it into focus for
    // the editor.
    m_hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_send->setAccessibleName(QStringLiteral("보내기"));
    m_card->setAcceptDrops(true);
    m_card->installEventFilter(this);
    design::followTheme(this);

    m_hintSends = platform::Settings::value(ChatInputView::hintSendsKey, 0).toInt();
    connect(m_editor, &ChatTextEditor::textEdited, this, [this] { refresh(); });
    connect(m_editor, &ChatTextEditor::submitRequested, this, &HomeView::submit);
    connect(m_send, &QAbstractButton::clicked, this, &HomeView::submit);
    connect(m_chips, &ChatAttachmentChipsView::attachmentsEdited, this, &HomeView::changeAttachments);
    // submit() does not touch m_hintSends; the number is read again here when its key is reported
    // as changed, so the hint can go while the page stays open.
    connect(&platform::Settings::notifier(), &platform::SettingsNotifier::changed, this, [this](const QString &key) {
        if (key == ChatInputView::hintSendsKey) {
            m_hintSends = platform::Settings::value(ChatInputView::hintSendsKey, 0).toInt();
            refresh();
        }
        rebuildShortcuts();
    });
    connect(&design::Appearance::shared(), &design::Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
    rebuildShortcuts();
    refresh();
}

QString HomeView::draft() const
{
    return m_editor->text();
}

void HomeView::setDraft(const QString &text)
{
    m_editor->setText(text);
    refresh();
}

// Also the path for edits made in the chips: changeAttachments() comes here, so the page's list
// and the chips' list are set together.
void HomeView::setAttachments(const QList<QUrl> &attachments)
{
    m_attachments = attachments;
    m_chips->setAttachments(attachments);
    refresh();
}

void HomeView::changeAttachments(const QList<QUrl> &attachments)
{
    setAttachments(attachments);
}

// Files alone are not enough: a draft of nothing but whitespace cannot be sent, whatever is
// attached.
bool HomeView::canSubmit() const
{
    return !draft().trimmed().isEmpty();
}

void HomeView::submit()
{
    const QString question = draft().trimmed();
    if (question.isEmpty())
        return;
    // Counted on a worker: the settings file is written and synced there, not on the GUI thread.
    platform::Settings::addInBackground(ChatInputView::hintSendsKey);
    // Copied first, because setAttachments({}) empties m_attachments. The page is cleared before
    // onSubmit runs, so a draft or files set from within that callback are not wiped afterwards.
    const QList<QUrl> files = m_attachments;
    setDraft(QString());
    setAttachments({});
    if (m_setup.onSubmit)
        m_setup.onSubmit(question, files);
}

HomeView::~HomeView()
{
    // The newer number keeps a result handed over late from building cards in a view being
    // torn down.
    ++m_suggestionReads;
    // Not waited for: the lists' read may wait behind another program's lock, and leaving the
    // page must not take the window away. The read holds its own copies of the repositories,
    // over the application's database queue, which outlives the page.
    platform::drop(m_suggestionsRead);
}

// Without a loader the fixed suggestions are shown at once. Otherwise each call starts another
// read, even if one is still under way, and the numbering decides which result may be shown.
void HomeView::loadSuggestions()
{
    if (!m_setup.loadSuggestions) {
        showSuggestions(quorlin::chat::HomeSuggestions::build(std::nullopt, std::nullopt, {}, {}));
        return;
    }
    const int read = ++m_suggestionReads;
    ++m_suggestionsPending;
    QFuture<QList<quorlin::chat::HomeSuggestion>> future = m_setup.loadSuggestions();
    // Kept without its result type, only so that the destructor can let go of the read.
    m_suggestionsRead = QFuture<void>(future);
    platform::whenFinished(future, this, [this, read](const QList<quorlin::chat::HomeSuggestion> &suggestions) {
        // Counted down for outdated reads too, or isLoadingSuggestions() would stay true. With
        // reads 1 and 2 under way and 2 back first, 2 is shown, 1 is discarded, and the count goes
        // 2, 1, 0.
        --m_suggestionsPending;
        // A slower earlier read does not replace what a later one showed.
        if (read == m_suggestionReads)
            showSuggestions(suggestions);
    });
}

void HomeView::showSuggestions(const QList<quorlin::chat::HomeSuggestion> &suggestions)
{
    // Coming back to the page with the same suggestions keeps its cards.
    if (suggestions == m_suggestions && m_grid->count() > 0)
        return;
    m_suggestions = suggestions;
    // takeAt() hands over the layout item but deleting the item does not delete its widget, so
    // both are deleted here.
    while (QLayoutItem *item = m_grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (qsizetype i = 0; i < m_suggestions.size(); ++i) {
        // A copy, which the click handler captures by value: the card keeps its own suggestion
        // whatever later happens to m_suggestions.
        const quorlin::chat::HomeSuggestion suggestion = m_suggestions[i];
        auto *card = new SuggestionCard(suggestion);
        // A card asks its prompt with the files attached now; the draft, the files and the
        // send count stay as they are.
        connect(card, &QAbstractButton::clicked, this, [this, suggestion] {
            if (suggestion.conversationId) {
                if (m_setup.onOpenConversation)
                    m_setup.onOpenConversation(*suggestion.conversationId);
            } else if (m_setup.onSubmit) {
                m_setup.onSubmit(suggestion.prompt, m_attachments);
            }
        });
        // Fills two columns row by row: indexes 0, 1, 2 and 3 go to (0,0), (0,1), (1,0) and (1,1).
        m_grid->addWidget(card, int(i / 2), int(i % 2));
    }
}

void HomeView::prefillChanged()
{
    if (!m_setup.takePrefill)
        return;
    // Taking the text also clears it at its source, so it is used once. No value leaves the draft
    // alone, while an empty string replaces it.
    if (const std::optional<QString> text = m_setup.takePrefill())
        setDraft(*text);
}

QList<SuggestionCard *> HomeView::cards() const
{
    QList<SuggestionCard *> found;
    for (int i = 0; i < m_grid->count(); ++i)
        if (auto *card = qobject_cast<SuggestionCard *>(m_grid->itemAt(i)->widget()))
            found.append(card);
    return found;
}

void HomeView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, such as a minimised window being restored;
    // it neither reloads the suggestions nor moves the focus.
    if (event->spontaneous())
        return;
    loadSuggestions();
    prefillChanged();
    // The counter is shared with the press on the card in eventFilter(), so each request for focus
    // hands the editor a number this page has not used before.
    m_editor->setFocusToken(++m_focusToken);
}

QString HomeView::keysText(const QKeySequence &keys) const
{
    if (keys.isEmpty())
        return noShortcut;
    return m_setup.displayKeys ? m_setup.displayKeys(keys) : keys.toString(QKeySequence::PortableText);
}

// Reads the keycaps actually in the row rather than the settings, so the result is what the user
// sees.
QStringList HomeView::shortcutKeys() const
{
    QStringList keys;
    for (int i = 0; i < m_shortcutRow->count(); ++i)
        if (QWidget *hint = m_shortcutRow->itemAt(i)->widget())
            if (auto *cap = hint->findChild<design::QuorlinKeycap *>())
                keys.append(cap->text());
    return keys;
}

void HomeView::rebuildShortcuts()
{
    while (QLayoutItem *item = m_shortcutRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The first two are global shortcuts looked up afresh on each rebuild; the quick-find keys
    // arrive already written and bypass keysText(), so noShortcut does not stand in for them when
    // empty.
    const QList<std::pair<QString, QString>> hints{
        {keysText(platform::GlobalShortcuts::keys(platform::shortcuts::rememberContext())), QStringLiteral("스크린샷")},
        {keysText(platform::GlobalShortcuts::keys(platform::shortcuts::quickMemory())), QStringLiteral("빠른 메모")},
        {m_setup.quickFindKeys, QStringLiteral("빠른 찾기")},
    };
    for (const auto &[keys, label] : hints) {
        auto *hint = new QWidget;
        auto *row = new QHBoxLayout(hint);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new design::QuorlinKeycap(keys), 0, Qt::AlignVCenter);
        row->addWidget(new PaddedLabel(label, PaddedLabel::oneLine(12, QFont::Normal, AppTheme::textSecondary)), 0,
                       Qt::AlignVCenter);
        m_shortcutRow->addWidget(hint);
    }
}

void HomeView::refresh()
{
    m_chips->setVisible(!m_attachments.isEmpty());
    // Tests the untrimmed draft, unlike canSubmit(): two spaces hide the placeholder but leave the
    // send button disabled.
    m_placeholder->setVisible(draft().isEmpty());
    m_hint->setVisible(m_hintSends <= homeMaximumHintSends);
    m_send->setEnabled(canSubmit());
}

void HomeView::setDropTargeted(bool targeted)
{
    // A drag that began in this application does not light the outline.
    const bool target = targeted && !capture::NoteDrag::isOwnDragInFlight();
    if (target == m_dropTarget)
        return;
    // The card reads this member by reference, so it must be written before the repaint is
    // requested.
    m_dropTarget = target;
    m_card->update();
}

// Returning true ends the event here and the card's own handlers do not see it; whatever is not
// handled goes on to the base class.
bool HomeView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_card)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_editor->setFocusToken(++m_focusToken);
            return true;
        }
        break;
    case QEvent::DragEnter: {
        auto *drag = static_cast<QDragEnterEvent *>(event);
        if (!drag->mimeData()->hasUrls())
            break;
        drag->acceptProposedAction();
        setDropTargeted(true);
        return true;
    }
    // Moves are accepted as well as the entry, since the drag's acceptance is asked again while it
    // moves over the card.
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (drag->mimeData()->hasUrls()) {
            drag->acceptProposedAction();
            return true;
        }
        break;
    }
    case QEvent::DragLeave:
        setDropTargeted(false);
        return true;
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        // Qt sends no DragLeave after a drop, so the outline has to be cleared here.
        setDropTargeted(false);
        // Works on a copy: when nothing is added, the attachments and chips stay untouched and the
        // drag's source is told that the drop was refused.
        QList<QUrl> files = m_attachments;
        if (quorlin::chat::ChatAttachmentChips::add(drop->mimeData()->urls(), files)) {
            setAttachments(files);
            drop->acceptProposedAction();
        } else {
            drop->ignore();
        }
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quorlin::ui::chat
