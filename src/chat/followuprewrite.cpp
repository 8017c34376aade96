/*
 * Turns a question that leans on its conversation into a search query, and names new
 * conversations. rewriteFollowUp sends recent messages and the question to the model and passes
 * the reply through cleanRewrittenQuery; composeFollowUpQuery needs no request and puts the
 * previous question in front when isFollowUpQuestion says so. generateTitle has the same shape as
 * the rewrite, a request followed by cleanTitle. Both cleaners expect replies that ignore the
 * instructions. No state is kept between calls.
 */
#include "chat/followuprewrite.h"

#include "chat/chatprompt.h"
#include "platform/controlcharacters.h"
#include "platform/graphemes.h"
#include "search/queryterms.h"
#include "services/chatcompletions.h"
#include "storage/messagerepository.h"

#include <QJsonArray>
#include <QStringList>

namespace quorlin::chat {

namespace {

// All three limits count user-perceived characters through the grapheme helpers, not UTF-16 units.
constexpr int maxHistoryLineChars = 600;
constexpr int maxQueryChars = 200;
constexpr int maxTitleChars = 40;

// graphemePrefixLength turns a count of clusters into the UTF-16 length that left() needs, so the
// cut does not fall inside a cluster.
QString firstCharacters(const QString &text, qsizetype count)
{
    return text.left(platform::graphemePrefixLength(text, count));
}

// Covers more than '\n', so that a reply broken by another separator still yields one line; with
// "\r\n" the line ends before the '\r'.
bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

QString trimSpacesAndTabs(QStringView text)
{
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin).toString();
}

// Strips whole runs from each end without matching pairs, so "'회의'" with both kinds of quotes
// becomes 회의, while a quote inside the text stays.
QString trimQuotes(const QString &text)
{
    static const QString quotes = QStringLiteral("\"'“”‘’`");
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && quotes.contains(text.at(begin)))
        ++begin;
    while (end > begin && quotes.contains(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// Matched as substrings by isFollowUpQuestion, so a cue still counts with an ending attached, as
// 그거 does in 그거는.
const QStringList &followUpCues()
{
    static const QStringList cues{
        QStringLiteral("그게"),   QStringLiteral("그거"),   QStringLiteral("그건"),
        QStringLiteral("그것"),   QStringLiteral("그런"),   QStringLiteral("이런"),
        QStringLiteral("저런"),   QStringLiteral("그 메모"), QStringLiteral("그메모"),
        QStringLiteral("거기"),   QStringLiteral("저거"),   QStringLiteral("이거"),
        QStringLiteral("아까"),   QStringLiteral("방금"),   QStringLiteral("앞에"),
        QStringLiteral("위에"),   QStringLiteral("말한"),   QStringLiteral("언급한"),
        QStringLiteral("얘기한"), QStringLiteral("said"),
    };
    return cues;
}

// The rules on quotes, label and single line match what cleanRewrittenQuery strips when the model
// ignores them; keep the two in step.
const QString rewriteInstructions = QStringLiteral(
    "Rewrite the user's follow-up question into a standalone search query for a personal-notes "
    "search engine.\n"
    "\n"
    "- Resolve every pronoun and reference against the conversation (그거/그건/거기/  저번에/아까 "
    "그… → the actual subject).\n"
    "- Keep the user's own wording and language. Do NOT translate.\n"
    "- Keep it short: the words that should appear in the matching note.\n"
    "- Output the query ONLY. No quotes, no explanation, no label, one line.\n"
    "- If the question already stands alone, output it unchanged.");

const QString titleInstructions = QStringLiteral(
    "You generate a very short conversation title (2-4 words) summarizing the topic. Respond "
    "with ONLY the title text. No quotes, no punctuation, no explanation. Match the language of "
    "the user's question, and do not mix in words from another writing system because the topic "
    "is foreign.");

} // namespace

std::optional<QString> rewriteFollowUp(const services::ChatCompletionsClient &client,
                                       const storage::MessageRepository &messages,
                                       const QString &question, const QString &conversationId,
                                       const services::CancellationToken &token)
{
    // A failed read is no history: the pipeline then searches with the question as it is.
    const auto stored = messages.recentMessages(conversationId, historyLimit);
    QList<storage::Message> earlier;
    if (stored) {
        for (const storage::Message &message : stored.value()) {
            // Drops each copy of the question, since it is added on its own at the end of the
            // prompt and would otherwise stand in the history as well.
            if (message.content != question)
                earlier.append(message);
        }
    }
    if (earlier.size() > historyLimit)
        earlier = earlier.mid(earlier.size() - historyLimit);
    if (earlier.isEmpty())
        return std::nullopt;

    QStringList lines;
    for (const storage::Message &message : earlier) {
        const bool assistant = message.role == storage::MessageRole::assistant;
        lines.append((assistant ? QStringLiteral("Assistant: ") : QStringLiteral("User: "))
                     + firstCharacters(message.content, maxHistoryLineChars));
    }
    const QJsonArray request{
        chatMessage(QStringLiteral("system"), rewriteInstructions),
        chatMessage(QStringLiteral("user"), QStringLiteral("Conversation so far:\n")
                                                + lines.join(u'\n')
                                                + QStringLiteral("\n\nFollow-up question: ")
                                                + question),
    };
    const auto reply =
        client.completeChat(request, QStringLiteral("low"), QStringLiteral("chat.rewrite"), token);
    if (!reply)
        return std::nullopt;
    // An unusable reply gives the question back here, not none, so gatherSources does not turn to
    // composeFollowUpQuery in that case.
    return cleanRewrittenQuery(reply.value(), question);
}

QString cleanRewrittenQuery(const QString &reply, const QString &question)
{
    // Trimming first keeps leading blank lines from becoming the chosen line. A reply of a blank
    // line, then Query: "제주 숙소", then an explanation is cut to its Query line, loses the label,
    // and ends as 제주 숙소 without the quotes.
    const QString trimmed = reply.trimmed();
    qsizetype lineLength = 0;
    while (lineLength < trimmed.size() && !isLineBreak(trimmed.at(lineLength)))
        ++lineLength;
    QString query = trimSpacesAndTabs(QStringView(trimmed).left(lineLength));
    // Each label is tried once in this order, and the spaces after it go too, so that trimQuotes
    // finds a quote at the very start.
    for (const QString &label : {QStringLiteral("Query:"), QStringLiteral("Search query:"),
                                 QStringLiteral("검색어:")}) {
        if (query.startsWith(label))
            query = trimSpacesAndTabs(QStringView(query).mid(label.size()));
    }
    query = trimQuotes(query);
    // A reply that is too long is replaced by the question instead of being cut: 200 characters
    // pass, 201 do not.
    if (query.isEmpty() || platform::graphemeCount(query) > maxQueryChars)
        return question;
    return query;
}

std::optional<QString> previousQuestionInConversation(const storage::MessageRepository &messages,
                                                      const QString &conversationId,
                                                      const QString &question)
{
    const auto stored = messages.recentMessages(conversationId, historyLimit);
    if (!stored)
        return std::nullopt;
    return previousUserQuestion(stored.value(), question);
}

bool isFollowUpQuestion(const QString &question)
{
    for (const QString &cue : followUpCues()) {
        if (question.contains(cue))
            return true;
    }
    return search::queryTerms(question).isEmpty();
}

QString composeFollowUpQuery(const QString &question,
                             const std::optional<QString> &previousQuestion)
{
    if (!isFollowUpQuestion(question) || !previousQuestion)
        return question;
    const QString previous = previousQuestion->trimmed();
    if (previous.isEmpty())
        return question;
    // The previous question " 제주 항공권 " and "그건 얼마였지?" give "제주 항공권 그건 얼마였지?".
    return previous + u' ' + question;
}

std::optional<QString> generateTitle(const services::ChatCompletionsClient &client,
                                     const QString &question,
                                     const services::CancellationToken &token)
{
    const QJsonArray request{
        chatMessage(QStringLiteral("system"), titleInstructions),
        chatMessage(QStringLiteral("user"), QStringLiteral("User question: ") + question
                                                + QStringLiteral("\n\nWrite a 2-4 word title.")),
    };
    const auto reply = client.completeChat(request, std::nullopt, QStringLiteral("chat"), token);
    if (!reply)
        return std::nullopt;
    return cleanTitle(reply.value());
}

std::optional<QString> cleanTitle(const QString &reply)
{
    QString title = reply.trimmed();
    // Quotes go before the split, so a first line that held only a quote becomes empty and
    // SkipEmptyParts passes over it.
    title.remove(u'"');
    const QStringList lines = title.split(u'\n', Qt::SkipEmptyParts);
    if (!lines.isEmpty())
        title = lines.first();
    // The line is picked before control characters go, while its breaks are still there to split
    // on. The last trim removes a space the cut may have left at the end.
    title = firstCharacters(platform::withoutControlCharacters(title), maxTitleChars).trimmed();
    if (title.isEmpty())
        return std::nullopt;
    return title;
}

} // namespace quorlin::chat
