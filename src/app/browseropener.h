#pragma once

#include <QUrl>

namespace quorlin::app {

// Opens url in the user's default browser (the desktop's URL handler). Whether a browser came up
// is not reported: the sign-in simply waits for its callback link. GUI thread.
void openInBrowser(const QUrl &url);

} // namespace quorlin::app
