#pragma once

#include "ui/window/routing/screenfactory.h"

#include <QWidget>

class QLabel;
class QLineEdit;

namespace quorlin::ui::window {

// The stand-in for a route whose screen is not registered yet: the route's name and a field to
// type into, and the context it was built with, so the pane's arguments and handlers can be
// checked and called. Each stub counts as one build of its route.
//
// GUI thread only.
class RecordingStubScreen : public QWidget {
    Q_OBJECT

public:
    RecordingStubScreen(const ScreenContext &context, QWidget *parent = nullptr);

    const ScreenContext &context() const { return m_context; }
    QLineEdit *field() const { return m_field; }
    QLabel *caption() const { return m_caption; }
    // The type name of the screen that will show kind ("ChatView", "HomeView", ...).
    static QString screenName(workspace::AppRoute::Kind kind);

private:
    ScreenContext m_context;
    QLabel *m_caption = nullptr;
    QLineEdit *m_field = nullptr;
};

} // namespace quorlin::ui::window
