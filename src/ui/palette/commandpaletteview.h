#pragma once

#include "ui/palette/palettemodel.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListView;
class QPropertyAnimation;

namespace quorlin::ui::palette {

// The quick-jump panel: a search row ("메모·위키·대화 검색…", "esc"), a divider, and the grouped
// result list or "결과가 없어요". Up and Down move the highlight (wrapping) also while the field
// has the focus, Return chooses, Escape dismisses; the pointer highlights the row it moves over
// without scrolling, a click chooses it. 620 wide and at most 520 tall: the panel keeps its height
// to its rows. The main window makes one each time it shows the palette.
//
// GUI thread only.
class CommandPaletteView : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = 620;
    static constexpr int maximumPanelHeight = 520;
    static const QString placeholderText; // "메모·위키·대화 검색…"
    static const QString emptyText;       // "결과가 없어요"

    // model outlives the view or is its child.
    explicit CommandPaletteView(PaletteModel &model, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QListView *list() const { return m_list; }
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

    QPointer<PaletteModel> m_model;
    QLineEdit *m_field = nullptr;
    QListView *m_list = nullptr;
    QLabel *m_empty = nullptr;
    int m_headerHeight = 0;
    QPointer<QPropertyAnimation> m_scroll; // the running scroll to the highlight
};

} // namespace quorlin::ui::palette
