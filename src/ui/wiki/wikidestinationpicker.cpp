/*
 * Offers a searchable list that is thrown away and built anew whenever the query or the setup
 * changes. rebuild() turns the offer and the typed text into m_rows, then makes one widget for
 * each row, header or message. A click answers with the choice bound to its row, while Return asks
 * m_rows itself, so both answer from the same computed state. The field and the scroll area must
 * exist before the first rebuild(), which reads both.
 */
#include "ui/wiki/wikidestinationpicker.h"

#include "platform/threading.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/painted/quorlinhairline.h"
#include "ui/design/painted/symbolview.h"
#include "ui/design/theme/themedwidgets.h"
#include "ui/wiki/destinationpickerrow.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>

namespace quorlin::ui::wiki {

using design::AppTheme;
using design::PaddedLabel;
using quorlin::wiki::DestinationChoice;
using quorlin::wiki::DestinationPickerRows;
using quorlin::wiki::RecommendedWiki;

WikiDestinationPicker::WikiDestinationPicker(Setup setup, QWidget *parent)
    : QWidget(parent), m_setup(std::move(setup))
{
    Q_ASSERT(isGuiThread());
    setFixedSize(m_setup.size);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *search = new QWidget;
    search->setFixedHeight(searchRowHeight);
    auto *searchRow = new QHBoxLayout(search);
    searchRow->setContentsMargins(12, 0, 12, 0);
    searchRow->setSpacing(6);
    searchRow->addWidget(new design::SymbolView(QStringLiteral("magnifyingglass"), 12, AppTheme::textTertiary));
    m_field = new QLineEdit;
    m_field->setFrame(false);
    m_field->setPlaceholderText(placeholder);
    m_field->setFont(design::designFont(12.5));
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    // Lets eventFilter() see key presses before the field handles them.
    m_field->installEventFilter(this);
    searchRow->addWidget(m_field, 1);
    column->addWidget(search);
    column->addWidget(new design::QuorlinHairline);

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    connect(m_field, &QLineEdit::textChanged, this, [this] { rebuild(); });
    design::followTheme(this);
    // No text has changed yet, so the first list is built by hand. Until then m_list and m_column
    // are null, and rows() and listedTexts() use them unchecked.
    rebuild();
}

void WikiDestinationPicker::setSetup(Setup setup)
{
    m_setup = std::move(setup);
    setFixedSize(m_setup.size);
    rebuild();
}

// Sets m_rows first, because the branches below and a later submit() read it. takeWidget() hands
// the old list back to the caller, which then has to delete it; on the first run there is none and
// it returns null.
void WikiDestinationPicker::rebuild()
{
    m_rows = quorlin::wiki::destinationPickerRows(m_setup.offer, m_field->text());
    // The old list may hold the row whose click led here: it goes once that click is over.
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    m_list = new QWidget;
    m_list->setAutoFillBackground(false);
    m_column = new QVBoxLayout(m_list);
    m_column->setContentsMargins(6, 6, 6, 6);
    m_column->setSpacing(2);

    // The callback is tested before the call, as calling an empty std::function throws.
    const auto isSelectedNew = [this](const QString &title) {
        return m_setup.isSelectedNew && m_setup.isSelectedNew(title);
    };
    // Pages are matched by key, not by title; without a selected key no page row shows as
    // selected.
    const auto isSelected = [this](const storage::Wiki &wiki) {
        return m_setup.selectedKey && *m_setup.selectedKey == quorlin::wiki::wikiDestinationKey(wiki);
    };
    // At most one new-page row is listed: the typed name goes before the suggested one. The choice
    // carries the same trimmed text that the label is made from.
    if (m_rows.showsTypedRow) {
        addRow(new DestinationPickerRow(DestinationPickerRow::Kind::newPage,
                                        DestinationPickerRows::newRowLabel(m_rows.trimmedQuery), {},
                                        isSelectedNew(m_rows.trimmedQuery)),
               DestinationChoice::newPage(m_rows.trimmedQuery));
    } else if (m_rows.suggestedRowTitle) {
        const QString title = *m_rows.suggestedRowTitle;
        addRow(new DestinationPickerRow(DestinationPickerRow::Kind::newPage,
                                        DestinationPickerRows::newRowLabel(title),
                                        DestinationPickerRows::suggestedCaption, isSelectedNew(title)),
               DestinationChoice::newPage(title));
    }
    // These add to the list's own margin of 6, so a header's holder content starts 6 + 8 = 14 px
    // from the left.
    const QMargins headerMargins(8, 8, 8, 2);
    if (!m_rows.recommendedRows.isEmpty()) {
        addText(DestinationPickerRows::recommendedHeader, 11, AppTheme::sectionWeight, headerMargins);
        for (const RecommendedWiki &entry : m_rows.recommendedRows) {
            addRow(new DestinationPickerRow(DestinationPickerRow::Kind::existing, entry.wiki.title,
                                            DestinationPickerRows::hitCaption(entry.hits),
                                            isSelected(entry.wiki)),
                   DestinationChoice::existing(entry.wiki));
        }
    }
    if (!m_rows.otherRows.isEmpty()) {
        addText(m_rows.otherHeader(), 11, AppTheme::sectionWeight, headerMargins);
        for (const storage::Wiki &wiki : m_rows.otherRows) {
            addRow(new DestinationPickerRow(DestinationPickerRow::Kind::existing, wiki.title, {},
                                            isSelected(wiki)),
                   DestinationChoice::existing(wiki));
        }
    }
    if (m_rows.showsEmptyText())
        addText(DestinationPickerRows::emptyText, 12.5, QFont::Normal, QMargins(12, 12, 12, 12));
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    m_column->addStretch(1);
    m_scroll->setWidget(m_list);
    // setWidget() turns the background on; the panel's own colour shows through instead.
    m_list->setAutoFillBackground(false);
}

// The choice is copied into the connection, so a click does not depend on m_rows, which the next
// rebuild() replaces.
void WikiDestinationPicker::addRow(DestinationPickerRow *row, const DestinationChoice &choice)
{
    connect(row, &QAbstractButton::clicked, this, [this, choice] { Q_EMIT picked(choice); });
    m_column->addWidget(row);
}

// The holder widget carries the margins around the label. listedTexts() relies on this shape: it
// expects a PaddedLabel inside each listed widget that is not a row.
void WikiDestinationPicker::addText(const QString &text, qreal size, QFont::Weight weight,
                                    const QMargins &margins)
{
    auto *label = new PaddedLabel(text, PaddedLabel::oneLine(size, weight, AppTheme::textTertiary));
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(margins);
    row->addWidget(label);
    m_column->addWidget(holder);
}

// Rows join m_list one by one from the top, so the order of its children is the order on screen.
// An old list still waiting for deletion is not searched.
QList<DestinationPickerRow *> WikiDestinationPicker::rows() const
{
    return m_list->findChildren<DestinationPickerRow *>();
}

QStringList WikiDestinationPicker::listedTexts() const
{
    QStringList texts;
    for (int index = 0; index < m_column->count(); ++index) {
        // The closing stretch has no widget, so item is null there and both branches pass over it.
        QWidget *item = m_column->itemAt(index)->widget();
        if (auto *row = qobject_cast<DestinationPickerRow *>(item))
            texts.append(row->label());
        else if (item)
            texts.append(item->findChild<PaddedLabel *>()->text());
    }
    return texts;
}

// m_rows may have no answer for the present query; then nothing is emitted, though the key press
// is still used up.
void WikiDestinationPicker::submit()
{
    if (const std::optional<DestinationChoice> choice = m_rows.submit())
        Q_EMIT picked(*choice);
}

bool WikiDestinationPicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Key_Return is the main key, Key_Enter the one on the keypad.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            submit();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void WikiDestinationPicker::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only a selected page counts here: a new page marked through isSelectedNew still lets the
    // field take the focus.
    if (!m_setup.selectedKey)
        m_field->setFocus(Qt::OtherFocusReason);
}

// Fills the whole panel, and the list shows this colour because neither it nor its viewport fills
// its own background.
void WikiDestinationPicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_setup.background.current());
}

} // namespace quorlin::ui::wiki
