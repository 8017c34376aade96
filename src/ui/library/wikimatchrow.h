#pragma once

#include "search/searchresult.h"
#include "ui/library/listbuttonrow.h"

namespace quorlin::ui::design {
class PaddedLabel;
} // namespace quorlin::ui::design

namespace quorlin::ui::library {

// A wiki page found for the search: the "위키" badge, title, summary, "메모 N개" and a chevron
// on the soft accent fill.
//
// Threads: GUI thread only.
class WikiMatchRow : public ListButtonRow {
    Q_OBJECT

public:
    explicit WikiMatchRow(const search::WikiSearchResult &match, QWidget *parent = nullptr);
    design::PaddedLabel *titleLabel() const { return m_title; }
    design::PaddedLabel *countLabel() const { return m_count; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    design::PaddedLabel *m_title = nullptr;
    design::PaddedLabel *m_count = nullptr;
};

} // namespace quorlin::ui::library
