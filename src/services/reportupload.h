#pragma once

#include "services/cancellationtoken.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quorlin::services {

// Posts a report (usage counters or a diagnostic) to the hosted backend at path (for example
// "functions/v1/usage-report") with an idle time-out of 20 seconds. The backend's public key goes
// in both "apikey" and "Authorization: Bearer"; the user's sign-in plays no part. Returns the
// HTTP status, or none when no answer came (network failure, time-out, cancellation). Logs
// nothing: report uploads are silent.
//
// Threads: any thread; blocks until the answer is in.
std::optional<int> postReport(const QString &path, const QByteArray &body,
                              const CancellationToken &token = {});

// A report switch of the user defaults: on when absent or not a boolean.
bool isReportSwitchOn(const QString &settingsKey);

} // namespace quorlin::services
