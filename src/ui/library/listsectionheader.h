#pragma once

#include <QWidget>

namespace quorlin::ui::design {
class PaddedLabel;
} // namespace quorlin::ui::design

namespace quorlin::ui::library {

// A list section's title and number.
//
// Threads: GUI thread only.
class ListSectionHeader : public QWidget {
    Q_OBJECT

public:
    ListSectionHeader(const QString &title, int count, QWidget *parent = nullptr);
    design::PaddedLabel *titleLabel() const { return m_title; }
    design::PaddedLabel *countLabel() const { return m_count; }

private:
    design::PaddedLabel *m_title = nullptr;
    design::PaddedLabel *m_count = nullptr;
};

} // namespace quorlin::ui::library
