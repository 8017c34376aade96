/*
 * Shows one memo as a page: a header, a main card with the memo editor or the scrolling original
 * or note, and an AI summary card beside or below it. State flows one way: user actions call the
 * model, its changed signal runs sync(), and sync() brings the widgets into line. The scrolling
 * content and the summary are rebuilt from scratch, but only when a text key of what they draw
 * differs from the last one. arrange() moves the same cards between the wide and the narrow
 * arrangement and must run before the first sync(). Navigation, promotion and opening links go out
 * through the optional callbacks in m_services.
 */
#include "ui/detail/sourcedetailview.h"

#include "platform/delayedcalls.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "storage/datalayout.h"
#include "storage/sourcerepository.h"
#include "ui/design/containers/colorfill.h"
#include "ui/design/labels/datelabels.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/painted/dotview.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/containers/quorlinemptystate.h"
#include "ui/design/painted/quorlinhairline.h"
#include "ui/design/controls/quorliniconbutton.h"
#include "ui/design/controls/quorlinsegmentedcontrol.h"
#include "ui/design/painted/symbolview.h"
#include "ui/design/theme/themedwidgets.h"
#include "ui/design/behaviour/pageappearance.h"
#include "ui/detail/detailparts.h"
#include "ui/detail/facebutton.h"
#include "ui/detail/memosavestatus.h"
#include "ui/detail/noteeditorview.h"
#include "ui/detail/originalpane.h"
#include "ui/detail/revisionhistoryview.h"
#include "ui/detail/sourcedetailalerts.h"
#include "ui/detail/sourcedetailmodel.h"
#include "ui/editors/copytoast.h"
#include "ui/editors/findscope.h"
#include "ui/editors/inlinerenamefield.h"
#include "ui/editors/longtextreader.h"
#include "ui/editors/markdowneditorlink.h"
#include "ui/editors/markdowntextview.h"
#include "app/memorenaming.h"
#include "ui/editors/richmemoeditor.h"
#include "ui/editors/richmemoformatstate.h"
#include "ui/editors/richmemotoolbar.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace quorlin::ui::detail {

using design::AdaptiveColor;
using design::AppTheme;
using design::PaddedLabel;
using storage::MarkdownStatus;
using storage::SourceType;

namespace {

const QString copiedText = QStringLiteral("복사되었어요");
// The item texts double as identifiers: moreMenuItems() hands them out and triggerMoreMenuItem()
// compares its argument with these same constants. Two items with the same text would both run the
// branch that is tested first.
const QString copyMarkdownItem = QStringLiteral("정리본을 마크다운으로 복사");
const QString copyPlainItem = QStringLiteral("정리본을 일반 텍스트로 복사");
const QString promoteItem = QStringLiteral("위키에 넣기…");
const QString polishItem = QStringLiteral("정리본 표현 다듬기");
const QString editOriginalItem = QStringLiteral("원본 수정");
const QString openElsewhereItem = QStringLiteral("원문을 다른 앱에서 열기");
const QString longMemoNotice = QStringLiteral("50만 자가 넘는 메모는 읽기만 할 수 있어요.");
// 50만 is 50 × 10,000 = 500,000. Changing the editor's limit stops the build here until the notice
// is reworded.
static_assert(editors::RichMemoEditor::largestEditableLength == 500'000, "the notice names the limit");

// Decides what may be opened as a web page. A stored address with another scheme, such as file: or
// mailto:, fails here, so clicking its link in the header does nothing.
bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// The 3 × 3 dot between the metadata items.
QWidget *metadataDot()
{
    return new design::DotView([] { return AppTheme::textTertiary.current(); }, 3);
}

// The label comes back without a parent; the layout it is added to gives it one. The colour is
// captured by copy, because the lambda outlives this call and the reference might not.
QLabel *plainLabel(const QString &text, qreal size, const AdaptiveColor &color, bool wrap = false)
{
    auto *label = new QLabel(text);
    label->setFont(design::designFont(size));
    design::followTextColor(label, [color] { return color.current(); });
    label->setWordWrap(wrap);
    return label;
}

// The note's status line in the summary card, or none; spinning marks the busy case.
std::optional<QString> summaryStatus(const SourceDetailModel &model, bool &busy)
{
    // The order of the tests is the order of precedence. Work under way comes first, so a memo
    // that failed earlier and is being refreshed reads as busy and not as failed; an error then
    // hides the date of the last good note.
    const MarkdownStatus status = model.noteStatus();
    busy = false;
    if (model.isRefreshingNote() || status == MarkdownStatus::pending || status == MarkdownStatus::processing) {
        busy = true;
        return model.isRefreshingNote() ? QStringLiteral("고친 메모로 다시 정리하는 중…") : QStringLiteral("정리하는 중…");
    }
    // The model's own error text is preferred; the general sentence is used only when the status
    // is failed and no text came with it.
    if (model.markdownError() || status == MarkdownStatus::failed)
        return model.markdownError().value_or(QStringLiteral("정리하지 못했어요. 정리본 탭에서 다시 정리할 수 있어요."));
    if (model.markdownUpdatedAt()) {
        return (model.noteManuallyEdited() ? QStringLiteral("직접 다듬은 정리본") : QStringLiteral("정리됨"))
               + QStringLiteral(" · ")
               + design::relativeDayLabel(*model.markdownUpdatedAt(), QDateTime::currentDateTime());
    }
    // A summary without a note date needs no status line, since the card shows the summary itself.
    if (model.live().summary && !model.live().summary->isEmpty())
        return std::nullopt;
    return QStringLiteral("아직 정리한 내용이 없어요.");
}

} // namespace

// ---- Construction ---------------------------------------------------------------------------

SourceDetailView::SourceDetailView(std::unique_ptr<SourceDetailModel> model, QString backLabel, Services services,
                                   platform::DelayedCalls *delayedCalls, QWidget *parent)
    : QWidget(parent), m_model(std::move(model)), m_services(std::move(services))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *page = new design::ColorFill(design::AppTheme::surface);
    outer->addWidget(page);
    auto *centring = new QHBoxLayout(page);
    centring->setContentsMargins(0, 0, 0, 0);
    m_column = new QWidget;
    // The column has the only stretch factor, so it takes the full width until it reaches the
    // maximum width set by arrange(). Beyond that the two spacers share what is left, which keeps
    // the column centred.
    centring->addStretch(0);
    centring->addWidget(m_column, 1);
    centring->addStretch(0);

    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildHeader(column, backLabel);

    auto *bodyHolder = new QWidget;
    m_body = new QBoxLayout(QBoxLayout::LeftToRight, bodyHolder);
    m_body->setContentsMargins(30, 0, 30, 24);
    column->addWidget(bodyHolder, 1);

    // The main card: the scrolling card of the note and the original, or the memo editor.
    m_mainCard = new QWidget;
    // Both cards live in this one stack and sync() shows one of them at a time, so arrange() can
    // place m_mainCard without knowing which.
    auto *mainStack = new QVBoxLayout(m_mainCard);
    mainStack->setContentsMargins(0, 0, 0, 0);
    auto *scrollCard = new DetailCard(AppTheme::surface);
    scrollCard->setObjectName(QStringLiteral("scrollCard"));
    auto *scrollLayout = new QVBoxLayout(scrollCard);
    scrollLayout->setContentsMargins(1, 1, 1, 1);
    m_cardScroll = new QScrollArea;
    m_cardScroll->setWidgetResizable(true);
    m_cardScroll->setFrameShape(QFrame::NoFrame);
    m_cardScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_cardScroll->viewport()->setAutoFillBackground(false);
    scrollLayout->addWidget(m_cardScroll);
    mainStack->addWidget(scrollCard);
    // For other memos m_memoCard stays null, and sync() takes that to mean that the scrolling card
    // serves both tabs.
    if (m_model->isWrittenMemo()) {
        buildMemoEditor();
        mainStack->addWidget(m_memoCard);
    }

    m_summaryCard = new DetailCard(AppTheme::raisedSurface);
    m_summaryCard->setObjectName(QStringLiteral("summaryCard"));
    m_summaryColumn = new QVBoxLayout(m_summaryCard);
    m_summaryColumn->setContentsMargins(14, 14, 14, 14);
    m_summaryColumn->setSpacing(12);
    // The summary column and the unfold button are parented at once: the narrow arrangement
    // leaves them out of the layout, and a page that is never wide would otherwise never own them.
    m_summaryScroll = new QScrollArea(bodyHolder);
    m_summaryScroll->setWidgetResizable(true);
    m_summaryScroll->setFrameShape(QFrame::NoFrame);
    m_summaryScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_summaryScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_summaryScroll->setFixedWidth(summaryWidth);
    m_summaryScroll->viewport()->setAutoFillBackground(false);
    // In the wide arrangement the card sits at the top of the column's scroll view, as tall as
    // its content.
    auto *holder = new QWidget;
    m_summaryHolder = new QVBoxLayout(holder);
    m_summaryHolder->setContentsMargins(0, 0, 0, 0);
    // arrange() inserts the summary card at index 0, above this stretch, which pushes the card to
    // the top and takes up the height it leaves.
    m_summaryHolder->addStretch(1);
    m_summaryScroll->setWidget(holder);
    // Set after setWidget(), because QScrollArea turns background filling on for the widget it is
    // given.
    holder->setAutoFillBackground(false);
    m_unfold = new design::QuorlinIconButton(QStringLiteral("sparkles"), QStringLiteral("AI 정리 펼치기"),
                                             design::IconButtonSize::regular);
    m_unfold->setParent(bodyHolder);
    connect(m_unfold, &QAbstractButton::clicked, this, [] { setSummaryCollapsed(false); });

    m_alerts = new SourceDetailAlerts(*m_model, this);
    m_toast = std::make_unique<editors::CopyToast>(this, delayedCalls ? *delayedCalls : platform::DelayedCalls::system());
    connect(m_model.get(), &SourceDetailModel::toastRequested, this,
            [this](const QString &message) { m_toast->setMessage(message); });
    connect(m_model.get(), &SourceDetailModel::changed, this, &SourceDetailView::sync);
    // Folding is a stored setting and not state of this page. The fold and unfold buttons only
    // write the setting, and the new arrangement comes from this notification, so other open pages
    // follow as well.
    connect(&platform::Settings::notifier(), &platform::SettingsNotifier::changed, this, [this](const QString &key) {
        if (key == summaryCollapsedKey)
            arrange();
    });
    design::followTheme(this);
    m_appearance = new design::PageAppearance(this, [this] { m_model->appear(); }, [this] { m_model->leave(); });
    m_wide = width() >= wideThreshold;
    // arrange() goes first because it gives the main and summary cards their parents. In the
    // narrow arrangement sync() may show the summary card, and showing a widget that has no parent
    // opens it as a window of its own.
    arrange();
    sync();
}

SourceDetailView::~SourceDetailView()
{
    // The appearance watcher is stopped before the widgets are taken down, and leave() is then
    // called directly, whether or not the page is on screen.
    m_appearance->stop();
    m_model->leave();
    // Everything that shows the model goes before it.
    delete m_alerts;
    m_toast.reset();
    // QWidget's destructor would delete the children only after this class's members, m_model
    // among them, were gone, while child widgets hold references to the model. Content that
    // rebuildCardContent() has replaced but not yet deleted is a direct child too, so it is caught
    // here.
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
}

void SourceDetailView::buildHeader(QVBoxLayout *column, const QString &backLabel)
{
    auto *header = new QWidget;
    auto *layout = new QVBoxLayout(header);
    layout->setContentsMargins(30, 20, 30, 0);
    layout->setSpacing(0);
    column->addWidget(header);

    auto *back = new FaceButton;
    auto *backRow = new QHBoxLayout(back);
    backRow->setContentsMargins(6, 4, 6, 4);
    backRow->setSpacing(4);
    backRow->addWidget(new design::SymbolView(QStringLiteral("chevron.left"), 10, AppTheme::textSecondary));
    backRow->addWidget(new PaddedLabel(backLabel, PaddedLabel::oneLine(12.5, QFont::Normal, AppTheme::textSecondary)));
    back->setText(backLabel);
    back->setAccessibleName(backLabel);
    back->finish();
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (m_services.back)
            m_services.back();
    });
    auto *backLine = new QHBoxLayout;
    // The negative margin cancels the button's own inner margin of 6. The header starts at 30, the
    // button at 24 and its arrow at 24 + 6 = 30, in line with the rows below.
    backLine->setContentsMargins(-6, 0, 0, 0);
    backLine->addWidget(back);
    backLine->addStretch(1);
    layout->addLayout(backLine);
    layout->addSpacing(12);

    m_more = new design::QuorlinIconButton(QStringLiteral("ellipsis"), QStringLiteral("더 보기"),
                                           design::IconButtonSize::regular);
    m_more->setToolTip(QStringLiteral("더 보기"));
    connect(m_more, &QAbstractButton::clicked, this, &SourceDetailView::openMoreMenu);

    // The metadata line: where the memo came from, when, marks and the way to its original.
    m_metadata = new QWidget;
    auto *meta = new QHBoxLayout(m_metadata);
    meta->setContentsMargins(0, 0, 0, 0);
    meta->setSpacing(6);
    // The metadata line is built once from the memo as it was opened. Afterwards sync() only shows
    // or hides the edited mark, so any other item that should change while the page is open needs
    // handling there.
    const storage::Source &source = m_model->source();
    // The application and the link each add a dot after themselves, which works because the date
    // follows in all cases. Items after the date bring their dot in front.
    const auto addDot = [meta] { meta->addWidget(metadataDot(), 0, Qt::AlignVCenter); };
    if (source.application) {
        meta->addWidget(plainLabel(*source.application, 12, AppTheme::textSecondary));
        addDot();
    }
    if (source.url) {
        const QUrl url(*source.url);
        // Normally only the host is shown and the tooltip carries the full address. Text that
        // doesn't parse, or has no host, is shown whole so that the link never has an empty label
        // because of a missing host.
        const QString label = url.isValid() && !url.host().isEmpty() ? url.host() : *source.url;
        auto *link = new design::QuorlinButton(label, design::QuorlinButtonStyle::text(12, AppTheme::textSecondary));
        link->setToolTip(*source.url);
        link->setAccessibleName(label);
        connect(link, &QAbstractButton::clicked, this, [this, url] {
            if (isWebAddress(url))
                openUrl(url);
        });
        m_pageLink = link;
        meta->addWidget(link);
        addDot();
    }
    meta->addWidget(plainLabel(design::fullDateTimeLabel(source.capturedAt), 12, AppTheme::textTertiary));
    // The dot is inside the mark, so hiding the mark hides both and leaves no stray dot behind the
    // date.
    m_editedMark = new QWidget;
    auto *edited = new QHBoxLayout(m_editedMark);
    edited->setContentsMargins(0, 0, 0, 0);
    edited->setSpacing(6);
    edited->addWidget(metadataDot(), 0, Qt::AlignVCenter);
    edited->addWidget(plainLabel(QStringLiteral("직접 편집함"), 12, AppTheme::textSecondary));
    meta->addWidget(m_editedMark);
    if (const auto url = originalUrl()) {
        addDot();
        auto *open = textButton(QStringLiteral("원문 열기"), 12);
        connect(open, &QAbstractButton::clicked, this, [this, url = *url] { openOriginal(url); });
        meta->addWidget(open);
    }
    meta->addStretch(1);

    // A memo that carries its title in its own text gets no title row. m_title and m_titleRow then
    // stay null, which is why sync() and beginRename() test m_title first.
    if (m_model->titleLivesInMemo()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(m_metadata, 1);
        row->addWidget(m_more);
        layout->addLayout(row);
    } else {
        m_titleRow = new QWidget;
        auto *row = new QHBoxLayout(m_titleRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        m_title = new QLabel;
        m_title->setWordWrap(true);
        design::followTextColor(m_title, [] { return AppTheme::textPrimary.current(); });
        QFont font = design::designFont(24, AppTheme::titleWeight);
        // Absolute spacing is in pixels and does not scale with the font, so it has to be
        // reconsidered whenever the size of 24 changes.
        font.setLetterSpacing(QFont::AbsoluteSpacing, -0.576);
        m_title->setFont(font);
        m_title->setToolTip(QStringLiteral("눌러서 제목 바꾸기"));
        m_title->setCursor(Qt::IBeamCursor);
        // QLabel has no clicked signal; eventFilter() turns a left button release on the title
        // into beginRename().
        m_title->installEventFilter(this);
        row->addWidget(m_title, 1);
        row->addWidget(m_more, 0, Qt::AlignTop);
        layout->addWidget(m_titleRow);
        layout->addSpacing(8);
        layout->addWidget(m_metadata);
    }
    layout->addSpacing(18);

    m_tabs = new design::QuorlinSegmentedControl;
    // The segments are identified by the tab's enum value as an int in a QVariant. sync() must
    // select with the same form, and the handler below casts it back.
    m_tabs->setSegments({{QVariant::fromValue(int(SourceDetailTab::original)), m_model->originalTabLabel()},
                         {QVariant::fromValue(int(SourceDetailTab::markdown)), QStringLiteral("정리본")}});
    // A click only tells the model which tab is wanted. The cards switch in sync(), once the model
    // reports the change.
    connect(m_tabs, &design::QuorlinSegmentedControl::selectionChosen, this,
            [this](const QVariant &value) { m_model->selectTab(SourceDetailTab(value.toInt())); });
    auto *tabRow = new QHBoxLayout;
    tabRow->addWidget(m_tabs);
    tabRow->addStretch(1);
    layout->addLayout(tabRow);
    layout->addSpacing(20);
}

void SourceDetailView::buildMemoEditor()
{
    m_memoCard = new DetailCard(AppTheme::surface);
    m_memoCard->setObjectName(QStringLiteral("memoCard"));
    auto *column = new QVBoxLayout(m_memoCard);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    // The layout has no owner yet. Both ways out of this method must add it to column, which takes
    // it over together with the widgets in it.
    auto *padding = new QVBoxLayout;
    padding->setContentsMargins(20, 16, 20, 16);
    // Reader or editor is decided once, by the draft's length when the page is built. On the
    // reader path m_link, m_format, m_saveStatus and m_memoEditor stay null, so later code must
    // test for them.
    if (tooLongToEdit(m_model->noteDraft())) {
        // Too long for the rich editor to open or follow keystrokes: read it, find in it and
        // copy from it, without editing.
        auto *notice = plainLabel(longMemoNotice, 12, AppTheme::textSecondary, true);
        notice->setObjectName(QStringLiteral("longMemoNotice"));
        notice->setContentsMargins(20, 10, 20, 10);
        column->addWidget(notice);
        column->addWidget(new design::QuorlinHairline);
        m_memoReader = new editors::LongTextReader;
        m_memoReader->setFrameShape(QFrame::NoFrame);
        m_memoReader->viewport()->setAutoFillBackground(false);
        m_memoReader->setFont(design::designFont(14));
        m_memoReader->setAccessibleName(m_model->originalTabLabel());
        if (!m_services.findScope.isEmpty()) // else it takes the pane's, set on the page
            editors::setFindScope(m_memoReader, m_services.findScope);
        m_memoReader->setText(m_model->noteDraft());
        m_memoReader->setMinimumHeight(220);
        padding->addWidget(m_memoReader, 1);
        column->addLayout(padding, 1);
        return;
    }
    // The toolbar and the editor never refer to each other; they share this link and the format
    // state, so both have to be given the same two objects.
    m_link = std::make_shared<editors::MarkdownEditorLink>();
    m_format = new editors::RichMemoFormatState(this);
    auto *toolbar = new editors::RichMemoToolbar(m_link, m_format);
    m_saveStatus = new MemoSaveStatus;
    connect(m_saveStatus, &MemoSaveStatus::retryRequested, m_model.get(), &SourceDetailModel::saveMemo);
    toolbar->setTrailing(m_saveStatus);
    column->addWidget(toolbar);
    column->addWidget(new design::QuorlinHairline);
    m_memoEditor = new editors::RichMemoEditor(editors::RichMemoStyler(14, 1.7));
    m_memoEditor->setLink(m_link);
    m_memoEditor->setFormatState(m_format);
    m_memoEditor->setFocusOnShow(m_model->focusesEditor());
    m_memoEditor->setFindScope(m_services.findScope);
    m_memoEditor->setMarkdown(m_model->noteDraft());
    m_memoEditor->setMinimumHeight(220);
    padding->addWidget(m_memoEditor, 1);
    column->addLayout(padding, 1);
    // Connected after setMarkdown(), so that filling the editor for the first time cannot reach
    // the model as an edit by the user.
    connect(m_memoEditor, &editors::RichMemoEditor::markdownChanged, m_model.get(), &SourceDetailModel::setNoteDraft);
}

// ---- Life -----------------------------------------------------------------------------------

void SourceDetailView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Resizing within one arrangement is left to the layouts. Only crossing wideThreshold, in
    // either direction, moves the cards.
    if ((width() >= wideThreshold) != m_wide)
        arrange();
}

bool SourceDetailView::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sits on the title label alone. Other buttons and events pass through, while the
    // left release is consumed because by then the label has been hidden in favour of the rename
    // field.
    if (watched == m_title && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        beginRename();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Preferences and arrangement ------------------------------------------------------------

bool SourceDetailView::summaryCollapsed()
{
    // Read from the settings each time and not cached, so arrange() sees the value that another
    // page has just written. Without a stored value the summary is unfolded.
    return platform::Settings::value(summaryCollapsedKey, false).toBool();
}

void SourceDetailView::setSummaryCollapsed(bool collapsed)
{
    // Changes nothing on the page directly; the connection made in the constructor calls arrange()
    // when the setting is reported as changed.
    platform::Settings::setValue(summaryCollapsedKey, collapsed);
}

QLabel *SourceDetailView::memoSaveStatus() const
{
    // Null when the page has no memo editor, that is for a memo not written here or one too long
    // to edit. The same holds for memoSaveRetry().
    return m_saveStatus ? m_saveStatus->label() : nullptr;
}

QAbstractButton *SourceDetailView::memoSaveRetry() const
{
    return m_saveStatus ? m_saveStatus->retryButton() : nullptr;
}

QWidget *SourceDetailView::unfoldButton() const
{
    return m_unfold;
}

// Can be run again at any time: it empties the body layout and fills it anew from the same
// widgets, for a width that crossed the threshold as well as for a changed fold setting.
void SourceDetailView::arrange()
{
    m_wide = width() >= wideThreshold;
    m_arranged = true;
    const bool collapsed = summaryCollapsed();
    // Deleting a layout item does not delete its widget. The cards remain children of the body and
    // are put back below.
    while (m_body->count() > 0)
        delete m_body->takeAt(0);
    if (m_wide) {
        // Adding the card to a layout also moves it to that layout's widget, so it leaves the
        // narrow body by itself. Index 0 keeps it above the stretch.
        m_summaryHolder->insertWidget(0, m_summaryCard);
        // Needed when a narrow page on the note tab is widened: the card was hidden there, while
        // the wide arrangement shows it on both tabs.
        m_summaryCard->show();
        m_body->setDirection(QBoxLayout::LeftToRight);
        m_body->setSpacing(20);
        m_body->addWidget(m_mainCard, 1);
        m_body->addWidget(m_summaryScroll, 0);
        // The summary column and the unfold button are both in the layout, and exactly one of them
        // is visible depending on the setting.
        m_body->addWidget(m_unfold, 0, Qt::AlignTop);
        m_summaryScroll->setVisible(!collapsed);
        m_unfold->setVisible(collapsed);
        // With the summary folded the limit is lifted, so the main card uses the whole width of
        // the page.
        m_column->setMaximumWidth(collapsed ? QWIDGETSIZE_MAX : wideColumnWidth);
    } else {
        m_body->setDirection(QBoxLayout::TopToBottom);
        m_body->setSpacing(14);
        m_body->addWidget(m_mainCard, 1);
        m_body->addWidget(m_summaryCard, 0);
        m_summaryScroll->hide();
        m_unfold->hide();
        m_summaryCard->setVisible(m_model->selectedTab() == SourceDetailTab::original);
        m_column->setMaximumWidth(narrowColumnWidth);
    }
    // m_wide is not part of summaryKey(), so an unchanged key would keep the old heading. An empty
    // string never equals a real key, which contains separators even when its parts are empty, and
    // so the rebuild below is certain.
    m_summaryKey.clear(); // the fold button comes and goes with the arrangement
    rebuildSummary();
}

// ---- State to widgets -----------------------------------------------------------------------

void SourceDetailView::sync()
{
    // Runs on each change of the model, however small, so every step here must tolerate being
    // repeated with unchanged state and must not disturb what the user is doing.
    const SourceDetailModel &model = *m_model;
    if (m_title) {
        m_title->setText(model.live().displayTitle());
    }
    m_editedMark->setVisible(model.noteManuallyEdited());
    m_tabs->setSelection(QVariant::fromValue(int(model.selectedTab())));
    m_tabs->setEnabled(!model.isBusyEditing());

    const bool memoEditorShown = m_memoCard && model.selectedTab() == SourceDetailTab::original;
    if (m_memoCard)
        m_memoCard->setVisible(memoEditorShown);
    if (m_memoReader) {
        const QString &body = model.noteDraft();
        const QString &shown = m_memoReader->text();
        // Ordered from cheap to costly. Different lengths settle it at once, and strings that
        // share one buffer are equal without looking at them; only otherwise are more than 500,000
        // characters compared. Equal text is not set again.
        if (shown.size() != body.size() || (shown.constData() != body.constData() && shown != body))
            m_memoReader->setText(body);
    }
    if (m_memoEditor) {
        // The draft goes back to the editor on each sync, so text that the editor itself has just
        // sent through setNoteDraft() can arrive here unchanged.
        m_memoEditor->setMarkdown(model.noteDraft());
        // Saved means that the draft equals the stored content; typing a change and undoing it
        // therefore counts as saved again.
        m_saveStatus->setState(model.noteSaveError(), model.noteDraft() == model.savedContent());
    }
    // The parent of the scroll area is the scroll card, so the frame disappears along with its
    // content.
    m_cardScroll->parentWidget()->setVisible(!memoEditorShown);
    // While the memo editor is in front the hidden card is left as it is. Its old key remains, so
    // the next sync that shows the card finds out whether it is out of date.
    if (!memoEditorShown)
        rebuildCardContent();
    if (!m_wide)
        m_summaryCard->setVisible(model.selectedTab() == SourceDetailTab::original);
    rebuildSummary();
}

// Lists the state the scrolling card is drawn from. Anything new that buildNoteTab() or the
// original pane displays must be added, or the card keeps showing old content. The separator keeps
// neighbours apart: "1" and "12" differ from "11" and "2". The "\x01" marks a missing value, so no
// note and an empty note give different keys.
QString SourceDetailView::cardKey() const
{
    const SourceDetailModel &model = *m_model;
    QStringList parts;
    parts << QString::number(int(model.selectedTab())) << QString::number(model.isEditing())
          << QString::number(model.isEditingOriginal()) << QString::number(model.isRegenerating())
          << QString::number(model.isRefreshingNote()) << model.markdownText().value_or(QStringLiteral("\x01"))
          << (model.markdownUpdatedAt() ? model.markdownUpdatedAt()->toString(Qt::ISODateWithMs) : QString())
          << QString::number(model.noteManuallyEdited()) << QString::number(int(model.noteStatus()))
          << (model.markdownProgress() ? QStringLiteral("%1/%2").arg(model.markdownProgress()->first).arg(model.markdownProgress()->second)
                                       : QString())
          << model.markdownError().value_or(QStringLiteral("\x01")) << model.live().topics.value_or(QString())
          << QString::number(m_showFullContent) << QString::number(model.displayContentRevision())
          << QString::number(model.displayCharacterCount().value_or(-1))
          << QString::number(int(model.live().processingStatus));
    return parts.join(QChar(0x1F));
}

void SourceDetailView::rebuildCardContent()
{
    const QString key = cardKey();
    // Keeping the widgets when nothing drawn has changed also keeps the reader's scroll position
    // and selection.
    if (key == m_cardKey && m_cardContent)
        return;
    m_cardKey = key;
    // The old view is about to go, so the pointer is cleared first. buildNoteTab() sets it again
    // only if it shows a finished note.
    m_noteView = nullptr;
    m_droppedLines = 0;
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(0);
    if (m_model->selectedTab() == SourceDetailTab::markdown) {
        column->addWidget(buildNoteTab());
    } else {
        OriginalPane::Actions actions;
        actions.copy = [this](const QString &text) { copy(text); };
        actions.openFile = [this](const QString &path) { openOriginal(QUrl::fromLocalFile(path)); };
        // m_showFullContent is part of cardKey(), so flipping it makes sync() replace the pane,
        // including the button that was just clicked.
        actions.toggleFullContent = [this] {
            m_showFullContent = !m_showFullContent;
            sync();
        };
        column->addWidget(new OriginalPane(*m_model, m_showFullContent, std::move(actions)));
    }
    column->addStretch(1);
    // The old content may be the sender of the click being handled: delete it later.
    if (QWidget *old = m_cardScroll->takeWidget()) {
        old->hide();
        old->setParent(this); // dies with the page at the latest, never after the model
        old->deleteLater();
    }
    m_cardScroll->setWidget(content);
    // Repeated after setWidget(), which turns filling on again.
    content->setAutoFillBackground(false); // the card's own fill shows through
    m_cardContent = content;
}

QWidget *SourceDetailView::buildNoteTab()
{
    SourceDetailModel &model = *m_model;
    auto *tab = new QWidget;
    auto *column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The states are tested by precedence and each returns early: remaking the note hides even an
    // open editor, the editor hides the note, and an absent or empty note gives the status panel.
    // Only a note with text reaches the code below.
    if (model.isRegenerating()) {
        auto *banner = new QWidget;
        banner->setMinimumHeight(200);
        auto *inner = new QVBoxLayout(banner);
        inner->setSpacing(12);
        inner->addStretch(1);
        auto *busy = new QProgressBar;
        // A range of 0 to 0 makes QProgressBar show an endless busy animation instead of a share
        // done.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setMaximumWidth(120);
        inner->addWidget(busy, 0, Qt::AlignHCenter);
        auto *text = plainLabel(QStringLiteral("수정한 원본으로 정리본을 다시 만드는 중이에요…"), 13, AppTheme::textSecondary);
        inner->addWidget(text, 0, Qt::AlignHCenter);
        inner->addStretch(1);
        column->addWidget(banner);
        return tab;
    }
    if (model.isEditing()) {
        column->addWidget(new NoteEditorView(model));
        return tab;
    }
    const std::optional<QString> &text = model.markdownText();
    if (!text || text->isEmpty()) {
        column->addWidget(buildNoteStatus());
        return tab;
    }
    // During a refresh the previous note stays readable, with this line above it, until the new
    // one replaces it.
    if (model.isRefreshingNote()) {
        column->addWidget(plainLabel(QStringLiteral("고친 메모로 다시 정리하는 중이에요. 곧 바뀌어요."), 11.5,
                                     AppTheme::textTertiary));
        column->addSpacing(14);
    }
    QString shown = *text;
    // The page already shows the title in its header, so a title at the top of the note is cut off
    // for display. The stored note keeps it, and the number of lines removed is remembered for the
    // checkboxes.
    if (!model.titleLivesInMemo())
        std::tie(shown, m_droppedLines) = SourceDetailModel::stripLeadingTitle(*text);
    m_noteView = new editors::MarkdownTextView(model.repository().locations().dataRoot());
    editors::MarkdownTextView::Content content;
    content.text = shown;
    content.bodySize = 16;
    content.lineHeightMultiple = 1.95;
    m_noteView->setContent(content);
    const int dropped = m_droppedLines;
    m_noteView->setCheckboxHandler([this, dropped](int line) { m_model->toggleCheckbox(line + dropped); });
    m_noteView->setAccessibleName(QStringLiteral("정리본"));
    column->addWidget(m_noteView);
    column->addSpacing(26);

    auto *footer = new QVBoxLayout;
    footer->setSpacing(14);
    const auto tags = SourceDetailModel::tagsOf(model.live());
    if (tags && !tags->isEmpty()) {
        auto *section = new QWidget;
        section->setObjectName(QStringLiteral("noteTags"));
        auto *sectionColumn = new QVBoxLayout(section);
        sectionColumn->setContentsMargins(0, 0, 0, 0);
        sectionColumn->setSpacing(10);
        sectionColumn->addWidget(
            new PaddedLabel(QStringLiteral("태그"), PaddedLabel::oneLine(15, AppTheme::sectionWeight, AppTheme::textPrimary, -0.15)));
        sectionColumn->addWidget(tagRow(*tags));
        footer->addWidget(section);
    }
    if (const auto updated = model.markdownUpdatedAt()) {
        const QString who = model.noteManuallyEdited() ? QStringLiteral("직접 다듬은 정리본이에요")
                                                       : QStringLiteral("AI가 정리한 정리본이에요");
        auto *caption = plainLabel(who + QStringLiteral(" · ") + design::dayLabel(*updated, QDateTime::currentDateTime()),
                                   11, AppTheme::textTertiary);
        caption->setObjectName(QStringLiteral("noteCaption"));
        footer->addWidget(caption);
    }
    footer->addWidget(new RevisionHistoryView(model));
    column->addLayout(footer);
    return tab;
}

QWidget *SourceDetailView::buildNoteStatus()
{
    SourceDetailModel &model = *m_model;
    const MarkdownStatus status = model.noteStatus();
    design::QuorlinEmptyState *state = nullptr;
    // Progress is shown only while the status is processing; progress left over under another
    // status falls through to the general panel.
    if (model.markdownProgress() && status == MarkdownStatus::processing) {
        const auto [done, total] = *model.markdownProgress();
        auto *bar = new QProgressBar;
        bar->setRange(0, int(total));
        // QProgressBar ignores a value outside its range, so a count above the total is capped: 6
        // of 5 sets 5, where 6 would leave the bar as it was.
        bar->setValue(int(std::min(done, total)));
        bar->setTextVisible(false);
        bar->setMaximumWidth(220);
        bar->setMinimumWidth(220);
        bar->setMaximumHeight(6);
        state = new design::QuorlinEmptyState(
            QStringLiteral("sparkles"), QStringLiteral("정리본 만드는 중"),
            QStringLiteral("긴 글이라 조각으로 나눠 정리하고 있어요.\n%1조각 중 %2개를 마쳤어요.").arg(total).arg(done), bar);
    } else {
        // This flag picks only the icon. The message is chosen separately, with the model's error
        // text ahead of any status, and the retry button depends on the status alone.
        const bool failed = model.markdownError() || status == MarkdownStatus::failed;
        QString message;
        if (model.markdownError())
            message = *model.markdownError();
        else if (status == MarkdownStatus::pending)
            message = QStringLiteral("정리를 기다리는 중이에요. 인터넷에 연결되면 AI가 저절로 정리해요.");
        else if (status == MarkdownStatus::processing)
            message = QStringLiteral("정리본을 만드는 중이에요…");
        else if (status == MarkdownStatus::completed)
            message = QStringLiteral("정리본이 아직 없어요.");
        else
            message = QStringLiteral("정리본을 만들지 못했어요. '다시 정리' 로 다시 시도할 수 있어요.");
        auto *actions = new QWidget;
        auto *row = new QHBoxLayout(actions);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        if (status == MarkdownStatus::failed) {
            auto *retry = new design::QuorlinButton(QStringLiteral("다시 정리"), design::QuorlinButtonStyle::solid(12.5));
            connect(retry, &QAbstractButton::clicked, m_model.get(), &SourceDetailModel::retryNote);
            row->addWidget(retry);
        }
        auto *write = new design::QuorlinButton(QStringLiteral("직접 작성"), design::QuorlinButtonStyle::outline(12.5));
        connect(write, &QAbstractButton::clicked, m_model.get(), &SourceDetailModel::startEditing);
        row->addWidget(write);
        state = new design::QuorlinEmptyState(failed ? QStringLiteral("exclamationmark.triangle") : QStringLiteral("sparkles"),
                                              QStringLiteral("정리본 없음"), message, actions);
    }
    state->setObjectName(QStringLiteral("noteStatus"));
    state->setMinimumHeight(260);
    return state;
}

// Works like cardKey(), for the summary card. The status goes in as finished text with its
// relative day, so a sync on a later day yields a new key although the memo is the same. Summary
// and topics use an empty string for a missing value, because the card draws both cases alike.
QString SourceDetailView::summaryKey() const
{
    const SourceDetailModel &model = *m_model;
    bool busy = false;
    const auto status = summaryStatus(model, busy);
    return QStringList{status.value_or(QStringLiteral("\x01")), model.live().summary.value_or(QString()),
                       model.live().topics.value_or(QString()), QString::number(model.noteChangedSinceSummary()),
                       QString::number(model.isRefreshingNote()), QString::number(model.noteManuallyEdited()),
                       QString::number(model.markdownText() && !model.markdownText()->isEmpty())}
        .join(QChar(0x1F));
}

void SourceDetailView::rebuildSummary()
{
    const QString key = summaryKey();
    if (key == m_summaryKey)
        return;
    m_summaryKey = key;
    // A button in this card may be the sender of the click that led here, so the widgets are
    // deleted later. They are hidden at once, as they would otherwise lie under the new ones until
    // then. The layout items are separate objects and can go immediately.
    while (QLayoutItem *item = m_summaryColumn->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The button goes away with the heading and is made again only in the wide arrangement; in the
    // narrow one this stays null.
    m_foldButton = nullptr;
    SourceDetailModel &model = *m_model;

    auto *heading = new QWidget;
    auto *headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->setSpacing(6);
    headingRow->addWidget(new design::SymbolView(QStringLiteral("sparkles"), 12, {AppTheme::accent(), AppTheme::accent()}));
    headingRow->addWidget(
        new PaddedLabel(QStringLiteral("AI 정리"), PaddedLabel::oneLine(13.5, AppTheme::sectionWeight, AppTheme::textPrimary)));
    headingRow->addStretch(1);
    if (m_wide) {
        auto *fold = new design::QuorlinIconButton(QStringLiteral("sidebar.right"), QStringLiteral("AI 정리 접기"),
                                                   design::IconButtonSize::small);
        connect(fold, &QAbstractButton::clicked, this, [] { setSummaryCollapsed(true); });
        headingRow->addWidget(fold);
        m_foldButton = fold;
    }
    m_summaryColumn->addWidget(heading);

    bool busy = false;
    if (const auto status = summaryStatus(model, busy)) {
        auto *line = plainLabel(*status, 11.5, AppTheme::textTertiary, true);
        line->setObjectName(QStringLiteral("summaryStatus"));
        m_summaryColumn->addWidget(line);
    }
    if (model.live().summary && !model.live().summary->isEmpty()) {
        auto *summary = plainLabel(*model.live().summary, 13, AppTheme::textSecondary, true);
        summary->setObjectName(QStringLiteral("summaryText"));
        m_summaryColumn->addWidget(summary);
    }
    if (const auto tags = SourceDetailModel::tagsOf(model.live()); tags && !tags->isEmpty())
        m_summaryColumn->addWidget(tagRow(*tags));
    // Offered when the summary is behind the memo and no refresh is running yet. A hand-edited
    // note is not remade by itself, so its text and button announce a replacement; otherwise the
    // button only brings forward what would happen anyway.
    if (model.noteChangedSinceSummary() && !model.isRefreshingNote()) {
        const bool manual = model.noteManuallyEdited();
        m_summaryColumn->addWidget(plainLabel(manual ? QStringLiteral("직접 다듬은 정리본이 있어서 저절로 다시 정리하지 않아요.")
                                                     : QStringLiteral("쓰기를 멈추면 정리본도 새로 만들어요."),
                                              11.5, AppTheme::textTertiary, true));
        auto *remake = textButton(manual ? QStringLiteral("정리본 새로 만들기") : QStringLiteral("지금 정리"), 12);
        connect(remake, &QAbstractButton::clicked, m_model.get(), &SourceDetailModel::regenerateNow);
        m_summaryColumn->addWidget(remake, 0, Qt::AlignLeft);
    }
    if (model.markdownText() && !model.markdownText()->isEmpty()) {
        auto *show = textButton(QStringLiteral("정리본 보기"), 12);
        connect(show, &QAbstractButton::clicked, m_model.get(),
                [this] { m_model->selectTab(SourceDetailTab::markdown); });
        m_summaryColumn->addWidget(show, 0, Qt::AlignLeft);
    }
}

// ---- Header actions -------------------------------------------------------------------------

QStringList SourceDetailView::metadataTexts() const
{
    QStringList texts;
    for (QWidget *child : m_metadata->findChildren<QWidget *>()) {
        // Asks whether the child would show if the line itself were shown, so the result is right
        // before the page is on screen. It also takes parents into account: the label inside a
        // hidden edited mark is skipped.
        if (!child->isVisibleTo(m_metadata))
            continue;
        if (auto *label = qobject_cast<QLabel *>(child))
            texts << label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(child))
            texts << button->text();
    }
    return texts;
}

void SourceDetailView::beginRename()
{
    // Does nothing without a title row, and a second click while the field is open doesn't create
    // another one.
    if (!m_title || m_renameField)
        return;
    m_renameField = new editors::InlineRenameField(app::memoTitleForRename(m_model->live()), 24, QFont::Bold);
    // The field takes the first place in the row, in front of the title that is hidden next. The
    // cast relies on buildHeader() having given the title row a QHBoxLayout.
    static_cast<QHBoxLayout *>(m_titleRow->layout())->insertWidget(0, m_renameField, 1);
    m_title->hide();
    connect(m_renameField, &editors::InlineRenameField::committed, this,
            [this](const QString &text) { finishRename(text); });
    connect(m_renameField, &editors::InlineRenameField::cancelled, this, [this] { finishRename(std::nullopt); });
}

void SourceDetailView::finishRename(const std::optional<QString> &text)
{
    // The field is the sender of the signal being handled, so it is deleted later. The pointer is
    // cleared right away, which lets beginRename() open a new field.
    if (m_renameField)
        m_renameField->deleteLater();
    m_renameField = nullptr;
    m_title->show();
    // The model drops a blank or unchanged title and stores the rest; it follows its own
    // "sourceRenamed" and the title row changes with it.
    if (text)
        m_model->rename(*text);
}

// Returns the menu as pairs of text and enabled state, where an empty text stands for a separator.
// A file memo with a note and a stored path gives: copy, copy, separator, promote, separator,
// polish, edit original, open elsewhere.
QList<std::pair<QString, bool>> SourceDetailView::moreMenuItems() const
{
    const SourceDetailModel &model = *m_model;
    QList<std::pair<QString, bool>> items;
    if (model.markdownText() && !model.markdownText()->isEmpty())
        items << std::pair(copyMarkdownItem, true) << std::pair(copyPlainItem, true) << std::pair(QString(), true);
    items << std::pair(promoteItem, true) << std::pair(QString(), true);
    items << std::pair(polishItem, !model.isBusyEditing());
    const SourceType type = model.source().type;
    // The original can be edited only for these two types. For them the item stays in the menu but
    // is disabled while another edit is busy or when the text is over the editor's limit.
    if (type == SourceType::selectedText || type == SourceType::file)
        items << std::pair(editOriginalItem, !model.isBusyEditing() && !tooLongToEdit(model.displayContent()));
    if (originalUrl())
        items << std::pair(openElsewhereItem, true);
    return items;
}

// Acts on the text alone and does not look at the enabled state; in the menu it is the disabled
// QAction that keeps such an item from getting here.
void SourceDetailView::triggerMoreMenuItem(const QString &text)
{
    const QString note = m_model->markdownText().value_or(QString());
    if (text == copyMarkdownItem) {
        copy(note);
    } else if (text == copyPlainItem) {
        editors::copyMarkdownAsPlainText(note);
        m_toast->setMessage(copiedText);
    } else if (text == promoteItem) {
        // The save is requested before control passes to the promote callback, so a draft still
        // being typed isn't left for later.
        m_model->saveMemo();
        if (m_services.promote)
            m_services.promote(this);
    } else if (text == polishItem) {
        m_model->startEditing();
    } else if (text == editOriginalItem) {
        m_model->startEditingOriginal();
    } else if (text == openElsewhereItem) {
        // The address is worked out again at the click, so nothing happens if there is none by
        // then.
        if (const auto url = originalUrl())
            openOriginal(*url);
    }
}

void SourceDetailView::openMoreMenu()
{
    auto *menu = new QMenu(this);
    // popup() returns at once, so the menu has to outlive this method and deletes itself when it
    // closes. For the same reason each action captures its text by copy: the list is gone when the
    // user chooses.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const auto &[text, enabled] : moreMenuItems()) {
        if (text.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(text);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, [this, text] { triggerMoreMenuItem(text); });
    }
    menu->popup(m_more->mapToGlobal(QPoint(0, m_more->height())));
}

void SourceDetailView::copy(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    m_toast->setMessage(copiedText);
}

// A web address wins over a stored file. It is parsed strictly, so a malformed one isn't repaired
// but falls through to the file. A relative path is joined to the data root: "files/a.pdf" under
// "/data" becomes "/data/files/a.pdf". QDir leaves an absolute path as it is, so openOriginal()
// still has to check where the result lies.
std::optional<QUrl> SourceDetailView::originalUrl() const
{
    const storage::Source &source = m_model->source();
    if (source.url) {
        const QUrl url(*source.url, QUrl::StrictMode);
        if (isWebAddress(url))
            return url;
    }
    if (source.type == SourceType::file && source.filePath && !source.filePath->isEmpty())
        return QUrl::fromLocalFile(QDir(m_model->repository().locations().dataRoot()).filePath(*source.filePath));
    return std::nullopt;
}

void SourceDetailView::openOriginal(const QUrl &url)
{
    if (isWebAddress(url)) {
        openUrl(url);
        return;
    }
    if (!url.isLocalFile())
        return;
    // Only the application's own files are made writable and watched; a stored path that
    // leads out of the data root (by "..", or a link) is not opened at all.
    const QFileInfo info(url.toLocalFile());
    // canonicalFilePath() resolves links and "..", but returns an empty string for a file that
    // doesn't exist. In that case the path is only tidied as text. The root is treated the same
    // way, so that the two can be compared.
    const QString path = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
    const QFileInfo rootInfo(m_model->repository().locations().dataRoot());
    const QString root = rootInfo.exists() ? rootInfo.canonicalFilePath() : QDir::cleanPath(rootInfo.absoluteFilePath());
    // The slash matters: with the root "/data", a file in "/data-old" would pass a bare prefix
    // test. "/data/../other/a.pdf" has become "/other/a.pdf" by now and is refused.
    if (!path.startsWith(root + QLatin1Char('/'))) {
        logWarning(QStringLiteral("Not opening a memo original outside the data folder: ") + loggable(path));
        return;
    }
    storage::DataLayout::clearQuarantine(path);
    // Tracking is requested before the file is handed over, so that a quick save in the other
    // application comes after it.
    if (m_services.trackEdit)
        m_services.trackEdit(m_model->source().id, path);
    // Opens the resolved path and not the address passed in, so what was checked is what is
    // opened.
    openUrl(QUrl::fromLocalFile(path));
}

void SourceDetailView::openUrl(const QUrl &url)
{
    // A callback supplied by the owner replaces the desktop's handler entirely; the desktop is
    // used only when there is none.
    if (m_services.openUrl)
        m_services.openUrl(url);
    else
        QDesktopServices::openUrl(url);
}

} // namespace quorlin::ui::detail
