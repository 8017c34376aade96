#include "ui/window/import/importstoppednotice.h"

#include "capture/fileimporter.h"
#include "platform/threading.h"
#include "ui/design/containers/quorlintoast.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/window/import/importmessages.h"

#include <QBoxLayout>
#include <QHBoxLayout>

namespace quorlin::ui::window {

const QString ImportStoppedNotice::dismissText = QStringLiteral("확인");

ImportStoppedNotice::ImportStoppedNotice(const QStringList &paths, QWidget *window, QWidget *panes)
    : QWidget(panes ? panes : window), m_paths(paths)
{
    Q_ASSERT(isGuiThread());
    Q_ASSERT(window);
    setObjectName(QStringLiteral("importStoppedNotice"));
    auto *row = new QHBoxLayout(this);
    // The margins are the notice's own: laid out above the panes, it keeps them clear of the
    // window's edges and of the tab strips below.
    row->setContentsMargins(margin, margin, margin, margin);
    row->setSpacing(spacing);
    m_toast = new design::QuorlinToast(importmessages::stoppedAtQuitNotice(paths), true,
                                       design::QuorlinToast::Kind::failure, this);
    m_dismiss = new design::QuorlinButton(dismissText, design::QuorlinButtonStyle::solid(12.5), this);
    row->addWidget(m_toast, 1, Qt::AlignVCenter);
    row->addWidget(m_dismiss, 0, Qt::AlignVCenter);
    setMaximumWidth(maximumWidth + 2 * margin);
    connect(m_dismiss, &QAbstractButton::clicked, this, &ImportStoppedNotice::dismiss);
    // Seen once drawn: only then may the next start stop naming them.
    connect(m_toast, &design::QuorlinToast::firstDrawn, this,
            [this] { capture::FileImporter::forgetNotImported(m_paths); });
    // In the panes' column, above their tab strips, rather than over them: lying over the panes
    // it covered the buttons at the top of the screen below it (the library's "선택").
    if (auto *column = panes ? qobject_cast<QBoxLayout *>(panes->layout()) : nullptr)
        column->insertWidget(0, this, 0, Qt::AlignHCenter);
    show();
}

void ImportStoppedNotice::dismiss()
{
    hide();
    deleteLater();
}

} // namespace quorlin::ui::window
