#pragma once

#include <QAbstractButton>
#include <QStringList>

#include <functional>

namespace quorlin::ui::design {
class HoverTracker;
}

namespace quorlin::ui::wiki {

// The back button of a folder's wiki list: the "chevron.left" symbol and "전체 위키" in the
// secondary text colour, with a hover fill. It also takes drops of "quorlin-wiki:" texts and
// hands their ids to drop, which moves the pages out of their folder and says whether any move
// started (the drop is then handled). Other texts (memos, conversations, folders) are refused.
// It does not highlight while a drag hovers.
//
// Threads: GUI thread only.
class WikiBackButton : public QAbstractButton {
    Q_OBJECT

public:
    static inline const QString text = QStringLiteral("전체 위키");
    static inline const QString help =
        QStringLiteral("전체 위키로 돌아가요 · 위키를 놓으면 폴더 밖으로 옮겨요");

    explicit WikiBackButton(std::function<bool(const QStringList &wikiIds)> drop,
                            QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    std::function<bool(const QStringList &)> m_drop;
    design::HoverTracker *m_hover;
};

} // namespace quorlin::ui::wiki
