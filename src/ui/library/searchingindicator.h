#pragma once

#include <QWidget>

namespace quorlin::ui::library {

// "찾는 중…" beside a small spinning arc, centred in at least 160 points of height.
//
// Threads: GUI thread only.
class SearchingIndicator : public QWidget {
    Q_OBJECT

public:
    static inline const QString text = QStringLiteral("찾는 중…");
    explicit SearchingIndicator(QWidget *parent = nullptr);
};

} // namespace quorlin::ui::library
