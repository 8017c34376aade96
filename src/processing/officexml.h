#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <vector>

namespace quorlin::processing {

class ZipArchive;

// One element of an Office XML member, as a small in-memory tree that the Word and
// presentation readers search by local name (namespace prefixes dropped, so w:t and a:t are
// both "t", and both branches of a markup-compatibility choice stay in the tree).
//
// Thread safety: a tree is built and read on one thread; it is never changed after parse().
class OfficeXML {
public:
    // Bounds that keep a crafted member from exhausting the stack (the lookups recurse) or
    // memory; real Office parts stay far below them. A member past either bound parses to
    // nothing. A node costs about 120 bytes of tree, so the node cap keeps one tree under about
    // 200 MB; a part with that many nodes holds more text than a conversion may take anyway
    // (TextBudget), at some 20 nodes per paragraph.
    struct Limits {
        int maxDepth = 512;
        qint64 maxNodes = 1'500'000; // elements plus attributes
    };

    // Parses the bytes of one XML member. Returns the root element, or nullptr when the XML is
    // malformed, empty, has no element, declares a DTD (refused: no entity expansion), or goes
    // past the limits. CDATA sections, comments and processing instructions add nothing.
    static std::unique_ptr<OfficeXML> parse(const QByteArray &bytes, Limits limits);
    static std::unique_ptr<OfficeXML> parse(const QByteArray &bytes) { return parse(bytes, {}); }
    // Reads the member `name` of `archive` and parses it; a missing member and a failed parse
    // both give nullptr.
    static std::unique_ptr<OfficeXML> parseMember(const ZipArchive &archive, const QString &name);

    // The local name: the last non-empty piece of the written name split at ":".
    const QString &name() const { return m_name; }
    // Attributes in document order with their keys exactly as written (w:val, r:id, Id).
    const QList<QPair<QString, QString>> &attributes() const { return m_attributes; }
    const std::vector<std::unique_ptr<OfficeXML>> &children() const { return m_children; }
    // Character data directly inside this element, whitespace between children included.
    const QString &text() const { return m_text; }

    // The value of the attribute keyed exactly `name`; else of the first key whose local name
    // (after its last colon) is `name`; else nothing.
    std::optional<QString> attribute(QStringView name) const;
    // The first direct child named `name`, or nullptr. The pointer lives as long as this tree.
    const OfficeXML *child(QStringView name) const;
    // All direct children named `name`, in document order.
    QList<const OfficeXML *> children(QStringView name) const;
    // All elements below this one named `name`, depth-first pre-order.
    QList<const OfficeXML *> descendants(QStringView name) const;
    // All elements below this one named `name` that lie inside no other element of that name
    // below this one, depth-first pre-order. Their subtrees do not overlap, so collecting text
    // from each copies every text node once however deep the elements nest.
    QList<const OfficeXML *> outermostDescendants(QStringView name) const;
    // The text of every descendant named `name` (usually "t"), joined without separator.
    QString descendantText(QStringView name) const;

private:
    explicit OfficeXML(QString name) : m_name(std::move(name)) {}
    void collectDescendants(QStringView name, bool outermostOnly,
                            QList<const OfficeXML *> &into) const;

    QString m_name;
    QList<QPair<QString, QString>> m_attributes;
    std::vector<std::unique_ptr<OfficeXML>> m_children;
    QString m_text;

    friend class OfficeXMLBuilder;
};

enum class OfficeKind { word, presentation, other };

// Tells from the file name's extension (case-insensitive) whether it is a word-processing
// document (docx, docm, dotx), a presentation (pptx, pptm, potx, ppsx) or neither.
OfficeKind officeKind(const QString &filePath);

} // namespace quorlin::processing
