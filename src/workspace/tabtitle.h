#pragma once

#include "workspace/approute.h"

#include <QString>

namespace quorlin::workspace {

// The caption of a route from what the route itself carries; reads nothing and never fails:
// home "새 대화", compose "새 메모", chat "대화", convos "전체 대화", wiki "전체 위키";
// memories: all "전체 메모", today "오늘", inbox "폴더 밖 메모", a folder its last path
// component (an empty path gives the empty text); source the memo's display title, or "메모"
// when that is blank; wikiDetail the page title, or "위키" when it is blank. Blank means empty
// after trimming white space and line breaks; a text that is not blank is used untrimmed.
QString tabTitle(const AppRoute &route);

} // namespace quorlin::workspace
