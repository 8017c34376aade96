#pragma once

#include "platform/result.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace quorlin::services {

// The user's plan and its use, for the account settings. For display only: nothing enforces the
// limits here. A plain value; any thread.
struct PlanUsage {
    QString planId = QStringLiteral("free");
    QString planName;
    qint64 monthlyTokenLimit = 0;
    qint64 monthlyCostLimitMicros = 0;
    qint64 dailyRequestLimit = 0;
    qint64 monthTokens = 0;
    qint64 dayRequests = 0;
    qint64 monthCostMicros = 0;
    std::optional<QDateTime> expiresAt;
    // The profile's plan has expired, so the free plan is shown instead.
    bool isDowngraded = false;

    // The used share of the month: cost against the cost limit when there is one, else tokens
    // against the token limit; capped at 1.0 from above; none when neither limit is set.
    std::optional<double> monthFraction() const;

    bool operator==(const PlanUsage &other) const = default;
};

// Why the plan usage could not be read.
class PlanUsageError : public QuorlinError {
public:
    enum class Kind { server, unreachable, unexpectedShape };

    PlanUsageError() = default;
    static PlanUsageError server(int status, std::optional<QString> message);
    static PlanUsageError unreachable();
    static PlanUsageError unexpectedShape();

    Kind kind() const { return m_kind; }
    int status() const { return m_status; }
    const std::optional<QString> &message() const { return m_message; }

    // "사용량을 읽지 못했어요(<status>)." with the server's message on a second line in
    // parentheses; the network and shape cases have fixed sentences.
    QString description() const override;

    bool operator==(const PlanUsageError &other) const;

private:
    Kind m_kind = Kind::unexpectedShape;
    int m_status = 0;
    std::optional<QString> m_message;
};

// A JSON number that is exactly an integer is taken; another number is truncated toward zero; a
// string of an optional sign and decimal digits is read (0 when empty, other characters, or
// overflow); anything else gives 0.
qint64 jsonInteger(const QJsonValue &value);

// Combines the plan rows, the user's profile row and the usage row. The profile's "plan_id"
// (default "free") selects the plan unless "plan_expires_at" (ISO 8601, with or without
// fractional seconds) lies before now, which falls back to "free". None when no plan row has
// that id.
std::optional<PlanUsage> buildPlanUsage(const QJsonArray &plans, const QJsonObject &profile,
                                        const QJsonObject &usage, const QDateTime &now);

} // namespace quorlin::services
