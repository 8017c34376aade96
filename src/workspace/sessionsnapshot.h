#pragma once

#include "capture/composerdrafts.h"
#include "platform/result.h"
#include "workspace/decodingerror.h"
#include "workspace/windowstate.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

namespace quorlin::workspace {

// What the user had open, as kept in "session.json" in the support folder: every window with
// its frame, pane layout, panes and tabs, and the composer drafts worth keeping. Plain data.
//
// JSON: every key required except "frame" and "activeTab", which are left out (never null) when
// absent; UUIDs written upper-case and read in either case; pretty-printed, forward slashes
// written escaped and read either way; unknown keys ignored.
//
// Any thread (a value).
struct SessionSnapshot {
    // The windows' own saved form (windowstate.h), as WindowTabs makes and restores it.
    using TabState = workspace::TabState;
    using PaneState = workspace::PaneState;
    using WindowState = workspace::WindowState;
    using DraftState = capture::SessionDraft;

    static constexpr int currentVersion = 1;

    int version = currentVersion;
    QList<WindowState> windows; // front-most first
    QMap<QString, DraftState> drafts;

    friend bool operator==(const SessionSnapshot &, const SessionSnapshot &) = default;

    QJsonObject toJson() const;
    // The file's bytes; none when a number in it is not finite (JSON has no such numbers, and
    // writing it as null would make the file unreadable).
    std::optional<QByteArray> encoded() const;

    // Reads the whole document; any missing key, wrong type, bad UUID or route with a wrong
    // number of case members fails it as a whole. A version other than 1 still decodes.
    static Result<SessionSnapshot, DecodingError> fromJson(const QJsonValue &value);
    // As fromJson(), from the file's bytes; text that is not JSON is dataCorrupted.
    static Result<SessionSnapshot, DecodingError> decode(const QByteArray &bytes);
};

// The launch's read of the session file: the snapshot, or none when the file is missing,
// unusable or of another version (a fresh workspace then, without a word).
std::optional<SessionSnapshot> readSessionFile(const QString &path);

} // namespace quorlin::workspace
