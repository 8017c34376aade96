#include "wiki/wikifoldername.h"

#include "markdown/markdownsyntax.h"

namespace quorlin::wiki {

QString trimmedWikiFolderName(const QString &typed)
{
    return markdown::trimmedSpacesAndTabs(typed);
}

std::optional<WikiFolderNameProblem> wikiFolderNameProblem(const QString &typed)
{
    const QString name = trimmedWikiFolderName(typed);
    if (name.isEmpty())
        return WikiFolderNameProblem::empty;
    if (name == u"." || name == u"..")
        return WikiFolderNameProblem::dotName;
    for (QChar c : name) {
        if (c == u'/' || c == u'\\')
            return WikiFolderNameProblem::separator;
        if (c == QChar(0) || c == u'\n' || c == u'\r' || c == QChar(0x2028)
            || c == QChar(0x2029) || c == QChar(0x85))
            return WikiFolderNameProblem::lineOrNul;
    }
    if (name.startsWith(u'.'))
        return WikiFolderNameProblem::leadingDot;
    return std::nullopt;
}

QString wikiFolderNameMessage(WikiFolderNameProblem problem)
{
    switch (problem) {
    case WikiFolderNameProblem::empty:
        return QStringLiteral("폴더 이름을 적어 주세요");
    case WikiFolderNameProblem::dotName:
    case WikiFolderNameProblem::leadingDot:
        return QStringLiteral("폴더 이름은 점(.)으로 시작할 수 없어요");
    case WikiFolderNameProblem::separator:
        return QStringLiteral("폴더 이름에는 / 나 \\ 를 쓸 수 없어요");
    case WikiFolderNameProblem::lineOrNul:
        return QStringLiteral("폴더 이름은 한 줄로 적어 주세요");
    }
    return {};
}

QString pickedWikisText(qsizetype pickedCount)
{
    if (pickedCount <= 0)
        return QStringLiteral("고른 위키 없음");
    return QStringLiteral("위키 ") + QString::number(pickedCount) + QStringLiteral("개");
}

bool canCreateWikiFolder(const QString &typedName, qsizetype pickedCount)
{
    return pickedCount > 0 && !wikiFolderNameProblem(typedName);
}

QList<storage::Wiki> pickedWikis(const QList<storage::Wiki> &loaded, const QSet<QString> &picked)
{
    QList<storage::Wiki> out;
    for (const storage::Wiki &wiki : loaded) {
        if (picked.contains(wiki.id))
            out.append(wiki);
    }
    return out;
}

} // namespace quorlin::wiki
