#include "app/browseropener.h"

#include <QDesktopServices>

namespace quorlin::app {

bool openInBrowser(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace quorlin::app
