/*
 * Passes the compile-time relative and build-tree paths of the bridge module to
 * privateModulePath(), which picks between them for the given or running program's folder.
 */
#include "search/tokenizerbridgepath.h"

#include "search/privatemodulepath.h"

namespace quorlin::search {

QString tokenizerBridgePath(const QString &executableDirectory)
{
    return privateModulePath(executableDirectory, QStringLiteral(QUORLIN_TOKENIZER_BRIDGE_FROM_BINDIR),
                             QStringLiteral(QUORLIN_TOKENIZER_BRIDGE_IN_BUILD_TREE));
}

QString tokenizerBridgePath()
{
    return tokenizerBridgePath(runningProgramDirectory());
}

} // namespace quorlin::search
