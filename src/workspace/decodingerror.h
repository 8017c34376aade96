#pragma once

#include "platform/result.h"

#include <QString>
#include <QStringList>

namespace quorlin::workspace {

// Where a value sits in a JSON document: member names and array indices (as decimal text),
// outermost first. The empty path is the document's top value.
using CodingPath = QStringList;

// Why a stored JSON value could not be read back (a route, a pane layout, the session file).
// The debug description and the path are for the log; description() is what a user may see.
//
// Any thread (a value).
class DecodingError : public QuorlinError {
public:
    enum class Kind {
        typeMismatch,  // a value of another JSON type, or the wrong number of case members
        keyNotFound,   // a required member is missing
        dataCorrupted, // the right type holding an unusable text (a UUID that does not parse)
    };

    DecodingError() = default;
    static DecodingError typeMismatch(CodingPath path, QString debugDescription);
    // The member key is missing from the object at path.
    static DecodingError keyNotFound(CodingPath path, const QString &key);
    static DecodingError dataCorrupted(CodingPath path, QString debugDescription);

    Kind kind() const { return m_kind; }
    // The path of the value that failed; for keyNotFound, of the object that lacks the key.
    const CodingPath &codingPath() const { return m_path; }
    // The missing member of a keyNotFound error; empty for the other kinds.
    QString key() const { return m_key; }
    // English, for the log, e.g. "Invalid number of keys found, expected one.".
    QString debugDescription() const { return m_debugDescription; }

    QString description() const override;

private:
    Kind m_kind = Kind::dataCorrupted;
    CodingPath m_path;
    QString m_key;
    QString m_debugDescription;
};

} // namespace quorlin::workspace
