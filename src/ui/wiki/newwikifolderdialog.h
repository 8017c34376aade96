#pragma once

#include "storage/wiki.h"

#include <QDialog>
#include <QList>
#include <QSet>

class QCheckBox;
class QLineEdit;

namespace quorlin::ui::design {
class PaddedLabel;
class QuorlinButton;
} // namespace quorlin::ui::design

namespace quorlin::ui::wiki {

// The modal sheet that makes a wiki folder from ticked pages: the title "새 폴더" with its hint,
// the name field ("폴더 이름"), one tick row per page in the order given (the page's stored
// sort, whatever its filter), and the footer with the count, "취소" (Escape) and "만들기"
// (Return). "만들기" is enabled only while something is ticked and the trimmed name is a
// usable folder name; a refused name shows why under the field. Accepting leaves the choice in
// name() and pickedIds(); the page moves the pages that still exist.
//
// Threads: GUI thread only.
class NewWikiFolderDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 420;
    static constexpr int pickListHeight = 260;
    static inline const QString title = QStringLiteral("새 폴더");
    static inline const QString hint =
        QStringLiteral("담을 위키를 하나 이상 골라 주세요. 폴더는 담긴 위키에서 만들어져요.");
    static inline const QString placeholder = QStringLiteral("폴더 이름");
    static inline const QString cancelText = QStringLiteral("취소");
    static inline const QString createText = QStringLiteral("만들기");

    explicit NewWikiFolderDialog(const QList<storage::Wiki> &sortedWikis, QWidget *parent = nullptr);

    // The name as typed, trimmed of spaces and tabs.
    QString name() const;
    const QSet<QString> &pickedIds() const { return m_picked; }

    // What the tests and screenshots look at.
    QLineEdit *nameField() const { return m_name; }
    QList<QCheckBox *> checkboxes() const { return m_checks; }
    design::PaddedLabel *countLabel() const { return m_count; }
    design::PaddedLabel *problemLabel() const { return m_problem; }
    design::QuorlinButton *cancelButton() const { return m_cancel; }
    design::QuorlinButton *createButton() const { return m_create; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *buildPickList(const QList<storage::Wiki> &sortedWikis);
    void refresh();
    void tryCreate();

    QSet<QString> m_picked;
    QLineEdit *m_name = nullptr;
    QList<QCheckBox *> m_checks;
    design::PaddedLabel *m_problem = nullptr;
    design::PaddedLabel *m_count = nullptr;
    design::QuorlinButton *m_cancel = nullptr;
    design::QuorlinButton *m_create = nullptr;
};

} // namespace quorlin::ui::wiki
