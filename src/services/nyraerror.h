#pragma once

#include "platform/result.h"

namespace quorlin::services {

// The chat engine's own error: a successful AI answer whose body cannot be read as a
// chat completion (not JSON, or no text at "choices"[0]."message"."content").
//
// Threads: an immutable value; copy it freely between threads.
class NyraError : public QuorlinError {
public:
    enum class Kind { invalidResponse };

    NyraError(Kind kind = Kind::invalidResponse) : m_kind(kind) {}
    static NyraError invalidResponse() { return NyraError(Kind::invalidResponse); }

    Kind kind() const { return m_kind; }
    // "AI 응답을 해석하지 못했어요."
    QString description() const override;

    friend bool operator==(const NyraError &a, const NyraError &b) { return a.m_kind == b.m_kind; }

private:
    Kind m_kind;
};

size_t qHash(const NyraError &error, size_t seed = 0);

} // namespace quorlin::services
