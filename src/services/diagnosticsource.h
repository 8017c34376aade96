#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace quorlin::services {

// One diagnostic of the application as the system reports it: its metadata and its own JSON
// representation, which the reporter stores without the fields it must not keep.
struct Diagnostic {
    QString appVersion;
    QString buildVersion;
    QString osVersion;
    QString deviceType;
    QByteArray json;
};

// One delivery's diagnostics by kind; a kind with nothing to report is an empty list.
struct DiagnosticPayload {
    QList<Diagnostic> crashes;
    QList<Diagnostic> hangs;
    QList<Diagnostic> cpuExceptions;
    QList<Diagnostic> diskWriteExceptions;
};

// Where diagnostic payloads come from. Linux has no system feed of them, so each source is a
// piece of the program that notices trouble (see CrashMarkerSource); tests feed their own.
class DiagnosticSource {
public:
    using Delivery = std::function<void(const QList<DiagnosticPayload> &payloads)>;

    virtual ~DiagnosticSource() = default;
    // Starts delivering to deliver, which may be called at once on the calling thread or later
    // on a thread of the source's choosing, as often as the source has something.
    virtual void subscribe(Delivery deliver) = 0;
};

} // namespace quorlin::services
