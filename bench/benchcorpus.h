/*
 * Builds a text and a tokenizer for the search benchmarks without outside data. The text comes
 * from a fixed word list and a small number generator that starts afresh on each call; the
 * tokenizer is trained on whatever corpus string the caller passes. Training works in a temporary
 * folder, and only the finished model and a JSON list of special tokens reach the caller's folder.
 * Errors come back as a message, so callers must check for an empty string, which means success.
 */
#pragma once

// Inputs the search benchmarks build for themselves: Korean prose and a tokenizer trained on it.

#include "tokenizertrainer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>

namespace quorlin::bench {

// Deterministic Korean prose of at least utf8Bytes bytes: sentences of everyday words, one to
// six per line, every tenth line a long paragraph of twenty sentences, blank lines between.
inline QString koreanText(qsizetype utf8Bytes)
{
    static const QStringList words = {
        QStringLiteral("오늘"),     QStringLiteral("회의에서"), QStringLiteral("검색"),
        QStringLiteral("모델을"),   QStringLiteral("메모를"),   QStringLiteral("정리했다"),
        QStringLiteral("문서의"),   QStringLiteral("요약은"),   QStringLiteral("내일"),
        QStringLiteral("프로젝트"), QStringLiteral("일정을"),   QStringLiteral("확인했다"),
        QStringLiteral("사진을"),   QStringLiteral("기억하고"), QStringLiteral("노트에"),
        QStringLiteral("질문과"),   QStringLiteral("답변을"),   QStringLiteral("서울의"),
        QStringLiteral("날씨가"),   QStringLiteral("좋아서"),   QStringLiteral("책을"),
        QStringLiteral("읽었다"),   QStringLiteral("지식"),     QStringLiteral("저장소에"),
        QStringLiteral("고객"),     QStringLiteral("의견을"),   QStringLiteral("바탕으로"),
        QStringLiteral("다음"),     QStringLiteral("분기"),     QStringLiteral("계획을"),
        QStringLiteral("세웠다"),   QStringLiteral("중요한"),   QStringLiteral("결정은"),
        QStringLiteral("팀과"),     QStringLiteral("함께"),     QStringLiteral("논의했다"),
    };
    static const QStringList endings = {QStringLiteral("."), QStringLiteral("?"),
                                        QStringLiteral("!"), QStringLiteral("다.")};
    // With a fixed start, a shorter text is a prefix of a longer one.
    std::uint32_t state = 2024;
    auto next = [&state](std::uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        // The multiplication wraps at 32 bits, where the low bits repeat quickly: the lowest two
        // alone would cycle every four calls, so eight bits are dropped first. The first draw has
        // state 87935527, shifted 343498, and next(6) gives 4, so the text opens with a paragraph
        // of five sentences.
        return static_cast<qsizetype>((state >> 8) % bound);
    };
    auto sentence = [&] {
        QStringList parts;
        // n is drawn once, before the words, and gives 5 to 12 words.
        for (qsizetype i = 0, n = 5 + next(8); i < n; ++i)
            parts.append(words.at(next(static_cast<std::uint32_t>(words.size()))));
        return parts.join(QLatin1Char(' ')) + endings.at(next(4));
    };
    QString text;
    qsizetype bytes = 0;
    for (int line = 0; bytes < utf8Bytes; ++line) {
        QStringList sentences;
        for (qsizetype i = 0, n = line % 10 == 9 ? 20 : 1 + next(6); i < n; ++i)
            sentences.append(sentence());
        const QString paragraph = sentences.join(QLatin1Char(' ')) + QStringLiteral("\n\n");
        // The limit is in UTF-8 bytes, while QString counts UTF-16 units: "오늘" is 2 units but 6
        // bytes. The text may pass the limit by part of its last paragraph.
        bytes += paragraph.toUtf8().size();
        text += paragraph;
    }
    return text;
}

// Trains a Unigram tokenizer on the corpus and writes "sentencepiece.bpe.model" and a
// "tokenizer.json" listing the special tokens into folder. Returns the failure, or nothing.
inline QString writeTokenizer(const QString &folder, const QString &corpus, int vocabularySize)
{
    QTemporaryDir work;
    QFile input(work.filePath(QStringLiteral("corpus.txt")));
    if (!input.open(QIODevice::WriteOnly))
        return input.errorString();
    input.write(corpus.toUtf8());
    // Closing flushes the text to disk before the trainer opens the file by name.
    input.close();
    const QString prefix = work.filePath(QStringLiteral("spm"));
    // The vocabulary size is a soft limit here, so a corpus too small to yield that many pieces
    // does not fail the training. Full character coverage keeps rare characters of the corpus too.
    const QString error = search::test::trainTokenizer(
        QStringLiteral("--input=%1 --model_prefix=%2 --model_type=unigram --vocab_size=%3 "
                       "--hard_vocab_limit=false --character_coverage=1.0")
            .arg(input.fileName(), prefix)
            .arg(vocabularySize));
    if (!error.isEmpty())
        return error;
    const QString model = QDir(folder).filePath(QStringLiteral("sentencepiece.bpe.model"));
    // QFile::copy does not overwrite, so a model from an earlier run must go first; a missing one
    // is no error.
    QFile::remove(model);
    if (!QFile::copy(prefix + QStringLiteral(".model"), model))
        return QStringLiteral("cannot copy the trained model");

    QJsonArray added;
    // These ids are the JSON file's own numbering. The training options set none, and
    // SentencePiece's defaults differ, with <unk> at 0 and <s> at 1.
    const std::pair<const char *, int> specials[] = {{"<s>", 0}, {"<pad>", 1}, {"</s>", 2}, {"<unk>", 3}};
    for (const auto &[content, id] : specials)
        added.append(QJsonObject{{QStringLiteral("id"), id},
                                 {QStringLiteral("content"), QString::fromLatin1(content)},
                                 {QStringLiteral("special"), true}});
    QFile json(QDir(folder).filePath(QStringLiteral("tokenizer.json")));
    if (!json.open(QIODevice::WriteOnly))
        return json.errorString();
    json.write(QJsonDocument(QJsonObject{{QStringLiteral("added_tokens"), added}}).toJson());
    return {};
}

} // namespace quorlin::bench
