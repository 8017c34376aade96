#pragma once

#include "wiki/wikinoteinput.h"

#include <QJsonArray>
#include <QList>
#include <QString>

#include <optional>

// The two messages of one wiki synthesis pass: the fixed system prompt and the user message that
// carries the page title, the current page and the memos of the pass.
//
// Pure functions; any thread.
namespace quorlin::wiki {

// The system message of every pass: the model's role, the JSON reply with the keys "markdown",
// "summary" and "related_topics", and the numbered rules of the page.
const QString &wikiSynthesisSystemPrompt();

// Three blocks joined by a blank line: "[위키 제목]\n" + title; "[기존 위키 페이지]\n" + the
// existing page (untrimmed) or, when it is absent or blank, the fixed first-page text; and the
// memo block: "[새로 추가된 메모 N개]" (with " — P번 중 p번째" before the "]" when passCount is
// above 1), a line break and the memos' texts joined by blank lines.
QString buildWikiSynthesisMessage(const QString &title, const std::optional<QString> &existingPage,
                                  const QList<WikiNoteInput> &memos, int passNumber, int passCount);

// [{"role": "system", "content": the system prompt}, {"role": "user", "content": userMessage}]
QJsonArray wikiSynthesisMessages(const QString &userMessage);

} // namespace quorlin::wiki
