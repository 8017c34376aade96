#pragma once

#include "platform/result.h"

#include <QHashFunctions>

namespace quorlin::services {

// Why the note generator (or the wiki synthesis, for its own empty input) made no note; the
// description is the Korean text shown to the user on the source.
//
// Threads: an immutable value; copy it freely between threads.
class MarkdownGeneratorError : public QuorlinError {
public:
    enum class Kind {
        emptyInput,        // "정리할 내용이 없어요."
        invalidResponse,   // "AI 응답을 해석하지 못했어요."
        truncatedResponse, // "AI 응답이 중간에 끊겨 정리본을 만들지 못했어요."
        inputTooLarge,     // the note's input is longer than the generator takes
    };

    MarkdownGeneratorError(Kind kind) : m_kind(kind) {}
    static MarkdownGeneratorError emptyInput() { return Kind::emptyInput; }
    static MarkdownGeneratorError invalidResponse() { return Kind::invalidResponse; }
    static MarkdownGeneratorError truncatedResponse() { return Kind::truncatedResponse; }
    static MarkdownGeneratorError inputTooLarge() { return Kind::inputTooLarge; }

    Kind kind() const { return m_kind; }
    QString description() const override;

    friend bool operator==(const MarkdownGeneratorError &a, const MarkdownGeneratorError &b)
    {
        return a.m_kind == b.m_kind;
    }

private:
    Kind m_kind;
};

size_t qHash(const MarkdownGeneratorError &error, size_t seed = 0);

} // namespace quorlin::services
