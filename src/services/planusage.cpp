/*
 * Builds the displayed plan usage from three pieces of JSON whose fields may be missing or of the
 * wrong type. buildPlanUsage() settles the plan id first, then finds the row with that id, and
 * only then fills in limits and counts, so the limits belong to the plan that is shown. An
 * unreadable figure becomes 0; only a missing plan row leaves no result. monthFraction() relies on
 * this, as it takes a limit of 0 for one that is not set.
 */
#include "services/planusage.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorlin::services {

namespace {

// Integers up to 2^53 are exact in a JSON double; beyond that nothing is "exactly" one.
constexpr double maxExactInteger = 9007199254740992.0;

std::optional<qint64> exactInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // 12.0 passes as 12, while 12.5 is refused rather than rounded. The range test also keeps the
    // cast below within qint64.
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > maxExactInteger)
        return std::nullopt;
    return static_cast<qint64>(number);
}

qint64 integerOrZero(const QJsonValue &value)
{
    return exactInteger(value).value_or(0);
}

std::optional<QDateTime> parseInternetDate(const QString &text)
{
    // Qt's ISO parser accepts forms the internet date-time does not (a date alone, no offset),
    // so the shape is checked first: a full date, "T", a time, optional fraction, and an offset.
    static const QRegularExpression withFraction(QStringLiteral(
        R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d+(Z|[+-]\d{2}:\d{2})$)"));
    static const QRegularExpression withoutFraction(QStringLiteral(
        R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(Z|[+-]\d{2}:\d{2})$)"));
    if (!withFraction.match(text).hasMatch() && !withoutFraction.match(text).hasMatch())
        return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    // The patterns look only at digits and separators, so a month 13 matches them and is refused
    // here.
    if (!parsed.isValid())
        return std::nullopt;
    // An offset is folded in: 09:00:00+09:00 becomes 00:00:00 UTC of the same day.
    return parsed.toUTC();
}

} // namespace

std::optional<double> PlanUsage::monthFraction() const
{
    double share = 0;
    // Both sides are cast before dividing, as an integer division would give 0 for every share
    // below the limit. A cost of 250000 against a limit of 1000000 gives 0.25; with a cost limit
    // set, the tokens are not looked at.
    if (monthlyCostLimitMicros > 0)
        share = static_cast<double>(monthCostMicros) / static_cast<double>(monthlyCostLimitMicros);
    else if (monthlyTokenLimit >= 1)
        share = static_cast<double>(monthTokens) / static_cast<double>(monthlyTokenLimit);
    else
        return std::nullopt;
    return std::min(share, 1.0);
}

PlanUsageError PlanUsageError::server(int status, std::optional<QString> message)
{
    PlanUsageError error;
    error.m_kind = Kind::server;
    error.m_status = status;
    error.m_message = std::move(message);
    return error;
}

PlanUsageError PlanUsageError::unreachable()
{
    PlanUsageError error;
    error.m_kind = Kind::unreachable;
    return error;
}

PlanUsageError PlanUsageError::unexpectedShape()
{
    PlanUsageError error;
    error.m_kind = Kind::unexpectedShape;
    return error;
}

QString PlanUsageError::description() const
{
    switch (m_kind) {
    case Kind::server: {
        QString text = QStringLiteral("사용량을 읽지 못했어요(%1).").arg(m_status);
        // The message is appended after arg() has run, so a "%1" inside it stays as it is.
        if (m_message)
            text += QStringLiteral("\n(") + *m_message + QLatin1Char(')');
        return text;
    }
    case Kind::unreachable:
        return QStringLiteral("사용량을 읽지 못했어요. 네트워크를 확인해 주세요.");
    case Kind::unexpectedShape:
        break;
    }
    return QStringLiteral("사용량 응답을 해석하지 못했어요.");
}

bool PlanUsageError::operator==(const PlanUsageError &other) const
{
    return m_kind == other.m_kind && m_status == other.m_status && m_message == other.m_message;
}

qint64 jsonInteger(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return 0;
        // Truncation drops the fraction on both sides of zero: 2.7 gives 2 and -2.7 gives -2.
        const double truncated = std::trunc(number);
        // The cast of a double beyond the range of qint64 is undefined; such a figure is nonsense.
        if (std::fabs(truncated) >= 9.2e18)
            return 0;
        return static_cast<qint64>(truncated);
    }
    if (!value.isString())
        return 0;
    const QString text = value.toString();
    qsizetype start = 0;
    if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')))
        start = 1;
    // A lone sign has no digits and counts as 0, like the empty string.
    if (start == text.size())
        return 0;
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return 0;
    }
    bool ok = false;
    const qint64 number = text.toLongLong(&ok, 10);
    // ok is false when the digits exceed qint64, so 9223372036854775808 gives 0.
    return ok ? number : 0;
}

std::optional<PlanUsage> buildPlanUsage(const QJsonArray &plans, const QJsonObject &profile,
                                        const QJsonObject &usage, const QDateTime &now)
{
    PlanUsage result;
    const QJsonValue planIdValue = profile.value(QStringLiteral("plan_id"));
    result.planId = planIdValue.isString() ? planIdValue.toString() : QStringLiteral("free");

    const QJsonValue expiryValue = profile.value(QStringLiteral("plan_expires_at"));
    if (expiryValue.isString()) {
        result.expiresAt = parseInternetDate(expiryValue.toString());
        // The comparison is strict: a plan that expires exactly at now still counts. A date that
        // cannot be parsed leaves expiresAt empty and the plan as it was. After a downgrade
        // expiresAt keeps the past date.
        if (result.expiresAt && *result.expiresAt < now) {
            result.planId = QStringLiteral("free");
            result.isDowngraded = true;
        }
    }

    QJsonObject plan;
    bool found = false;
    for (const QJsonValue &row : plans) {
        // toObject() of a row that is not an object is empty, so its id is undefined and the row
        // is passed over. The first matching row wins.
        const QJsonValue id = row.toObject().value(QStringLiteral("id"));
        if (row.isObject() && id.isString() && id.toString() == result.planId) {
            plan = row.toObject();
            found = true;
            break;
        }
    }
    if (!found)
        return std::nullopt;

    const QJsonValue name = plan.value(QStringLiteral("name"));
    result.planName = name.isString() ? name.toString() : result.planId;
    result.monthlyTokenLimit = integerOrZero(plan.value(QStringLiteral("monthly_token_limit")));
    result.dailyRequestLimit = integerOrZero(plan.value(QStringLiteral("daily_request_limit")));
    // Costs go through jsonInteger(), which also reads strings and truncates fractions, while the
    // token and request figures must be exact JSON numbers: "12" as a string is 12 for a cost but
    // 0 for a token limit.
    result.monthlyCostLimitMicros = jsonInteger(plan.value(QStringLiteral("monthly_cost_limit_micros")));

    result.monthTokens = integerOrZero(usage.value(QStringLiteral("month_tokens")));
    result.dayRequests = integerOrZero(usage.value(QStringLiteral("day_requests")));
    result.monthCostMicros = jsonInteger(usage.value(QStringLiteral("month_cost_micros")));
    return result;
}

} // namespace quorlin::services
