/*
 * Turns named key combinations into passive grabs on the X11 root window and runs a handler when a
 * grabbed key goes up. A stored combination travels through the settings: writing it triggers the
 * change notifier, and a live object then drops the name's old grabs and tries the new ones. The
 * table of grabs is the shared record: key events are matched against it, conflicts between names
 * are found in it, and during a pause it stays filled while the server holds nothing. A press is
 * remembered until its release, which fires the handler.
 */
#include "platform/globalshortcuts.h"

#include "platform/log.h"
#include "platform/settings.h"
#include "platform/threading.h"
#include "platform/x11privateconnection.h"

#include <QCoreApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <X11/keysym.h>

#include <memory>
#include <optional>
#include <utility>

namespace quorlin::platform {

// One exact keycode and modifier mask as the X server matches them. Equality serves to drop
// repeated variants and to find two names on the same keys.
struct GlobalShortcuts::Grab {
    xcb_keycode_t keycode;
    uint16_t modifiers;

    friend bool operator==(const Grab &, const Grab &) = default;
};

namespace {

const QString keyPrefix = QStringLiteral("globalShortcut.");
// The X error code for a grab that another client already holds.
constexpr uint8_t badAccess = 10;

// The keysym of a Qt key, for the keys a shortcut may reasonably use; none for the rest.
std::optional<xcb_keysym_t> keysymOf(int key)
{
    // The ranges run in step in Qt and X11: Key_C is two after Key_A, so it gives XK_a + 2, XK_c.
    // The lower-case keysym serves because Shift travels in the modifier mask.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return XK_0 + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return XK_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Space: return XK_space;
    case Qt::Key_Return: return XK_Return;
    case Qt::Key_Enter: return XK_KP_Enter;
    case Qt::Key_Tab: return XK_Tab;
    case Qt::Key_Escape: return XK_Escape;
    case Qt::Key_Backspace: return XK_BackSpace;
    case Qt::Key_Delete: return XK_Delete;
    case Qt::Key_Insert: return XK_Insert;
    case Qt::Key_Home: return XK_Home;
    case Qt::Key_End: return XK_End;
    case Qt::Key_PageUp: return XK_Page_Up;
    case Qt::Key_PageDown: return XK_Page_Down;
    case Qt::Key_Left: return XK_Left;
    case Qt::Key_Right: return XK_Right;
    case Qt::Key_Up: return XK_Up;
    case Qt::Key_Down: return XK_Down;
    case Qt::Key_Comma: return XK_comma;
    case Qt::Key_Period: return XK_period;
    case Qt::Key_Slash: return XK_slash;
    case Qt::Key_Semicolon: return XK_semicolon;
    case Qt::Key_Apostrophe: return XK_apostrophe;
    case Qt::Key_BracketLeft: return XK_bracketleft;
    case Qt::Key_BracketRight: return XK_bracketright;
    case Qt::Key_Minus: return XK_minus;
    case Qt::Key_Equal: return XK_equal;
    case Qt::Key_Backslash: return XK_backslash;
    case Qt::Key_QuoteLeft: return XK_grave;
    default: return std::nullopt;
    }
}

// Alt is taken as Mod1 and Meta as Mod4, the usual X11 layout. Ctrl+Alt gives 4 | 8 = 12; other Qt
// modifiers, such as the keypad flag, are dropped.
uint16_t x11Modifiers(Qt::KeyboardModifiers modifiers)
{
    uint16_t mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

// The modifier bit that Num_Lock is mapped to (Mod2 on most keyboards), or 0.
uint16_t numLockMask(xcb_connection_t *connection, xcb_key_symbols_t *symbols)
{
    const auto numLock = own(xcb_key_symbols_get_keycode(symbols, XK_Num_Lock));
    const auto mapping = own(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
    if (!numLock || !mapping)
        return 0;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    // The mapping is eight rows of perModifier keycodes, in the order of the mask bits. With 4 per
    // row, a hit at index 16 to 19 lies in row 4 and gives 1 << 4 = 16, which is Mod2.
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            if (codes[modifier * perModifier + i] == *numLock.get())
                return uint16_t(1 << modifier);
        }
    }
    return 0;
}

} // namespace

GlobalShortcuts::GlobalShortcuts(QObject *parent) : QObject(parent)
{
    Q_ASSERT(isGuiThread());
    QCoreApplication::instance()->installNativeEventFilter(this);
    // This is how setKeys() and reset(), which are static and touch only the settings, reach the
    // live grabs. Names that onKeyUp() has not registered are ignored.
    connect(&Settings::notifier(), &SettingsNotifier::changed, this, [this](const QString &key) {
        if (key.startsWith(keyPrefix) && m_names.contains(key.mid(keyPrefix.size())))
            regrab(key.mid(keyPrefix.size()));
    });
}

GlobalShortcuts::~GlobalShortcuts()
{
    // The application object may already be gone when this one is destroyed.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    // keys() returns a copy, so ungrab() may remove entries during the loop.
    for (const QString &name : m_grabs.keys())
        ungrab(name);
}

QString GlobalShortcuts::settingsKey(const GlobalShortcutName &name)
{
    return keyPrefix + name.name;
}

QKeySequence GlobalShortcuts::keys(const GlobalShortcutName &name)
{
    const QString key = settingsKey(name);
    // Asks for presence, not for an empty value: a stored empty text means no shortcut and must
    // not bring back the default.
    if (!Settings::contains(key))
        return name.defaultKeys;
    const QString stored = Settings::value(key).toString();
    const QKeySequence parsed = QKeySequence::fromString(stored, QKeySequence::PortableText);
    // A text Qt cannot read back (edited by hand, damaged) would grab an unknown key or nothing:
    // the default serves instead. The empty text is the user's "no shortcut".
    bool unreadable = !stored.isEmpty() && parsed.isEmpty();
    for (int i = 0; i < parsed.count(); ++i)
        unreadable = unreadable || parsed[i].key() == Qt::Key_unknown;
    return unreadable ? name.defaultKeys : parsed;
}

void GlobalShortcuts::setKeys(const GlobalShortcutName &name, const QKeySequence &keys)
{
    Settings::setValue(settingsKey(name), keys.toString(QKeySequence::PortableText));
}

void GlobalShortcuts::reset(const GlobalShortcutName &name)
{
    Settings::remove(settingsKey(name));
}

void GlobalShortcuts::onKeyUp(const GlobalShortcutName &name, std::function<void()> handler)
{
    Q_ASSERT(isGuiThread());
    // Must come before regrab(), which looks up the default keys in m_names.
    m_names.insert(name.name, name);
    m_handlers.insert(name.name, std::move(handler));
    regrab(name.name);
}

bool GlobalShortcuts::isGrabbed(const QString &name) const
{
    return !m_grabs.value(name).isEmpty();
}

void GlobalShortcuts::ungrab(const QString &name)
{
    // The entry goes even during a pause, but then there is nothing to release on the server.
    const QList<Grab> grabs = m_grabs.take(name);
    if (m_pauses == 0)
        ungrabKeys(grabs);
}

std::optional<uint8_t> GlobalShortcuts::grabKeys(const QList<Grab> &grabs)
{
    xcb_connection_t *x11 = qtConnection();
    if (!x11)
        return std::nullopt;
    // All requests go out before the first check, so the replies are awaited together rather than
    // one by one. Each cookie is checked even after a failure, while value_or keeps the first
    // code. The result is also none without a connection, which regrab() rules out beforehand.
    QList<xcb_void_cookie_t> cookies;
    for (const Grab &grab : grabs)
        cookies.append(xcb_grab_key_checked(x11, 1, rootWindow(x11), grab.modifiers, grab.keycode,
                                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    std::optional<uint8_t> failure;
    for (const xcb_void_cookie_t cookie : cookies) {
        if (const auto error = own(xcb_request_check(x11, cookie)))
            failure = failure.value_or(error->error_code);
    }
    return failure;
}

void GlobalShortcuts::ungrabKeys(const QList<Grab> &grabs)
{
    xcb_connection_t *x11 = qtConnection();
    if (!x11 || grabs.isEmpty())
        return;
    for (const Grab &grab : grabs)
        xcb_ungrab_key(x11, grab.keycode, rootWindow(x11), grab.modifiers);
    // Requests wait in xcb's buffer; without the flush the keys would stay grabbed until something
    // else sends it.
    xcb_flush(x11);
}

void GlobalShortcuts::pauseGrabs()
{
    Q_ASSERT(isGuiThread());
    // Only the outermost pause releases the keys. m_grabs is kept, as resumeGrabs() takes the
    // names to restore from it.
    if (m_pauses++ > 0)
        return;
    for (const QList<Grab> &grabs : std::as_const(m_grabs))
        ungrabKeys(grabs);
    // The release of a key now down will not be handled here, so the press is forgotten.
    m_pressed.clear();
}

void GlobalShortcuts::resumeGrabs()
{
    Q_ASSERT(isGuiThread());
    Q_ASSERT(m_pauses > 0);
    // After two pauses the first resume goes from 2 to 1 and returns, and the second reaches 0 and
    // grabs again. The loop below runs over a copy of the names because regrab() changes m_grabs.
    if (m_pauses == 0 || --m_pauses > 0)
        return;
    // Each taken name is grabbed anew: another program may have taken its keys meanwhile.
    for (const QString &name : m_grabs.keys())
        regrab(name);
}

void GlobalShortcuts::regrab(const QString &name)
{
    // The old grabs go first, otherwise nameHolding() would find this very name as the holder. Any
    // early return below therefore leaves the name without a grab.
    ungrab(name);
    if (m_pressed == name)
        m_pressed.clear();
    xcb_connection_t *x11 = qtConnection();
    const QKeySequence sequence = keys(m_names.value(name));
    if (!x11 || sequence.isEmpty())
        return;
    // Only the first combination of a multi-step sequence is grabbed.
    const QKeyCombination combination = sequence[0];
    const std::optional<xcb_keysym_t> keysym = keysymOf(combination.key());
    if (!keysym) {
        logWarning(QStringLiteral("Global shortcut %1: %2 cannot be grabbed on X11")
                       .arg(name, sequence.toString(QKeySequence::PortableText)));
        return;
    }
    std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(
        xcb_key_symbols_alloc(x11), &xcb_key_symbols_free);
    // A keysym can sit on several physical keys; the list ends with XCB_NO_SYMBOL, and each key in
    // it is grabbed.
    const auto keycodes = own(xcb_key_symbols_get_keycode(symbols.get(), *keysym));
    if (!keycodes)
        return;
    const uint16_t base = x11Modifiers(combination.keyboardModifiers());
    const uint16_t numLock = numLockMask(x11, symbols.get());
    // The server compares modifiers exactly, so lock keys need their own grabs. Ctrl+Alt has base
    // 12; with NumLock on Mod2 the masks are 12, 14, 28 and 30.
    const uint16_t lockVariants[] = {0, XCB_MOD_MASK_LOCK, numLock,
                                     uint16_t(XCB_MOD_MASK_LOCK | numLock)};

    QList<Grab> grabs;
    for (const xcb_keycode_t *code = keycodes.get(); *code != XCB_NO_SYMBOL; ++code) {
        for (const uint16_t variant : lockVariants) {
            const Grab grab{*code, uint16_t(base | variant)};
            if (!grabs.contains(grab)) // numLock may be 0: the variants then repeat
                grabs.append(grab);
        }
    }
    // The X server keeps one grab per key for this client, so a second name on the same keys
    // would share it, and letting go of either would silently disable both: the later name is
    // refused, as a key another program holds is.
    if (const QString holder = nameHolding(grabs); !holder.isEmpty()) {
        logWarning(QStringLiteral("Global shortcut %1: %2 is already used by %3")
                       .arg(name, sequence.toString(QKeySequence::PortableText), holder));
        return;
    }
    const std::optional<uint8_t> failure = grabKeys(grabs);
    if (!failure) {
        m_grabs.insert(name, grabs);
        // Paused: the grab only showed that the keys are free; resumeGrabs() takes them again.
        if (m_pauses > 0)
            ungrabKeys(grabs);
        return;
    }
    // Half a shortcut would fire only with some lock keys on: give it up whole.
    ungrabKeys(grabs);
    const QString keysText = sequence.toString(QKeySequence::PortableText);
    if (*failure == badAccess) {
        logWarning(QStringLiteral("Global shortcut %1: %2 is already taken by another program")
                       .arg(name, keysText));
    } else {
        logWarning(QStringLiteral("Global shortcut %1: the X server refused %2 (error %3)")
                       .arg(name, keysText)
                       .arg(*failure));
    }
}

// Compares whole pairs, so the same key with other modifiers is no conflict: Ctrl gives masks 4,
// 6, 20 and 22, Ctrl+Shift gives 5, 7, 21 and 23.
QString GlobalShortcuts::nameHolding(const QList<Grab> &grabs) const
{
    for (auto it = m_grabs.cbegin(); it != m_grabs.cend(); ++it) {
        for (const Grab &grab : grabs) {
            if (it.value().contains(grab))
                return it.key();
        }
    }
    return QString();
}

bool GlobalShortcuts::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    // Paused, the keys are ordinary keys of the focused window.
    if (eventType != "xcb_generic_event_t" || m_pauses > 0)
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    // The top bit only marks events sent by another client and is not part of the type.
    const uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    // Press and release events share one layout in xcb, so this cast serves both.
    auto *key = reinterpret_cast<xcb_key_press_event_t *>(event);
    const auto isGrabbedBy = [&](const QString &name, bool matchModifiers) {
        for (const Grab &grab : m_grabs.value(name)) {
            // The low eight bits of state are the modifiers; the bits above them are pointer
            // buttons, which must not spoil the match.
            if (grab.keycode == key->detail
                && (!matchModifiers || grab.modifiers == (key->state & 0xff)))
                return true;
        }
        return false;
    };
    if (type == XCB_KEY_PRESS) {
        for (auto it = m_grabs.cbegin(); it != m_grabs.cend(); ++it) {
            if (isGrabbedBy(it.key(), true)) {
                // Remembers which name the coming release belongs to; returning true keeps the
                // press from Qt's own handling.
                m_pressed = it.key();
                return true;
            }
        }
        return false;
    }
    // The release counts whatever modifiers are still down: they may go up before the key.
    if (m_pressed.isEmpty() || !isGrabbedBy(m_pressed, false))
        return false;
    // Cleared before the handler runs, so one press fires once and a press noted during the
    // handler is not wiped afterwards.
    const QString name = std::exchange(m_pressed, QString());
    // A copy: the handler may replace handlers, regrab or even delete this object.
    const std::function<void()> handler = m_handlers.value(name);
    // No member may be read after this call, as the object may be gone. The test matters because
    // calling an empty std::function throws.
    if (handler)
        handler();
    return true;
}

} // namespace quorlin::platform
