/*
 * Turns a key combination into the text shown to the user, and cuts such a text back into keycaps.
 * Both directions share one list of modifier words, so a word written by display is one that
 * keycaps recognises. A sequence is reduced to its first combination, whose modifiers and key then
 * become words joined by "+".
 */
#include "platform/keydisplay.h"

namespace quorlin::platform::keydisplay {

namespace {

const QStringList &words()
{
    static const QStringList all{QStringLiteral("Meta"), QStringLiteral("Ctrl"), QStringLiteral("Alt"),
                                 QStringLiteral("Shift")};
    return all;
}

} // namespace

QStringList modifierWords(Qt::KeyboardModifiers modifiers)
{
    // Paired by index with words(), so both lists must keep the same order and length: with Ctrl
    // and Shift held, i = 1 and i = 3 match and give "Ctrl", "Shift".
    const Qt::KeyboardModifier flags[] = {Qt::MetaModifier, Qt::ControlModifier, Qt::AltModifier,
                                          Qt::ShiftModifier};
    QStringList found;
    for (int i = 0; i < 4; ++i)
        if (modifiers.testFlag(flags[i]))
            found.append(words()[i]);
    return found;
}

QString keyGlyph(Qt::Key key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return QStringLiteral("↩");
    case Qt::Key_Escape: return QStringLiteral("esc");
    case Qt::Key_Space: return QStringLiteral("Space");
    case Qt::Key_Tab: return QStringLiteral("⇥");
    case Qt::Key_Backspace:
    case Qt::Key_Delete: return QStringLiteral("⌫");
    case Qt::Key_Up: return QStringLiteral("↑");
    case Qt::Key_Down: return QStringLiteral("↓");
    case Qt::Key_Left: return QStringLiteral("←");
    case Qt::Key_Right: return QStringLiteral("→");
    default: break;
    }
    // Printable keys are their own character (Qt's key codes of Latin-1 characters are the
    // upper-case code points); the rest as Qt names them.
    if (key > Qt::Key_Space && key <= Qt::Key_ydiaeresis)
        return QString(QChar(char16_t(key))).toUpper();
    return QKeySequence(key).toString(QKeySequence::PortableText);
}

QString display(Qt::KeyboardModifiers modifiers, Qt::Key key)
{
    QStringList parts = modifierWords(modifiers);
    parts.append(keyGlyph(key));
    return parts.join(QLatin1Char('+'));
}

QString display(const QKeySequence &sequence)
{
    if (sequence.isEmpty())
        return {};
    const QKeyCombination first = sequence[0];
    return display(first.keyboardModifiers(), first.key());
}

QStringList keycaps(const QString &display)
{
    QStringList caps;
    QString rest = display;
    // Peels words off the front until none is left: "Ctrl+Shift+N" gives "Ctrl", "Shift", "N". In
    // "Ctrl++" the first pass leaves "+", whose plus sign is at 0, so the loop ends and "+"
    // becomes the last cap.
    for (;;) {
        const qsizetype plus = rest.indexOf(QLatin1Char('+'));
        // A word counts only when something follows its "+": "Ctrl++" ends in the key "+".
        if (plus <= 0 || plus + 1 >= rest.size() || !words().contains(rest.left(plus)))
            break;
        caps.append(rest.left(plus));
        rest = rest.mid(plus + 1);
    }
    if (!rest.isEmpty())
        caps.append(rest);
    return caps;
}

} // namespace quorlin::platform::keydisplay
