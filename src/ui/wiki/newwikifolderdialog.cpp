#include "ui/wiki/newwikifolderdialog.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/theme/themedwidgets.h"
#include "ui/wiki/newwikifolderpickframe.h"
#include "wiki/wikifoldername.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorlin::ui::wiki {

using design::AppTheme;
using design::PaddedLabel;
using design::QuorlinButton;
using design::QuorlinButtonStyle;
namespace folders = quorlin::wiki;

namespace {

QFrame *hairline()
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, AppTheme::hairline.current());
    line->setPalette(palette);
    return line;
}

} // namespace

NewWikiFolderDialog::NewWikiFolderDialog(const QList<storage::Wiki> &sortedWikis, QWidget *parent)
    : QDialog(parent)
{
    setModal(true);
    setWindowTitle(title);
    setFixedWidth(sheetWidth);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    auto *header = new QVBoxLayout;
    header->setSpacing(4);
    header->addWidget(new PaddedLabel(title, PaddedLabel::oneLine(20, AppTheme::titleWeight,
                                                                  AppTheme::textPrimary)));
    PaddedLabel::Look hintLook = PaddedLabel::oneLine(12.5, QFont::Normal, AppTheme::textSecondary);
    hintLook.singleLine = false;
    header->addWidget(new PaddedLabel(hint, hintLook));
    column->addLayout(header);

    auto *nameColumn = new QVBoxLayout;
    nameColumn->setSpacing(4);
    m_name = new QLineEdit;
    m_name->setPlaceholderText(placeholder);
    m_name->setAccessibleName(placeholder);
    nameColumn->addWidget(m_name);
    m_problem = new PaddedLabel(QString(), PaddedLabel::oneLine(11.5, QFont::Normal, design::AdaptiveColor{AppTheme::warning, AppTheme::warning}));
    m_problem->hide();
    nameColumn->addWidget(m_problem);
    column->addLayout(nameColumn);

    column->addWidget(buildPickList(sortedWikis));

    auto *footer = new QHBoxLayout;
    m_count = new PaddedLabel(QString(), PaddedLabel::oneLine(11.5, QFont::Normal, AppTheme::textTertiary));
    footer->addWidget(m_count, 1);
    m_cancel = new QuorlinButton(cancelText, QuorlinButtonStyle::outline(12.5));
    m_create = new QuorlinButton(createText, QuorlinButtonStyle::solid(12.5));
    footer->addWidget(m_cancel);
    footer->addWidget(m_create);
    column->addLayout(footer);

    connect(m_name, &QLineEdit::textChanged, this, &NewWikiFolderDialog::refresh);
    connect(m_cancel, &QuorlinButton::clicked, this, &QDialog::reject);
    connect(m_create, &QuorlinButton::clicked, this, &NewWikiFolderDialog::tryCreate);
    design::followTheme(this);
    refresh();
}

QWidget *NewWikiFolderDialog::buildPickList(const QList<storage::Wiki> &sortedWikis)
{
    auto *frame = new NewWikiFolderPickFrame;
    frame->setFixedHeight(pickListHeight);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const storage::Wiki &wiki : sortedWikis) {
        if (!m_checks.isEmpty())
            rows->addWidget(hairline());
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(10, 6, 10, 6);
        line->setSpacing(6);
        auto *check = new QCheckBox(wiki.title);
        check->setAccessibleName(wiki.title);
        line->addWidget(check, 1);
        const QString folder = wiki.folder.value_or(QString());
        if (!folder.isEmpty()) {
            PaddedLabel::Look chip = PaddedLabel::oneLine(11, QFont::Normal, AppTheme::textSecondary);
            chip.padding = QSizeF(6, 2);
            chip.radius = 6;
            chip.fill = [] { return AppTheme::chipFill.current(); };
            line->addWidget(new PaddedLabel(folder, chip));
        }
        const QString id = wiki.id;
        connect(check, &QCheckBox::toggled, this, [this, id](bool on) {
            if (on)
                m_picked.insert(id);
            else
                m_picked.remove(id);
            refresh();
        });
        m_checks.append(check);
        rows->addWidget(row);
    }
    rows->addStretch(1);
    scroll->setWidget(content);
    frameLayout->addWidget(scroll);
    return frame;
}

QString NewWikiFolderDialog::name() const
{
    return folders::trimmedWikiFolderName(m_name->text());
}

void NewWikiFolderDialog::refresh()
{
    m_count->setText(folders::pickedWikisText(m_picked.size()));
    m_create->setEnabled(folders::canCreateWikiFolder(m_name->text(), m_picked.size()));
    // A blank name is the starting state, not a mistake worth a message.
    const std::optional<folders::WikiFolderNameProblem> problem =
        folders::wikiFolderNameProblem(m_name->text());
    const bool shows = problem && *problem != folders::WikiFolderNameProblem::empty;
    m_problem->setText(shows ? folders::wikiFolderNameMessage(*problem) : QString());
    m_problem->setVisible(shows);
}

void NewWikiFolderDialog::tryCreate()
{
    if (folders::canCreateWikiFolder(m_name->text(), m_picked.size()))
        accept();
}

void NewWikiFolderDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::surface.current());
}

void NewWikiFolderDialog::keyPressEvent(QKeyEvent *event)
{
    // Return creates only when allowed; QDialog's default would accept regardless.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        tryCreate();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace quorlin::ui::wiki
