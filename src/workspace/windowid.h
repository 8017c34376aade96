#pragma once

#include "platform/result.h"
#include "workspace/decodingerror.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

namespace quorlin::workspace {

// Names one window of the workspace. The main window always has the fixed id main(); every
// other window gets a random id when it is made.
//
// Any thread (a value).
struct WindowId {
    QUuid raw; // null only in a default-made value, which names no window

    WindowId() = default;
    explicit WindowId(const QUuid &raw) : raw(raw) {}
    // A fresh random id.
    static WindowId create() { return WindowId(QUuid::createUuid()); }
    // The main window's id, "00000000-0000-0000-0000-00000000C0DE".
    static const WindowId &main();

    // The UUID in its 36-character form with upper-case letters.
    QString text() const;

    // {"raw":"<UUID>"}, the UUID as text().
    QJsonObject toJson() const;
    // Reads the form above; the UUID may use either case. Fails with keyNotFound without "raw",
    // typeMismatch when it or value is of another JSON type, dataCorrupted when the text is not
    // a 36-character UUID.
    static Result<WindowId, DecodingError> fromJson(const QJsonValue &value,
                                                    const CodingPath &path = {});

    friend bool operator==(const WindowId &a, const WindowId &b) { return a.raw == b.raw; }
};

inline size_t qHash(const WindowId &id, size_t seed = 0)
{
    return qHash(id.raw, seed);
}

} // namespace quorlin::workspace
