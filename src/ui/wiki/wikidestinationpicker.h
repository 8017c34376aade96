#pragma once

#include "ui/design/theme/apptheme.h"
#include "wiki/destinationpickerrows.h"

#include <QFont>
#include <QMargins>
#include <QSize>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace quorlin::ui::wiki {

class DestinationPickerRow;

// A fixed-size panel that chooses where memos go: a search row ("위키 찾기 · 새 이름 입력"), a
// hairline and a scrolling list of the rows of destinationPickerRows for the typed query (a new
// page, "추천", "모든 위키"/"위키", or "맞는 위키가 없어요"). Clicking a row, or Return in the
// search field, emits picked(); the picker changes nothing else and never closes itself.
//
// The search field takes the keyboard focus when the picker is shown with nothing selected.
// Return is consumed by the field, so it never reaches a dialog's default button as well.
//
// Threads: GUI thread only.
class WikiDestinationPicker : public QWidget {
    Q_OBJECT

public:
    struct Setup {
        quorlin::wiki::DestinationPickerOffer offer;
        std::optional<QString> selectedKey;         // a page row with this key shows selected
        std::function<bool(const QString &)> isSelectedNew; // empty: no new row is selected
        QSize size{300, 340};
        design::AdaptiveColor background = design::AppTheme::raisedSurface;
    };

    static constexpr int searchRowHeight = 36;
    static inline const QString placeholder = QStringLiteral("위키 찾기 · 새 이름 입력");

    explicit WikiDestinationPicker(Setup setup, QWidget *parent = nullptr);

    // Replaces what is offered and selected; the typed query stays.
    void setSetup(Setup setup);
    const Setup &setup() const { return m_setup; }

    QLineEdit *searchField() const { return m_field; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // The rows as listed now, top to bottom (headers and the empty text are not rows).
    QList<DestinationPickerRow *> rows() const;
    // The texts of the list, top to bottom: headers, row labels and the empty text.
    QStringList listedTexts() const;
    const quorlin::wiki::DestinationPickerRows &current() const { return m_rows; }

Q_SIGNALS:
    void picked(const quorlin::wiki::DestinationChoice &choice);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void submit();
    void addRow(DestinationPickerRow *row, const quorlin::wiki::DestinationChoice &choice);
    void addText(const QString &text, qreal size, QFont::Weight weight, const QMargins &margins);

    Setup m_setup;
    quorlin::wiki::DestinationPickerRows m_rows;
    QLineEdit *m_field = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_column = nullptr;
};

} // namespace quorlin::ui::wiki
