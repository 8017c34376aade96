#pragma once

#include "platform/result.h"

#include <QString>

namespace quorlin::storage {

// A failure reported by SQLite (or by the queue itself), with SQLite's primary result code.
class DatabaseError : public QuorlinError {
public:
    DatabaseError() = default;
    DatabaseError(int code, QString message) : m_code(code), m_message(std::move(message)) {}

    // SQLite's result code (extended codes are kept); 0 for errors of our own making.
    int code() const { return m_code; }
    int primaryCode() const { return m_code & 0xff; }
    QString message() const { return m_message; }
    // True when SQLite says the file is damaged or not a database at all.
    bool isCorruption() const;
    // True for a foreign-key, unique or check violation (including those raised by triggers).
    bool isConstraint() const;

    QString description() const override;

private:
    int m_code = 0;
    QString m_message;
};

} // namespace quorlin::storage
