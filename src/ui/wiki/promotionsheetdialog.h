#pragma once

#include "ui/wiki/wikipromotionsheetmodel.h"

#include <QDialog>
#include <QPointer>
#include <QScrollArea>

class QCheckBox;
class QStackedWidget;
class QVBoxLayout;

namespace quorlin::ui::design {
class PaddedLabel;
class QuorlinButton;
class QuorlinSegmentedControl;
class SymbolView;
} // namespace quorlin::ui::design

namespace quorlin::ui::wiki {

class NewWikiNameEditor;
class PromotionExcludedCard;
class PromotionGroupCard;
class SmallSpinner;
class WikiDestinationPicker;

// The promotion sheet: a modal, frameless dialog of exactly 600 × 640 with rounded corners
// (radius 13) over a WikiPromotionSheetModel it owns. Top to bottom: the header ("위키에 정리",
// "메모 N개", the mode control once loaded with two memos or more), a hairline, the content
// (the progress state while routing, the group cards of split mode, or the picker and the
// checklist of single mode) and the footer (status or failure, "취소", "정리하기").
//
// Escape and "취소" cancel through the model, Return executes when the model allows it. The
// dialog closes only through the model's one close call (closed() then done()), so a
// cancel during execution and the promotion's own close cannot close it twice. Routing starts
// when the dialog is first shown. Every value shown is read from the model on each change;
// the group cards are rebuilt only when the groups or their members change, so a drag or a
// name being typed keeps its widgets.
//
// Threads: GUI thread only.
class PromotionSheetDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr QSize sheetSize{600, 640};
    static constexpr qreal cornerRadius = 13;
    static inline const QString title = QStringLiteral("위키에 정리");
    static inline const QString loadingText = QStringLiteral("어울리는 위키를 찾는 중…");
    static inline const QString cancelText = QStringLiteral("취소");
    static inline const QString executeText = QStringLiteral("정리하기");
    static inline const QString singleModeText = QStringLiteral("한 위키에 모두");
    static inline const QString splitModeText = QStringLiteral("추천대로 나누기");
    static inline const QString checklistHeader = QStringLiteral("넣을 메모");

    PromotionSheetDialog(QList<storage::Source> sources, WikiPromotionSheetModel::Services services,
                         QWidget *parent = nullptr);

    WikiPromotionSheetModel &model() const { return *m_model; }

    // What the tests and screenshots look at.
    design::PaddedLabel *countLabel() const { return m_count; }
    design::QuorlinSegmentedControl *modeControl() const { return m_modeControl; }
    QStackedWidget *content() const { return m_content; }
    QWidget *loadingPage() const { return m_loadingPage; }
    QWidget *splitPage() const { return m_splitScroll; }
    QWidget *singlePage() const { return m_singlePage; }
    QList<PromotionGroupCard *> groupCards() const;
    // Null without excluded memos.
    PromotionExcludedCard *excludedCard() const;
    WikiDestinationPicker *singlePicker() const { return m_singlePicker; }
    NewWikiNameEditor *singleNameEditor() const { return m_singleName; }
    design::QuorlinButton *toggleAllButton() const { return m_toggleAll; }
    QList<QCheckBox *> checkboxes() const { return m_checks; }
    design::PaddedLabel *statusLabel() const { return m_status; }
    design::SymbolView *statusIcon() const { return m_statusIcon; }
    design::QuorlinButton *cancelButton() const { return m_cancel; }
    design::QuorlinButton *executeButton() const { return m_execute; }
    SmallSpinner *executeSpinner() const { return m_spinner; }

public Q_SLOTS:
    // Escape and the window's close ask the model to cancel; the model's close call closes.
    void reject() override;

Q_SIGNALS:
    // The model's one close call: true after a promotion, false when cancelled.
    void closed(bool promoted);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildLoadingPage();
    QWidget *buildSinglePage();
    QWidget *buildFooter();
    void refresh();
    void refreshSplit();
    void refreshSingle();
    void refreshFooter();
    void finish(bool promoted);

    WikiPromotionSheetModel *m_model = nullptr;
    design::PaddedLabel *m_count = nullptr;
    design::QuorlinSegmentedControl *m_modeControl = nullptr;
    QStackedWidget *m_content = nullptr;
    QWidget *m_loadingPage = nullptr;
    QScrollArea *m_splitScroll = nullptr;
    QString m_splitSignature;
    QWidget *m_singlePage = nullptr;
    WikiDestinationPicker *m_singlePicker = nullptr;
    QScrollArea *m_checklistScroll = nullptr;
    QVBoxLayout *m_checklistColumn = nullptr;
    QWidget *m_singleNameRow = nullptr;
    NewWikiNameEditor *m_singleName = nullptr;
    design::QuorlinButton *m_toggleAll = nullptr;
    QList<QCheckBox *> m_checks;
    QString m_checklistSignature;
    design::SymbolView *m_statusIcon = nullptr;
    design::PaddedLabel *m_status = nullptr;
    design::QuorlinButton *m_cancel = nullptr;
    design::QuorlinButton *m_execute = nullptr;
    SmallSpinner *m_spinner = nullptr;
};

} // namespace quorlin::ui::wiki
