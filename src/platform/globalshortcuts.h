#pragma once

#include "platform/shortcutnames.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QKeySequence>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace quorlin::platform {

// System-wide keyboard shortcuts: each named shortcut's key combination (the user's own, kept in
// the user defaults under settingsKey(name), or the name's default) is grabbed on the X11 root
// window, so it reaches the program whichever window has the focus. The handler runs when the
// key is released. NumLock and CapsLock do not matter: every combination is grabbed with and
// without them. A combination that another program holds already, or that another name of this
// one has grabbed first, is logged once and left out; the other shortcuts still work.
//
// GUI thread only. Without an X11 connection nothing is grabbed and no handler ever runs; the
// stored combinations can still be read and written.
class GlobalShortcuts : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit GlobalShortcuts(QObject *parent = nullptr);
    ~GlobalShortcuts() override;

    // "globalShortcut." + the name.
    static QString settingsKey(const GlobalShortcutName &name);
    // The combination the name has now: the stored one (an empty sequence when the user removed
    // it), else the default; also the default for a stored text that names no key.
    static QKeySequence keys(const GlobalShortcutName &name);
    // Stores keys (an empty sequence: no shortcut) or returns the name to its default. A live
    // GlobalShortcuts grabs the new combination at once.
    static void setKeys(const GlobalShortcutName &name, const QKeySequence &keys);
    static void reset(const GlobalShortcutName &name);

    // Sets the name's handler (replacing an earlier one) and grabs its combination. A name
    // without a combination gets no grab until one is stored.
    void onKeyUp(const GlobalShortcutName &name, std::function<void()> handler);

    // True while the name's combination is grabbed in full, for this name alone. While grabs
    // are paused: true when it was taken and will be grabbed again on resume.
    bool isGrabbed(const QString &name) const;

    // Lets go of every grab on the X server, so that the combinations reach the focused window
    // as ordinary keys (a recorder of a new combination must see them) and no handler runs.
    // A combination stored meanwhile is tried at once and let go again, so isGrabbed still
    // tells whether another program holds it. Calls nest: the grabs come back, for the
    // combinations stored by then, with the resumeGrabs() of the first pauseGrabs().
    void pauseGrabs();
    void resumeGrabs();

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    struct Grab;
    void regrab(const QString &name);
    void ungrab(const QString &name);
    // The X requests alone; grabKeys returns the first error code, if any.
    static std::optional<uint8_t> grabKeys(const QList<Grab> &grabs);
    static void ungrabKeys(const QList<Grab> &grabs);
    // The name whose grabs include one of grabs; empty when none does.
    QString nameHolding(const QList<Grab> &grabs) const;

    QHash<QString, GlobalShortcutName> m_names;
    QHash<QString, std::function<void()>> m_handlers;
    QHash<QString, QList<Grab>> m_grabs;
    QString m_pressed; // the shortcut whose key is down, until its release
    int m_pauses = 0;  // while above 0, m_grabs are taken but not held on the server
};

} // namespace quorlin::platform
