/*
 * Turns Markdown or plain text into a QTextDocument, shows it in a read-only QTextEdit and answers
 * how large it is at a given width. New content, a checkbox handler and theme changes all go
 * through apply(), which builds a document when the render key changes and swaps it in when it
 * differs from the one shown. A swap drops the cached measurement and tells the layout.
 * sizeThatFits() measures a clone of the shown document, and the size hints and resizeEvent()
 * build on it. The mouse handlers share the pressed anchor, the press point and the checkbox flag,
 * so a press that hits a checkbox also claims its moves and release.
 */
#include "ui/editors/markdowntextview.h"

#include "platform/threading.h"
#include "ui/design/theme/accentcolorstore.h"
#include "ui/design/theme/appearance.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/editors/readonlytextview.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDesktopServices>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quorlin::ui::editors {

using design::AppTheme;
using design::designFont;

namespace {

// A font's size in design points, the inverse of designFont's conversion.
qreal designPoints(const QFont &font)
{
    // Point sizes are 1/72 inch, so at 96 dpi a 10.5 pt font gives 10.5 × 96 / 72 = 14. A font
    // sized in pixels reports -1 and yields a negative result, which the callers' max with the
    // body size discards.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return font.pointSizeF() * dpi / 72.0;
}

// An image is a fragment whose character format is an image format, so the formats are examined
// rather than the text.
bool holdsImage(const QTextBlock &block)
{
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().isImageFormat())
            return true;
    }
    return false;
}

} // namespace

void MarkdownTextView::applyLineHeights(QTextDocument &document, qreal multiple, qreal bodySize,
                                        QTextBlock from)
{
    for (QTextBlock block = from.isValid() ? from : document.begin(); block.isValid(); block = block.next()) {
        // The largest font in the paragraph decides its line, so mixed sizes still fit. Starting
        // from bodySize keeps a paragraph of smaller type, or an empty one, from getting a tighter
        // line than body text.
        qreal size = std::max(bodySize, designPoints(block.charFormat().font()));
        for (auto it = block.begin(); !it.atEnd(); ++it)
            size = std::max(size, designPoints(it.fragment().charFormat().font()));
        const qreal base = QFontMetricsF(designFont(size)).lineSpacing();
        const auto metrics =
            MarkdownTextView::lineMetrics(multiple, size, base, block.text().isEmpty());
        // setBlockFormat() replaces the whole format, so the existing one is copied first to keep
        // margins, indents and other properties.
        QTextBlockFormat format = block.blockFormat();
        // A line holding an image may grow past L rather than be cut by it.
        format.setLineHeight(metrics.lineHeight, holdsImage(block)
                                                     ? QTextBlockFormat::MinimumHeight
                                                     : QTextBlockFormat::FixedHeight);
        format.setProperty(MarkdownTextView::baselineOffsetProperty, metrics.baselineOffset);
        QTextCursor(block).setBlockFormat(format);
    }
}

namespace {

// Equal text, block formats and character runs, block by block.
bool sameDocument(const QTextDocument &a, const QTextDocument &b)
{
    // These cheap checks come first; once they pass, the paragraphs line up one to one for the
    // walk below.
    if (a.blockCount() != b.blockCount() || a.toRawText() != b.toRawText())
        return false;
    for (QTextBlock x = a.begin(), y = b.begin(); x.isValid() && y.isValid();
         x = x.next(), y = y.next()) {
        if (x.blockFormat() != y.blockFormat() || x.charFormat() != y.charFormat())
            return false;
        auto i = x.begin();
        auto j = y.begin();
        for (; !i.atEnd() && !j.atEnd(); ++i, ++j) {
            if (i.fragment().text() != j.fragment().text()
                || i.fragment().charFormat() != j.fragment().charFormat())
                return false;
        }
        if (i.atEnd() != j.atEnd())
            return false;
    }
    // Frames and tables are not visible in the block and character formats compared above, so the
    // number of top-level ones must match too.
    return a.rootFrame()->childFrames().size() == b.rootFrame()->childFrames().size();
}

} // namespace

MarkdownTextView::LineMetrics MarkdownTextView::lineMetrics(qreal multiple, qreal size, qreal base,
                                                            bool emptyParagraph)
{
    // With multiple 1.6, size 14 and base 17 the target is max(17, 22.4) = 22.4 and the offset
    // (22.4 - 17) / 2 = 2.7. An empty paragraph gets round(11.2) = 11 and a negative offset of -3.
    const qreal target = std::max(base, multiple * size);
    const qreal line = emptyParagraph ? std::max<qreal>(6, std::round(target * 0.5)) : target;
    return {line, (line - base) * 0.5};
}

MarkdownTextView::MarkdownTextView(QString dataRoot, QWidget *parent)
    : QTextEdit(parent), m_dataRoot(std::move(dataRoot)),
      m_linkOpener([](const QUrl &url) { QDesktopServices::openUrl(url); })
{
    setUpReadOnlyTextView(*this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag in the size policy, layouts would not ask heightForWidth() and the view
    // would not grow as its text wraps.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Moves must arrive with no button held, or the cursor shape in mouseMoveEvent() would not
    // follow the pointer.
    viewport()->setMouseTracking(true);
    // Colours are baked into the document: draw again in the new scheme or accent.
    connect(&design::Appearance::shared(), &design::Appearance::schemeChanged, this,
            [this] { apply(); });
    connect(&design::AccentColorStore::shared(), &design::AccentColorStore::hexChanged, this,
            [this] { apply(); });
    // m_key is still unset here and equals no key, so this first call always renders.
    apply();
}

void MarkdownTextView::setContent(const Content &content)
{
    // hugsText is not part of the render key, so apply() may return early after it changes; the
    // cached size depends on it and has to be dropped here.
    const bool hugChanged = content.hugsText != m_content.hugsText;
    m_content = content;
    if (hugChanged)
        m_measured.reset();
    apply();
}

void MarkdownTextView::setCheckboxHandler(std::function<void(int)> handler)
{
    // Only the handler's presence enters the key. Swapping one function for another renders
    // nothing and takes effect at the next click.
    m_checkboxHandler = std::move(handler);
    apply();
}

void MarkdownTextView::setLinkOpener(std::function<void(const QUrl &)> opener)
{
    m_linkOpener = std::move(opener);
}

MarkdownTextView::RenderKey MarkdownTextView::currentKey() const
{
    return {m_content.text,
            m_content.bodySize,
            m_content.lineHeightMultiple.value_or(0),
            bool(m_checkboxHandler),
            m_content.plain,
            design::Appearance::shared().isDark(),
            design::AccentColorStore::shared().hex()};
}

std::unique_ptr<QTextDocument> MarkdownTextView::makeDocument() const
{
    auto made = std::make_unique<QTextDocument>();
    made->setDocumentMargin(0);
    if (m_content.plain) {
        made->setDefaultFont(designFont(m_content.bodySize));
        QTextCharFormat format;
        format.setFont(designFont(m_content.bodySize));
        format.setForeground(m_content.textColor.isValid() ? m_content.textColor
                                                           : AppTheme::textPrimary.current());
        QTextCursor cursor(made.get());
        // The paragraph itself needs the font too: applyLineHeights() reads the block's character
        // format, and an empty text leaves no fragment to read.
        cursor.setBlockCharFormat(format);
        MarkdownRenderer::insertText(cursor, m_content.text, format);
    } else {
        MarkdownRenderer::render(*made, m_content.text,
                                 {m_content.bodySize, bool(m_checkboxHandler), m_dataRoot});
    }
    // This must follow the insertion, since it walks the finished paragraphs and their fonts.
    if (m_content.lineHeightMultiple)
        applyLineHeights(*made, *m_content.lineHeightMultiple, m_content.bodySize);
    return made;
}

void MarkdownTextView::apply()
{
    Q_ASSERT(quorlin::isGuiThread());
    const RenderKey key = currentKey();
    if (m_key == key)
        return;
    // The key is remembered before the comparison below, so inputs that led to an equal document
    // are not rendered again either.
    m_key = key;
    std::unique_ptr<QTextDocument> made = makeDocument();
    ++m_renderCount;
    // Keeping the current document also keeps the reader's selection and the cached measurement.
    if (sameDocument(*document(), *made))
        return;
    // The editor's first document belongs to its text control, which deletes it on
    // replacement; the later ones are ours.
    QPointer<QTextDocument> old = document();
    // Ownership is read before setDocument(), which may delete the old document; the QPointer then
    // turns null and the delete below is skipped.
    const bool ours = old->parent() == this;
    // setDocument() does not take ownership, so the view becomes the parent before the unique_ptr
    // lets go.
    made->setParent(this);
    setDocument(made.release());
    if (ours && old)
        delete old.data();
    m_measured.reset();
    updateGeometry();
}

std::optional<QSizeF> MarkdownTextView::sizeThatFits(qreal width) const
{
    if (!std::isfinite(width) || width <= 0)
        return std::nullopt;
    // After measuring at 300, an offer of 300.3 returns the stored size, so small layout jitter
    // costs no new layout.
    if (m_measured && std::abs(m_measured->proposed - width) < 0.5)
        return m_measured->size;
    ++m_measureCount;
    // A clone is laid out so that trying a width does not reflow the document on screen.
    std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->setDocumentMargin(0);
    copy->setTextWidth(width);
    const QSizeF used(copy->idealWidth(), copy->documentLayout()->documentSize().height());
    // Rounding up leaves the text enough room not to wrap again at the reported width, and the cap
    // keeps it within the offer. A used height of 43.2 gives 44 + 2 = 46; one of 12 gives 14,
    // raised to 20.
    const qreal measuredWidth = std::min(width, std::ceil(used.width()));
    const qreal measuredHeight = std::max<qreal>(20, std::ceil(used.height()) + 2);
    m_measured = Measured{width, {m_content.hugsText ? measuredWidth : width, measuredHeight}};
    return m_measured->size;
}

int MarkdownTextView::heightForWidth(int width) const
{
    const auto size = sizeThatFits(width);
    return size ? int(std::ceil(size->height())) : 20;
}

QSize MarkdownTextView::sizeHint() const
{
    // Before the view has a width, 400 stands in for it.
    const qreal offered = width() > 0 ? width() : 400;
    const auto size = sizeThatFits(offered);
    return size ? size->toSize() : QSize(int(offered), 20);
}

QSize MarkdownTextView::minimumSizeHint() const
{
    return {0, 20};
}

std::optional<int> MarkdownTextView::checkboxLineAt(const QPoint &viewportPoint) const
{
    const QTextDocument *shown = document();
    const int length = shown->characterCount() - 1; // without the final paragraph separator
    if (length < 1)
        return std::nullopt;
    // The character under the point: the cursor position nearest it, or the one before when
    // the point lies left of that position (its right half).
    const QTextCursor nearest = cursorForPosition(viewportPoint);
    int position = nearest.position();
    if (position > 0 && viewportPoint.x() < cursorRect(nearest).left())
        --position;
    if (position >= length)
        return std::nullopt;
    // The character under the point is tried first, then its left and right neighbours; for
    // position 5 that is 5, 4, 6. The first one carrying the property wins.
    for (const int index : {position, position - 1, position + 1}) {
        if (index < 0 || index >= length)
            continue;
        // QTextCursor takes a non-const document; this cursor only selects and reads.
        QTextCursor at(const_cast<QTextDocument *>(shown));
        at.setPosition(index);
        // charFormat() describes the character before the cursor's position, so the cursor has to
        // end one past index to read the character at index.
        at.setPosition(index + 1, QTextCursor::KeepAnchor);
        const QVariant line = at.charFormat().property(MarkdownRenderer::checkboxLineProperty);
        if (line.isValid())
            return line.toInt();
    }
    return std::nullopt;
}

void MarkdownTextView::mousePressEvent(QMouseEvent *event)
{
    if (m_checkboxHandler && event->button() == Qt::LeftButton) {
        if (const auto line = checkboxLineAt(event->position().toPoint())) {
            // The click toggles and selects nothing; its move and release are ours too.
            m_checkboxPress = true;
            event->accept();
            // The handler may call setCheckboxHandler() and replace the member while it runs; the
            // copy keeps the running function alive.
            const auto handler = m_checkboxHandler;
            handler(*line);
            return;
        }
    }
    m_pressPoint = event->position().toPoint();
    // A press with another button clears the anchor, so its release opens nothing.
    m_pressedAnchor = event->button() == Qt::LeftButton ? anchorAt(m_pressPoint) : QString();
    QTextEdit::mousePressEvent(event);
}

void MarkdownTextView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_checkboxPress) {
        event->accept();
        return;
    }
    // The base class runs first because it may set a cursor of its own; the choice below then
    // wins. Over a link neither branch applies and the base class's cursor stays.
    QTextEdit::mouseMoveEvent(event);
    const QPoint point = event->position().toPoint();
    if (m_checkboxHandler && checkboxLineAt(point))
        viewport()->setCursor(Qt::PointingHandCursor);
    else if (anchorAt(point).isEmpty())
        viewport()->setCursor(Qt::IBeamCursor);
}

void MarkdownTextView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_checkboxPress) {
        m_checkboxPress = false;
        event->accept();
        return;
    }
    QTextEdit::mouseReleaseEvent(event);
    // Taking the anchor out of the member means one press can open at most one link.
    const QString pressed = std::exchange(m_pressedAnchor, QString());
    // A drag that started on a link selects text rather than opening it.
    const QPoint point = event->position().toPoint();
    // Both ends must be on the same link and closer than the drag distance, measured as the sum of
    // both axes: 6 right and 5 down counts as 11.
    if (event->button() != Qt::LeftButton || pressed.isEmpty() || anchorAt(point) != pressed
        || (point - m_pressPoint).manhattanLength() >= QApplication::startDragDistance())
        return;
    const QUrl url(pressed, QUrl::StrictMode);
    if (url.isValid() && MarkdownRenderer::isOpenableLink(url) && m_linkOpener)
        m_linkOpener(url);
}

void MarkdownTextView::resizeEvent(QResizeEvent *event)
{
    // The layout is asked again only on a mismatch; doing so after every resize could keep
    // triggering further layout passes.
    QTextEdit::resizeEvent(event);
    // The height follows the width: let the layout ask again.
    if (heightForWidth(width()) != height())
        updateGeometry();
}

} // namespace quorlin::ui::editors
