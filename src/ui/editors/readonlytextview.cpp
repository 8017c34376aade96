/*
 * Configures a QTextEdit as a bare, selectable reading page; the zero document margin belongs to
 * the document held at the time of the call, so one set later needs its own.
 */
#include "ui/editors/readonlytextview.h"

#include <QTextDocument>
#include <QTextEdit>

namespace quorlin::ui::editors {

void setUpReadOnlyTextView(QTextEdit &view)
{
    view.setReadOnly(true);
    view.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    view.setFrameShape(QFrame::NoFrame);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setContentsMargins(0, 0, 0, 0);
    view.viewport()->setAutoFillBackground(false);
    view.setAutoFillBackground(false);
    view.document()->setDocumentMargin(0);
}

} // namespace quorlin::ui::editors
