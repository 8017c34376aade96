#pragma once

#include "storage/source.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/labels/quorlinbadge.h"
#include "ui/design/labels/quorlinkeycap.h"
#include "ui/design/labels/quorlintagchip.h"

namespace quorlin::ui::design {

// The square symbol of a source kind in the kind's tint on its background; the corner radius
// is 8 whatever the side.
//
// Threads: GUI thread only.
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
