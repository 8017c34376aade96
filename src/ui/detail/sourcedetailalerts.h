#pragma once

#include <QObject>
#include <QPointer>

#include <QMessageBox>

namespace quorlin::ui::detail {

class SourceDetailModel;

// The two questions of a memo page, opened when the model asks: "정리본을 다시 만들까요?"
// (취소 / 다시 만들기) while showsOverwriteConfirm(), and "이 버전을 지울까요?" (취소 / 삭제)
// while a revision waits in pendingDelete(). Each is window-modal, opened with open(), and
// answers the model through its buttons; closing it otherwise counts as "취소".
//
// Threads: GUI thread only. host parents the boxes; the model must outlive this object.
class SourceDetailAlerts : public QObject {
    Q_OBJECT

public:
    SourceDetailAlerts(SourceDetailModel &model, QWidget *host);

    QMessageBox *overwriteBox() const { return m_overwrite; }
    QMessageBox *deleteBox() const { return m_delete; }

private:
    void sync();

    SourceDetailModel &m_model;
    QPointer<QWidget> m_host;
    QPointer<QMessageBox> m_overwrite;
    QPointer<QMessageBox> m_delete;
};

} // namespace quorlin::ui::detail
