#pragma once

#include "ui/palette/palettemodel.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QListView;
class QPropertyAnimation;

namespace quorlin::ui::palette {

// The quick-jump panel: a search row ("메모·위키·대화 검색…", "esc"), a divider, and the grouped
// result list or "결과가 없어요". While the index is still being built (the model is searching)
// it never says there is nothing: "찾는 중…" stands below the rows or in their place, and after a
// Return that waits "찾는 중… 찾으면 바로 열어요". Up and Down move the highlight (wrapping) also
// while the field has the focus, Return chooses, Escape dismisses; the pointer highlights the row
// it moves over without scrolling, a click chooses it. 620 wide and at most 520 tall: the panel
// keeps its height to its rows. The main window makes one each time it shows the palette.
//
// While Return waits, Return, Enter, Up, Down and Escape still act on the palette; the text
// typed meanwhile is held: it follows the choice to whatever has the focus once it is made, or
// goes back to the field when nothing was found. Other keys (Backspace, Tab, a line break) are
// dropped, so the screen a choice opens gets only that text.
//
// GUI thread only.
class CommandPaletteView : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = 620;
    static constexpr int maximumPanelHeight = 520;
    static const QString placeholderText; // "메모·위키·대화 검색…"
    static const QString emptyText;       // "결과가 없어요"
    static const QString searchingText;   // "찾는 중…"
    static const QString finishingText;   // "찾는 중… 찾으면 바로 열어요"

    // model outlives the view or is its child.
    explicit CommandPaletteView(PaletteModel &model, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QListView *list() const { return m_list; }
    // "결과가 없어요" or the search's state; shown when it has a text to show.
    QLabel *emptyLabel() const { return m_empty; }
    PaletteModel &model() const { return *m_model; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void rowsChanged();
    void highlightChanged(int row, bool scroll);
    // Where the keys held while Return waited go once it ended.
    void waitEnded();
    void forwardHeldKeys();

    QPointer<PaletteModel> m_model;
    QLineEdit *m_field = nullptr;
    QListView *m_list = nullptr;
    QLabel *m_empty = nullptr;
    int m_headerHeight = 0;
    QPointer<QPropertyAnimation> m_scroll; // the running scroll to the highlight
    std::vector<std::unique_ptr<QEvent>> m_held; // text typed while Return waits
};

} // namespace quorlin::ui::palette
