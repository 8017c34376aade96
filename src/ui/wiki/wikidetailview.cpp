/*
 * Shows one wiki page as a fixed top part, built once in the constructor, above a lower part that
 * is swapped as a whole. Controls call the model; its changed() signal then leads to sync(), which
 * copies the model's state into the widgets. The lower part, m_lower, is either the draft editor
 * (m_draft is set) or the reading view with body, memos, related pages and history. m_lowerKey
 * records what the reading view was built from, so an unchanged one is kept. Confirmation boxes
 * are opened from sync() too, and their answers go back to the model.
 */
#include "ui/wiki/wikidetailview.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/containers/colorfill.h"
#include "ui/design/labels/datelabels.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/containers/destructivequestion.h"
#include "ui/design/containers/editfooter.h"
#include "ui/design/containers/flowlayout.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/containers/quorlinemptystate.h"
#include "ui/design/painted/quorlinhairline.h"
#include "ui/design/controls/quorliniconbutton.h"
#include "ui/design/painted/quorlinlabels.h"
#include "ui/design/revision/revisiontimeline.h"
#include "ui/design/painted/symbolview.h"
#include "ui/design/theme/themedwidgets.h"
#include "ui/design/behaviour/pageappearance.h"
#include "ui/editors/copytoast.h"
#include "ui/editors/markdowntextview.h"
#include "ui/wiki/smallspinner.h"
#include "ui/wiki/wikicontentsbox.h"
#include "ui/wiki/wikifacebutton.h"
#include "ui/wiki/wikipagemodel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace quorlin::ui::wiki {

using design::AdaptiveColor;
using design::AppTheme;
using design::PaddedLabel;
using design::QuorlinButton;
using design::QuorlinButtonStyle;

namespace {

QLabel *wrappingLabel(const QString &text, qreal size, QFont::Weight weight, const AdaptiveColor &color)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(design::designFont(size, weight));
    // The colour is captured by value, since the reference passed in may be gone when the function
    // is called later.
    design::followTextColor(label, [color] { return color.current(); });
    return label;
}

// The child labels draw the face, while text and accessible name are set on the button itself. As
// in the other two button helpers here, finish() comes last, once the row is filled.
WikiFaceButton *backButton(const QString &label)
{
    auto *button = new WikiFaceButton({.hoverFill = true});
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(5);
    row->addWidget(new design::SymbolView(QStringLiteral("chevron.left"), 10, AppTheme::textSecondary));
    row->addWidget(new PaddedLabel(label, PaddedLabel::oneLine(12.5, QFont::Normal, AppTheme::textSecondary)));
    button->setAccessibleName(label);
    button->setText(label);
    button->finish();
    return button;
}

// "목차": the numbered section titles on a raised card; plain text, no links.

QWidget *sectionTitle(const QString &text)
{
    return new PaddedLabel(text, PaddedLabel::oneLine(15, AppTheme::sectionWeight, AppTheme::textPrimary, -0.15));
}

WikiFaceButton *memberRow(const storage::Source &memo)
{
    auto *button = new WikiFaceButton({.hoverFill = true});
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(10);
    row->addWidget(new design::QuorlinSourceIcon(memo.type, 22));
    // The stretch gives the title all spare width, which pushes the day label to the right edge.
    row->addWidget(new PaddedLabel(memo.displayTitle(), PaddedLabel::oneLine(13, QFont::Normal, AppTheme::textPrimary)), 1);
    row->addSpacing(8);
    // Worked out against the time of building; the label itself does not count on.
    row->addWidget(new PaddedLabel(design::relativeDayLabel(memo.capturedAt, QDateTime::currentDateTime()),
                                   PaddedLabel::oneLine(11.5, QFont::Normal, AppTheme::textTertiary)));
    button->setAccessibleName(memo.displayTitle());
    button->setText(memo.displayTitle());
    button->finish();
    return button;
}

// Has no stretch inside, unlike a member row, as several chips share a line of the flow layout.
WikiFaceButton *relatedChip(const storage::Wiki &page)
{
    auto *button = new WikiFaceButton({.outline = true});
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(5);
    row->addWidget(new design::SymbolView(QStringLiteral("link"), 10, AppTheme::textPrimary));
    row->addWidget(new PaddedLabel(page.title, PaddedLabel::oneLine(12.5, QFont::Normal, AppTheme::textPrimary)));
    button->setAccessibleName(page.title);
    button->setText(page.title);
    button->finish();
    return button;
}

} // namespace

// Takes over the model and builds the widgets from top to bottom. Signals are connected once the
// widgets they use exist, and sync() fills in the texts last. A null delayedCalls means the
// system's own.
WikiDetailView::WikiDetailView(std::unique_ptr<WikiPageModel> model, QString backLabel, Actions actions,
                               platform::DelayedCalls *delayedCalls, QWidget *parent)
    : QWidget(parent), m_model(std::move(model)), m_actions(std::move(actions))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(m_scroll);

    auto *page = new design::ColorFill(design::AppTheme::surface);
    auto *centring = new QHBoxLayout(page);
    centring->setContentsMargins(30, 20, 30, 60);
    m_column = new QWidget;
    m_column->setMaximumWidth(columnWidth);
    // The column takes the width first, up to its maximum; only what is left beyond that goes to
    // the two stretches, in equal parts, which centres it.
    centring->addStretch(0);
    centring->addWidget(m_column, 1);
    centring->addStretch(0);
    m_scroll->setWidget(page);

    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *back = backButton(backLabel);
    connect(back, &QAbstractButton::clicked, this, [this] {
        // Each entry of m_actions may be empty and is tested before its call.
        if (m_actions.back)
            m_actions.back();
    });
    auto *backRow = new QHBoxLayout;
    // Cancels the back button's own left margin of 6, so its symbol lines up with the column's
    // left edge: -6 + 6 = 0.
    backRow->setContentsMargins(-6, 0, 0, 0);
    backRow->addWidget(back);
    backRow->addStretch(1);
    column->addLayout(backRow);
    column->addSpacing(26);

    m_eyebrow = new PaddedLabel(QString(), PaddedLabel::oneLine(11, AppTheme::strongWeight, AppTheme::textTertiary, 0.66));
    column->addWidget(m_eyebrow);
    column->addSpacing(11);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    m_title = wrappingLabel(QString(), 33, AppTheme::titleWeight, AppTheme::textPrimary);
    titleRow->addWidget(m_title, 1);
    // Spinner and label sit in one widget, so sync() can show or hide them together.
    m_unfinished = new QWidget;
    auto *unfinishedRow = new QHBoxLayout(m_unfinished);
    unfinishedRow->setContentsMargins(0, 0, 0, 0);
    unfinishedRow->setSpacing(4);
    unfinishedRow->addWidget(new SmallSpinner(AppTheme::warning.toColor(), 12));
    const AdaptiveColor warning{AppTheme::warning, AppTheme::warning};
    unfinishedRow->addWidget(new PaddedLabel(QStringLiteral("정리 중"), PaddedLabel::oneLine(11.5, QFont::Normal, warning)));
    titleRow->addWidget(m_unfinished, 0, Qt::AlignVCenter);
    column->addLayout(titleRow);

    column->addSpacing(14);
    m_lead = wrappingLabel(QString(), 17, QFont::Normal, AppTheme::textSecondary);
    m_lead->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_lead);
    column->addSpacing(20);

    // The toolbar block.
    column->addWidget(new design::QuorlinHairline);
    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(0, 13, 0, 13);
    toolbar->setSpacing(6);
    m_summary = new PaddedLabel(QString(), PaddedLabel::oneLine(12, QFont::Normal, AppTheme::textSecondary));
    toolbar->addWidget(m_summary, 1);
    m_edit = new QuorlinButton(QStringLiteral("편집"), QuorlinButtonStyle::outline(12.5));
    toolbar->addWidget(m_edit);
    m_more = new design::QuorlinIconButton(QStringLiteral("ellipsis"), QStringLiteral("더 보기"),
                                           design::IconButtonSize::regular);
    toolbar->addWidget(m_more);
    column->addLayout(toolbar);
    // Holds both a spinner and a warning symbol; sync() shows one of them at a time, and hides the
    // whole line when there is no message.
    m_statusLine = new QWidget;
    auto *status = new QHBoxLayout(m_statusLine);
    status->setContentsMargins(0, 0, 0, 8);
    status->setSpacing(6);
    m_statusSpinner = new SmallSpinner(AppTheme::textSecondary.current(), 11);
    status->addWidget(m_statusSpinner, 0, Qt::AlignTop);
    m_statusSymbol = new design::SymbolView(QStringLiteral("exclamationmark.triangle"), 11.5, AppTheme::textSecondary);
    status->addWidget(m_statusSymbol, 0, Qt::AlignTop);
    m_statusText = wrappingLabel(QString(), 11.5, QFont::Normal, AppTheme::textSecondary);
    status->addWidget(m_statusText, 1);
    column->addWidget(m_statusLine);
    column->addWidget(new design::QuorlinHairline);

    // Stays in place while its content is replaced, which keeps the lower part between the
    // hairline above and the stretch below.
    m_lowerLayout = new QVBoxLayout;
    m_lowerLayout->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_lowerLayout);
    column->addStretch(1);

    connect(m_edit, &QAbstractButton::clicked, m_model.get(), &WikiPageModel::beginEditing);
    connect(m_more, &QAbstractButton::clicked, this, &WikiDetailView::openMoreMenu);
    connect(m_model.get(), &WikiPageModel::changed, this, &WikiDetailView::sync);
    m_toast = std::make_unique<editors::CopyToast>(this, delayedCalls ? *delayedCalls : platform::DelayedCalls::system());
    connect(m_model.get(), &WikiPageModel::toastRequested, this,
            [this](const QString &message) { m_toast->setMessage(message); });
    design::followTheme(this);
    m_appearance = new design::PageAppearance(this, [this] { m_model->appear(); }, [this] { m_model->leave(); });
    // The model may already hold state for which no changed() will come, so the first fill is done
    // by hand.
    sync();
}

// The appearance callbacks reach into m_model, so they are stopped first. leave() is then called
// directly, while the model still exists.
WikiDetailView::~WikiDetailView()
{
    m_appearance->stop();
    m_model->leave();
}

// Lists the menu's entries in order, with an empty string for a separator. The separator appears
// only between two groups: copies and rebuild give four entries, rebuild alone gives one.
QStringList WikiDetailView::moreMenuTexts() const
{
    QStringList texts;
    if (m_model->offersCopies())
        texts << QStringLiteral("마크다운 복사") << QStringLiteral("일반 텍스트 복사");
    if (m_model->offersCopies() && m_model->offersRebuild())
        texts << QString();
    if (m_model->offersRebuild())
        texts << QStringLiteral("구성 메모로 다시 만들기");
    return texts;
}

// Builds the menu afresh at each click from moreMenuTexts() and picks the action by comparing
// texts, so a text changed there must change here too. Any text not matched falls through to the
// rebuild question, so a new entry needs its own branch.
void WikiDetailView::openMoreMenu()
{
    auto *menu = new QMenu(this);
    // popup() returns at once and the menu outlives this call, so it deletes itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const QString &text : moreMenuTexts()) {
        if (text.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(text);
        if (text == QStringLiteral("마크다운 복사"))
            connect(action, &QAction::triggered, m_model.get(), &WikiPageModel::copyMarkdown);
        else if (text == QStringLiteral("일반 텍스트 복사"))
            connect(action, &QAction::triggered, m_model.get(), &WikiPageModel::copyPlainText);
        else
            connect(action, &QAction::triggered, m_model.get(), &WikiPageModel::askRebuild);
    }
    // Maps the button's bottom left corner to the screen, so the menu opens right below it.
    menu->popup(m_more->mapToGlobal(QPoint(0, m_more->height())));
}

// Brings the whole view in line with the model. It may run at any change, so the steps can be
// repeated: the texts are simply set again, and the costlier parts below check for themselves
// whether there is work to do.
void WikiDetailView::sync()
{
    const WikiPageModel &model = *m_model;
    m_eyebrow->setText(model.eyebrow());
    m_title->setText(model.current().title);
    m_unfinished->setVisible(model.isUnfinished());
    m_lead->setText(model.document().lead);
    // An empty lead is hidden, so that its label takes no height.
    m_lead->setVisible(!model.document().lead.isEmpty());
    m_summary->setText(model.toolbarSummary(QDateTime::currentDateTime()));
    m_edit->setVisible(!model.isEditing());
    // Uses the same two conditions as moreMenuTexts(), so the button is gone whenever its menu
    // would be empty.
    m_more->setVisible(!model.isEditing() && (model.offersCopies() || model.offersRebuild()));
    const auto message = model.statusMessage();
    m_statusLine->setVisible(message.has_value());
    m_statusSpinner->setVisible(model.isRebuilding());
    // The exact opposite of the spinner's condition, so the two never show together.
    m_statusSymbol->setVisible(!model.isRebuilding());
    m_statusText->setText(message.value_or(QString()));

    if (model.isEditing())
        syncEditor();
    else
        rebuildLower();
    syncQuestions();
}

// A null m_draft means the editor is not up yet. The first call builds it and gives it the focus;
// later calls only pass on state, so the same editor stays in place during typing.
void WikiDetailView::syncEditor()
{
    if (!m_draft) {
        delete m_lower;
        // Both belonged to the reading view that the editor replaces.
        m_bodyBlock = nullptr;
        m_timeline = nullptr;
        m_lowerKey.clear();
        m_lower = new QWidget;
        auto *column = new QVBoxLayout(m_lower);
        column->setContentsMargins(0, 24, 0, 0);
        column->setSpacing(10);
        m_draft = new editors::MarkdownDraftEditor(
            {QStringLiteral("위키 편집"), 13.5, 380,
             QStringLiteral("저장하면 ‘직접 편집’ 상태가 되어, 새 메모를 정리해도 자동으로 덮어쓰지 않아요.")},
            m_model->draft());
        column->addWidget(m_draft);
        m_lowerLayout->addWidget(m_lower);
        // A layout shows a widget it adopts only on the next turn of the event loop, so it is
        // shown by hand before the editor is given the focus.
        m_lower->show();
        connect(m_draft, &editors::MarkdownDraftEditor::draftEdited, m_model.get(), &WikiPageModel::setDraft);
        connect(m_draft->footer(), &design::EditFooter::cancelRequested, m_model.get(), &WikiPageModel::cancelEditing);
        connect(m_draft->footer(), &design::EditFooter::saveRequested, m_model.get(), &WikiPageModel::saveEdit);
        m_draft->editor()->setFocus(Qt::OtherFocusReason);
    }
    // Runs after building as well, so a new editor also gets its save error and whether saving is
    // allowed.
    m_draft->setState(m_model->draft(), m_model->saveError(), m_model->canSaveEdit());
}
// Builds what stands in for a missing body. While the text is being written there is only a
// spinner row without buttons; the other kinds get a card with a symbol, a title, a message and
// actions.
QWidget *WikiDetailView::makePlaceholder()
{
    using Placeholder = WikiPageModel::Placeholder;
    const Placeholder kind = m_model->placeholder();
    if (kind == Placeholder::writing) {
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 30, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(new SmallSpinner(AppTheme::textSecondary.current(), 14));
        layout->addWidget(new PaddedLabel(QStringLiteral("종합 문서를 작성하고 있어요. 잠시만 기다려 주세요."),
                                          PaddedLabel::oneLine(13, QFont::Normal, AppTheme::textSecondary)),
                          1);
        return row;
    }
    auto *actions = new QWidget;
    auto *buttons = new QHBoxLayout(actions);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    if (kind == Placeholder::failed) {
        auto *again = new QuorlinButton(QStringLiteral("다시 만들기"), QuorlinButtonStyle::solid(12.5));
        // Stays current because isRebuilding() is part of the key in rebuildLower(): when it
        // flips, the placeholder is built again.
        again->setEnabled(!m_model->isRebuilding());
        connect(again, &QAbstractButton::clicked, m_model.get(), &WikiPageModel::rebuildFromMembers);
        buttons->addWidget(again);
    }
    // Offered for each kind that gets this far, so a page can be written by hand whether it is
    // waiting, failed or just empty.
    auto *write = new QuorlinButton(QStringLiteral("직접 작성"), QuorlinButtonStyle::outline(12.5));
    connect(write, &QAbstractButton::clicked, m_model.get(), &WikiPageModel::beginEditing);
    buttons->addWidget(write);
    QString symbol, title, message;
    switch (kind) {
    case Placeholder::waiting:
        symbol = QStringLiteral("person.crop.circle.badge.exclamationmark");
        title = QStringLiteral("정리를 기다리고 있어요");
        message = QStringLiteral("설정 › 계정에서 로그인하거나 내 OpenAI 키를 넣으면 이 위키를 정리해요.");
        break;
    case Placeholder::failed:
        symbol = QStringLiteral("exclamationmark.triangle");
        title = QStringLiteral("위키를 만들지 못했어요");
        // The stored error is shown when there is one, else a general hint.
        message = m_model->current().markdownError.value_or(QStringLiteral("구성 메모로 다시 만들어 볼 수 있어요."));
        break;
    default:
        symbol = QStringLiteral("doc.text");
        title = QStringLiteral("아직 종합 내용이 없어요");
        message = QStringLiteral("메모를 이 위키에 정리하면 내용이 저절로 채워져요.");
        break;
    }
    auto *card = new design::QuorlinEmptyState(symbol, title, message, actions);
    card->setMinimumHeight(240);
    return card;
}

// Compares a key made of the shown state with the one from the last build and returns early if
// they match. Otherwise the old lower part is retired and a new one is built in reading order. The
// "\x01" keeps a page without markdown apart from one whose markdown is empty.
void WikiDetailView::rebuildLower()
{
    const WikiPageModel &model = *m_model;
    // Rebuilt only when what it shows changed, so a keystroke-free change (a toast) keeps it.
    QStringList keyParts{model.markdown().value_or(QStringLiteral("\x01")),
                         QString::number(int(model.placeholder())),
                         model.current().markdownError.value_or(QString()),
                         QString::number(model.isRebuilding()),
                         QString::number(model.showsHistory())};
    // Ids and titles go in by order, so adding, removing, moving or renaming an entry changes the
    // key. Anything new that the lower part shows has to enter the key as well, or a change to it
    // alone would not be drawn.
    for (const auto &memo : model.members())
        keyParts << memo.id + memo.displayTitle();
    for (const auto &page : model.related())
        keyParts << page.id + page.title;
    for (const auto &entry : model.historyEntries())
        keyParts << entry.id + QString::number(entry.version) + entry.label;
    // The separator keeps neighbouring parts apart: without it "ab", "c" and "a", "bc" would both
    // join to "abc".
    const QString key = keyParts.join(QChar(0x1f));
    // With m_draft set, m_lower is the editor, so the reading view has to be built even if the key
    // is the same.
    if (m_lower && !m_draft && key == m_lowerKey)
        return;
    m_lowerKey = key;
    if (m_lower) {
        // A click on one of its own buttons or rows may have led here, so it vanishes at once but
        // is deleted only after that click is over.
        m_lower->hide();
        m_lower->deleteLater();
    }
    // Tells syncEditor() to build a new editor the next time editing starts.
    m_draft = nullptr;
    m_bodyBlock = nullptr;

    m_lower = new QWidget;
    auto *column = new QVBoxLayout(m_lower);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const auto &document = model.document();
    // A single section gets no contents box, only its body.
    if (document.sections.size() >= 2) {
        column->addSpacing(24);
        column->addWidget(new WikiContentsBox(document.sections));
    }
    // Three cases: sections give a body, no sections and no lead give the placeholder, and a lead
    // alone gives neither, which leaves m_bodyBlock null.
    if (!document.sections.isEmpty()) {
        column->addSpacing(34);
        auto *body = new editors::MarkdownTextView;
        editors::MarkdownTextView::Content content;
        // Only the sections are passed, because the lead already stands under the title.
        content.text = quorlin::wiki::WikiDocument::sectionsMarkdown(document.sections);
        content.bodySize = 16;
        content.lineHeightMultiple = 1.95;
        body->setContent(content);
        column->addWidget(body);
        m_bodyBlock = body;
    } else if (document.lead.isEmpty()) {
        column->addSpacing(24);
        m_bodyBlock = makePlaceholder();
        column->addWidget(m_bodyBlock);
    }
    if (!model.members().isEmpty()) {
        column->addSpacing(40);
        column->addWidget(sectionTitle(QStringLiteral("이 위키를 이루는 메모")));
        column->addSpacing(10);
        for (const auto &memo : model.members()) {
            auto *row = memberRow(memo);
            // The memo is captured by value, so the click still has it if the model's list has
            // changed meanwhile.
            connect(row, &QAbstractButton::clicked, this, [this, memo] {
                if (m_actions.openSource)
                    m_actions.openSource(memo);
            });
            column->addWidget(row);
        }
    }
    if (!model.related().isEmpty()) {
        column->addSpacing(40);
        column->addWidget(sectionTitle(QStringLiteral("관련 위키")));
        column->addSpacing(10);
        auto *chips = new QWidget;
        auto *flow = new design::FlowLayout(6, 6, chips);
        for (const auto &page : model.related()) {
            auto *chip = relatedChip(page);
            connect(chip, &QAbstractButton::clicked, this, [this, page] {
                if (m_actions.openWiki)
                    m_actions.openWiki(page);
            });
            flow->addWidget(chip);
        }
        column->addWidget(chips);
    }
    column->addSpacing(40);
    // Added for every page, with or without entries; the last argument of show() tells it whether
    // there are any revisions.
    m_timeline = new design::RevisionTimeline;
    QList<design::RevisionTimeline::Entry> entries;
    for (const auto &entry : model.historyEntries())
        entries.append({entry.id, entry.version, entry.label, entry.date, entry.isCurrent});
    m_timeline->show(entries, model.showsHistory(), !model.revisions().isEmpty());
    // The timeline reports only ids, so the revision is looked up in the model at the time of the
    // click. If it is gone by then, nothing happens. A copy is returned, so the model can change
    // its list while it works with the revision.
    const auto revisionOf = [this](const QString &id) -> std::optional<storage::WikiRevision> {
        for (const auto &revision : m_model->revisions())
            if (revision.id == id)
                return revision;
        return std::nullopt;
    };
    connect(m_timeline, &design::RevisionTimeline::toggleRequested, m_model.get(), &WikiPageModel::toggleHistory);
    connect(m_timeline, &design::RevisionTimeline::restoreRequested, m_model.get(), [this, revisionOf](const QString &id) {
        if (const auto revision = revisionOf(id))
            m_model->restore(*revision);
    });
    connect(m_timeline, &design::RevisionTimeline::deleteRequested, m_model.get(), [this, revisionOf](const QString &id) {
        if (const auto revision = revisionOf(id))
            m_model->askDelete(*revision);
    });
    column->addWidget(m_timeline);
    m_lowerLayout->addWidget(m_lower);
    // Shown by hand for the same reason as the editor: otherwise the page would stay blank here
    // until the event loop turns.
    m_lower->show();
}

// Opens a box when the model has a question pending. sync() may run again while the box is up, and
// the test of the box pointer keeps a second one from opening over it.
void WikiDetailView::syncQuestions()
{
    if (m_model->showsRebuildConfirm() && !m_rebuildBox) {
        m_rebuildBox = design::destructiveQuestion(this, WikiPageModel::rebuildTitle, m_model->rebuildMessage(), QStringLiteral("다시 만들기"));
        // The handler captures this very box, so it reads the answer from the one that finished,
        // whatever the member holds by then.
        QMessageBox *box = m_rebuildBox;
        connect(box, &QMessageBox::finished, m_model.get(), [this, box] {
            // Any way of closing other than the destructive button, Escape included, counts as
            // cancelling, so the model always gets an answer and can drop the question.
            if (design::choseDestructive(*box))
                m_model->rebuildFromMembers();
            else
                m_model->cancelRebuild();
        });
        // open() returns at once and the answer comes later through finished(), so sync() is not
        // held up.
        box->open();
    }
    // The pending revision is both the question and its subject: its version number goes into the
    // message, and the model itself remembers which one to delete.
    if (m_model->pendingDelete() && !m_deleteBox) {
        m_deleteBox = design::destructiveQuestion(this, design::revisionDeleteTitle,
                                                  design::revisionDeleteMessage(m_model->pendingDelete()->version),
                                                  QStringLiteral("삭제"));
        QMessageBox *box = m_deleteBox;
        connect(box, &QMessageBox::finished, m_model.get(), [this, box] {
            if (design::choseDestructive(*box))
                m_model->deletePendingRevision();
            else
                m_model->cancelDelete();
        });
        box->open();
    }
}

} // namespace quorlin::ui::wiki
