#pragma once

#include "wiki/promotionchoices.h"
#include "wiki/wikipromotion.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace quorlin::wiki {

// The promotion request of the sheet's choices: one destination per key of the effective
// assignment with the memos that carry it. The order of the destinations and of the memos in
// each follows the hash tables and means nothing.
QList<WikiPromotionRequest::Destination> promotionDestinations(const PromotionChoices &choices);

// One destination: an existing page with the routing score of each memo that has one for it;
// or a new page titled with its recorded title, trimmed, or its topic key when that is blank.
WikiPromotionRequest::Destination
promotionDestination(const PromotionChoices &choices, const QString &key, const QStringList &sourceIds,
                     const QHash<QString, QHash<QString, double>> &scores);

} // namespace quorlin::wiki
