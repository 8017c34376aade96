/*
 * Builds an in-memory tree from the bytes of one XML member and answers lookups on it by local
 * name. A one-use builder follows the stream reader's events with a stack of open elements, and
 * each finished node hangs under its parent, which owns it. The lookups hand out raw pointers into
 * that tree, so the root has to outlive every result taken from it. The file-kind test at the end
 * works on the file name alone and never opens the file.
 */
#include "processing/officexml.h"

#include "processing/ziparchive.h"

#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

namespace quorlin::processing {

namespace {

QString localName(QStringView written)
{
    // "w:p" gives "p"; "a:" gives "a"; a name with no non-empty piece stays as written.
    const QList<QStringView> pieces = written.split(u':', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? written.toString() : pieces.last().toString();
}

} // namespace

// Turns the reader's events into a tree. Names and attribute keys repeat many thousand times in
// a document, so they are interned to share one string each.
class OfficeXMLBuilder {
public:
    explicit OfficeXMLBuilder(OfficeXML::Limits limits) : m_limits(limits) {}

    std::unique_ptr<OfficeXML> build(const QByteArray &bytes)
    {
        QXmlStreamReader reader(bytes);
        // With namespace processing off, names arrive as written, prefix included. Attribute keys
        // such as "r:id" therefore survive for attribute() to match, and a prefix without a
        // declaration is no parse error.
        reader.setNamespaceProcessing(false);
        while (!reader.atEnd()) {
            switch (reader.readNext()) {
            case QXmlStreamReader::StartElement:
                if (!startElement(reader))
                    return nullptr;
                break;
            case QXmlStreamReader::EndElement:
                if (!m_stack.isEmpty())
                    m_stack.removeLast();
                break;
            case QXmlStreamReader::Characters:
                // Text goes to the innermost open element and is appended, because it can arrive
                // in several pieces: in <a>x<b/>y</a> the text of a becomes "xy".
                if (!reader.isCDATA() && !m_stack.isEmpty())
                    m_stack.last()->m_text += reader.text();
                break;
            case QXmlStreamReader::DTD:
            case QXmlStreamReader::EntityReference:
                // Office parts never declare a DTD; refusing it rules out entity expansion.
                return nullptr;
            default:
                break;
            }
        }
        // The loop also ends on a parse error, with part of the tree already built. That partial
        // tree is dropped here, so a truncated member never passes for a short document.
        if (reader.hasError())
            return nullptr;
        return std::move(m_root);
    }

private:
    bool startElement(const QXmlStreamReader &reader)
    {
        const QXmlStreamAttributes attributes = reader.attributes();
        // An element with three attributes counts as four nodes. Both bounds are tested before
        // anything is allocated for the element. The stack holds its ancestors only, so with
        // maxDepth 512 the 513th nested level is refused.
        m_nodes += 1 + attributes.size();
        if (m_stack.size() >= m_limits.maxDepth || m_nodes > m_limits.maxNodes)
            return false;

        auto element = std::unique_ptr<OfficeXML>(
            new OfficeXML(intern(localName(reader.qualifiedName()))));
        element->m_attributes.reserve(attributes.size());
        for (const QXmlStreamAttribute &attribute : attributes) {
            element->m_attributes.append(
                {intern(attribute.qualifiedName().toString()), attribute.value().toString()});
        }
        // The raw pointer stays good after the move below: moving a unique_ptr, or growing the
        // parent's vector of them, does not move the element itself.
        OfficeXML *raw = element.get();
        if (m_stack.isEmpty())
            m_root = std::move(element);
        else
            m_stack.last()->m_children.push_back(std::move(element));
        m_stack.append(raw);
        return true;
    }

    // Returns the copy stored first, which shares its buffer with every later use of the same
    // text. Attribute values and character data do not go through here.
    QString intern(const QString &text)
    {
        auto found = m_strings.constFind(text);
        if (found != m_strings.constEnd())
            return *found;
        m_strings.insert(text, text);
        return text;
    }

    const OfficeXML::Limits m_limits;
    std::unique_ptr<OfficeXML> m_root;
    // The open elements from the root to the innermost one. It owns nothing; the nodes belong to
    // m_root and its descendants.
    QList<OfficeXML *> m_stack;
    QHash<QString, QString> m_strings;
    qint64 m_nodes = 0;
};

std::unique_ptr<OfficeXML> OfficeXML::parse(const QByteArray &bytes, Limits limits)
{
    return OfficeXMLBuilder(limits).build(bytes);
}

std::unique_ptr<OfficeXML> OfficeXML::parseMember(const ZipArchive &archive, const QString &name)
{
    const std::optional<QByteArray> bytes = archive.data(name);
    return bytes ? parse(*bytes) : nullptr;
}

std::optional<QString> OfficeXML::attribute(QStringView name) const
{
    // Two passes, so that an exact key wins wherever it stands. With r:id="rId2" before id="256",
    // asking for "id" gives "256"; the second pass would give "rId2" only if no plain id existed.
    for (const auto &[key, value] : m_attributes) {
        if (key == name)
            return value;
    }
    for (const auto &[key, value] : m_attributes) {
        const qsizetype colon = key.lastIndexOf(u':');
        if (colon >= 0 && QStringView(key).mid(colon + 1) == name)
            return value;
    }
    return std::nullopt;
}

const OfficeXML *OfficeXML::child(QStringView name) const
{
    for (const auto &element : m_children) {
        if (element->m_name == name)
            return element.get();
    }
    return nullptr;
}

QList<const OfficeXML *> OfficeXML::children(QStringView name) const
{
    QList<const OfficeXML *> found;
    for (const auto &element : m_children) {
        if (element->m_name == name)
            found.append(element.get());
    }
    return found;
}

QList<const OfficeXML *> OfficeXML::descendants(QStringView name) const
{
    QList<const OfficeXML *> found;
    collectDescendants(name, false, found);
    return found;
}

QList<const OfficeXML *> OfficeXML::outermostDescendants(QStringView name) const
{
    QList<const OfficeXML *> found;
    collectDescendants(name, true, found);
    return found;
}

QString OfficeXML::descendantText(QStringView name) const
{
    QString text;
    // Each element adds only its own direct text, so a match nested in another match is not
    // counted twice.
    for (const OfficeXML *element : descendants(name))
        text += element->m_text;
    return text;
}

void OfficeXML::collectDescendants(QStringView name, bool outermostOnly,
                                   QList<const OfficeXML *> &into) const
{
    for (const auto &element : m_children) {
        if (element->m_name == name) {
            into.append(element.get());
            // Skips the subtree of a match but still visits its siblings. The recursion goes no
            // deeper than the tree, which the parse limits bound.
            if (outermostOnly)
                continue;
        }
        element->collectDescendants(name, outermostOnly, into);
    }
}

OfficeKind officeKind(const QString &filePath)
{
    const QString fileName = QFileInfo(filePath).fileName();
    // Works on the bare file name, so a dot in a folder name does not count. "a.b.DOCX" gives
    // "docx", while ".docx" (dot at 0) and "report" (dot at -1) are both other.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // A leading dot marks a hidden file, not an extension.
    if (dot <= 0)
        return OfficeKind::other;
    const QString extension = fileName.mid(dot + 1).toLower();
    if (extension == u"docx" || extension == u"docm" || extension == u"dotx")
        return OfficeKind::word;
    if (extension == u"pptx" || extension == u"pptm" || extension == u"potx"
        || extension == u"ppsx")
        return OfficeKind::presentation;
    return OfficeKind::other;
}

} // namespace quorlin::processing
