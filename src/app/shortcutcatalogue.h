#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStringList>

namespace quorlin::app {

// The one table of the in-window keyboard shortcuts: 28 fixed entries in four titled sections.
// Menus bind an entry's bindings(); menus, tooltips, the shortcut sheet and the settings show
// its display(), so they cannot disagree. Nothing edits, stores or loads the table.
//
// Keys are written in the desktop's words and order: Ctrl for the command key, Meta for the
// control key, Alt and Shift, joined by "+" (Ctrl+Shift+N).
//
// Threads: any; the table is built once on first use (thread-safe) and never changes.
class ShortcutCatalogue {
public:
    enum class Scope { window, screen };

    struct Entry {
        QString id;
        QString label;
        Qt::Key key = Qt::Key_unknown;
        Qt::KeyboardModifiers modifiers;
        Scope scope = Scope::window;

        // The combination as written: Ctrl+Shift+7.
        QKeySequence sequence() const;
        // What a shortcut bound to the entry must answer to: the sequence, and for Shift with a
        // digit or bracket also the character the key gives with Shift on a US layout, since X11
        // reports Ctrl+Shift+7 as Ctrl+Shift+& and Qt then matches the character only.
        QList<QKeySequence> bindings() const;
        QString display() const;

        friend bool operator==(const Entry &, const Entry &) = default;
    };

    struct Section {
        QString name;
        QList<Entry> entries;
    };

    ShortcutCatalogue() = delete;

    static const QList<Section> &sections();

    static QString display(Qt::KeyboardModifiers modifiers, Qt::Key key);
    static QString display(const QKeySequence &sequence);
    // A display text cut into keycaps: a cap per leading modifier word, one for the rest.
    static QStringList keycaps(const QString &display);
    // A hint: the title followed by the entry's display in parentheses ("설정 검색 (Ctrl+F)").
    static QString hint(const QString &title, const Entry &entry);

    static const Entry &newTab();
    static const Entry &closeTab();
    static const Entry &nextTab();
    static const Entry &previousTab();
    static const Entry &toggleSidebar();
    static const Entry &goBack();
    static const Entry &goForward();
    static const Entry &showConvos();
    static const Entry &showMemos();
    static const Entry &showWiki();
    static const Entry &newChat();
    static const Entry &newMemo();
    static const Entry &quickFind();
    static const Entry &shortcuts();
    static const Entry &save();
    static const Entry &sendMemo();
    static const Entry &findInText();
    static const Entry &bold();
    static const Entry &italic();
    static const Entry &strikethrough();
    static const Entry &formatTitle();
    static const Entry &formatHeading();
    static const Entry &formatSubheading();
    static const Entry &formatBody();
    static const Entry &formatBulleted();
    static const Entry &formatNumbered();
    static const Entry &formatChecklist();
    static const Entry &formatQuote();
};

} // namespace quorlin::app
