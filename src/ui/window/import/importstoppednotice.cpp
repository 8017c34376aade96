#include "ui/window/import/importstoppednotice.h"

#include "capture/fileimporter.h"
#include "platform/threading.h"
#include "ui/design/containers/quorlintoast.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/window/import/importmessages.h"
#include "ui/window/tabs/tabstriprules.h"

#include <QEvent>
#include <QHBoxLayout>

#include <algorithm>
#include <cmath>

namespace quorlin::ui::window {

const QString ImportStoppedNotice::dismissText = QStringLiteral("확인");

ImportStoppedNotice::ImportStoppedNotice(const QStringList &paths, QWidget *window, QWidget *panes)
    : QWidget(window), m_paths(paths), m_panes(panes)
{
    Q_ASSERT(isGuiThread());
    Q_ASSERT(window);
    setObjectName(QStringLiteral("importStoppedNotice"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    m_toast = new design::QuorlinToast(importmessages::stoppedAtQuitNotice(paths), true,
                                       design::QuorlinToast::Kind::failure, this);
    m_dismiss = new design::QuorlinButton(dismissText, design::QuorlinButtonStyle::solid(12.5), this);
    row->addWidget(m_toast, 1, Qt::AlignVCenter);
    row->addWidget(m_dismiss, 0, Qt::AlignVCenter);
    connect(m_dismiss, &QAbstractButton::clicked, this, &ImportStoppedNotice::dismiss);
    // Seen once drawn: only then may the next start stop naming them.
    connect(m_toast, &design::QuorlinToast::firstDrawn, this,
            [this] { capture::FileImporter::forgetNotImported(m_paths); });
    window->installEventFilter(this);
    if (panes)
        panes->installEventFilter(this);
    setGeometry(restingGeometry());
    show();
}

QRect ImportStoppedNotice::restingGeometry() const
{
    const QWidget *window = parentWidget();
    const QRect over = m_panes ? QRect(m_panes->mapTo(window, QPoint(0, 0)), m_panes->size()) : window->rect();
    const int room = std::max(0, over.width() - 2 * margin);
    const int width = std::min({sizeHint().width(), maximumWidth, room});
    const int height = hasHeightForWidth() ? heightForWidth(width) : sizeHint().height();
    const int top = over.top() + int(std::ceil(tabstrip::barHeight)) + margin;
    return QRect(over.left() + (over.width() - width) / 2, top, width, height);
}

void ImportStoppedNotice::dismiss()
{
    hide();
    deleteLater();
}

bool ImportStoppedNotice::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((watched == parentWidget() || watched == m_panes) && (type == QEvent::Resize || type == QEvent::Move))
        setGeometry(restingGeometry());
    return QWidget::eventFilter(watched, event);
}

} // namespace quorlin::ui::window
