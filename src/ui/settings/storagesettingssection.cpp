#include "ui/settings/storagesettingssection.h"

#include "app/browseropener.h"
#include "platform/threading.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/appearance.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/containers/foldernotopened.h"
#include "ui/design/labels/spacedtext.h"
#include "ui/settings/settingsrows.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QMessageBox>
#include <QBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace quorlin::ui::settings {

using design::AppTheme;

const QString StorageSettingsSection::confirmTitle = QStringLiteral("이 컴퓨터의 Quorlin 자료를 모두 지울까요?");
const QString StorageSettingsSection::confirmButtonText = QStringLiteral("모두 지우고 닫기");
const QString StorageSettingsSection::leftoverTitle = QStringLiteral("지우지 못한 항목이 있어요");

QString StorageSettingsSection::confirmMessage(const QString &dataRoot)
{
    return QStringLiteral("되돌릴 수 없어요. ") + QDir::toNativeSeparators(dataRoot)
        + QStringLiteral(" 의 파일도 함께 지워져요. 서버의 계정은 그대로라, 지우려면 계정 삭제를 따로 눌러 주세요.");
}

StorageSettingsSection::StorageSettingsSection(Setup setup, QWidget *parent)
    : design::QuorlinSettingsSection(QStringLiteral("저장소"), {}, parent), m_setup(std::move(setup))
{
    Q_ASSERT(isGuiThread());
    if (!m_setup.openFolder)
        // The launcher's answer, which QDesktopServices does not give: a desktop without a
        // file manager is told, not left with a button that does nothing.
        m_setup.openFolder = &app::openInFileManager;
    if (!m_setup.quit)
        m_setup.quit = &StorageSettingsSection::endProgram;

    addRow(new design::QuorlinSettingsRow(std::nullopt, QStringLiteral("메모 원본과 정리본, 위키가 이 폴더에 파일로 저장돼요."),
                                          true, nullptr));
    m_path = new PathField(m_setup.dataRoot);
    m_reveal = new design::QuorlinButton(QStringLiteral("파일 관리자에서 보기"), design::QuorlinButtonStyle::outline(12.5));
    connect(m_reveal, &QAbstractButton::clicked, this, &StorageSettingsSection::reveal);
    QWidget *pathLine = settingsLine({m_path, m_reveal}, 10);
    static_cast<QBoxLayout *>(pathLine->layout())->setStretch(0, 1);
    auto *pathBlock = new QWidget;
    auto *pathColumn = new QVBoxLayout(pathBlock);
    pathColumn->setContentsMargins(0, 0, 0, 0);
    pathColumn->setSpacing(8);
    pathColumn->addWidget(pathLine);
    m_revealFailure = new design::FolderNotOpened(m_setup.dataRoot);
    pathColumn->addWidget(m_revealFailure);
    showRevealFailure(false);
    addRow(new design::QuorlinSettingsRow(std::nullopt, std::nullopt, false, spanningRow(pathBlock)));

    m_erase = new design::QuorlinButton(QStringLiteral("모두 지우기"), design::QuorlinButtonStyle::danger(12.5));
    m_erase->setEnabled(static_cast<bool>(m_setup.eraseAllLocalData));
    connect(m_erase, &QAbstractButton::clicked, this, &StorageSettingsSection::confirmErase);
    addRow(new design::QuorlinSettingsRow(
        QStringLiteral("모든 데이터 지우기"),
        QStringLiteral("메모·정리본·위키·대화·설정, 로그인과 내 키까지 이 컴퓨터에서 지우고 앱을 닫아요. 검색 모델은 남겨요."),
        false, m_erase));
}

void StorageSettingsSection::reveal()
{
    m_setup.openFolder(QUrl::fromLocalFile(m_setup.dataRoot), [self = QPointer<StorageSettingsSection>(this)](bool opened) {
        if (self)
            self->showRevealFailure(!opened);
    });
}

void StorageSettingsSection::showRevealFailure(bool failed)
{
    m_revealFailure->setVisible(failed);
}

design::SpacedText *StorageSettingsSection::revealFailureLabel() const
{
    return m_revealFailure->messageLabel();
}

design::CopyField *StorageSettingsSection::revealPathField() const
{
    return m_revealFailure->pathField();
}

void StorageSettingsSection::endProgram()
{
    // The data under every window is gone, so no window may stay: an ordinary quit is cancelled
    // by the first window that refuses its close (the main window hides itself instead). Every
    // top-level window is hidden, then the event loop is told to end, which nothing can refuse;
    // the quit's ended steps (platform::QuitSteps) still run.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows)
        window->hide();
    QCoreApplication::exit(0);
}

void StorageSettingsSection::confirmErase()
{
    if (m_dialog || !m_setup.eraseAllLocalData)
        return;
    m_dialog = new QMessageBox(QMessageBox::Warning, confirmTitle, confirmTitle, QMessageBox::NoButton, this);
    m_dialog->setInformativeText(confirmMessage(m_setup.dataRoot));
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *erase = m_dialog->addButton(confirmButtonText, QMessageBox::DestructiveRole);
    m_dialog->addButton(QStringLiteral("취소"), QMessageBox::RejectRole);
    connect(m_dialog, &QMessageBox::buttonClicked, this, [this, erase](QAbstractButton *button) {
        if (button == erase)
            // After the confirmation has closed: the erase quits the program.
            QMetaObject::invokeMethod(this, &StorageSettingsSection::erase, Qt::QueuedConnection);
    });
    m_dialog->open();
}

void StorageSettingsSection::erase()
{
    const QStringList left = m_setup.eraseAllLocalData();
    if (left.isEmpty()) {
        m_setup.quit();
        return;
    }
    // Not reported as done: the user learns what to remove by hand before the program ends.
    m_dialog = new QMessageBox(QMessageBox::Warning, leftoverTitle, leftoverTitle, QMessageBox::NoButton, this);
    m_dialog->setInformativeText(QStringLiteral("아래 항목은 지우지 못했어요. 앱이 닫힌 뒤 직접 지워 주세요.\n\n")
                                 + left.join(QLatin1Char('\n')));
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->addButton(QStringLiteral("닫기"), QMessageBox::AcceptRole);
    connect(m_dialog, &QDialog::finished, this, [this] { m_setup.quit(); });
    m_dialog->open();
}

} // namespace quorlin::ui::settings
