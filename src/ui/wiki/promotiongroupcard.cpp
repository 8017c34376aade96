/*
 * Shows one destination group as the model's choices stand at construction, and turns what the
 * user does into calls on the model. Pickers, remove buttons, the menu and drops report the memo
 * or the group under this card's key; no handler edits the card's own rows. The highlight takes a
 * detour: drag events tell the model which card was entered or left, and the colours change only
 * when setDropTarget() is called, which the card never does itself.
 */
#include "ui/wiki/promotiongroupcard.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/painted/symbolicons.h"
#include "ui/design/painted/symbolview.h"
#include "ui/design/theme/themedwidgets.h"
#include "ui/wiki/destinationpickerbutton.h"
#include "ui/wiki/newwikinameeditor.h"
#include "ui/wiki/promotionmemorow.h"
#include "ui/wiki/wikipromotionsheetmodel.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorlin::ui::wiki {

using design::AppTheme;
using design::PaddedLabel;
using quorlin::wiki::DestinationChoice;
using quorlin::wiki::PromotionChoices;

namespace {
constexpr qreal cardRadius = 11;
} // namespace

PromotionGroupCard::PromotionGroupCard(WikiPromotionSheetModel &model, const QString &key,
                                       QWidget *parent)
    : QWidget(parent), m_model(model), m_key(key)
{
    setAcceptDrops(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(2);
    // The header reads m_model and m_key, so both must be set by now; the initialiser list does
    // that.
    column->addWidget(headerRow());

    const PromotionChoices &choices = m_model.choices();
    const bool isNew = key.startsWith(quorlin::wiki::newKeyPrefix);
    for (const quorlin::wiki::WikiRoutingSuggestion &suggestion : choices.members(key)) {
        const QString memoId = suggestion.source.id;
        // A memo's offer carries its own topic, unlike the header's offer for the whole group, and
        // names this card's key as the current place.
        quorlin::wiki::DestinationPickerOffer offer{choices.allWikis, choices.recommended(),
                                                    suggestion.representativeTopic, key};
        auto *picker = new DestinationPickerButton(QStringLiteral("옮기기"), {},
                                                   DestinationPickerButton::Style::quiet, offer);
        // The uncertain mark needs both an existing page and a suggestion that is not confident
        // for it. With a key that has the new-page prefix, isNew is true and the mark stays off
        // whatever isConfident() would say.
        auto *row = new PromotionMemoRow(suggestion, !isNew && !PromotionChoices::isConfident(suggestion, key),
                                         PromotionChoices::promotionDragText(memoId, key), picker);
        // memoId is captured by value because it ends with each loop pass. The card is the context
        // object, so these connections end with it and the captured this stays valid.
        connect(picker, &DestinationPickerButton::picked, this, [this, memoId](const DestinationChoice &choice) {
            m_model.moveMemo(memoId, m_key, choice);
        });
        connect(row, &PromotionMemoRow::removeRequested, this, [this, memoId] { m_model.removeMemo(memoId, m_key); });
        column->addWidget(row);
    }
    design::followTheme(this);
}

QWidget *PromotionGroupCard::headerRow()
{
    const PromotionChoices &choices = m_model.choices();
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 6);
    row->setSpacing(8);
    // Stays 0 when no group in the choices has this key.
    int count = 0;
    for (const PromotionChoices::DestinationGroup &group : choices.groups()) {
        if (group.key == m_key)
            count = group.count;
    }
    // A page to create gets the editable name and leaves m_title null; the editor takes the
    // stretch itself, so no separate stretch is needed in that branch.
    if (m_key.startsWith(quorlin::wiki::newKeyPrefix)) {
        row->addWidget(new NewWikiNameEditor(m_model, m_key), 1);
    } else {
        row->addWidget(new design::SymbolView(QStringLiteral("books.vertical"), 12, AppTheme::textSecondary));
        auto *title = new PaddedLabel(choices.title(m_key),
                                      PaddedLabel::oneLine(13.5, AppTheme::emphasisWeight, AppTheme::textPrimary));
        title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        m_title = title;
        row->addWidget(title);
        row->addStretch(1);
    }
    auto *countLabel = new PaddedLabel(QStringLiteral("%1개").arg(count),
                                       PaddedLabel::oneLine(11.5, QFont::Normal, AppTheme::textTertiary));
    // The hint as minimum width keeps a long title from squeezing the number.
    countLabel->setMinimumWidth(countLabel->sizeHint().width());
    row->addWidget(countLabel);

    // A group may mix memos on different topics, so the topic is nullopt here and only the group's
    // key is given.
    m_move = new DestinationPickerButton(moveGroupTitle, {}, DestinationPickerButton::Style::quiet,
                                         {choices.allWikis, choices.recommended(), std::nullopt, m_key});
    m_move->setToolTip(moveGroupHelp);
    connect(m_move, &DestinationPickerButton::picked, this,
            [this](const DestinationChoice &choice) { m_model.moveGroup(m_key, choice); });
    row->addWidget(m_move);

    auto *menuButton = new QToolButton;
    menuButton->setAutoRaise(true);
    menuButton->setFixedSize(22, 20);
    menuButton->setIcon(QIcon(design::SymbolIcons::pixmap(QStringLiteral("ellipsis"), 12,
                                                          AppTheme::textTertiary.current(), devicePixelRatioF())));
    menuButton->setIconSize(QSize(12, 12));
    // InstantPopup opens the menu on the press itself; the button has no action of its own. The
    // style sheet below removes the arrow Qt would draw for a button with a menu.
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setStyleSheet(QStringLiteral("QToolButton { border: none; } "
                                             "QToolButton::menu-indicator { image: none; width: 0; }"));
    menuButton->setAccessibleName(QStringLiteral("묶음 메뉴"));
    // setMenu() does not take ownership, so the button as parent is what deletes the menu.
    auto *menu = new QMenu(menuButton);
    QAction *remove = menu->addAction(removeGroupText);
    connect(remove, &QAction::triggered, this, [this] { m_model.removeGroup(m_key); });
    menuButton->setMenu(menu);
    row->addWidget(menuButton);
    return header;
}

void PromotionGroupCard::setDropTarget(bool on)
{
    // Repeated calls with the same state cost no repaint.
    if (m_dropTarget == on)
        return;
    m_dropTarget = on;
    update();
}

bool PromotionGroupCard::acceptsDrag(const QMimeData *data)
{
    // A null pointer, data without text and text without the prefix all give false, so the
    // handlers can pass on mimeData() unchecked.
    return data && data->hasText() && data->text().startsWith(quorlin::wiki::promotionDragPrefix);
}

void PromotionGroupCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cardRadius, cardRadius);
    // Fill and outline follow the same flag, so the card never shows one in accent and the other
    // plain.
    painter.fillPath(shape, m_dropTarget ? AppTheme::accentSoftFill().current() : AppTheme::raisedSurface.current());
    painter.setPen(QPen(m_dropTarget ? AppTheme::accentOutline().current() : AppTheme::hairline.current(), 1));
    painter.drawPath(shape);
}

void PromotionGroupCard::dragEnterEvent(QDragEnterEvent *event)
{
    // Text from another program never lights a card.
    if (!acceptsDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    // Qt sends the later move and drop events only to a widget that accepted the enter event.
    event->acceptProposedAction();
    m_model.dragEntered(m_key);
}

void PromotionGroupCard::dragMoveEvent(QDragMoveEvent *event)
{
    // Each move event is answered on its own, so the test is repeated here.
    if (acceptsDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void PromotionGroupCard::dragLeaveEvent(QDragLeaveEvent *)
{
    // A leave event carries no mime data to test; the key is all there is to report.
    m_model.dragLeft(m_key);
}

void PromotionGroupCard::dropEvent(QDropEvent *event)
{
    if (!acceptsDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    // The model may rebuild the cards now; this card then goes once the drop is over.
    const bool applied = m_model.handleDrop({event->mimeData()->text()}, m_key);
    // Past handleDrop() only the event and the local result are used, not the card's members.
    // Ignoring the event tells the drag's source that nothing was taken.
    if (applied)
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace quorlin::ui::wiki
