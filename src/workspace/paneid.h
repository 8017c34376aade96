#pragma once

#include "platform/result.h"
#include "workspace/decodingerror.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>
#include <QUuid>

namespace quorlin::workspace {

// Names a pane or a split node of a window's pane tree; all ids within one tree differ.
//
// Any thread (a value).
struct PaneId {
    QUuid raw; // null only in a default-made value, which names nothing

    PaneId() = default;
    explicit PaneId(const QUuid &raw) : raw(raw) {}
    // A fresh random id.
    static PaneId create() { return PaneId(QUuid::createUuid()); }

    // {"raw":"<UUID>"}, the UUID in its 36-character form with upper-case letters.
    QJsonObject toJson() const;
    // Reads the form above; the UUID may use either case. Fails with keyNotFound without "raw",
    // typeMismatch when it or value is of another JSON type, dataCorrupted when the text is not
    // a 36-character UUID.
    static Result<PaneId, DecodingError> fromJson(const QJsonValue &value, const CodingPath &path);

    friend bool operator==(const PaneId &a, const PaneId &b) { return a.raw == b.raw; }
};

inline size_t qHash(const PaneId &id, size_t seed = 0)
{
    return qHash(id.raw, seed);
}

} // namespace quorlin::workspace
