/*
 * Turns the "usage" object of an AI reply into three counts, formats them as one line and records
 * that line. Parsing stands apart from logging: the caller passes the parsed counts to the logging
 * step, which formats once and sends the same text to the system log and, with a time stamp in
 * front, to the trace file. No state is kept between calls; the trace file is opened and closed
 * for each record.
 */
#include "services/aiusage.h"

#include "platform/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>

namespace quorlin::services {

namespace {

qint64 integerOrZero(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    // The variant holds a LongLong when Qt stored the number as an integer; reading it that way
    // keeps counts above 2^53 exact, which a double would round.
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    const double number = value.toDouble();
    // The bounds sit just inside the qint64 range, because casting a double outside it is
    // undefined: 1e19 gives 0, and so does 1.5.
    if (std::trunc(number) != number || number < -9.2e18 || number > 9.2e18)
        return 0;
    return static_cast<qint64>(number);
}

// The value under first when that key is present, else under second.
QJsonValue eitherKey(const QJsonObject &object, const QString &first, const QString &second)
{
    // Presence decides, not usability: {"prompt_tokens": null, "input_tokens": 5} yields the null,
    // which then counts as 0.
    return object.contains(first) ? object.value(first) : object.value(second);
}

} // namespace

std::optional<AIUsage> parseAIUsage(const QJsonObject &reply)
{
    const QJsonValue usageValue = reply.value(QStringLiteral("usage"));
    if (!usageValue.isObject())
        return std::nullopt;
    const QJsonObject usage = usageValue.toObject();
    AIUsage counts;
    counts.promptTokens = integerOrZero(
        eitherKey(usage, QStringLiteral("prompt_tokens"), QStringLiteral("input_tokens")));
    counts.completionTokens = integerOrZero(
        eitherKey(usage, QStringLiteral("completion_tokens"), QStringLiteral("output_tokens")));
    const QJsonValue details = eitherKey(usage, QStringLiteral("completion_tokens_details"),
                                         QStringLiteral("output_tokens_details"));
    if (details.isObject())
        counts.reasoningTokens =
            integerOrZero(details.toObject().value(QStringLiteral("reasoning_tokens")));
    return counts;
}

QString formatAIUsageLine(const QString &label, const QString &effort, const AIUsage &usage)
{
    qint64 share = 0;
    // Keeps zero and negative counts out of the division. With 2 reasoning tokens of 3 completion
    // tokens, 66.67 is cut to 66.
    if (usage.completionTokens >= 1)
        share = static_cast<qint64>(double(usage.reasoningTokens) / double(usage.completionTokens)
                                    * 100.0);
    // One arg() call fills all places in a single pass, so a "%2" inside label is not replaced in
    // turn.
    return QStringLiteral("usage %1 effort=%2 prompt=%3 completion=%4 reasoning=%5 (%6%)")
        .arg(label, effort, QString::number(usage.promptTokens),
             QString::number(usage.completionTokens), QString::number(usage.reasoningTokens),
             QString::number(share));
}

void logAIUsage(const QString &label, const QString &effort, const AIUsage &usage,
                const QString &reportsFolder)
{
    const QString line = formatAIUsageLine(label, effort, usage);
    logInfo(line);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("MM-dd HH:mm:ss"));
    appendAIUsageTrace(stamp + QLatin1Char('\t') + line + QLatin1Char('\n'), reportsFolder);
}

void appendAIUsageTrace(const QString &text, const QString &reportsFolder)
{
    // A relative empty folder would put the trace wherever the process was started.
    if (reportsFolder.isEmpty())
        return;
    QDir().mkpath(reportsFolder);
    const QByteArray path =
        QFile::encodeName(QDir(reportsFolder).filePath(QStringLiteral("usage.log")));
    // O_APPEND makes each write land whole at the end even with other writers, and O_CREAT makes
    // the first record create the file; an existing trace is never truncated.
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const QByteArray bytes = text.toUtf8();
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        // A signal interrupted the call before any byte was written, so the same remainder is
        // tried again.
        if (n < 0 && errno == EINTR)
            continue;
        // Stopping on 0 as well keeps a write that makes no progress from looping for ever.
        if (n <= 0)
            break;
        // A short write moves the start forward, and the next round sends only the rest.
        written += n;
    }
    ::close(fd);
}

} // namespace quorlin::services
