#pragma once

#include "storage/source.h"
#include "ui/design/paddedlabel.h"

namespace quorlin::ui::design {

// A short bold label in the caller's colours; grows with its text and wraps.
class QuorlinBadge : public PaddedLabel {
    Q_OBJECT

public:
    QuorlinBadge(const QString &label, AdaptiveColor foreground, AdaptiveColor background,
                 qreal size, QWidget *parent = nullptr);
};

// A small grey label such as one tag; one line, elided when narrower than its text.
class QuorlinTagChip : public PaddedLabel {
    Q_OBJECT

public:
    QuorlinTagChip(const QString &label, qreal size, QWidget *parent = nullptr);
};

// A keyboard shortcut as a framed key label, the text as the caller spells it, always at its
// full size.
class QuorlinKeycap : public PaddedLabel {
    Q_OBJECT

public:
    explicit QuorlinKeycap(const QString &keys, QWidget *parent = nullptr);
};

// The square symbol of a source kind in the kind's tint on its background; the corner radius
// is 8 whatever the side.
//
// Threads: GUI thread only (all four).
class QuorlinSourceIcon : public QWidget {
    Q_OBJECT

public:
    QuorlinSourceIcon(storage::SourceType type, qreal side, QWidget *parent = nullptr);

    // The symbol name of a kind.
    static QString symbolName(storage::SourceType type);
    static constexpr qreal cornerRadius = 8;

    storage::SourceType type() const { return m_type; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    storage::SourceType m_type;
    qreal m_side;
};

} // namespace quorlin::ui::design
