#include "app/browseropener.h"

#include "platform/log.h"

#include <QDesktopServices>

namespace quorlin::app {

void openInBrowser(const QUrl &url)
{
    if (!QDesktopServices::openUrl(url))
        logInfo(QStringLiteral("The desktop found no browser for the sign-in address"));
}

} // namespace quorlin::app
