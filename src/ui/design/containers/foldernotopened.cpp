/*
 * Builds a column with a wrapped, danger-coloured message above a copyable path field. The
 * constructor creates both parts and ends in setPath, so the first path and later ones reach the
 * field the same way.
 */
#include "ui/design/containers/foldernotopened.h"

#include "platform/threading.h"
#include "ui/design/controls/copyfield.h"
#include "ui/design/labels/spacedtext.h"
#include "ui/design/theme/appearance.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"

#include <QDir>
#include <QVBoxLayout>

namespace quorlin::ui::design {

const QString FolderNotOpened::message =
    QStringLiteral("파일 관리자를 열지 못했어요. 아래 경로를 복사해 파일 관리자에서 열어 주세요.");
const QString FolderNotOpened::copyPathText = QStringLiteral("경로 복사");
const QString FolderNotOpened::pathName = QStringLiteral("폴더 경로");

FolderNotOpened::FolderNotOpened(const QString &path, QWidget *parent) : QWidget(parent)
{
    Q_ASSERT(isGuiThread());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_message = new SpacedText(message, designFont(11), 17.05, [] { return AppTheme::danger.toColor(); });
    // The colour is given as a function, so a repaint is enough to let the label take the new
    // scheme's colour.
    connect(&Appearance::shared(), &Appearance::schemeChanged, m_message, qOverload<>(&QWidget::update));
    column->addWidget(m_message);
    m_path = new CopyField(pathName, copyPathText);
    column->addWidget(m_path);
    setPath(path);
}

void FolderNotOpened::setPath(const QString &path)
{
    // On Windows C:/a/b becomes C:\a\b; where the native separator is already a slash, the path
    // stays unchanged.
    m_path->setText(QDir::toNativeSeparators(path));
}

} // namespace quorlin::ui::design
