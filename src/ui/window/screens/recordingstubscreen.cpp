/*
 * Lays out a centred column: the route's tab title, the class name belonging to the route's kind,
 * and a text field. The context is stored as a member copy, so what the pane passed can still be
 * read after the build.
 */
#include "ui/window/screens/recordingstubscreen.h"

#include "ui/design/theme/designfont.h"
#include "workspace/tabtitle.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quorlin::ui::window {

QString RecordingStubScreen::screenName(workspace::AppRoute::Kind kind)
{
    using Kind = workspace::AppRoute::Kind;
    // Without a default case, compilers can warn when a new kind has no name here.
    switch (kind) {
    case Kind::home: return QStringLiteral("HomeView");
    case Kind::compose: return QStringLiteral("MemoComposerView");
    case Kind::chat: return QStringLiteral("ChatView");
    case Kind::convos: return QStringLiteral("ConversationListView");
    case Kind::memories: return QStringLiteral("MemoriesView");
    case Kind::source: return QStringLiteral("SourceDetailView");
    case Kind::wiki: return QStringLiteral("WikiListView");
    case Kind::wikiDetail: return QStringLiteral("WikiDetailView");
    }
    // Reached only for a value outside the listed kinds; the second label is then blank.
    return {};
}

RecordingStubScreen::RecordingStubScreen(const ScreenContext &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("recordingStubScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);
    column->addStretch();
    m_caption = new QLabel(workspace::tabTitle(context.route), this);
    m_caption->setObjectName(QStringLiteral("routePlaceholder"));
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setWordWrap(true);
    m_caption->setFont(design::designFont(15));
    m_caption->setAccessibleName(m_caption->text());
    column->addWidget(m_caption);
    auto *kind = new QLabel(screenName(context.route.kind()), this);
    kind->setAlignment(Qt::AlignCenter);
    kind->setFont(design::designFont(11));
    // Disabling a label draws it in the palette's muted colours.
    kind->setEnabled(false);
    column->addWidget(kind);
    m_field = new QLineEdit(this);
    m_field->setMaximumWidth(360);
    // The alignment gives the field its size hint's width, within the maximum above, instead of
    // stretching it across the column.
    column->addWidget(m_field, 0, Qt::AlignHCenter);
    column->addStretch();
}

} // namespace quorlin::ui::window
