#pragma once

#include "app/modelinstaller.h"

#include <QStringList>

#include <mutex>

namespace quorlin::app::testing {

// One attempt's outcome, in the order the attempts happen.
enum class Outcome { installed, manifestFails, installFails, noSpace };

// An installer that plays its outcomes in order and records what it was asked.
class ScriptedInstaller : public ModelInstaller {
public:
    QList<Outcome> outcomes;
    std::optional<QString> installed;
    bool withReranker = false;
    qint64 bytes = 999999;
    QList<double> progress;        // reported during a successful install, before ready
    bool reportsReady = false;     // calls the ready action while installing
    bool hasManifestUrl = true;

    QUrl manifestUrl() const override
    {
        return hasManifestUrl ? QUrl(QStringLiteral("http://127.0.0.1:1/manifest.json")) : QUrl();
    }
    Result<Manifest, Failure> fetchManifest(const QUrl &) override
    {
        record(QStringLiteral("fetch"));
        if (current() == Outcome::manifestFails) {
            ++m_attempt;
            return fail(Failure::network(QStringLiteral("refused")));
        }
        Manifest manifest;
        manifest.model = {QStringLiteral("m2"), QUrl(QStringLiteral("http://127.0.0.1:1/m2.zip")),
                          QString(), bytes};
        if (withReranker)
            manifest.reranker = processing::ModelBundle{
                QStringLiteral("r1"), QUrl(QStringLiteral("http://127.0.0.1:1/r1.zip")), QString(), 1};
        return manifest;
    }
    QString modelsFolder() const override { return QStringLiteral("/models"); }
    std::optional<QString> installedVersion() const override { return installed; }
    Result<void, Failure> installAll(const Manifest &,
                                     const processing::ModelDownloader::ReadyAction &ready,
                                     const processing::ModelDownloader::ProgressHandler &report) override
    {
        record(QStringLiteral("install"));
        const Outcome outcome = current();
        ++m_attempt;
        if (outcome == Outcome::noSpace)
            return fail(Failure::notEnoughSpace(5'000'000'000, 1'000'000'000));
        if (outcome == Outcome::installFails)
            return fail(Failure::serverStatus(500, QStringLiteral("busy")));
        for (double fraction : progress)
            report(fraction);
        if (reportsReady)
            ready();
        return {};
    }
    void cancel() override { record(QStringLiteral("cancel")); }

    QStringList calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    Outcome current() const { return m_attempt < outcomes.size() ? outcomes[m_attempt] : Outcome::installed; }
    void record(const QString &call)
    {
        std::lock_guard lock(m_mutex);
        m_calls.append(call);
    }

    int m_attempt = 0;
    mutable std::mutex m_mutex;
    QStringList m_calls;
};

} // namespace quorlin::app::testing
