#include "ui/design/containers/editorframe.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/themedwidgets.h"

#include <QAbstractScrollArea>
#include <QFrame>
#include <QPainter>
#include <QVBoxLayout>

namespace quorlin::ui::design {

EditorFrame::EditorFrame(QWidget *child, int minimumHeight, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(child);
    if (auto *frame = qobject_cast<QFrame *>(child))
        frame->setFrameShape(QFrame::NoFrame);
    // The frame draws the background; the editor's own stays clear. No style sheet for that: it
    // would reach the editor's scroll bar too and draw it in the style sheets' plain look, with
    // arrow buttons, instead of the one every other list and page has.
    child->setAutoFillBackground(false);
    if (auto *area = qobject_cast<QAbstractScrollArea *>(child))
        area->viewport()->setAutoFillBackground(false);
    setMinimumHeight(minimumHeight);
    followTheme(this);
}

void EditorFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintCard(painter, QRectF(rect()), 8, AppTheme::hairline.current());
}

} // namespace quorlin::ui::design
