#pragma once

#include <QHash>
#include <QString>
#include <QUrl>

// The sign-in callback link. The authentication service redirects the browser to the callback
// page on the application's web domain, which hands the service's parameters ("code", or
// "error", "error_code", "error_description") on to a link of the "quorlin" scheme; the desktop
// entry makes that link reach the program as a command-line argument. Pure functions; any thread.
namespace quorlin::services {

namespace authlink {
inline const QString scheme = QStringLiteral("quorlin");
inline const QString host = QStringLiteral("auth");
inline const QString path = QStringLiteral("/callback");
// The page the authentication service redirects to ("redirect_to" of the authorize address).
inline const QString webCallbackAddress = QStringLiteral("https://quorlin.app/auth/callback");
} // namespace authlink

// True when url's scheme is exactly "quorlin" (whatever its host and path).
bool hasAppScheme(const QUrl &url);

// True for the one link the program acts on: "quorlin://auth/callback", with any query or
// fragment. Any other link reaching the program from outside is ignored.
bool isAuthCallbackLink(const QUrl &url);

// The name=value pairs of a link's raw (still percent-encoded) query or fragment, without its
// leading "?" or "#". Empty pieces and leading "=" of a piece are skipped; a piece is cut at its
// first "=" (no "=" gives the empty value); names are verbatim; values are percent-decoded and
// then "+" becomes a space, but a value with a malformed escape is kept raw. A later name wins.
QHash<QString, QString> linkParameters(const QString &text);

// The parameters of a link's fragment and query joined; for a name in both, the fragment wins.
QHash<QString, QString> linkParametersOf(const QUrl &url);

} // namespace quorlin::services
