/*
 * Turns a model state into the text shown to the user and compares two states. The text takes its
 * number from percent, which relies on clampedProgress, while equality reads the raw fraction:
 * 0.451 and 0.452 both show 45% yet differ.
 */
#include "search/modelstatus.h"

#include <algorithm>
#include <cmath>

namespace quorlin::search {

double ModelStatus::clampedProgress() const
{
    // Needed before the clamp, which would pass a NaN on to percent's integer cast; infinity also
    // becomes 0, not 1.
    if (!std::isfinite(m_progress))
        return 0.0;
    return std::clamp(m_progress, 0.0, 1.0);
}

int ModelStatus::percent() const
{
    // The cast truncates toward zero; after clamping the value lies in 0…100.
    return static_cast<int>(clampedProgress() * 100.0);
}

QString ModelStatus::displayText() const
{
    switch (m_kind) {
    case Kind::downloading:
        return QStringLiteral("검색 준비 중\u2026 %1%").arg(percent());
    case Kind::refining:
        return QStringLiteral("검색 준비됨 \u00B7 마저 받는 중 %1%").arg(percent());
    case Kind::idle:
    case Kind::loading:
        return QStringLiteral("검색 준비 중\u2026");
    case Kind::ready:
        return QStringLiteral("검색 준비됨");
    case Kind::failed:
        return QStringLiteral("검색을 쓸 수 없어요");
    }
    return {};
}

bool operator==(const ModelStatus &a, const ModelStatus &b)
{
    if (a.m_kind != b.m_kind)
        return false;
    if (!a.hasProgress())
        return true;
    return a.m_progress == b.m_progress || (std::isnan(a.m_progress) && std::isnan(b.m_progress));
}

} // namespace quorlin::search
