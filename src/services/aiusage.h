#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The token use of AI chat-completions answers: every answer (or stream event) that reports a
// "usage" object leaves one line in the system log and one record in the trace file "usage.log"
// in the reports folder. Nothing in the program reads the trace back.
//
// Threads: any thread. The engines append concurrently; each record is one write() to a file
// opened for appending, so records never interleave and none is lost.
namespace quorlin::services {

struct AIUsage {
    qint64 promptTokens = 0;
    qint64 completionTokens = 0;
    qint64 reasoningTokens = 0;

    friend bool operator==(const AIUsage &, const AIUsage &) = default;
};

// The counts of a decoded reply object; none when "usage" is missing or not an object (null
// included). Accepts "prompt_tokens"/"completion_tokens"/"completion_tokens_details" and, when
// those keys are absent, "input_tokens"/"output_tokens"/"output_tokens_details". A present key
// decides even when its value is unusable: a value that is not an integer counts as 0.
std::optional<AIUsage> parseAIUsage(const QJsonObject &reply);

// "usage <label> effort=<effort> prompt=<p> completion=<c> reasoning=<r> (<share>%)", the share
// being reasoning ÷ completion × 100 truncated toward zero, or 0 when completion is below 1.
QString formatAIUsageLine(const QString &label, const QString &effort, const AIUsage &usage);

// Writes "[Quorlin] " + the usage line to the system log and appends the record
// "MM-dd HH:mm:ss\t<usage line>\n" (local time) to the trace file in reportsFolder (the reports
// folder of the data locations the caller was given). Never fails toward the caller.
void logAIUsage(const QString &label, const QString &effort, const AIUsage &usage,
                const QString &reportsFolder);

// Appends text to "usage.log" in reportsFolder, creating the folder and the file when missing.
// Every error is ignored: the trace is lost and the AI call goes on. An existing file is never
// truncated. An empty reportsFolder writes nothing.
void appendAIUsageTrace(const QString &text, const QString &reportsFolder);

} // namespace quorlin::services
