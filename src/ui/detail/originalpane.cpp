/*
 * Builds the page's view of a memo's original from the model as it stands at construction. The
 * memo's type picks the text, image, OCR or transcript blocks; the user's note and the provenance
 * card come after them. The add methods append to m_column, so their calling order is the order on
 * the page, and addOriginalTextBlock() redirects that pointer for a while. Copying, opening and
 * unfolding leave through the callbacks in m_actions, while the edit button goes to the model.
 */
#include "ui/detail/originalpane.h"

#include "storage/sourcerepository.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/controls/quorliniconbutton.h"
#include "ui/detail/detailparts.h"
#include "ui/detail/fittedscreenshot.h"
#include "ui/detail/originaleditorview.h"
#include "ui/detail/sourcedetailmodel.h"
#include "ui/design/theme/designfont.h"
#include "ui/editors/longtextreader.h"
#include "ui/editors/markdowntextview.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace quorlin::ui::detail {

using design::AppTheme;
using design::PaddedLabel;
using storage::SourceType;

namespace {

// The offset in text after count grapheme clusters (the whole length when it has fewer).
qsizetype offsetAfter(const QString &text, qsizetype count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    // Steps cluster by cluster and stops at count, so a long text is not walked to its end. For
    // "abc" and a count of 5 the fourth step returns -1 and the result is 3, the text's length.
    while (seen < count) {
        if (finder.toNextBoundary() < 0)
            return text.size();
        ++seen;
    }
    return finder.position();
}

} // namespace

qsizetype OriginalPane::characterCount(const QString &text)
{
    return SourceDetailModel::characterCount(text);
}

QString OriginalPane::foldedText(const QString &text, bool showFull)
{
    return foldedText(text, characterCount(text), showFull);
}

QString OriginalPane::foldedText(const QString &text, qsizetype count, bool showFull)
{
    if (showFull || count <= foldLength)
        return text;
    return text.left(offsetAfter(text, foldLength)) + QStringLiteral("…");
}

std::optional<QString> OriginalPane::showMoreLabel(const QString &text, bool showFull)
{
    return showMoreLabel(characterCount(text), showFull);
}

std::optional<QString> OriginalPane::showMoreLabel(qsizetype count, bool showFull)
{
    // The same limit as in foldedText(): a text of exactly foldLength characters is neither cut
    // nor given a button, one more brings both.
    if (count <= foldLength)
        return std::nullopt;
    if (showFull)
        return QStringLiteral("간략히 보기");
    // The number is the whole text's count, not the hidden rest: 1234 characters read "전체 보기
    // (1234자)".
    return QStringLiteral("전체 보기 (%1자)").arg(count);
}

std::optional<QString> OriginalPane::processingStateText(const SourceDetailModel &model)
{
    // A completed memo yields no text, and so no state row in the provenance card.
    switch (model.live().processingStatus) {
    case storage::ProcessingStatus::pending:
        return QStringLiteral("정리 대기 중");
    case storage::ProcessingStatus::processing:
        return QStringLiteral("정리하는 중");
    case storage::ProcessingStatus::failed:
        return QStringLiteral("정리 실패");
    case storage::ProcessingStatus::completed:
        break;
    }
    return std::nullopt;
}

OriginalPane::OriginalPane(SourceDetailModel &model, bool showFullContent, Actions actions, QWidget *parent)
    : QWidget(parent), m_model(model), m_showFull(showFullContent), m_actions(std::move(actions))
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);

    const storage::Source &source = model.source();
    const QString dataRoot = model.repository().locations().dataRoot();
    // Treats an absent and an empty text alike, so neither leaves a labelled block with nothing in
    // it.
    const auto nonEmpty = [](const std::optional<QString> &text) { return text && !text->isEmpty(); };
    switch (source.type) {
    case SourceType::selectedText:
    case SourceType::note:
        addOriginalTextBlock();
        break;
    case SourceType::screenshot:
        // filePath() joins a relative path to the data root and returns an absolute one unchanged.
        // With the last argument false, an unreadable screenshot is left out silently and the OCR
        // text can still follow.
        if (source.screenshotPath)
            addImage(QStringLiteral("스크린샷"), QDir(dataRoot).filePath(*source.screenshotPath), false);
        if (nonEmpty(source.ocrText))
            addTextBlock(QStringLiteral("OCR 텍스트"), *source.ocrText, false, *source.ocrText, false);
        break;
    case SourceType::voice:
        if (nonEmpty(source.transcript))
            addTextBlock(QStringLiteral("전사"), *source.transcript, false, *source.transcript, false);
        break;
    case SourceType::file:
        // With a path the file is shown as an image plus its OCR text; without one its content is
        // treated like a text memo's original.
        if (const auto path = source.originalFileURL(model.repository().locations())) {
            addImage(QStringLiteral("이미지"), *path, true);
            if (nonEmpty(source.ocrText))
                addTextBlock(QStringLiteral("OCR 텍스트"), *source.ocrText, false, *source.ocrText, false);
        } else {
            addOriginalTextBlock();
        }
        break;
    }
    // The one block here rendered as Markdown. Its copy button still gives the Markdown source.
    if (nonEmpty(source.userNote))
        addTextBlock(QStringLiteral("메모"), *source.userNote, true, *source.userNote, false);
    addProvenanceCard();
}

void OriginalPane::addTextBlock(const QString &label, const QString &text, bool markdown,
                                const QString &copyText, bool editable)
{
    addTextBlock(label, readingView(text, 13.5, 1.8, markdown), copyText, editable);
}

// The copied text is passed apart from the body, because the body may show a folded version. The
// layouts take ownership of the body and the block.
void OriginalPane::addTextBlock(const QString &label, QWidget *body, const QString &copyText, bool editable)
{
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(4);
    header->addWidget(blockLabel(label));
    header->addStretch(1);
    if (editable) {
        auto *edit = textButton(QStringLiteral("수정"), 12);
        edit->setToolTip(QStringLiteral("원본을 고치면 AI가 정리본을 새로 만들어요."));
        connect(edit, &QAbstractButton::clicked, &m_model, &SourceDetailModel::startEditingOriginal);
        header->addWidget(edit);
    }
    auto *copy = new design::QuorlinIconButton(QStringLiteral("doc.on.doc"), QStringLiteral("복사"),
                                               design::IconButtonSize::small);
    copy->setToolTip(QStringLiteral("복사"));
    copy->setCursor(Qt::PointingHandCursor);
    // Keeps the text by value, as the button outlives this call; QString shares its data, so a
    // long text is not duplicated.
    connect(copy, &QAbstractButton::clicked, this, [this, copyText] {
        if (m_actions.copy)
            m_actions.copy(copyText);
    });
    header->addWidget(copy);
    column->addLayout(header);
    body->setAccessibleName(label);
    column->addWidget(body);
    m_column->addWidget(block);
}

void OriginalPane::addOriginalTextBlock()
{
    // Tested before the empty check below, so an original without text can still be edited.
    if (m_model.isEditingOriginal()) {
        m_column->addWidget(new OriginalEditorView(m_model));
        return;
    }
    const QString whole = m_model.displayContent();
    if (whole.isEmpty())
        return;
    const storage::SourceType type = m_model.source().type;
    // A text past what the editors take is read, searched and copied, not edited here.
    const bool huge = tooLongToEdit(whole);
    // A note memo reaches this method too but gets no edit button, nor does a text whose note is
    // being regenerated.
    const bool editable = (type == SourceType::selectedText || type == SourceType::file) && !m_model.isRegenerating()
                          && !huge;
    const std::optional<qsizetype> counted = m_model.displayCharacterCount();
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    QVBoxLayout *outer = m_column;
    // addTextBlock() appends to m_column, so pointing it at the inner column puts the block inside
    // the holder. It must be set back before the holder is added, or later blocks would land
    // inside the holder too; a return added in between would have to restore it as well.
    m_column = column;
    if (huge && m_showFull) {
        // Laid out whole, such a text would hold the window for minutes: it comes in slices
        // into a reader that scrolls by itself.
        auto *reader = new editors::LongTextReader;
        reader->setFrameShape(QFrame::NoFrame);
        reader->viewport()->setAutoFillBackground(false);
        reader->setFont(design::designFont(13.5));
        reader->setFixedHeight(hugeReaderHeight);
        reader->setText(whole);
        addTextBlock(QStringLiteral("원본"), reader, whole, editable);
    } else {
        // A text not counted yet passes foldLength + 1, the smallest count that folds, so it
        // appears cut unless the full view is on. The copy button gets the whole text in both
        // cases.
        addTextBlock(QStringLiteral("원본"), foldedText(whole, counted.value_or(foldLength + 1), m_showFull), false,
                     whole, editable);
    }
    m_column = outer;
    // While a long text is still being counted its button reads "전체 보기" alone.
    const auto label = counted ? showMoreLabel(*counted, m_showFull)
                               : std::optional(m_showFull ? QStringLiteral("간략히 보기") : QStringLiteral("전체 보기"));
    // Without a value the text was counted and fits within the fold, so there is nothing to
    // unfold.
    if (label) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        auto *more = textButton(*label, 12.5);
        // The accessible name stays the same while the visible label switches between unfolding
        // and folding.
        more->setAccessibleName(QStringLiteral("전체 보기"));
        // The click only asks through the action; m_showFull is not changed here.
        connect(more, &QAbstractButton::clicked, this, [this] {
            if (m_actions.toggleFullContent)
                m_actions.toggleFullContent();
        });
        row->addWidget(more);
        row->addStretch(1);
        // Goes into the holder's own column, not m_column, so the button sits 10 below its text
        // instead of the 16 between blocks.
        column->addLayout(row);
    }
    m_column->addWidget(holder);
}

void OriginalPane::addImage(const QString &label, const QString &path, bool sayWhenUnreadable)
{
    QImageReader reader(path);
    // Applies the orientation stored in the file, so a rotated photo stands upright and its
    // preview takes the turned proportions.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    // A missing file and one that cannot be decoded both end here. The sentence names the file
    // without its folder and serves as both body and copied text.
    if (image.isNull()) {
        if (sayWhenUnreadable) {
            const QString sentence = QStringLiteral("원본을 열지 못했어요: ") + QFileInfo(path).fileName();
            addTextBlock(label, sentence, false, sentence, false);
        }
        return;
    }
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(blockLabel(label));
    // The path is captured by value because the click comes long after this call. A click opens
    // the file itself, not the decoded image.
    auto *preview = new FittedScreenshot(image, 9, [this, path] {
        if (m_actions.openFile)
            m_actions.openFile(path);
    });
    preview->setToolTip(previewTooltip);
    preview->setAccessibleName(label);
    column->addWidget(preview);
    m_column->addWidget(block);
}

void OriginalPane::addProvenanceCard()
{
    const std::optional<QString> window = m_model.source().windowTitle;
    const bool hasWindow = window && !window->isEmpty();
    const auto state = processingStateText(m_model);
    // A completed memo without a window title has nothing to tell, so the card is left out rather
    // than shown empty.
    if (!hasWindow && !state)
        return;
    auto *card = new DetailCard(AppTheme::raisedSurface);
    card->setObjectName(QStringLiteral("provenanceCard"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);
    column->addWidget(blockLabel(QStringLiteral("출처")));
    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(6);
    grid->setHorizontalSpacing(12);
    int row = 0;
    // row is captured by reference and goes up per added line, so the lines stay contiguous: with
    // no window title the state takes row 0.
    const auto addRow = [&](const QString &label, const QString &value) {
        grid->addWidget(new PaddedLabel(label, PaddedLabel::oneLine(12, QFont::Normal, AppTheme::textTertiary)), row, 0);
        grid->addWidget(new PaddedLabel(value, PaddedLabel::oneLine(12, QFont::Normal, AppTheme::textSecondary)), row, 1);
        ++row;
    };
    if (hasWindow)
        addRow(QStringLiteral("창"), *window);
    if (state)
        addRow(QStringLiteral("상태"), *state);
    // The value column takes the spare width, which keeps the labels narrow and the values
    // starting right beside them.
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    m_column->addWidget(card);
}

} // namespace quorlin::ui::detail
