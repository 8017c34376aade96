#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QMenu;
class QVBoxLayout;

namespace quorlin::ui::design {

class PaddedLabel;

// The folding "갱신 이력 N" timeline that memo and wiki pages share: a header button, the hint
// (unfolded, when past versions exist), and one row per entry: a dot joined to the next row's by
// a line ("현재" rows in the accent), "vN", the label and date, and for a past version a menu
// ("이 버전으로 되돌리기", a divider, "이 버전 지우기"), also offered as the row's context menu.
// The owner keeps the entries and the folding; the timeline reports the user's choices.
//
// Threads: GUI thread only.
class RevisionTimeline : public QWidget {
    Q_OBJECT

public:
    struct Entry {
        QString id; // a past version's revision id; "current" for the present one
        qint64 version = 1;
        QString label;
        std::optional<QDateTime> date;
        bool isCurrent = false;
    };

    static inline const QString hintText =
        QStringLiteral("되돌리기도 이력에 남아요. 잘못 눌러도 지금 내용은 사라지지 않아요.");
    static inline const QString restoreItemText = QStringLiteral("이 버전으로 되돌리기");
    static inline const QString deleteItemText = QStringLiteral("이 버전 지우기");

    explicit RevisionTimeline(QWidget *parent = nullptr);

    // entries in the order shown; rows only while unfolded; the hint while unfolded and
    // hasPastVersions.
    void show(const QList<Entry> &entries, bool unfolded, bool hasPastVersions);

    QAbstractButton *headerButton() const { return m_header; }
    const QList<QWidget *> &rows() const { return m_rows; }
    // The menu of the row at index, or null for the present version's row.
    QMenu *rowMenu(int index) const;

Q_SIGNALS:
    void toggleRequested();
    void restoreRequested(const QString &revisionId);
    void deleteRequested(const QString &revisionId);

private:
    QAbstractButton *m_header;
    PaddedLabel *m_hint;
    QVBoxLayout *m_rowsLayout;
    QList<QWidget *> m_rows;
};

} // namespace quorlin::ui::design
