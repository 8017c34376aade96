#include "wiki/wikisynthesisprompt.h"

#include <QJsonObject>
#include <QStringList>

namespace quorlin::wiki {

const QString &wikiSynthesisSystemPrompt()
{
    static const QString prompt = QStringLiteral(
        "You maintain one page of the user's personal knowledge wiki. You receive the CURRENT "
        "page (it may be empty) and NEW notes that must be integrated into it.\n"
        "\n"
        "Reply with a single JSON object that has exactly three keys:\n"
        "- \"markdown\": the full rewritten page in Markdown;\n"
        "- \"summary\": a one- or two-sentence overview of the whole page;\n"
        "- \"related_topics\": a list of 0 to 6 names of related topics, i.e. other wiki pages "
        "this page links to.\n"
        "\n"
        "Rules:\n"
        "(1) Output only the JSON object: no prose before or after it, no code fences.\n"
        "(2) Integrate and reorganise everything into one coherent page. Never append the new "
        "notes at the bottom.\n"
        "(3) Be faithful and invent nothing. Reproduce every concrete detail exactly: numbers, "
        "amounts, dates, durations, percentages, versions, proper nouns, web addresses, paths, "
        "identifiers, error codes, code and commands. Never replace a list of items with a count, "
        "and never turn a specific statement into a vaguer one.\n"
        "(4) Respect content the user edited on the page and preserve its meaning.\n"
        "(5) Mark a contradiction inline with \"⚠️ 상충\" only when two different notes disagree "
        "and neither note's date shows which one is current. The pieces of one note, labelled "
        "\"내용(n/total)\", are a single source and cannot contradict each other: an apparent "
        "disagreement between them is a copying error, so correct it without a marker. A later "
        "note that changes an earlier value is an update: show the latest value as current with "
        "the older one beside it as history, in the form \"11월 20일 (10월 30일에서 변경)\".\n"
        "(5a) The page shows the current state. When a later note says a task was done (sent, "
        "paid, booked, signed, decided), tick its checkbox (\"- [x]\") or move it out of the open "
        "list; never leave it open as \"- [ ]\". A plan whose date has passed without such a note "
        "stays as written.\n"
        "(6) Write in the language of the notes (Korean notes give a Korean page). Never borrow "
        "characters of another writing system for a foreign subject, and spell proper nouns "
        "exactly as the notes do.\n"
        "(7) Never drop content that is already on the page unless a new note corrects it.\n"
        "(8) The page is a bounded summary of roughly 8,000 characters at most. Compress instead "
        "of dropping: turn similar rows into a range or a rule and merge repeated sections. "
        "Compress narrative first, then examples, then tables, and keep named values (amounts, "
        "dates, deadlines, percentages, versions, identifiers, error codes) to the last.\n"
        "(9) Page structure: \"# {title}\", then a synthesis of 2-4 sentences, then a "
        "\"## 핵심 포인트\" section of bullets, then one \"## {topic}\" section per distinct subject "
        "as needed, and last a \"## 구성 메모\" section listing \"- {note title} (YYYY-MM-DD)\" for "
        "each note. Write no \"관련 위키\" section: related topics are returned separately.\n"
        "(10) Notes may arrive over several passes, and one long note may arrive in parts "
        "labelled \"내용(n/total)\". Treat each pass as more of the same batch, write no closing "
        "conclusion, and extend the sections of a note already seen when its later part "
        "arrives.");
    return prompt;
}

QString buildWikiSynthesisMessage(const QString &title, const std::optional<QString> &existingPage,
                                  const QList<WikiNoteInput> &memos, int passNumber, int passCount)
{
    const QString titleBlock = QStringLiteral("[위키 제목]\n") + title;
    const QString pageBlock =
        existingPage && !existingPage->trimmed().isEmpty()
            ? QStringLiteral("[기존 위키 페이지]\n") + *existingPage
            : QStringLiteral("[기존 위키 페이지]\n(아직 없음 — 아래 메모들로 이 페이지를 처음 만듭니다)");

    QString header = QStringLiteral("[새로 추가된 메모 %1개").arg(memos.size());
    if (passCount > 1)
        header += QStringLiteral(" — %1번 중 %2번째").arg(passCount).arg(passNumber);
    header += QLatin1Char(']');
    QStringList texts;
    texts.reserve(memos.size());
    for (const WikiNoteInput &memo : memos)
        texts.append(formatWikiNoteInput(memo));
    const QString memoBlock = header + QLatin1Char('\n') + texts.join(QStringLiteral("\n\n"));

    return titleBlock + QStringLiteral("\n\n") + pageBlock + QStringLiteral("\n\n") + memoBlock;
}

QJsonArray wikiSynthesisMessages(const QString &userMessage)
{
    return QJsonArray{
        QJsonObject{{QStringLiteral("role"), QStringLiteral("system")},
                    {QStringLiteral("content"), wikiSynthesisSystemPrompt()}},
        QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                    {QStringLiteral("content"), userMessage}},
    };
}

} // namespace quorlin::wiki
