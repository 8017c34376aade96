#pragma once

#include <QString>

class QMessageBox;
class QWidget;

namespace quorlin::ui::design {

// A window-modal question with "취소" (reject role) and one destructive action, parented to
// host and deleted when closed. The caller connects finished() and calls open().
// GUI thread only.
QMessageBox *destructiveQuestion(QWidget *host, const QString &title, const QString &message,
                                 const QString &action);
// True when box was closed by its destructive button.
bool choseDestructive(const QMessageBox &box);

// The delete question of a revision: "이 버전을 지울까요?" and "v<version>을 지워요. 되돌릴 수
// 없어요.".
inline const QString revisionDeleteTitle = QStringLiteral("이 버전을 지울까요?");
QString revisionDeleteMessage(qint64 version);

} // namespace quorlin::ui::design
