#include "workspace/memorowroles.h"

namespace quorlin::workspace {

QVariant MemoRowRoles::data(const storage::Source &memo, int role)
{
    switch (role) {
    case Qt::DisplayRole:
        return memo.displayTitle();
    case id:
        return memo.id;
    case source:
        return QVariant::fromValue(memo);
    default:
        return {};
    }
}

QHash<int, QByteArray> MemoRowRoles::names(QHash<int, QByteArray> names)
{
    names.insert(id, "id");
    names.insert(source, "source");
    return names;
}

} // namespace quorlin::workspace
