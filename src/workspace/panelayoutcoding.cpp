// The JSON form of PaneTree::Layout and SplitAxis, kept in the session file per window.

#include "workspace/jsoncoding.h"
#include "workspace/panetree.h"

namespace quorlin::workspace {

namespace {

// toJson() and fromJson() share these keys, and saved session files contain them: changing one
// makes layouts stored earlier unreadable.
const QString leafKey = QStringLiteral("leaf");
const QString splitKey = QStringLiteral("split");
const QString payloadKey = QStringLiteral("_0");
const QString axisKey = QStringLiteral("axis");
const QString childrenKey = QStringLiteral("children");
const QString fractionsKey = QStringLiteral("fractions");
const QString horizontalKey = QStringLiteral("horizontal");
const QString verticalKey = QStringLiteral("vertical");

// An axis is an object whose single key is the case name, such as {"horizontal":{}}, the shape
// that axisFromJson() expects.
QJsonObject axisToJson(SplitAxis axis)
{
    return QJsonObject{{axis == SplitAxis::horizontal ? horizontalKey : verticalKey, QJsonObject()}};
}

Result<SplitAxis, DecodingError> axisFromJson(const QJsonValue &value, const CodingPath &path)
{
    // The case's value must be an object; what it holds is of no interest.
    jsoncoding::FieldReader fields(value, path);
    const QString name = fields.enterSingleCase({horizontalKey, verticalKey});
    // The axis picked after a failed read does not matter, since result() then gives the error
    // instead.
    return fields.result(name == horizontalKey ? SplitAxis::horizontal : SplitAxis::vertical);
}

} // namespace

// Recurses through the children, so nesting in the JSON mirrors nesting of the splits. Two equal
// panes side by side give a "split" with axis {"horizontal":{}}, two "leaf" children and fractions
// [0.5,0.5].
QJsonObject PaneTree::Layout::toJson() const
{
    if (kind == Kind::leaf)
        return QJsonObject{{leafKey, QJsonObject{{payloadKey, pane.toJson()}}}};
    QJsonArray childArray;
    for (const Layout &child : children)
        childArray.append(child.toJson());
    QJsonArray fractionArray;
    for (double fraction : fractions)
        fractionArray.append(fraction);
    return QJsonObject{{splitKey, QJsonObject{{axisKey, axisToJson(axis)},
                                              {childrenKey, childArray},
                                              {fractionsKey, fractionArray}}}};
}

Result<PaneTree::Layout, DecodingError> PaneTree::Layout::fromJson(const QJsonValue &value,
                                                                   const CodingPath &path)
{
    using namespace jsoncoding;
    FieldReader fields(value, path);
    // After this call the reader stands inside the case's object, so the fields below are looked
    // up there and not beside the case key.
    const QString name = fields.enterSingleCase({leafKey, splitKey});
    if (name == leafKey) {
        const PaneId pane = fields.required(payloadKey, &PaneId::fromJson);
        return fields.result(leaf(pane));
    }
    const SplitAxis axis = fields.required(axisKey, axisFromJson);
    // Each element is read by this same function, which is how nested splits are decoded. A child
    // count that differs from the fraction count still passes here.
    QList<Layout> children = fields.required(childrenKey, listOf(&Layout::fromJson));
    QList<double> fractions = fields.required(fractionsKey, listOf(number));
    return fields.result(split(axis, std::move(children), std::move(fractions)));
}

} // namespace quorlin::workspace
