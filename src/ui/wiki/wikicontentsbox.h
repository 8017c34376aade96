#pragma once

#include "wiki/wikidocument.h"

#include <QList>
#include <QWidget>

namespace quorlin::ui::wiki {

// The contents box of a wiki page: "목차" over the numbered section titles, on a raised rounded
// fill.
//
// Threads: GUI thread only.
class WikiContentsBox : public QWidget {
    Q_OBJECT

public:
    explicit WikiContentsBox(const QList<quorlin::wiki::WikiDocument::Section> &sections, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorlin::ui::wiki
