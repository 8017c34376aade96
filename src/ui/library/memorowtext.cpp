#include "ui/library/memorowtext.h"

#include "ui/design/labels/datelabels.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace quorlin::ui::library {

using storage::Source;
using storage::SourceType;

QString memoKindLabel(const Source &memo)
{
    switch (memo.type) {
    case SourceType::selectedText:
        return memo.url ? QStringLiteral("웹에서 고른 글") : QStringLiteral("고른 글");
    case SourceType::screenshot:
        return QStringLiteral("스크린샷");
    case SourceType::note:
        return QStringLiteral("직접 쓴 메모");
    case SourceType::voice:
        return QStringLiteral("음성");
    case SourceType::file:
        return QStringLiteral("파일");
    }
    return {};
}

std::optional<QString> memoPreview(const Source &memo)
{
    // A list row carries the head of the first present body instead of the bodies.
    const std::optional<QString> *fields[] = {&memo.summary, &memo.content, &memo.ocrText,
                                              &memo.transcript};
    const std::optional<QString> *listFields[] = {&memo.summary, &memo.bodyHead};
    for (const std::optional<QString> *field :
         memo.bodiesOmitted ? QList(std::begin(listFields), std::end(listFields))
                            : QList(std::begin(fields), std::end(fields))) {
        if (!field->has_value())
            continue;
        // The first present field decides, even when it is empty.
        QString text = **field;
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        text = text.trimmed();
        if (text.isEmpty() || text == memo.displayTitle())
            return std::nullopt;
        return text;
    }
    return std::nullopt;
}

QStringList memoTopicChips(const Source &memo)
{
    if (!memo.topics)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(memo.topics->toUtf8());
    if (!document.isArray())
        return {};
    QStringList topics;
    for (const QJsonValue &value : document.array()) {
        if (!value.isString())
            return {}; // not an array of strings: no chips at all
        topics.append(value.toString());
    }
    return topics.mid(0, 3);
}

namespace {

QString trimSpacesAndTabs(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QString memoFacts(const Source &memo, const QDateTime &now)
{
    QStringList parts;
    if (const std::optional<QString> badge = memo.fileBadge())
        parts.append(*badge);
    if (memo.application && memo.type != SourceType::file) {
        const QString application = trimSpacesAndTabs(*memo.application);
        if (!application.isEmpty())
            parts.append(application);
    }
    if (memo.url) {
        const QUrl url(*memo.url, QUrl::StrictMode);
        QString host = url.isValid() ? url.host(QUrl::FullyEncoded) : QString();
        if (host.startsWith(QLatin1String("www.")))
            host.remove(0, 4);
        if (!host.isEmpty())
            parts.append(host);
    }
    parts.append(design::relativeDayLabel(memo.capturedAt, now));
    return parts.join(QStringLiteral(" · "));
}

QString memoAttachmentSymbol(const Source &memo)
{
    const std::optional<Source::AttachmentKind> kind = memo.attachmentKind();
    if (!kind)
        return {};
    switch (*kind) {
    case Source::AttachmentKind::image:
        return QStringLiteral("photo");
    case Source::AttachmentKind::document:
        return QStringLiteral("doc");
    case Source::AttachmentKind::voice:
        return QStringLiteral("waveform");
    }
    return {};
}

QString memoFailureTip(const Source &memo)
{
    return memo.markdownError.value_or(QStringLiteral("정리본을 만들지 못했어요."))
        + QStringLiteral(" 메모를 열어 '다시 정리' 를 누르세요.");
}

} // namespace quorlin::ui::library
