#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;

namespace quorlin::ui::detail {

// The written memo's save label at the end of its toolbar: "저장됨", "저장 중…", or, while the
// last save failed, "저장 못 함" in red with the reason as its tooltip and "다시 시도" beside it.
// The store tries a failed save again on its own; the button asks for that try now, for a user
// who has just made room on the disk or closed the program that held the database.
//
// Threads: GUI thread only.
class MemoSaveStatus : public QWidget {
    Q_OBJECT

public:
    static const QString retryTitle; // "다시 시도"

    explicit MemoSaveStatus(QWidget *parent = nullptr);

    // failure: why the last save failed, none after a good one; stored: whether the text shown
    // is the stored one (else a save waits or runs).
    void setState(const std::optional<QString> &failure, bool stored);

    QLabel *label() const { return m_label; }
    QAbstractButton *retryButton() const { return m_retry; }

Q_SIGNALS:
    void retryRequested();

private:
    QLabel *m_label;
    QAbstractButton *m_retry;
};

} // namespace quorlin::ui::detail
