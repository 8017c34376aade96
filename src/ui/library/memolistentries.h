#pragma once

#include "ui/library/memolistcontent.h"
#include "ui/library/rangedlistmodel.h"

#include <QStringList>

#include <optional>

namespace quorlin::ui::library {

// One shown row of the memo list: its entry and the screen state its widget shows.
struct MemoListRow {
    MemoListEntry entry;
    bool selecting = false;
    bool checked = false;
    QStringList wikiTitles; // memo rows: the pages the memo is filed in
    QString search;         // the chat row: the applied search
    // Memo rows: the body head of the preview (LibraryModel::bodyHead); none while unread.
    std::optional<std::optional<QString>> bodyHead;

    // The row's identity across lists: the memo id, or the kind with the folder path, wiki id or
    // section title.
    QString key() const;
    bool operator==(const MemoListRow &other) const;
};

// The memo list's rows in display order, for the list view, which builds a widget only for
// the rows in sight and replaces only those a change touches: setRows() announces removed,
// inserted and changed ranges (RangedListModel); resetRows() replaces everything (a new row
// form, such as the compact rows). The rows' entries point into the lists of the content they
// were made from; the model keeps that content's lists for as long as it holds the rows.
//
// Threads: GUI thread only.
class MemoListEntries : public RangedListModel<MemoListRow> {
    Q_OBJECT

public:
    explicit MemoListEntries(QObject *parent = nullptr) : RangedListModel(parent) {}

    // Display: the row's key.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    const MemoListRow &row(int index) const { return m_rows.at(index); }
    const QList<MemoListRow> &rows() const { return m_rows; }
    // rows' entries point into content's lists.
    void setRows(const QList<MemoListRow> &rows, const MemoListContent &content);
    void resetRows(const QList<MemoListRow> &rows, const MemoListContent &content);

private:
    // The lists the rows point into; those of the rows before a change stay until it is done.
    QList<storage::PackedSource> m_memos;
    QList<search::WikiSearchResult> m_wikis;
};

} // namespace quorlin::ui::library
