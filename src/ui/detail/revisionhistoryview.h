#pragma once

#include <QList>
#include <QWidget>

class QAbstractButton;
class QMenu;
class QVBoxLayout;

namespace quorlin::ui::design {
class PaddedLabel;
}

namespace quorlin::ui::detail {

class ErrorLine;
class SourceDetailModel;

// The folding "갱신 이력 N" section under a memo's note: the header button, the hint, one row
// per history entry (a timeline dot joined by a line, "vN", "현재" for the present note, the
// reason and date, and for a kept revision a menu: "이 버전으로 되돌리기", "이 버전 지우기"),
// and the red error line of a failed restore or delete, shown folded or not. Rebuilt from the
// model whenever it changes.
//
// Threads: GUI thread only. The model must outlive the view.
class RevisionHistoryView : public QWidget {
    Q_OBJECT

public:
    static inline const QString hintText =
        QStringLiteral("되돌리기도 이력에 남아요. 잘못 눌러도 지금 내용은 사라지지 않아요.");
    static inline const QString restoreItemText = QStringLiteral("이 버전으로 되돌리기");
    static inline const QString deleteItemText = QStringLiteral("이 버전 지우기");

    explicit RevisionHistoryView(SourceDetailModel &model, QWidget *parent = nullptr);

    QAbstractButton *headerButton() const { return m_header; }
    // The rows as shown, top to bottom (empty while folded).
    const QList<QWidget *> &rows() const { return m_rows; }
    ErrorLine *errorLine() const { return m_error; }
    // The menu of the row at index (restore, delete), or null for the present note's row.
    QMenu *rowMenu(int index) const;

private:
    void sync();

    SourceDetailModel &m_model;
    QAbstractButton *m_header;
    design::PaddedLabel *m_hint;
    QVBoxLayout *m_rowsLayout;
    QList<QWidget *> m_rows;
    ErrorLine *m_error;
};

} // namespace quorlin::ui::detail
