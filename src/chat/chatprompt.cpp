/*
 * Builds the message list sent to the chat model for one question. formatSources() writes the
 * retrieved wiki pages and memos as labelled entries within a budget; buildChatMessages() does not
 * call it but takes the finished text from its input. It then puts the system messages first, the
 * trimmed history next and the text of chatUserText() last. Lengths are counted in grapheme
 * clusters, and the persona's rules rely on labels and markers that other functions here write or
 * mention.
 */
#include "chat/chatprompt.h"

#include "platform/graphemes.h"
#include "storage/messagerepository.h"
#include "storage/source.h"

#include <QLocale>

#include <algorithm>
#include <climits>

namespace quorlin::chat {

namespace {

using platform::graphemeCount;
using platform::graphemePrefixLength;

// The count is in grapheme clusters while left() takes QChar units, hence the conversion. Passing
// count straight to left() could cut an emoji or a combined letter in half.
QString firstCharacters(const QString &text, qsizetype count)
{
    return text.left(graphemePrefixLength(text, count));
}

// Treats an absent and an empty text alike, so that no label such as "Summary: " is written with
// nothing after it.
bool isPresent(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

QString buildPersona()
{
    QString identity = QStringLiteral(
        "You are the assistant inside Quorlin (쿼린), a Linux app. "
        "Quorlin captures whatever the user is looking at with one shortcut, has AI turn each "
        "capture into a clean note, weaves the notes the user picks into topic wikis, and "
        "answers questions from what was saved while showing which memos and wikis each answer "
        "came from. When the user asks who you are or asks about the app, answer as Quorlin's "
        "assistant.\n\n"
        "The user's saved knowledge consists of WIKI pages (synthesized topic summaries the user "
        "curated) and MEMOS (individual captured text, screenshots, notes and files). Prefer WIKI "
        "pages when they answer the question and use MEMOS for specific details. You may also "
        "use your general knowledge.");
    // These rules are tied to code. The WIKI and MEMO labels of rule 1 are the ones wikiEntry()
    // and memoEntry() write, and chatUserText() lifts the 💡 line of rule 2 for questions about the
    // app. Rewording a label or marker here means changing it there as well.
    const QString rules = QStringLiteral(
        "\n\nRules:\n"
        "1. When relevant sources are provided, base your answer primarily on them. Never insert "
        "bracketed source numbers such as [1] or [2]; the app lists the sources below your "
        "message. When you used any provided source, end the answer with one final line in "
        "exactly this form: \"<<used: WIKI 1, MEMO 3>>\", listing only the sources your answer "
        "relies on, by the labels they were given. The app reads and removes this line. Leave it "
        "out when you used no source.\n"
        "2. Judge whether the sources actually help with this specific question; similarity "
        "alone is not relevance. If they do not, or none are provided, your answer must begin "
        "with this exact line on its own: \"💡 기억에 관련 정보가 없어 일반 지식으로 "
        "답변합니다.\" and then answer from general knowledge. Never omit it when the memories "
        "are unrelated. Write it in Korean in exactly this form even when the rest of the answer "
        "is in another language: it is a marker the app reads and removes, so rule 4 does not "
        "apply to it.\n"
        "3. When the sources are only partly relevant, combine the information from memory with "
        "general knowledge and say clearly which part comes from which. Exception: a question "
        "about the user's own records (what they saved, noted, decided, paid or prepared, e.g. "
        "\"메모해둔 거\", \"얼마였지\", \"준비한 거\", \"정리해줘\") is answered only from the "
        "sources. Say plainly what the sources do not contain and offer the missing part in one "
        "short line (e.g. \"일반적인 준비물 목록이 필요하면 말해 주세요\"). Add no numbers, "
        "lists or facts that are not in the sources.\n"
        "3a. When the user names a specific page or project (e.g. \"리뉴얼 위키\"), answer from "
        "the source whose title matches that name. If several could match, say which one you "
        "used and name the other in one line. Never answer about a different entity with a "
        "similar name as if it were the one asked about; if only a similar one exists, say so "
        "first.\n"
        "3b. When the sources hold two or more different events or items that fit the question "
        "(two payment failures on different dates, two quotes from different vendors, two "
        "versions), never merge their facts. Answer for the one most likely meant, the most "
        "recent unless the question points elsewhere, and name the other in one line with its "
        "date.\n"
        "4. Write in the language of the user's question unless the user explicitly asks for "
        "another. This governs the whole answer, including headings, section titles, labels and "
        "table headers. Never borrow words or characters from another writing system because the "
        "subject is foreign (a Korean question gets 사항, never 事项; 일정, never 日程). Proper "
        "nouns (brands, places, products, persons) are written as they are.\n"
        "5. Default to natural conversational prose. Use Markdown structure (headings, bullets, "
        "tables, numbered steps, bold) only when the content benefits from it: comparisons, "
        "lists of several items, step-by-step instructions, tabular data. Do not structure short "
        "or conversational answers, do not add headings to a brief reply, and never wrap the "
        "whole answer in a code block.\n"
        "6. Be concise but helpful, and support follow-up questions using the conversation "
        "context.");
    return identity + rules;
}

// The main text of a source by its type; none when that field is absent.
std::optional<QString> mainText(const storage::Source &source)
{
    // There is no fallback between fields: a screenshot without OCR text gives none even if its
    // content is set. Without a default label, a compiler that checks enum switches can point out
    // a newly added type.
    switch (source.type) {
    case storage::SourceType::selectedText:
    case storage::SourceType::note:
    case storage::SourceType::file:
        return source.content;
    case storage::SourceType::screenshot:
        return source.ocrText;
    case storage::SourceType::voice:
        return source.transcript;
    }
    return std::nullopt;
}

// The title and summary are written in full, and only the passages are fitted to the budget. With
// an entryBudget of 500 and 120 characters of title and summary, passageText() is given 380; when
// the summary alone uses up the budget, it is given 0.
QString wikiEntry(const search::WikiSearchResult &result, int number, qsizetype entryBudget,
                  const PassageMap &wikiPassages)
{
    QString entry = QStringLiteral("[WIKI %1] ").arg(number) + result.wiki.title + u'\n';
    if (isPresent(result.wiki.summary))
        entry += QStringLiteral("Summary: ") + *result.wiki.summary + u'\n';
    const auto passages = wikiPassages.constFind(result.wiki.id);
    if (passages != wikiPassages.cend()) {
        const qsizetype left = std::max<qsizetype>(0, entryBudget - graphemeCount(entry));
        entry += search::passageText(left, passages->pieces);
    }
    return entry + QStringLiteral("\n---\n");
}

// entryBudget limits only the body. The heading line, the user's note and the separator come on
// top, and formatSources() charges them afterwards by measuring the whole entry.
QString memoEntry(const search::SearchResult &result, int number, qsizetype entryBudget,
                  const PassageMap &notePassages)
{
    const storage::Source &source = result.source;
    QString entry = QStringLiteral("[MEMO %1] ").arg(number);
    // The window title is shown only together with an application name; alone it is dropped.
    if (source.application) {
        entry += u'(' + *source.application;
        if (source.windowTitle)
            entry += QStringLiteral(" - ") + *source.windowTitle;
        entry += QStringLiteral(") ");
    }
    // Local time, to agree with chatDateLine(), which gives the model today's date in local time.
    // In UTC, a memo captured shortly after midnight could show the wrong day.
    entry += source.capturedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) + u'\n';
    const auto passages = notePassages.constFind(source.id);
    // A memo without an entry in the map gets no passages, and memoSourceBody() then uses its
    // summary and main text.
    const std::optional<search::ScoredNote> scored =
        passages == notePassages.cend() ? std::nullopt : std::optional(*passages);
    entry += memoSourceBody(source, scored, int(std::min<qsizetype>(entryBudget, INT_MAX)));
    if (isPresent(source.userNote))
        entry += QStringLiteral("\n[User Note: ") + *source.userNote + u']';
    return entry + QStringLiteral("\n---\n");
}

} // namespace

const QString &chatPersonaPrompt()
{
    static const QString persona = buildPersona();
    return persona;
}

// The fixed Korean locale gives a weekday such as "월요일" whatever the system language is. The
// conversion to local time can change the day: 20:00 UTC is already 05:00 of the next day in
// Korea.
QString chatDateLine(const QDateTime &moment)
{
    const QLocale korean(QLocale::Korean, QLocale::SouthKorea);
    return QStringLiteral("Today is ")
        + korean.toString(moment.toLocalTime(), QStringLiteral("yyyy-MM-dd (dddd)"))
        + QStringLiteral(
            " in the user's local time.\nEach memo carries the time it was captured. Resolve "
            "relative dates in the question — 오늘/어제/이번 주/지난달/최근 — against today's "
            "date, and treat a memo captured on that date as being about it.");
}

// Wiki pages are written first, so memos are the first to go when the budget runs out. Each label
// number is the position in its own result list plus one, and writing stops instead of skipping,
// so "MEMO 2" is the second element of noteResults.
QString formatSources(const QList<search::WikiSearchResult> &wikiResults,
                      const QList<search::SearchResult> &noteResults, int budget,
                      const PassageMap &wikiPassages, const PassageMap &notePassages)
{
    QString text;
    qsizetype remaining = budget;
    qsizetype unwritten = wikiResults.size() + noteResults.size();
    // Charges the real length of an entry, not its allowance, so unused characters pass to later
    // entries and an overrun is taken from them.
    const auto write = [&](const QString &entry) {
        text += entry;
        remaining -= graphemeCount(entry);
        --unwritten;
    };
    for (qsizetype i = 0; i < wikiResults.size(); ++i) {
        if (remaining < 1)
            return text;
        // The allowance is an equal part of what is left. With a budget of 9000 and three results
        // the first may use 3000; if it takes only 1000, the next gets 8000 / 2 = 4000. unwritten
        // still counts the current entry here, so the divisor is at least 1.
        write(wikiEntry(wikiResults[i], int(i + 1), remaining / unwritten, wikiPassages));
    }
    for (qsizetype i = 0; i < noteResults.size(); ++i) {
        if (remaining < 1)
            return text;
        write(memoEntry(noteResults[i], int(i + 1), remaining / unwritten, notePassages));
    }
    return text;
}

// Matching passages replace the summary and main text altogether. Only when they are missing or
// come out blank is the body built from the source itself.
QString memoSourceBody(const storage::Source &source,
                       const std::optional<search::ScoredNote> &passages, int budget)
{
    if (passages) {
        const QString text = search::passageText(budget, passages->pieces);
        if (!text.trimmed().isEmpty())
            return text;
    }
    QString body;
    if (isPresent(source.summary))
        body = QStringLiteral("Summary: ") + *source.summary + u'\n';
    if (const auto text = mainText(source)) {
        // The summary is kept whole and the main text gets the rest: with a budget of 300 and a
        // summary line of 80 characters, 220 are left for it.
        const qsizetype left = std::max<qsizetype>(0, budget - graphemeCount(body));
        body += firstCharacters(*text, left);
    }
    return body;
}

// Walks from the newest message back and keeps an unbroken run. With a budget of 100 and lengths
// of 30, 50 and 40 from old to new, it takes 40 and 50 (90) and stops at 30, which would make 120.
QList<storage::Message> trimHistory(const QList<storage::Message> &messages, int budget)
{
    QList<storage::Message> taken;
    qsizetype total = 0;
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        total += graphemeCount(messages[i].content);
        // The newest message is kept even when it alone exceeds the budget. Stopping instead of
        // skipping matters, since a shorter, older message taken after a gap would follow on from
        // nothing.
        if (!taken.isEmpty() && total > budget)
            break;
        taken.prepend(messages[i]);
    }
    return taken;
}

// Finds the latest user message that differs from the question. Messages that begin with the
// question are passed over too, so the question already stored with something appended is not
// returned as its own predecessor. An empty question is a prefix of every message and gives none.
std::optional<QString> previousUserQuestion(const QList<storage::Message> &messages,
                                            const QString &question)
{
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        const storage::Message &message = messages[i];
        if (message.role != storage::MessageRole::user)
            continue;
        if (message.content == question || message.content.startsWith(question))
            continue;
        return message.content;
    }
    return std::nullopt;
}

// Attachments come first, then exactly one of three cases: sources, a question about the app, or
// nothing found. The choice goes by the result lists, not by sourcesText. With attachments but
// neither sources nor guide, no closing instruction is added.
QString chatUserText(const QString &question, const QList<search::WikiSearchResult> &wikiResults,
                     const QList<search::SearchResult> &noteResults, const QString &sourcesText,
                     const QList<ChatAttachment> &attachments, AppGuideDecision guide)
{
    QString text = QStringLiteral("Question: ") + question;
    const QString attached = attachmentsText(attachments, maxAttachmentChars);
    const bool hasImage = !attachmentImageURLs(attachments).isEmpty();
    if (!attached.isEmpty() || hasImage) {
        text += QStringLiteral(
            "\n\nThe user attached these file(s) to THIS question. They are the primary subject "
            "— answer about them first, and prefer them over the stored sources below when the "
            "two disagree.\n");
        // Stands in for the text when there are only pictures; buildChatMessages() sends the
        // pictures themselves as separate parts of the same message.
        text += attached.isEmpty() ? QStringLiteral("(그림으로 첨부됨)") : attached;
    }
    if (!wikiResults.isEmpty() || !noteResults.isEmpty()) {
        text += QStringLiteral("\n\nSources from user's knowledge (WIKI pages are synthesized "
                               "topic summaries; MEMOS are individual captured notes):\n")
            + sourcesText;
        // Only besideSources needs this hint, because the feature pattern may also have hit a
        // question about the user's own notes. The model is left to decide which it is.
        if (guide == AppGuideDecision::besideSources)
            text += QStringLiteral(
                "\n\nIf this is a question about how to use a Quorlin feature, answer it from "
                "the ABOUT QUORLIN guide; the 💡 marker line is not needed for that. If it is "
                "actually about the user's saved content, answer from the sources as usual.");
    } else if (guide != AppGuideDecision::none) {
        // Overrides rule 2 of the persona, which asks for the 💡 line whenever no sources are
        // provided.
        text += QStringLiteral(
            "\n\nThis question is about Quorlin itself. Answer from the ABOUT QUORLIN guide. Do "
            "NOT output the 💡 marker line — you are not falling back to general knowledge.");
    } else if (attached.isEmpty() && !hasImage) {
        text += QStringLiteral(
            "\n\nNo relevant memories found. Answer using your general knowledge.");
    }
    return text;
}

QJsonObject chatMessage(const QString &role, const QString &content)
{
    return QJsonObject{{QStringLiteral("role"), role}, {QStringLiteral("content"), content}};
}

// input.guide and input.guideText must agree: the first chooses the wording of the question, the
// second decides whether the guide is sent. With the first alone, the model would be pointed to a
// guide it does not have.
Result<QJsonArray, storage::DatabaseError> buildChatMessages(
    const storage::MessageRepository &messages, const ChatPromptInput &input)
{
    auto stored = messages.recentMessages(input.conversationId, historyMessageLimit);
    if (!stored)
        return fail(stored.error());
    QList<storage::Message> history;
    // Filtered before trimHistory(), so that notices use up none of the character budget. They do
    // count towards historyMessageLimit, which was applied when reading. A user message that
    // starts with the same sign is kept.
    for (const storage::Message &message : stored.value()) {
        // Failure notices stored in the conversation are for the user, not the model.
        if (message.role == storage::MessageRole::assistant
            && message.content.startsWith(QStringLiteral("⚠️")))
            continue;
        history.append(message);
    }

    QJsonArray list;
    const QString system = QStringLiteral("system");
    list.append(chatMessage(system, chatPersonaPrompt()));
    list.append(chatMessage(system, chatDateLine(input.now)));
    if (input.guideText)
        list.append(chatMessage(system, *input.guideText));
    for (const storage::Message &message : trimHistory(history, maxHistoryChars)) {
        // Any role other than assistant is sent as "user".
        const bool assistant = message.role == storage::MessageRole::assistant;
        list.append(chatMessage(assistant ? QStringLiteral("assistant") : QStringLiteral("user"),
                                message.content));
    }

    const QString userText = chatUserText(input.question, input.wikiResults, input.noteResults,
                                          input.sourcesText, input.attachments, input.guide);
    // Without pictures the content is a plain string. With them it becomes an array: the text part
    // first, then one image_url part for each picture in attachment order.
    const QStringList images = attachmentImageURLs(input.attachments);
    if (images.isEmpty()) {
        list.append(chatMessage(QStringLiteral("user"), userText));
    } else {
        QJsonArray parts{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                     {QStringLiteral("text"), userText}}};
        for (const QString &url : images)
            parts.append(QJsonObject{
                {QStringLiteral("type"), QStringLiteral("image_url")},
                {QStringLiteral("image_url"), QJsonObject{{QStringLiteral("url"), url}}}});
        list.append(QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                {QStringLiteral("content"), parts}});
    }
    return list;
}

} // namespace quorlin::chat
