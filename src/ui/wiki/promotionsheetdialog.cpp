/*
 * Shows the promotion model as a dialog and sends the user's input back to it, keeping no choices
 * of its own. The model's changed signal leads to refresh(), which picks the loading, split or
 * single page, brings that page up to date and then the footer. Clicks, picks and Return call the
 * model, whose next change updates the widgets. Both pages compare a signature string with the
 * last one and rebuild their rows only when it differs. Closing takes the same path: the model
 * calls back into finish(), which ends the dialog.
 */
#include "ui/wiki/promotionsheetdialog.h"

#include "platform/threading.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/painted/quorlinhairline.h"
#include "ui/design/painted/quorlinlabels.h"
#include "ui/design/controls/quorlinsegmentedcontrol.h"
#include "ui/design/painted/symbolview.h"
#include "ui/design/theme/themedwidgets.h"
#include "ui/wiki/newwikinameeditor.h"
#include "ui/wiki/promotionexcludedcard.h"
#include "ui/wiki/promotionchecklistline.h"
#include "ui/wiki/promotiongroupcard.h"
#include "ui/wiki/promotionsheetfooterband.h"
#include "ui/wiki/smallspinner.h"
#include "ui/wiki/wikidestinationpicker.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quorlin::ui::wiki {

using design::AppTheme;
using design::PaddedLabel;
using quorlin::wiki::DestinationChoice;
using quorlin::wiki::PromotionChoices;
using Mode = PromotionChoices::Mode;

namespace {

// Returned without a parent; the layout or stack it is added to takes it over. Both the area and
// its viewport must leave their background unfilled, or the sheet's painted surface would be
// hidden behind them.
QScrollArea *plainScrollArea()
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAttribute(Qt::WA_TranslucentBackground);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

// A page that lets the sheet's background show through.
QWidget *clearWidget()
{
    auto *widget = new QWidget;
    widget->setAutoFillBackground(false);
    return widget;
}

} // namespace

// The order matters. The model comes first, because the builders read its sources and connect
// buttons to it. The pages and footer follow, and refresh() runs last, since it uses widgets from
// all of them without null checks.
PromotionSheetDialog::PromotionSheetDialog(QList<storage::Source> sources,
                                           WikiPromotionSheetModel::Services services, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    Q_ASSERT(isGuiThread());
    setModal(true);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sheetSize);
    setWindowTitle(title);
    // The model is a child of the dialog and reports its end through this callback. The QPointer
    // makes a call that arrives after the dialog is gone do nothing.
    m_model = new WikiPromotionSheetModel(
        std::move(sources),
        [self = QPointer<PromotionSheetDialog>(this)](bool promoted) {
            if (self)
                self->finish(promoted);
        },
        std::move(services), this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(new design::QuorlinHairline);
    m_content = new QStackedWidget;
    m_content->addWidget(buildLoadingPage());
    m_splitScroll = plainScrollArea();
    m_content->addWidget(m_splitScroll);
    m_content->addWidget(buildSinglePage());
    column->addWidget(m_content, 1);
    column->addWidget(buildFooter());

    connect(m_model, &WikiPromotionSheetModel::changed, this, &PromotionSheetDialog::refresh);
    design::followTheme(this);
    refresh();
}

QWidget *PromotionSheetDialog::buildHeader()
{
    auto *header = clearWidget();
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 16, 20, 16);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(new PaddedLabel(title, PaddedLabel::oneLine(18, AppTheme::titleWeight, AppTheme::textPrimary, -0.324)));
    m_count = new PaddedLabel(QStringLiteral("메모 %1개").arg(m_model->sources().size()),
                              PaddedLabel::oneLine(13, QFont::Normal, AppTheme::textSecondary));
    texts->addWidget(m_count);
    row->addLayout(texts);
    row->addStretch(1);
    m_modeControl = new design::QuorlinSegmentedControl;
    // Each segment carries its mode as an int in a QVariant. The handler below casts it back and
    // refresh() selects by the same form, so all three must agree on the type.
    m_modeControl->setSegments({{QVariant::fromValue(int(Mode::single)), singleModeText},
                                {QVariant::fromValue(int(Mode::split)), splitModeText}});
    connect(m_modeControl, &design::QuorlinSegmentedControl::selectionChosen, this,
            [this](const QVariant &value) { m_model->setMode(Mode(value.toInt())); });
    row->addWidget(m_modeControl);
    return header;
}

QWidget *PromotionSheetDialog::buildLoadingPage()
{
    m_loadingPage = clearWidget();
    auto *column = new QVBoxLayout(m_loadingPage);
    column->setSpacing(10);
    column->addStretch(1);
    column->addWidget(new SmallSpinner(AppTheme::textSecondary.current(), 28), 0, Qt::AlignHCenter);
    column->addWidget(new PaddedLabel(loadingText, PaddedLabel::oneLine(13, QFont::Normal, AppTheme::textSecondary)), 0,
                      Qt::AlignHCenter);
    column->addStretch(1);
    return m_loadingPage;
}

QWidget *PromotionSheetDialog::buildSinglePage()
{
    m_singlePage = clearWidget();
    auto *column = new QVBoxLayout(m_singlePage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The picker is created once and lives as long as the page; refreshSingle() later changes what
    // it offers. It is set up 250 high, and the checklist takes the height left over through its
    // stretch of 1.
    WikiDestinationPicker::Setup setup;
    setup.size = QSize(sheetSize.width(), 250);
    setup.background = AppTheme::surface;
    m_singlePicker = new WikiDestinationPicker(setup);
    connect(m_singlePicker, &WikiDestinationPicker::picked, this,
            [this](const DestinationChoice &choice) { m_model->pickSingle(choice); });
    column->addWidget(m_singlePicker);
    column->addWidget(new design::QuorlinHairline);
    m_checklistScroll = plainScrollArea();
    column->addWidget(m_checklistScroll, 1);
    return m_singlePage;
}

QWidget *PromotionSheetDialog::buildFooter()
{
    auto *footer = new PromotionSheetFooterBand;
    auto *column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new design::QuorlinHairline);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(20, 14, 20, 14);
    row->setSpacing(10);
    m_statusIcon = new design::SymbolView(QStringLiteral("exclamationmark.triangle"), 11.5, AppTheme::textSecondary);
    row->addWidget(m_statusIcon);
    m_status = new PaddedLabel(QString(), PaddedLabel::oneLine(11.5, QFont::Normal, AppTheme::textSecondary));
    m_status->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(m_status, 1);
    m_cancel = new design::QuorlinButton(cancelText, design::QuorlinButtonStyle::outline(12.5));
    connect(m_cancel, &QAbstractButton::clicked, m_model, &WikiPromotionSheetModel::cancel);
    row->addWidget(m_cancel);
    m_execute = new design::QuorlinButton(executeText, design::QuorlinButtonStyle::solid(12.5));
    // The size is fixed while the button still has its label. refreshFooter() empties the text
    // during execution, and without this the button could shrink and the row would shift.
    m_execute->setFixedSize(m_execute->sizeHint());
    connect(m_execute, &QAbstractButton::clicked, m_model, &WikiPromotionSheetModel::execute);
    // The spinner is a child of the button, outside any layout, so it is centred by hand from the
    // fixed size: in a button 80 wide it sits at x = (80 - 14) / 2 = 33.
    m_spinner = new SmallSpinner(Qt::white, 14, m_execute);
    m_spinner->move((m_execute->width() - m_spinner->width()) / 2, (m_execute->height() - m_spinner->height()) / 2);
    m_spinner->hide();
    row->addWidget(m_execute);
    column->addLayout(row);
    return footer;
}

// Looks only at the direct children of the content now in the scroll area. Cards of an earlier
// build that still wait for deletion are left out, because takeWidget() has already removed their
// content. Before the first split refresh the list is empty.
QList<PromotionGroupCard *> PromotionSheetDialog::groupCards() const
{
    QList<PromotionGroupCard *> cards;
    if (QWidget *split = m_splitScroll->widget()) {
        for (QObject *child : split->children()) {
            if (auto *card = qobject_cast<PromotionGroupCard *>(child))
                cards.append(card);
        }
    }
    return cards;
}

// Also null before split mode has been shown once, as the scroll area has no content until then.
PromotionExcludedCard *PromotionSheetDialog::excludedCard() const
{
    QWidget *split = m_splitScroll->widget();
    return split ? split->findChild<PromotionExcludedCard *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// Only the page about to be seen is refreshed, and before it becomes current, so old rows do not
// flash up. A hidden page may lag behind the model; it catches up here when its mode returns.
void PromotionSheetDialog::refresh()
{
    const bool offered = m_model->isModeControlOffered();
    m_modeControl->setVisible(offered);
    m_modeControl->setSelection(QVariant::fromValue(int(m_model->choices().mode)));
    if (m_model->isComputing()) {
        m_content->setCurrentWidget(m_loadingPage);
    } else if (m_model->choices().mode == Mode::split) {
        refreshSplit();
        m_content->setCurrentWidget(m_splitScroll);
    } else {
        refreshSingle();
        m_content->setCurrentWidget(m_singlePage);
    }
    refreshFooter();
}

// Builds a signature of everything that decides which cards exist, and replaces the content only
// when it differs. Groups a (memos 1 and 2) and b (memo 3), with memo 4 excluded and five wikis,
// give "a=1,2;b=3;excluded=4;5". Moving memo 2 to b changes the string and so rebuilds the cards.
void PromotionSheetDialog::refreshSplit()
{
    const PromotionChoices &choices = m_model->choices();
    const QList<PromotionChoices::DestinationGroup> groups = choices.groups();
    // What the cards are built from; a new page's title is left out, since its name editor
    // writes it and must survive the change it causes.
    QStringList parts;
    for (const PromotionChoices::DestinationGroup &group : groups) {
        QStringList members;
        for (const auto &suggestion : choices.members(group.key))
            members.append(suggestion.source.id);
        parts.append(group.key + QLatin1Char('=') + members.join(QLatin1Char(',')));
    }
    QStringList excluded;
    for (const auto &suggestion : choices.excludedSuggestions())
        excluded.append(suggestion.source.id);
    parts.append(QStringLiteral("excluded=") + excluded.join(QLatin1Char(',')));
    // The number of wikis counts too, so the cards are built anew when wikis are added to or
    // removed from the list.
    parts.append(QString::number(choices.allWikis.size()));
    const QString signature = parts.join(QLatin1Char(';'));

    if (signature != m_splitSignature || !m_splitScroll->widget()) {
        m_splitSignature = signature;
        // The old cards may hold the button or drop whose handler is running: they go later.
        if (QWidget *old = m_splitScroll->takeWidget())
            old->deleteLater();
        auto *content = clearWidget();
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(12);
        for (const PromotionChoices::DestinationGroup &group : groups)
            column->addWidget(new PromotionGroupCard(*m_model, group.key, content));
        if (!excluded.isEmpty())
            column->addWidget(new PromotionExcludedCard(*m_model, content));
        column->addStretch(1);
        m_splitScroll->setWidget(content);
        content->setAutoFillBackground(false); // setWidget() turned it on
    }
    // The drop highlight stays out of the signature and is set on the existing cards. A drag
    // passing over the groups therefore does not destroy the widgets it started from.
    for (PromotionGroupCard *card : groupCards())
        card->setDropTarget(m_model->dropKey() == card->key());
}

void PromotionSheetDialog::refreshSingle()
{
    const PromotionChoices &choices = m_model->choices();
    // Starts from the picker's present setup, so the size and background given in
    // buildSinglePage() survive and only the offer and the selection change.
    WikiDestinationPicker::Setup setup = m_singlePicker->setup();
    setup.offer = {choices.allWikis, choices.recommended(), choices.suggestedTitle(), std::nullopt};
    setup.selectedKey = choices.singleKey;
    // The picker keeps this test and may call it later, so it holds the model weakly and answers
    // false once the model is gone.
    setup.isSelectedNew = [model = QPointer<WikiPromotionSheetModel>(m_model)](const QString &title) {
        return model && model->choices().isSelectedNewTitle(title);
    };
    m_singlePicker->setSetup(setup);

    QStringList ids;
    for (const auto &suggestion : choices.suggestions)
        ids.append(suggestion.source.id);
    // Empty while nothing or an existing wiki is selected. Memos m1 and m2 then give the signature
    // "m1,m2;", so going from one existing wiki to another keeps the checklist. Choosing a new
    // page appends its key, which rebuilds the list with a name editor on top.
    const QString newKey = choices.singleKey && choices.singleKey->startsWith(quorlin::wiki::newKeyPrefix)
                               ? *choices.singleKey
                               : QString();
    const QString signature = ids.join(QLatin1Char(',')) + QLatin1Char(';') + newKey;
    if (signature != m_checklistSignature || !m_checklistScroll->widget()) {
        m_checklistSignature = signature;
        // Deleted later, as in refreshSplit(). Until then m_singleName, m_toggleAll and m_checks
        // still point into the old content, so each of them must be replaced before this block
        // ends.
        if (QWidget *old = m_checklistScroll->takeWidget())
            old->deleteLater();
        auto *content = clearWidget();
        m_checklistColumn = new QVBoxLayout(content);
        m_checklistColumn->setContentsMargins(20, 14, 20, 14);
        m_checklistColumn->setSpacing(2);
        m_singleName = nullptr;
        if (!newKey.isEmpty()) {
            m_singleName = new NewWikiNameEditor(*m_model, newKey);
            m_singleName->setContentsMargins(0, 0, 0, 8);
            m_checklistColumn->addWidget(m_singleName);
        }
        auto *header = clearWidget();
        auto *headerRow = new QHBoxLayout(header);
        headerRow->setContentsMargins(0, 0, 0, 4);
        headerRow->addWidget(new PaddedLabel(checklistHeader, PaddedLabel::oneLine(11, AppTheme::sectionWeight, AppTheme::textTertiary)));
        headerRow->addStretch(1);
        m_toggleAll = new design::QuorlinButton(choices.toggleAllLabel(),
                                                design::QuorlinButtonStyle::text(11.5, AppTheme::textPrimary));
        connect(m_toggleAll, &QAbstractButton::clicked, m_model, &WikiPromotionSheetModel::toggleAllIncluded);
        headerRow->addWidget(m_toggleAll);
        m_checklistColumn->addWidget(header);
        // From here on m_checks runs parallel to choices.suggestions: one box per suggestion, in
        // the same order. The loop after this block relies on it.
        m_checks.clear();
        for (const auto &suggestion : choices.suggestions) {
            auto *check = new QCheckBox;
            auto *line = new PromotionChecklistLine(check);
            auto *row = new QHBoxLayout(line);
            row->setContentsMargins(0, 4, 0, 4);
            row->setSpacing(8);
            check->setAccessibleName(suggestion.source.displayTitle());
            const QString memoId = suggestion.source.id;
            // Uses clicked, not toggled: setChecked() below emits toggled as well, and a refresh
            // would then write its own values back into the model. The id is copied because the
            // suggestion is only a reference into the model's data.
            connect(check, &QCheckBox::clicked, m_model, [this, memoId](bool on) { m_model->setIncluded(memoId, on); });
            m_checks.append(check);
            row->addWidget(check);
            row->addWidget(new design::QuorlinSourceIcon(suggestion.source.type, 22));
            auto *name = new PaddedLabel(suggestion.source.displayTitle(),
                                         PaddedLabel::oneLine(12.5, QFont::Normal, AppTheme::textPrimary));
            name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
            row->addWidget(name);
            row->addStretch(1);
            m_checklistColumn->addWidget(line);
        }
        m_checklistColumn->addStretch(1);
        m_checklistScroll->setWidget(content);
        content->setAutoFillBackground(false); // setWidget() turned it on
    }
    // Runs on each refresh, since ticking a memo does not change the signature. The index is valid
    // for both lists because the ids are part of the signature: another set or order of memos has
    // already rebuilt the boxes.
    for (int index = 0; index < m_checks.size(); ++index)
        m_checks[index]->setChecked(choices.included.contains(choices.suggestions[index].source.id));
    m_toggleAll->setText(choices.toggleAllLabel());
}

// Takes the status line and the execute button from the model. While executing, the label gives
// way to the spinner, which lies in the middle of the same button.
void PromotionSheetDialog::refreshFooter()
{
    const bool failed = m_model->failure().has_value();
    m_statusIcon->setVisible(failed);
    // A failure is never cut: it wraps.
    PaddedLabel::Look look = PaddedLabel::oneLine(11.5, QFont::Normal, AppTheme::textSecondary);
    look.singleLine = !failed;
    m_status->setLook(look);
    m_status->setText(m_model->footerText());
    m_execute->setEnabled(m_model->canExecute());
    const bool executing = m_model->isExecuting();
    m_execute->setText(executing ? QString() : executeText);
    m_spinner->setVisible(executing);
}

// Centres the sheet on the parent's window, then asks the model for suggestions; the constructor
// does not. A parent window at (100, 100) of 1000 × 800 has its centre at (599, 499), the sheet's
// own is (299, 319), so it moves to (300, 180).
void PromotionSheetDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (parentWidget()) {
        const QRect area = parentWidget()->window()->geometry();
        move(area.center() - rect().center());
    }
    m_model->loadSuggestions();
}

// Return is accepted even when the model does not execute, so QDialog never sees it and cannot
// click a default button. Other keys go on to QDialog, which turns Escape into reject().
void PromotionSheetDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_model->execute();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Leaves out QDialog::reject() on purpose: the dialog stays open until the model answers through
// finish().
void PromotionSheetDialog::reject()
{
    m_model->cancel();
}

// Listeners of closed() run first, while the dialog is still open; done() then hides it and sets
// the result that exec() returns.
void PromotionSheetDialog::finish(bool promoted)
{
    Q_EMIT closed(promoted);
    QDialog::done(promoted ? QDialog::Accepted : QDialog::Rejected);
}

// The window is translucent, so the area outside the rounded path stays see-through and forms the
// corners. The header and pages fill nothing and show this surface; the footer band paints over
// it.
void PromotionSheetDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(shape, AppTheme::surface.current());
}

} // namespace quorlin::ui::wiki
