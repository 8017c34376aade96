/*
 * Turns the slides of a presentation archive into Markdown sections. The slide order comes from
 * the presentation part and its relationships, or from the file names when those give nothing.
 * Each slide is then parsed, its shapes, tables and notes are read in that order, and the pieces
 * are joined under a numbered heading. One text budget runs through all slides; the helpers stop
 * early when it runs out, and the caller then discards the whole result.
 */
#include "processing/presentationmarkdown.h"

#include "platform/naturalorder.h"
#include "processing/officexml.h"
#include "processing/textbudget.h"
#include "processing/wordmarkdown.h"
#include "processing/ziparchive.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

namespace quorlin::processing {

namespace {

struct SlideText {
    QString title;
    QStringList lines;
};

// Gives the type of the first placeholder mark found anywhere below the shape. The result is empty
// both for a shape without a mark and for a mark without a type, and slideText() treats such
// shapes as ordinary text.
QString placeholderType(const OfficeXML &shape)
{
    const QList<const OfficeXML *> placeholders = shape.descendants(u"ph");
    return placeholders.isEmpty() ? QString()
                                  : placeholders.first()->attribute(u"type").value_or(QString());
}

// One line per non-empty paragraph. Breaks and tabs add nothing, so the words on both sides of
// a line break run together. A paragraph nested in another is part of the outer one's line.
QStringList paragraphLines(const OfficeXML &shape, TextBudget &budget)
{
    QStringList lines;
    for (const OfficeXML *paragraph : shape.outermostDescendants(u"p")) {
        const QString text = paragraph->descendantText(u"t");
        // The untrimmed size is charged, so white space counts too. The paragraph that breaks the
        // budget is left out.
        if (!budget.spend(text.size()))
            break;
        const QString line = text.trimmed();
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

QStringList slidePaths(const ZipArchive &archive)
{
    // Maps relationship ids to targets; if an id occurs twice, the later entry replaces the
    // earlier one.
    QHash<QString, QString> targets;
    const auto rels =
        OfficeXML::parseMember(archive, QStringLiteral("ppt/_rels/presentation.xml.rels"));
    if (rels) {
        for (const OfficeXML *relationship : rels->children(u"Relationship")) {
            const std::optional<QString> id = relationship->attribute(u"Id");
            const std::optional<QString> target = relationship->attribute(u"Target");
            if (id && target)
                targets.insert(*id, *target);
        }
    }

    QStringList paths;
    const auto presentation =
        OfficeXML::parseMember(archive, QStringLiteral("ppt/presentation.xml"));
    if (presentation) {
        for (const OfficeXML *slideId : presentation->descendants(u"sldId")) {
            // The prefixed key has to be asked for first. In <p:sldId id="256" r:id="rId2"/> a
            // lookup of "id" matches the plain attribute and gives "256", which names no
            // relationship.
            std::optional<QString> relationshipId = slideId->attribute(u"r:id");
            if (!relationshipId)
                relationshipId = slideId->attribute(u"id");
            const auto target = relationshipId ? targets.constFind(*relationshipId)
                                               : targets.constEnd();
            // A slide without a known target is not added to the list, so it takes no number and
            // the following slides move up.
            if (target == targets.constEnd())
                continue;
            // "slides/slide1.xml" becomes "ppt/slides/slide1.xml"; "/ppt/slides/slide1.xml" only
            // loses its slash, since archive names carry none in front.
            paths.append(target->startsWith(u'/') ? target->mid(1)
                                                  : QStringLiteral("ppt/") + *target);
        }
    }
    if (!paths.isEmpty())
        return paths;

    // No usable presentation part: take the slide files in natural order (slide2 before
    // slide10), which is total, so the result never depends on hashing.
    for (auto it = archive.entries().cbegin(); it != archive.entries().cend(); ++it) {
        if (it.key().startsWith(u"ppt/slides/slide") && it.key().endsWith(u".xml"))
            paths.append(it.key());
    }
    std::sort(paths.begin(), paths.end(), platform::NaturalOrder());
    return paths;
}

SlideText slideText(const OfficeXML &slide, TextBudget &budget)
{
    SlideText text;
    bool titleTaken = false;
    // Outermost shapes only: the paragraph lookup already reaches into nested shapes, so visiting
    // those again would repeat their text.
    for (const OfficeXML *shape : slide.outermostDescendants(u"sp")) {
        if (budget.isSpent())
            break;
        const QString type = placeholderType(*shape);
        // Read before the type is judged, so the text of slide numbers, dates and footers is
        // charged to the budget even though it is then dropped.
        const QStringList lines = paragraphLines(*shape, budget);
        // Only the first title shape becomes the heading, even if it is empty. A second one falls
        // through to the last branch and its lines join the ordinary text.
        if ((type == u"title" || type == u"ctrTitle") && !titleTaken) {
            text.title = lines.join(u' ');
            titleTaken = true;
        } else if (type == u"sldNum" || type == u"dt" || type == u"ftr") {
            continue;
        } else {
            text.lines += lines;
        }
    }
    return text;
}

QStringList slideTables(const OfficeXML &slide, TextBudget &budget)
{
    QStringList tables;
    // Outermost elements only: a table nested in a cell is part of that cell's text.
    for (const OfficeXML *table : slide.outermostDescendants(u"tbl")) {
        QList<QStringList> rows;
        for (const OfficeXML *row : table->outermostDescendants(u"tr")) {
            QStringList cells;
            for (const OfficeXML *cell : row->outermostDescendants(u"tc")) {
                cells.append(cell->descendantText(u"t"));
                // Leaves the current table unfinished and unreported. That loses nothing further,
                // because presentationMarkdown() gives up the whole document once the budget is
                // spent.
                if (!budget.spend(cells.last().size()))
                    return tables;
            }
            rows.append(cells);
        }
        if (!rows.isEmpty())
            tables.append(markdownTable(rows));
    }
    return tables;
}

QStringList speakerNotes(const QString &slidePath, const ZipArchive &archive,
                         TextBudget &budget)
{
    // For "ppt/slides/slide3.xml" the folder is "ppt/slides" and the relationships are at
    // "ppt/slides/_rels/slide3.xml.rels". Without a slash the index is -1, so mid(0) keeps the
    // whole name.
    const qsizetype slash = slidePath.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : slidePath.left(slash);
    const QString fileName = slidePath.mid(slash + 1);
    const QString relsPath = (folder.isEmpty() ? QString() : folder + u'/')
                             + QStringLiteral("_rels/") + fileName + QStringLiteral(".rels");

    const auto rels = OfficeXML::parseMember(archive, relsPath);
    if (!rels)
        return {};
    std::optional<QString> target;
    for (const OfficeXML *relationship : rels->children(u"Relationship")) {
        // The type is a long URI; matching only its last segment accepts it whatever namespace
        // comes before.
        if (relationship->attribute(u"Type").value_or(QString()).endsWith(u"/notesSlide")) {
            target = relationship->attribute(u"Target");
            break;
        }
    }
    if (!target)
        return {};
    // The target is relative to the slide's folder: "../notesSlides/notesSlide3.xml" against
    // "ppt/slides" gives "ppt/notesSlides/notesSlide3.xml".
    const auto notes = OfficeXML::parseMember(archive, resolvePartPath(*target, folder));
    if (!notes)
        return {};

    // Only the body placeholder holds the notes; the slide image and number are left out.
    QStringList paragraphs;
    for (const OfficeXML *shape : notes->outermostDescendants(u"sp")) {
        if (placeholderType(*shape) == u"body")
            paragraphs += paragraphLines(*shape, budget);
    }
    return paragraphs;
}

} // namespace

QString resolvePartPath(const QString &target, const QString &baseFolder)
{
    if (target.startsWith(u'/'))
        return target.mid(1);
    QStringList components = baseFolder.split(u'/', Qt::SkipEmptyParts);
    for (const QString &component : target.split(u'/', Qt::SkipEmptyParts)) {
        if (component == u"..") {
            // A ".." at the package root is ignored: "../../../x.xml" against "ppt/slides" gives
            // "x.xml".
            if (!components.isEmpty())
                components.removeLast();
        } else if (component != u".") {
            components.append(component);
        }
    }
    return components.join(u'/');
}

std::optional<QString> presentationMarkdown(const ZipArchive &archive)
{
    const QStringList paths = slidePaths(archive);
    TextBudget budget = TextBudget::forDocument(archive.limits().maxDocumentBytes);
    QStringList sections;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        auto slide = OfficeXML::parseMember(archive, paths[i]);
        if (!slide)
            continue;
        const SlideText text = slideText(*slide, budget);
        const QStringList tables = slideTables(*slide, budget);
        // The notes part is parsed after the slide's tree is gone: one tree at a time.
        slide.reset();
        // The number is the position in the path list, not the count of sections, so a slide
        // skipped above leaves a gap. The second slide titled "Plan" gives "## 슬라이드 2 · Plan".
        QString section = QStringLiteral("## 슬라이드 ") + QString::number(i + 1);
        if (!text.title.isEmpty())
            section += QStringLiteral(" · ") + text.title;
        if (!text.lines.isEmpty()) {
            QStringList items;
            for (const QString &line : text.lines)
                items.append(QStringLiteral("- ") + line);
            section += QStringLiteral("\n\n") + items.join(u'\n');
        }
        for (const QString &table : tables)
            section += QStringLiteral("\n\n") + table;
        const QStringList notes = speakerNotes(paths[i], archive, budget);
        if (!notes.isEmpty())
            section += QStringLiteral("\n\n> 발표자 노트: ") + notes.join(u' ');
        // Tested after the notes, the last reader to spend. Any helper may have cut its text short
        // by now, so the result is nothing at all instead of a note that silently lacks text.
        if (budget.isSpent())
            return std::nullopt;
        sections.append(section);
    }
    if (sections.isEmpty())
        return std::nullopt;
    return sections.join(QStringLiteral("\n\n"));
}

} // namespace quorlin::processing
