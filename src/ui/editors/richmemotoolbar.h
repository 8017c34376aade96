#pragma once

#include "markdown/richmemodocument.h"
#include "ui/design/behaviour/markdowncommandtarget.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class QHBoxLayout;
class QMenu;

namespace quorlin::ui::editors {

class MarkdownEditorLink;
class RichMemoFormatState;

// The formatting bar shown above a rich memo editor: the paragraph menu, a separator, bold,
// italic and strikethrough, a separator, the list kinds and quote, then room for the caller's
// own controls. It shows the state's format and sends commands through the link; it never
// writes the state. Buttons act at once; a menu entry acts after the menu has closed.
//
// Threads: GUI thread only.
class RichMemoToolbar : public QWidget {
    Q_OBJECT

public:
    using Command = design::MarkdownCommand;

    static const QList<Command> &paragraphCommands(); // title, heading, subheading, body
    static const QList<Command> &inlineCommands();    // bold, italic, strikethrough
    static const QList<Command> &listCommands();      // bulleted, numbered, checklist, quote

    RichMemoToolbar(std::shared_ptr<MarkdownEditorLink> link, RichMemoFormatState *state,
                    QWidget *parent = nullptr);

    // Puts widget (owned by the toolbar from then on) at the trailing end; null removes it.
    void setTrailing(QWidget *widget);

    // The paragraph menu's label for a block: "제목" (h1), "머리말" (h2), "부머리말" (h3–h6),
    // "본문" for everything else; read from the shortcut catalogue.
    static QString paragraphName(const markdown::RichMemoDocument::Block &block);

    QAbstractButton *commandButton(Command command) const;
    QAbstractButton *paragraphButton() const { return m_paragraphButton; }
    // Its entries in paragraphCommands() order; the active one carries a checkmark icon and
    // data true.
    QMenu *paragraphMenu() const { return m_menu; }

private:
    void refresh();
    void send(Command command) const;

    std::shared_ptr<MarkdownEditorLink> m_link;
    QPointer<RichMemoFormatState> m_state;
    QHBoxLayout *m_row;
    QAbstractButton *m_paragraphButton;
    QMenu *m_menu;
    QList<QAbstractButton *> m_buttons;
    QPointer<QWidget> m_trailing;
};

} // namespace quorlin::ui::editors
