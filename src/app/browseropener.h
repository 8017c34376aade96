#pragma once

#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>

namespace quorlin::platform {
class DelayedCalls;
}

namespace quorlin::app {

// How an address is handed to the desktop; the defaults are the program's.
struct BrowserLaunch {
    // The desktop's URL handler, looked up on PATH unless it is a path.
    QString program = QStringLiteral("xdg-open");
    // How long the handler may take to say how it went. One that runs on (a browser started in
    // the foreground, a handler waiting for something) counts as not having opened the address,
    // so the user is not left waiting for a page that may never come.
    std::chrono::milliseconds patience{5000};
    platform::DelayedCalls *clock = nullptr; // null: the Qt timers
};

// Hands url to the desktop's URL handler and calls done exactly once on the GUI thread, possibly
// before this returns: true when the handler exited with status 0; false when it could not be
// started, exited with another status (xdg-open's 3: no browser found), crashed, or had not
// exited after the patience. A handler still running then is left alone (it is ended only with
// the program) and its later exit changes nothing. Logs why an address was not opened, never
// the address itself (a sign-in address carries a challenge). GUI thread.
void openInBrowser(const QUrl &url, std::function<void(bool opened)> done, const BrowserLaunch &launch = {});

// openInBrowser with the program's launch, for a local folder: the one way every
// "파일 관리자에서 보기" opens its folder (a design::OpenFolder). GUI thread.
void openInFileManager(const QUrl &folder, std::function<void(bool opened)> done);

} // namespace quorlin::app
