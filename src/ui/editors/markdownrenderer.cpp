#include "ui/editors/markdownrenderer.h"

#include "markdown/markdownsyntax.h"
#include "platform/threading.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"

#include <QFontDatabase>
#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

namespace quorlin::ui::editors {

using design::AppTheme;
using design::designFont;

namespace {

constexpr qreal indentStep = 18;
constexpr qreal headingSizes[] = {20, 17, 15, 14, 13, 12};

// Builds one render: the cursor, the colours of the scheme in force and whether a block has
// been written yet (the document starts with one empty block, which the first paragraph fills).
class BlockWriter {
public:
    // Writes after what the document holds when started (the render of the source lines before
    // firstLine), else into its first block.
    BlockWriter(QTextDocument &document, const MarkdownRenderer::Options &options,
                qsizetype firstLine = 0, bool started = false)
        : m_cursor(&document), m_options(options),
          m_label(AppTheme::textPrimary.current()), m_secondary(AppTheme::textSecondary.current()),
          m_firstLine(firstLine), m_started(started)
    {
        m_cursor.movePosition(QTextCursor::End);
        m_body.setFont(designFont(options.bodySize));
        m_body.setForeground(m_label);
    }

    QList<MarkdownRenderer::WrittenBlock> write(const QStringList &lines)
    {
        QList<MarkdownRenderer::WrittenBlock> blocks;
        qsizetype i = 0;
        while (i < lines.size()) {
            blocks.append({i, m_cursor.document()->characterCount() - 1});
            i = writeFrom(lines, i);
        }
        return blocks;
    }

private:
    // Writes the block that starts at line i; answers the line after it.
    qsizetype writeFrom(const QStringList &lines, qsizetype i)
    {
        const QString &line = lines[i];
        const QString trimmed = markdown::trimmedSpacesAndTabs(line);
        const int level = markdown::indentLevel(line);
        if (trimmed.isEmpty()) {
            startBlock({}, m_body);
            while (i < lines.size() && markdown::trimmedSpacesAndTabs(lines[i]).isEmpty())
                ++i;
            return i;
        }
        if (trimmed.startsWith(QStringLiteral("```")))
            return writeFence(lines, i + 1);
        if (const auto end = writeTable(lines, i))
            return *end;
        if (trimmed == u"---" || trimmed == u"***" || trimmed == u"___") {
            writeRule();
            return i + 1;
        }
        if (const auto title = markdown::heading(line)) {
            QTextCharFormat format = m_body;
            format.setFont(designFont(headingSizes[title->level - 1], AppTheme::emphasisWeight));
            format.setForeground(title->level >= 5 ? m_secondary : m_label);
            startBlock({}, format);
            MarkdownRenderer::renderInline(m_cursor, title->text, format, m_options);
        } else if (markdown::startsWithBulletMarker(trimmed)) {
            writeItem(m_firstLine + i, level, QString(), trimmed.sliced(2));
        } else if (trimmed.startsWith(u'>')) {
            writeQuote(m_firstLine + i, level, markdown::trimmedSpacesAndTabs(QStringView(trimmed).sliced(1)));
        } else if (const auto item = markdown::numberedItem(line)) {
            writeItem(m_firstLine + i, level, QString::number(item->number) + QStringLiteral(". "), item->text);
        } else {
            startBlock({}, m_body);
            MarkdownRenderer::renderInline(m_cursor, trimmed, m_body, m_options);
        }
        return i + 1;
    }

    void startBlock(const QTextBlockFormat &block, const QTextCharFormat &chars)
    {
        if (m_started) {
            m_cursor.insertBlock(block, chars);
        } else {
            m_cursor.setBlockFormat(block);
            m_cursor.setBlockCharFormat(chars);
            m_cursor.setCharFormat(chars);
            m_started = true;
        }
    }

    static QTextBlockFormat listIndent(int level)
    {
        QTextBlockFormat format;
        format.setLeftMargin(level * indentStep + indentStep);
        format.setTextIndent(-indentStep);
        return format;
    }

    // The glyph run of a checkbox, tagged with its line when it can be toggled.
    QTextCharFormat glyphFormat(const QTextCharFormat &marker, bool checked, qsizetype line) const
    {
        QTextCharFormat glyph = marker;
        glyph.setFont(designFont(m_options.bodySize * 1.45));
        glyph.setFontStrikeOut(false);
        glyph.setForeground(!checked && m_options.canToggle ? AppTheme::accent().toColor()
                                                            : m_secondary);
        if (m_options.canToggle)
            glyph.setProperty(MarkdownRenderer::checkboxLineProperty, int(line));
        return glyph;
    }

    // The checkbox at the start of content, removed from it: none, unticked or ticked.
    static std::optional<bool> takeCheckbox(QString &content)
    {
        const std::optional<bool> checked = markdown::boxAtStart(content);
        if (checked)
            content.remove(0, 4);
        return checked;
    }

    void writeItem(qsizetype line, int level, const QString &number, QString content)
    {
        QTextCharFormat text = m_body;
        QTextCharFormat marker = m_body;
        marker.setForeground(m_secondary);
        startBlock(listIndent(level), text);
        if (!number.isEmpty())
            MarkdownRenderer::insertText(m_cursor, number, marker);
        if (const auto checked = takeCheckbox(content)) {
            if (*checked) {
                text.setForeground(m_secondary);
                text.setFontStrikeOut(true);
            }
            MarkdownRenderer::insertText(m_cursor, *checked ? QStringLiteral("☑ ") : QStringLiteral("☐ "),
                                glyphFormat(marker, *checked, line));
        } else if (number.isEmpty()) {
            static const QString bullets[] = {QStringLiteral("• "), QStringLiteral("◦ "),
                                              QStringLiteral("▪ ")};
            MarkdownRenderer::insertText(m_cursor, bullets[level % 3], marker);
        }
        MarkdownRenderer::renderInline(m_cursor, content, text, m_options);
    }

    void writeQuote(qsizetype line, int level, QString content)
    {
        QTextCharFormat text = m_body;
        text.setForeground(m_secondary);
        const QTextCharFormat marker = text;
        QString prefix = QStringLiteral("▎ ");
        if (markdown::startsWithBulletMarker(content)) {
            prefix = QStringLiteral("▎ • ");
            content.remove(0, 2);
        } else if (const auto item = markdown::numberedItem(content)) {
            prefix = QStringLiteral("▎ ") + QString::number(item->number) + QStringLiteral(". ");
            content = item->text;
        }
        startBlock(listIndent(level), text);
        if (const auto checked = takeCheckbox(content)) {
            if (*checked)
                text.setFontStrikeOut(true);
            MarkdownRenderer::insertText(m_cursor, QStringLiteral("▎ "), marker);
            MarkdownRenderer::insertText(m_cursor, *checked ? QStringLiteral("☑ ") : QStringLiteral("☐ "),
                                glyphFormat(marker, *checked, line));
        } else {
            MarkdownRenderer::insertText(m_cursor, prefix, marker);
        }
        MarkdownRenderer::renderInline(m_cursor, content, text, m_options);
    }

    qsizetype writeFence(const QStringList &lines, qsizetype i)
    {
        QTextCharFormat code;
        code.setFont(MarkdownRenderer::monospacedFont(12));
        code.setForeground(m_label);
        code.setBackground(AppTheme::subtleFill.current());
        QStringList body;
        while (i < lines.size()
               && !markdown::trimmedSpacesAndTabs(lines[i]).startsWith(QStringLiteral("```")))
            body.append(lines[i++]);
        if (i < lines.size())
            ++i; // the closing fence is consumed, not shown
        if (body.isEmpty())
            body.append(QString());
        for (const QString &codeLine : body) {
            startBlock({}, code);
            MarkdownRenderer::insertText(m_cursor, codeLine, code);
        }
        return i;
    }

    void writeRule()
    {
        QTextCharFormat format;
        format.setFont(MarkdownRenderer::monospacedFont(8));
        format.setForeground(AppTheme::border.current());
        QTextBlockFormat block;
        // Longer than any view: it stays on one line and the view's edge cuts it.
        block.setNonBreakableLines(true);
        block.setTopMargin(2);
        block.setBottomMargin(2);
        startBlock(block, format);
        MarkdownRenderer::insertText(m_cursor, QString(200, QChar(0x2500)), format);
    }

    std::optional<qsizetype> writeTable(const QStringList &lines, qsizetype i)
    {
        if (i + 1 >= lines.size() || !markdown::trimmedSpacesAndTabs(lines[i]).contains(u'|')
            || !markdown::isTableSeparator(lines[i + 1]))
            return std::nullopt;
        QList<QStringList> rows{markdown::tableCells(lines[i])};
        qsizetype next = i + 2;
        for (; next < lines.size(); ++next) {
            const QString trimmed = markdown::trimmedSpacesAndTabs(lines[next]);
            if (trimmed.isEmpty() || !trimmed.contains(u'|'))
                break;
            rows.append(markdown::tableCells(lines[next]));
        }
        qsizetype columns = 0;
        for (const QStringList &row : rows)
            columns = std::max(columns, row.size());
        if (columns <= 0)
            return std::nullopt;

        QTextTableFormat table;
        table.setBorder(1);
        table.setBorderBrush(AppTheme::border.current());
        table.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        table.setBorderCollapse(true);
        table.setCellPadding(6);
        table.setCellSpacing(0);
        if (m_started)
            m_cursor.insertBlock(QTextBlockFormat(), m_body);
        m_started = true;
        QTextTable *shown = m_cursor.insertTable(int(rows.size()), int(columns), table);
        QColor headerFill = AppTheme::surface.current();
        headerFill.setAlphaF(0.4f);
        QTextCharFormat header = m_body;
        header.setFont(designFont(14, AppTheme::emphasisWeight));
        for (int r = 0; r < rows.size(); ++r) {
            for (int c = 0; c < columns; ++c) {
                QTextTableCell cell = shown->cellAt(r, c);
                if (r == 0) {
                    QTextTableCellFormat fill = cell.format().toTableCellFormat();
                    fill.setBackground(headerFill);
                    cell.setFormat(fill);
                }
                QTextCursor at = cell.firstCursorPosition();
                const QTextCharFormat &format = r == 0 ? header : m_body;
                at.setBlockCharFormat(format);
                at.setCharFormat(format);
                MarkdownRenderer::renderInline(at, c < rows[r].size() ? rows[r][c] : QString(),
                                               format, m_options);
            }
        }
        // The block after the table is the empty paragraph that ends it.
        m_cursor.movePosition(QTextCursor::End);
        m_cursor.setBlockFormat(QTextBlockFormat());
        m_cursor.setBlockCharFormat(m_body);
        m_cursor.setCharFormat(m_body);
        return next;
    }

    QTextCursor m_cursor;
    const MarkdownRenderer::Options &m_options;
    QColor m_label;
    QColor m_secondary;
    QTextCharFormat m_body;
    qsizetype m_firstLine = 0;
    bool m_started = false;
};

} // namespace

void MarkdownRenderer::render(QTextDocument &document, const QString &markdown,
                              const Options &options)
{
    Q_ASSERT(quorlin::isGuiThread());
    document.clear();
    document.setDefaultFont(designFont(options.bodySize));
    BlockWriter(document, options).write(markdown.split(u'\n'));
}

QList<MarkdownRenderer::WrittenBlock> MarkdownRenderer::appendLines(QTextDocument &document,
                                                                    const QStringList &lines,
                                                                    qsizetype firstLine,
                                                                    bool continues,
                                                                    const Options &options)
{
    Q_ASSERT(quorlin::isGuiThread());
    if (!continues) {
        document.clear();
        document.setDefaultFont(designFont(options.bodySize));
    }
    return BlockWriter(document, options, firstLine, continues).write(lines);
}

void MarkdownRenderer::insertText(QTextCursor &cursor, const QString &text,
                                  const QTextCharFormat &format)
{
    if (text.contains(u'\r'))
        cursor.insertText(QString(text).remove(u'\r'), format);
    else
        cursor.insertText(text, format);
}

QFont MarkdownRenderer::monospacedFont(qreal points)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(designFont(points).pointSizeF());
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace quorlin::ui::editors
