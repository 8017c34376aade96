#pragma once

#include <QString>
#include <QWidget>

namespace quorlin::ui::design {

class CopyField;
class SpacedText;

// What the user is told when no file manager opened a folder: message in the danger colour,
// wrapped, over the folder's path in a CopyField ("폴더 경로", with "경로 복사"). Every
// "파일 관리자에서 보기" tells it so: the storage settings under their path line, a folder's menu
// in an alert of its own (revealFolder).
//
// Threads: GUI thread only.
class FolderNotOpened : public QWidget {
    Q_OBJECT

public:
    // "파일 관리자를 열지 못했어요. 아래 경로를 복사해 파일 관리자에서 열어 주세요."
    static const QString message;
    static const QString copyPathText; // "경로 복사"
    static const QString pathName;     // "폴더 경로", the field's accessible name

    // path is shown with the platform's separators.
    explicit FolderNotOpened(const QString &path, QWidget *parent = nullptr);

    void setPath(const QString &path);
    SpacedText *messageLabel() const { return m_message; }
    CopyField *pathField() const { return m_path; }

private:
    SpacedText *m_message;
    CopyField *m_path;
};

} // namespace quorlin::ui::design
