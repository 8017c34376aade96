#pragma once

#include <QUrl>

namespace quorlin::app {

// Opens url in the user's default browser (the desktop's URL handler). False when the desktop
// could start nothing for it (no browser, no URL handler). GUI thread.
bool openInBrowser(const QUrl &url);

} // namespace quorlin::app
