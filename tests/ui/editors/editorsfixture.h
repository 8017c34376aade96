#pragma once

#include "ui/design/controlsfixture.h"
#include "ui/design/theme/designfont.h"
#include "ui/editors/markdowneditorlink.h"
#include "ui/editors/richmemoeditor.h"
#include "ui/editors/richmemoformatstate.h"
#include "ui/editors/richmemotoolbar.h"

#include <QInputMethodEvent>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QVBoxLayout>

#include <memory>

namespace quorlin::ui::editors::test {

// The design fixture (fresh settings, light scheme, instant animations, the program's font) with
// helpers to read a rendered document and to type as a keyboard or an input method would.
class EditorsFixture : public design::test::ControlsFixture {
protected:
    // One rendered character run.
    struct Run {
        QString text;
        QTextCharFormat format;
    };

    static QStringList blockTexts(const QTextDocument &document)
    {
        QStringList texts;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            texts.append(block.text());
        return texts;
    }

    static QList<Run> runs(const QTextBlock &block)
    {
        QList<Run> found;
        for (auto it = block.begin(); !it.atEnd(); ++it)
            found.append({it.fragment().text(), it.fragment().charFormat()});
        return found;
    }

    static QList<Run> allRuns(const QTextDocument &document)
    {
        QList<Run> found;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            found.append(runs(block));
        return found;
    }

    // The run holding text, or an empty one.
    static Run runOf(const QTextDocument &document, const QString &text)
    {
        for (const Run &run : allRuns(document)) {
            if (run.text == text)
                return run;
        }
        ADD_FAILURE() << "no run " << text.toStdString();
        return {};
    }

    // One step of an input method composing text before the caret.
    static void preedit(QWidget *target, const QString &text)
    {
        QList<QInputMethodEvent::Attribute> attributes{
            {QInputMethodEvent::Cursor, int(text.size()), 1, QVariant()}};
        QInputMethodEvent event(text, attributes);
        QCoreApplication::sendEvent(target, &event);
    }

    // The input method committing text.
    static void commit(QWidget *target, const QString &text)
    {
        QInputMethodEvent event;
        event.setCommitString(text);
        QCoreApplication::sendEvent(target, &event);
    }

    // Types text key by key as a keyboard with those characters would (QTest::keyClicks knows
    // ASCII only).
    static void typeText(QWidget *target, const QString &text)
    {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    // A toolbar above a rich memo editor, tied by one link and one format state, as a screen
    // places them.
    struct ToolbarAndEditor {
        std::shared_ptr<MarkdownEditorLink> link = std::make_shared<MarkdownEditorLink>();
        std::unique_ptr<RichMemoFormatState> state = std::make_unique<RichMemoFormatState>();
        RichMemoToolbar *toolbar = nullptr;
        RichMemoEditor *editor = nullptr;
    };

    static ToolbarAndEditor addToolbarAndEditor(QVBoxLayout *column)
    {
        ToolbarAndEditor made;
        made.toolbar = new RichMemoToolbar(made.link, made.state.get());
        made.editor = new RichMemoEditor;
        made.editor->setLink(made.link);
        made.editor->setFormatState(made.state.get());
        column->addWidget(made.toolbar);
        column->addWidget(made.editor, 1);
        return made;
    }

    // A font's size in the design points designFont takes.
    static qreal points(const QFont &font)
    {
        return font.pointSizeF() / design::designFont(1).pointSizeF();
    }
};

} // namespace quorlin::ui::editors::test
