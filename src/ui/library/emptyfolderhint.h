#pragma once

#include <QWidget>

namespace quorlin::ui::design {
class PaddedLabel;
} // namespace quorlin::ui::design

namespace quorlin::ui::library {

// "비어 있어요. 메모를 여기로 끌어다 놓으세요." in the body of an expanded empty folder.
//
// Threads: GUI thread only.
class EmptyFolderHint : public QWidget {
    Q_OBJECT

public:
    explicit EmptyFolderHint(QWidget *parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    design::PaddedLabel *m_label;
};

} // namespace quorlin::ui::library
