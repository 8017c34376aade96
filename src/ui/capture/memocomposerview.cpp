/*
 * Builds the widgets of one memo composer around a MemoComposerModel, either as a popup in a
 * dialog shell or as a page in a tab. Edits, pasted or dropped files and button clicks are passed
 * to the model; its change signals then call the show methods, which read the model again and
 * update whatever depends on it. The constructor makes the model first, then the editor and its
 * column, then the chrome around them, because the connections and the first show calls use
 * widgets from every one of those steps. The draft is read at the first show event, not during
 * construction.
 */
#include "ui/capture/memocomposerview.h"

#include "capture/notedrag.h"
#include "platform/graphemes.h"
#include "ui/capture/capturechrome.h"
#include "ui/capture/wrappedtext.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/controls/attachmentchip.h"
#include "ui/design/containers/colorfill.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/containers/flowlayout.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/containers/quorlindialogshell.h"
#include "ui/design/painted/quorlinhairline.h"
#include "ui/design/painted/quorlinlabels.h"
#include "ui/design/controls/quorlinsegmentedcontrol.h"
#include "ui/design/containers/roundedpanel.h"
#include "ui/design/painted/symbolview.h"
#include "ui/design/theme/themedwidgets.h"
#include "ui/editors/dropignoringtextview.h"
#include "ui/editors/markdowneditorlink.h"
#include "ui/editors/richmemoeditor.h"
#include "ui/editors/richmemoformatstate.h"
#include "ui/editors/richmemotextview.h"
#include "ui/editors/richmemotoolbar.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace quorlin::ui::captureui {

using design::AppTheme;

namespace {

// The popup footer shows this while the quote is shown and no save error is set; without a quote
// it shows fileHint.
const QString quoteHint = QStringLiteral("인용은 출처와 함께 저장돼요.");
const QString fileHint = QStringLiteral("파일(PDF·이미지·텍스트)을 끌어다 놓아도 AI가 정리해요.");

// The editor card and the side panel: a rounded rectangle, filled and outlined.
design::RoundedPanel *composerPanel(design::AdaptiveColor fill)
{
    // Both colours go in as functions, so current() is read when the panel asks for it and is not
    // fixed at the moment of construction.
    return new design::RoundedPanel(
        11, [fill] { return fill.current(); }, [] { return AppTheme::hairline.current(); });
}

// Keeps the local files of a drag or drop and leaves out other URLs: two files and one web link
// give a list of two. Null data, or data without URLs, gives an empty list, which the drag
// handlers take as nothing to attach.
QList<QUrl> droppedFiles(const QMimeData *mime)
{
    QList<QUrl> files;
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl &url : mime->urls()) {
        if (url.isLocalFile())
            files.append(url);
    }
    return files;
}

} // namespace

MemoComposerView::MemoComposerView(const storage::SourceRepository &repository,
                                   MemoComposerModel::Setup setup, QWidget *parent)
    : QWidget(parent), m_repository(repository)
{
    // The model works on the view's m_repository, whatever the caller put in this field. It has to
    // be set before setup is moved into the model.
    setup.repository = &m_repository;
    m_model = std::make_unique<MemoComposerModel>(std::move(setup));
    setObjectName(QStringLiteral("memoComposer"));
    setAcceptDrops(true);

    // The chrome is read from the model because setup has been moved from by now.
    const bool tab = m_model->chrome() == ComposerChrome::tab;
    // The editor is made before makeColumn() runs, which relies on m_editor being set and reads
    // the model's quote.
    QWidget *column = makeColumn(tab ? makeRichEditor() : makePlainEditor());
    if (tab)
        buildTab(column);
    else
        buildPopup(column);

    // The overlay is in no layout, since it has to cover the whole composer; resizeEvent() and the
    // drop highlight's handler set its geometry by hand.
    m_overlay = new ComposerDropOverlay(this);
    m_overlay->hide();

    MemoComposerModel *model = m_model.get();
    if (m_richEditor)
        connect(m_richEditor, &editors::RichMemoEditor::markdownChanged, model, &MemoComposerModel::setNoteText);
    else
        connect(m_editor, &editors::DropIgnoringTextView::composedTextChanged, this,
                [this, model] { model->setNoteText(m_editor->composedText()); });
    // The handler answers true whatever addFiles() returns, so pasting files that are already
    // attached is answered like pasting new ones.
    m_editor->setPasteFilesHandler([model](const QList<QUrl> &files) {
        model->addFiles(files);
        return true;
    });
    // Text the input method is still composing, such as an unfinished Hangul syllable, is
    // committed before the save. The order matters: save() works from the model's text, so the
    // last syllable has to be in the editor's final text first.
    connect(m_save, &QAbstractButton::clicked, this, [this, model] {
        m_editor->commitPreedit();
        model->save();
    });
    // Typing comes back here too, because the editor's change sets the model's text and the model
    // then signals. The plain editor is therefore compared first: when the texts are equal nothing
    // is replaced, while a restored draft differs and is put in. Without the comparison,
    // setPlainText() would reset the cursor and the undo history while the user types.
    connect(model, &MemoComposerModel::noteTextChanged, this, [this, model] {
        if (m_richEditor)
            m_richEditor->setMarkdown(model->noteText()); // its own value comes back as a no-op
        else if (m_editor->composedText() != model->noteText())
            m_editor->setPlainText(model->noteText());
        showSaveState();
    });
    connect(model, &MemoComposerModel::attachmentsChanged, this, &MemoComposerView::showAttachments);
    connect(model, &MemoComposerModel::quoteClearedChanged, this, &MemoComposerView::showQuote);
    connect(model, &MemoComposerModel::saveErrorChanged, this, &MemoComposerView::showSaveState);
    connect(model, &MemoComposerModel::showsDiscardConfirmChanged, this,
            &MemoComposerView::showDiscardConfirm);
    // The geometry is set again and the overlay raised at each change, so it covers the composer's
    // current size and lies above the other children.
    connect(model, &MemoComposerModel::dropTargetChanged, this, [this, model] {
        m_overlay->setGeometry(rect());
        m_overlay->setVisible(model->isDropTarget());
        m_overlay->raise();
    });
    // Signals report changes only, so the starting state is shown by hand. This is needed without
    // a quote as well, since showQuote() also sets the editor's placeholder and least height.
    showQuote();
    showAttachments();
    showSaveState();
}

// Cuts the signals an open confirmation sends to this view. QObject would drop them only in its
// own destructor, which runs after this class's members are gone.
MemoComposerView::~MemoComposerView()
{
    if (m_confirm)
        m_confirm->disconnect(this);
}

// Joins the application, the window title and the length of the quote. A missing application and a
// missing or empty title are left out, while the length is always there: "Editor", "Plan" and 12
// characters give "Editor · Plan · 12자", and with neither name the line is just "12자".
QString MemoComposerView::quoteSourceLine(const quorlin::capture::CapturedText &quote)
{
    QStringList parts;
    if (quote.application)
        parts.append(*quote.application);
    if (quote.windowTitle && !quote.windowTitle->isEmpty())
        parts.append(*quote.windowTitle);
    // Graphemes are counted rather than QString's UTF-16 units, so an emoji built from several
    // code points counts as one character.
    parts.append(QString::number(platform::graphemeCount(quote.content)) + QStringLiteral("자"));
    return parts.join(QStringLiteral(" · "));
}

// Keeps the quote's height between 1 and quoteMaximumHeight. A measured 0 becomes 1, and a quote
// taller than the maximum is cut to it and scrolls inside m_quoteScroll.
int MemoComposerView::visibleQuoteHeight(int measured)
{
    return std::clamp(measured, 1, quoteMaximumHeight);
}

QList<QWidget *> MemoComposerView::chips() const
{
    QList<QWidget *> found;
    // The null test is part of the loop condition, so the list is empty when there is no chip
    // layout yet.
    for (int i = 0; m_chips && i < m_chips->count(); ++i)
        found.append(m_chips->itemAt(i)->widget());
    return found;
}

QWidget *MemoComposerView::makePlainEditor()
{
    m_editor = new editors::DropIgnoringTextView;
    // Formatted text pasted into the popup arrives as plain text, which is all that its change
    // handler reads.
    m_editor->setAcceptRichText(false);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(design::designFont(14));
    // The space around the text comes from the margins makeColumn() sets, so the document adds
    // none of its own.
    m_editor->document()->setDocumentMargin(0);
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->setStyleSheet(QStringLiteral("background: transparent"));
    return m_editor;
}

// Makes the tab's editor and its toolbar, which share m_link and m_formatState. m_editor is
// pointed at the inner text view, so code for paste, focus, placeholder and least height works the
// same for both chromes. m_richEditor stays null in the popup, and the other methods test it to
// tell the two apart.
QWidget *MemoComposerView::makeRichEditor()
{
    // The view styles itself (fonts, margins, no background); the toolbar goes in buildTab().
    m_richEditor = new editors::RichMemoEditor(editors::RichMemoStyler(14, 1.7));
    m_link = std::make_shared<editors::MarkdownEditorLink>();
    m_formatState = new editors::RichMemoFormatState(this);
    m_richEditor->setLink(m_link);
    m_richEditor->setFormatState(m_formatState);
    m_toolbar = new editors::RichMemoToolbar(m_link, m_formatState);
    m_editor = m_richEditor->textView();
    return m_richEditor;
}

// Does nothing in the popup, which has no rich editor.
void MemoComposerView::setFindScope(const QString &scope)
{
    if (m_richEditor)
        m_richEditor->setFindScope(scope);
}

QWidget *MemoComposerView::makeColumn(QWidget *editor)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The block exists only when a quote was given. Removing the quote later hides it and does not
    // delete it, so the other methods test m_quoteBlock and m_quoteScroll for null.
    if (m_model->quote()) {
        m_quoteBlock = makeQuoteBlock();
        layout->addWidget(m_quoteBlock);
    }

    m_editor->setObjectName(QStringLiteral("composerEditor"));
    auto *editorArea = new QWidget;
    auto *editorLayout = new QVBoxLayout(editorArea);
    editorLayout->setContentsMargins(20, 18, 20, 18);
    // In a tab this is the whole rich editor, while m_editor, named above, is the text view inside
    // it; in the popup both are the same widget.
    editorLayout->addWidget(editor);
    layout->addWidget(editorArea, 1);

    m_attachmentSection = new QWidget;
    auto *section = new QVBoxLayout(m_attachmentSection);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(0);
    section->addWidget(new design::QuorlinHairline);
    auto *chipArea = new QWidget;
    m_chips = new design::FlowLayout(6, 6, chipArea);
    m_chips->setContentsMargins(20, 12, 20, 12);
    section->addWidget(chipArea);
    // With a Maximum policy the attachment section does not grow beyond its size hint, so spare
    // height goes to the editor area, which has the stretch.
    m_attachmentSection->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    layout->addWidget(m_attachmentSection);
    return column;
}

QWidget *MemoComposerView::makeQuoteBlock()
{
    // The quote is dereferenced without a test, so this may be called only when the model has one,
    // as makeColumn() checks.
    const quorlin::capture::CapturedText &quote = *m_model->quote();
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("quoteBlock"));
    auto *outer = new QVBoxLayout(block);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *inner = new QVBoxLayout;
    inner->setContentsMargins(20, 14, 20, 14);
    inner->setSpacing(8);

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(new design::QuorlinBadge(QStringLiteral("선택한 텍스트"),
                                            {AppTheme::accent(), AppTheme::accent()},
                                            AppTheme::accentSoftFill(), 10));
    auto *source = new design::PaddedLabel(
        quoteSourceLine(quote), design::PaddedLabel::oneLine(11.5, QFont::Normal, AppTheme::textTertiary));
    source->setObjectName(QStringLiteral("quoteSource"));
    top->addWidget(source, 1);
    top->addSpacing(8);
    auto *clear = new design::QuorlinButton(
        QStringLiteral("지우기"), design::QuorlinButtonStyle::text(11.5, AppTheme::textSecondary));
    clear->setObjectName(QStringLiteral("clearQuote"));
    connect(clear, &QAbstractButton::clicked, m_model.get(), &MemoComposerModel::clearQuote);
    top->addWidget(clear);
    inner->addLayout(top);

    auto *quoteRow = new QHBoxLayout;
    quoteRow->setSpacing(13);
    // A 2-point bar beside the quote in the accent outline tint.
    auto *quoteBar = new design::ColorFill([] { return AppTheme::accentOutline().current(); });
    quoteBar->setFixedWidth(2);
    quoteRow->addWidget(quoteBar);
    m_quoteText = new WrappedText(quote.content, 13, AppTheme::textSecondary, 22.75);
    m_quoteText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_quoteScroll = new QScrollArea;
    m_quoteScroll->setObjectName(QStringLiteral("quoteScroll"));
    m_quoteScroll->setFrameShape(QFrame::NoFrame);
    // The text follows the viewport's width, so a long quote wraps and only its height can exceed
    // the area.
    m_quoteScroll->setWidgetResizable(true);
    m_quoteScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_quoteScroll->setWidget(m_quoteText);
    m_quoteScroll->viewport()->setAutoFillBackground(false);
    // This has to come after setWidget(), which turns the widget's background filling on.
    m_quoteText->setAutoFillBackground(false);
    quoteRow->addWidget(m_quoteScroll, 1);
    inner->addLayout(quoteRow);
    outer->addLayout(inner);
    outer->addWidget(new design::QuorlinHairline);
    return block;
}

void MemoComposerView::buildPopup(QWidget *column)
{
    // The editor is free to grow: the column takes the whole content area of the shell.
    column->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto *buttons = new QWidget;
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    design::QuorlinButton *close = makeCloseButton();
    // Closing goes through the model, which decides whether to ask first, and not straight to the
    // dismissal.
    connect(close, &QAbstractButton::clicked, m_model.get(), &MemoComposerModel::requestClose);
    m_save = makeSaveButton(this);
    row->addWidget(close);
    row->addWidget(m_save);
    // m_footer is set in the popup only; showSaveState() takes a null footer to mean a tab.
    m_footer = new design::QuorlinDialogFooter(fileHint, false, buttons);
    auto *shell = new design::QuorlinDialogShell(
        QStringLiteral("note.text"), QStringLiteral("빠른 메모"),
        globalShortcutText(platform::shortcuts::quickMemory()), column, m_footer);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(shell);
}

void MemoComposerView::buildTab(QWidget *column)
{
    // A pane lower than the page (header, card, the editor's least height) scrolls it rather
    // than squeezing the editor under the card's edge.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("composeScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes no keyboard focus, so clicking it or tabbing does not move the focus
    // from the editor to it.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    auto *band = new QWidget;
    scroll->setWidget(band);
    // As with the quote's text, setWidget() has just turned background filling on, so it is turned
    // off afterwards.
    band->setAutoFillBackground(false);
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(scroll);

    auto *outer = new QHBoxLayout(band);
    outer->setContentsMargins(0, 0, 0, 0);
    // The page has the only stretch factor, so it takes the width up to the maximum applyWidth()
    // gives it. What is left beyond that goes to the two empty stretches, which keeps the page
    // centred.
    outer->addStretch(0);
    m_page = new QWidget;
    m_page->setObjectName(QStringLiteral("composePage"));
    outer->addWidget(m_page, 1);
    outer->addStretch(0);
    auto *page = new QVBoxLayout(m_page);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto *header = new QVBoxLayout;
    header->setContentsMargins(30, 20, 30, 0);
    header->setSpacing(0);
    auto *caption = new design::PaddedLabel(
        QStringLiteral("새 메모"), design::PaddedLabel::oneLine(12.5, QFont::Normal, AppTheme::textSecondary));
    caption->setContentsMargins(0, 4, 0, 16);
    header->addWidget(caption);
    auto *status = new QHBoxLayout;
    status->setContentsMargins(0, 0, 0, 18);
    status->setSpacing(8);
    status->addWidget(new design::PaddedLabel(
        QStringLiteral("아직 저장 전이에요"),
        design::PaddedLabel::oneLine(12, QFont::Normal, AppTheme::textTertiary)));
    status->addStretch(1);
    m_save = makeSaveButton(this);
    status->addWidget(m_save);
    header->addLayout(status);
    auto *segments = new design::QuorlinSegmentedControl;
    segments->setSegments({{QStringLiteral("original"), QStringLiteral("메모")},
                           {QStringLiteral("markdown"), QStringLiteral("정리본")}});
    segments->setSelection(QStringLiteral("original"));
    // The switch shows what a saved memo offers but cannot be used here, as the tooltip explains:
    // the second view comes into being after a save.
    segments->setEnabled(false);
    segments->setToolTip(QStringLiteral("저장하면 AI가 정리본을 만들어요."));
    auto *segmentRow = new QHBoxLayout;
    segmentRow->setContentsMargins(0, 0, 0, 20);
    segmentRow->addWidget(segments);
    segmentRow->addStretch(1);
    header->addLayout(segmentRow);
    page->addLayout(header);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(30, 0, 30, 24);
    body->setSpacing(20);
    auto *card = composerPanel(AppTheme::surface);
    card->setObjectName(QStringLiteral("editorCard"));
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->setSpacing(0);
    m_toolbarSlot = new QWidget;
    m_toolbarSlot->setObjectName(QStringLiteral("toolbarSlot"));
    auto *slotLayout = new QVBoxLayout(m_toolbarSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    slotLayout->addWidget(m_toolbar);
    cardLayout->addWidget(m_toolbarSlot);
    cardLayout->addWidget(new design::QuorlinHairline);
    cardLayout->addWidget(column, 1);
    body->addWidget(card, 1);
    m_sidePanel = makeSidePanel();
    // Aligned to the top, the panel keeps its own height and is not stretched to that of the
    // editor card.
    body->addWidget(m_sidePanel, 0, Qt::AlignTop);
    page->addLayout(body, 1);
    // Called last, because it uses both m_page and m_sidePanel.
    applyWidth();
}

QWidget *MemoComposerView::makeSidePanel()
{
    auto *panel = composerPanel(AppTheme::raisedSurface);
    panel->setObjectName(QStringLiteral("sidePanel"));
    panel->setFixedWidth(sidePanelWidth);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(12);
    auto *title = new QHBoxLayout;
    title->setSpacing(6);
    title->addWidget(new design::SymbolView(QStringLiteral("sparkles"), 12,
                                            {AppTheme::accent(), AppTheme::accent()}));
    title->addWidget(new design::PaddedLabel(
        QStringLiteral("AI 정리"), design::PaddedLabel::oneLine(13.5, AppTheme::sectionWeight, AppTheme::textPrimary)));
    title->addStretch(1);
    layout->addLayout(title);
    layout->addWidget(new WrappedText(
        QStringLiteral("저장하면 AI가 제목·요약·태그를 붙이고, 위키로 엮을 수 있게 정리해요."), 13,
        AppTheme::textSecondary, 20.8));
    layout->addWidget(new WrappedText(QStringLiteral("파일(PDF·이미지·텍스트)을 끌어다 놓아도 돼요."),
                                      11.5, AppTheme::textTertiary));
    return panel;
}

// Chooses between the wide page with the side panel and the narrow page without it, by the view's
// own width; a width of exactly wideWidth counts as wide. The popup has no m_page and is left
// alone.
void MemoComposerView::applyWidth()
{
    if (!m_page)
        return;
    const bool wide = width() >= wideWidth;
    m_page->setMaximumWidth(wide ? widePageWidth : narrowPageWidth);
    m_sidePanel->setVisible(wide);
}

// Brings everything that depends on the quote in step with the model. The editor's least height is
// 150 beside a shown quote, which needs room of its own, and 280 without one, so removing the
// quote gives that room to the editor. The save state follows because a quote alone is enough to
// save.
void MemoComposerView::showQuote()
{
    const bool shown = m_model->isQuoteShown();
    if (m_quoteBlock)
        m_quoteBlock->setVisible(shown);
    m_editor->setPlaceholder(shown ? QStringLiteral("이 인용에 덧붙일 메모를 적어요 (선택)")
                                   : QStringLiteral("무엇을 남길까요?"));
    m_editor->setMinimumHeight(shown ? 150 : 280);
    if (shown)
        fitQuoteHeight();
    showSaveState();
}

// Fits the quote's scroll area to the height its text needs at the present width. It has to run
// again after each change of width, since a narrower viewport wraps the text into more lines.
void MemoComposerView::fitQuoteHeight()
{
    if (!m_quoteScroll)
        return;
    // The width is kept at 1 or more, so the text is never measured for a width of zero.
    const int width = std::max(1, m_quoteScroll->viewport()->width());
    const int measured = m_quoteText->heightForWidth(width);
    m_quoteScroll->setFixedHeight(visibleQuoteHeight(measured));
}

// Builds the chips anew from the model's list instead of working out the difference: when one of
// three files goes, three chips are removed and two are made. The section, with its hairline, is
// hidden when no file is left.
void MemoComposerView::showAttachments()
{
    // takeAt() hands the layout item over but leaves its widget alive, so both are deleted here.
    while (QLayoutItem *item = m_chips->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    MemoComposerModel *model = m_model.get();
    for (const QUrl &url : model->attachments()) {
        auto *chip = new design::AttachmentChip(url, design::AttachmentChip::Look::card);
        connect(chip, &design::AttachmentChip::removeRequested, model,
                &MemoComposerModel::removeAttachment);
        m_chips->addWidget(chip);
    }
    m_attachmentSection->setVisible(!model->attachments().isEmpty());
    showSaveState();
}

// Sets the save button and, in the popup, the footer from the model. It is called after any change
// of the text, the files, the quote or the error, as each of them can change what is shown.
void MemoComposerView::showSaveState()
{
    m_save->setEnabled(m_model->canSave());
    if (!m_footer)
        return;
    const std::optional<QString> &error = m_model->saveError();
    // A save error goes before both hints; without one, the quote's hint goes before the file
    // hint.
    m_footer->setHint(error ? *error : m_model->isQuoteShown() ? quoteHint : fileHint);
    m_footer->setError(error.has_value());
}

void MemoComposerView::showDiscardConfirm()
{
    // The signal also comes when the confirmation is withdrawn, which needs no dialog, and a
    // confirmation that is still open is not doubled.
    if (!m_model->showsDiscardConfirm() || m_confirm)
        return;
    MemoComposerModel *model = m_model.get();
    m_confirm = askDiscard(this, model->discardTitle(), MemoComposerModel::discardMessage,
                           QStringLiteral("계속 쓰기"), [model](bool discard) {
                               discard ? model->confirmDiscard() : model->cancelDiscard();
                           });
}

void MemoComposerView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // exchange() returns the old value and sets the flag, so only the first show restores the
    // draft and takes the focus. A tab that is hidden and shown again keeps its text as it is.
    if (!std::exchange(m_restored, true)) {
        m_model->restoreDraft();
        m_editor->setFocus(Qt::OtherFocusReason);
    }
    // Fitted at every show, because the quote's viewport may have had another width, or none from
    // a layout, when it was last measured.
    fitQuoteHeight();
}

void MemoComposerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWidth();
    m_overlay->setGeometry(rect());
    fitQuoteHeight();
}

// Refuses the program's own drags and drags without a local file. Ignoring the event lets Qt offer
// the drag to a parent widget instead.
void MemoComposerView::dragEnterEvent(QDragEnterEvent *event)
{
    const bool own = quorlin::capture::NoteDrag::isOwnDragInFlight();
    if (own || droppedFiles(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    // own is always false here, since the test above has already returned for the program's own
    // drags.
    m_model->setDropTargeted(true, own);
    event->acceptProposedAction();
}

void MemoComposerView::dragMoveEvent(QDragMoveEvent *event)
{
    // Accepted without looking at the data again, as Qt sends moves only to a widget that accepted
    // the drag's entry.
    event->acceptProposedAction();
}

void MemoComposerView::dragLeaveEvent(QDragLeaveEvent *)
{
    m_model->setDropTargeted(false, false);
}

void MemoComposerView::dropEvent(QDropEvent *event)
{
    // The highlight goes first, before the early return, because Qt sends no leave event after a
    // drop.
    m_model->setDropTargeted(false, false);
    const QList<QUrl> files = droppedFiles(event->mimeData());
    if (files.isEmpty())
        return;
    m_model->addFiles(files);
    event->acceptProposedAction();
}

void MemoComposerView::paintEvent(QPaintEvent *)
{
    // The tab fills its pane edge to edge; the popup's shell draws its own card.
    if (m_model->chrome() == ComposerChrome::tab)
        QPainter(this).fillRect(rect(), AppTheme::surface.current());
}

} // namespace quorlin::ui::captureui
