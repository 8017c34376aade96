#pragma once

#include "storage/wiki.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace quorlin::ui::wiki {

// The rows of the wiki list in the order shown: one row per visible page, with its link count
// and whether it needs attention. setPages() brings the rows to a new list with the fewest
// changes: pages that went are removed, new ones inserted, pages that moved are moved and pages
// whose data changed report only their own row; the model is never reset.
//
// Threads: GUI thread only.
class WikiRowsModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1, // QString
        RelatedCountRole,          // int
        NeedsAttentionRole,        // bool
        FolderRole,                // QString, empty outside every folder
    };

    // One shown page.
    struct Row {
        storage::Wiki wiki;
        int relatedCount = 0;
        bool needsAttention = false;
        bool operator==(const Row &) const = default;
    };

    explicit WikiRowsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<Row> &rows() const { return m_rows; }
    // The row of wikiId; -1 when it is not shown.
    int rowOf(const QString &wikiId) const;

    // Brings the rows to pages (in this order; ids unique), with relatedCounts by id (missing: 0)
    // and the ids that need attention.
    void setPages(const QList<storage::Wiki> &pages, const QHash<QString, int> &relatedCounts,
                  const QSet<QString> &attentionIds);

private:
    QList<Row> m_rows;
};

} // namespace quorlin::ui::wiki
