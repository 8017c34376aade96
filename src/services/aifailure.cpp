/*
 * Turns the status and body of a failed chat request into a value, and that value into Korean
 * text. parse() settles on one JSON object and copies typed fields from it, dropping those of the
 * wrong type. errorDescription() later tries the server code and falls back to the status table of
 * the route, so the status decides the text only when the code gives none.
 */
#include "services/aifailure.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace quorlin::services {

namespace {

const QString loginExpired =
    QStringLiteral("로그인이 만료되었어요. 설정에서 다시 로그인해 주세요.");
const QString payloadTooLarge =
    QStringLiteral("내용이 너무 커요. 이미지가 있다면 크기를 줄여 주세요.");
const QString ownKeyHint =
    QStringLiteral("설정 › AI에서 내 OpenAI 키를 넣으면 이어서 쓸 수 있어요.");

std::optional<QString> stringField(const QJsonObject &object, const QString &key)
{
    // A missing key yields an undefined value, so missing, null and numeric fields all end as
    // none, while an empty string counts as present.
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// A JSON number whose value is exactly a whole number that fits in 64 bits.
std::optional<qint64> integerField(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    // Integers are taken from the variant because a double is exact only up to 2^53:
    // 9007199254740993 would come back as 9007199254740992.
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    // For values held as a double, 12.5 fails the trunc test and 1e19 the upper bound. The checks
    // must precede the cast, which is undefined outside the 64-bit range.
    const double number = value.toDouble();
    // 2^63 itself is out of range, hence the strict upper bound.
    if (!std::isfinite(number) || std::trunc(number) != number || number < -9223372036854775808.0
        || number >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(number);
}

// A line break and the server's message in parentheses, or nothing.
QString detailSuffix(const std::optional<QString> &message)
{
    if (!message)
        return QString();
    return QStringLiteral("\n(") + *message + QLatin1Char(')');
}

} // namespace

// Inside the parentheses each name means the parameter, not the member it initialises.
AIFailure::AIFailure(int status, std::optional<QString> code, std::optional<QString> message,
                     std::optional<Quota> quota, bool isProxied)
    : status(status), code(std::move(code)), message(std::move(message)),
      quota(std::move(quota)), isProxied(isProxied)
{
}

std::optional<QString> AIFailure::Quota::usageText() const
{
    // The callers append their own unit, so a figure in a unit named by the server would be
    // mislabelled. The tests are for presence, not value: used 0 with limit 50 gives "0/50".
    if (!used || !limit || unit)
        return std::nullopt;
    return QString::number(*used) + QLatin1Char('/') + QString::number(*limit);
}

AIFailure AIFailure::parse(int status, const QByteArray &body, bool isProxied)
{
    // Stays empty when the body is not a JSON object, which makes every lookup below yield none.
    QJsonObject chosen;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject()) {
        chosen = document.object();
        // A string or missing "error" keeps the top level: {"error":"x","code":"rate_limited"}
        // still yields its code.
        const QJsonValue nested = chosen.value(QStringLiteral("error"));
        // A nested error object replaces the top level entirely; its keys are never merged.
        if (nested.isObject())
            chosen = nested.toObject();
    }
    Quota quota;
    quota.plan = stringField(chosen, QStringLiteral("plan"));
    quota.scope = stringField(chosen, QStringLiteral("scope"));
    quota.used = integerField(chosen, QStringLiteral("used"));
    quota.limit = integerField(chosen, QStringLiteral("limit"));
    quota.unit = stringField(chosen, QStringLiteral("unit"));
    return AIFailure(status, stringField(chosen, QStringLiteral("code")),
                     stringField(chosen, QStringLiteral("message")), quota, isProxied);
}

std::optional<QString> AIFailure::serverCodeMessage() const
{
    if (!code)
        return std::nullopt;
    // Worked out once for the two limit codes below; a missing figure only shortens their text.
    const std::optional<QString> figure = quota ? quota->usageText() : std::nullopt;
    // The figure goes before the full stop: used 1200 and limit 1000 insert " (1200/1000 토큰)", and
    // without a figure the full stop follows the sentence directly.
    if (*code == QLatin1String("quota_exceeded")) {
        const QString month = figure ? QStringLiteral(" (") + *figure + QStringLiteral(" 토큰)")
                                     : QString();
        return QStringLiteral("이번 달 사용량을 다 썼어요") + month
               + QStringLiteral(". 다음 달에 다시 채워지고, 그 전에는 ") + ownKeyHint;
    }
    // The same figure is worded here as a count of requests per day, not tokens per month.
    if (*code == QLatin1String("rate_limited")) {
        const QString day = figure ? QStringLiteral(" (") + *figure + QStringLiteral("회)")
                                   : QString();
        return QStringLiteral("오늘 요청 한도를 넘었어요") + day
               + QStringLiteral(". 내일 다시 채워지고, 그 전에는 ") + ownKeyHint;
    }
    if (*code == QLatin1String("model_not_allowed"))
        return QStringLiteral("현재 플랜에서는 이 모델을 쓸 수 없어요.");
    if (*code == QLatin1String("unauthenticated"))
        return loginExpired;
    if (*code == QLatin1String("payload_too_large"))
        return payloadTooLarge;
    if (*code == QLatin1String("upstream_unreachable"))
        return QStringLiteral("AI 서버에 닿지 못했어요. 잠시 후 다시 시도해 주세요.");
    // A case-sensitive prefix test, so codes that add a suffix to UNAUTHORIZED match too; the
    // codes above must match exactly.
    if (code->startsWith(QLatin1String("UNAUTHORIZED")))
        return loginExpired;
    return std::nullopt;
}

QString AIFailure::proxiedStatusMessage() const
{
    // On this route 403 also means an expired login, whereas ownKeyStatusMessage() reads it as
    // missing model access.
    if (status == 401 || status == 403)
        return loginExpired;
    if (status == 413)
        return payloadTooLarge;
    if (status == 429)
        return QStringLiteral("사용량 한도에 걸렸어요. 잠시 후 다시 시도해 주세요.");
    if (status >= 500 && status <= 599)
        return QStringLiteral("Quorlin 서버에 문제가 있어요. 잠시 후 다시 시도해 주세요.")
               + detailSuffix(message);
    // Status 400 with the message "bad" ends in "(400)." followed by "(bad)" on a new line.
    return QStringLiteral("요청을 처리하지 못했어요(") + QString::number(status)
           + QStringLiteral(").") + detailSuffix(message);
}

QString AIFailure::ownKeyStatusMessage() const
{
    if (status == 401)
        return QStringLiteral("OpenAI API 키가 유효하지 않아요. 설정에서 키를 확인해 주세요.");
    if (status == 403 || status == 404)
        return QStringLiteral("이 키로는 gpt-6-nyra 을 쓸 수 없어요. "
                              "OpenAI 계정에서 모델 접근 권한을 확인해 주세요.")
               + detailSuffix(message);
    if (status == 429)
        return QStringLiteral("OpenAI 사용량 한도에 도달했어요. 잠시 후 다시 시도해 주세요.");
    // Server errors land here too, since this route has no separate 5xx text.
    return QStringLiteral("OpenAI 오류(") + QString::number(status) + QLatin1Char(')')
           + detailSuffix(message);
}

QString AIFailure::errorDescription() const
{
    // The code is more specific than the status: a 429 with quota_exceeded gives the monthly text
    // instead of the general limit text. This holds for both routes.
    if (const std::optional<QString> coded = serverCodeMessage())
        return *coded;
    return isProxied ? proxiedStatusMessage() : ownKeyStatusMessage();
}

} // namespace quorlin::services
