#pragma once

#include "services/diagnosticsource.h"

#include <optional>

namespace quorlin::services {

// The Linux source of crash diagnostics. A fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT) makes a handler write a small marker file (the versions of this run, the signal and
// the time) and then lets the signal's default action end the process; the handler does nothing
// else, since only a few system calls are safe there. At the next launch subscribe() turns the
// marker into a crash diagnostic and removes it.
//
// Threads: subscribe() and takeMarker() from any thread; the handler is process-wide.
class CrashMarkerSource : public DiagnosticSource {
public:
    // markerPath: where the handler leaves its marker (see markerPathIn()).
    explicit CrashMarkerSource(QString markerPath);

    // "crash-marker" in supportFolder, the support folder of the data locations.
    static QString markerPathIn(const QString &supportFolder);

    // Installs the handler for this run, then delivers the crash of an earlier run, if any, at
    // once on the calling thread.
    void subscribe(Delivery deliver) override;

    // The crash the marker records, removing the marker; none when there is no marker or it
    // records no signal (such a marker is removed too).
    std::optional<Diagnostic> takeMarker() const;

    // Points the fatal-signal handler at markerPath (replacing an earlier one). The versions
    // written into a marker are read now, since the handler cannot compute anything.
    static void installHandler(const QString &markerPath);
    // Puts back the signal actions that were there before installHandler.
    static void removeHandler();

private:
    QString m_markerPath;
};

} // namespace quorlin::services
