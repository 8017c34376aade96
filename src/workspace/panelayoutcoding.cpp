// The JSON form of PaneTree::Layout and SplitAxis, kept in the session file per window.

#include "workspace/jsoncoding.h"
#include "workspace/panetree.h"

namespace quorlin::workspace {

namespace {

const QString leafKey = QStringLiteral("leaf");
const QString splitKey = QStringLiteral("split");
const QString payloadKey = QStringLiteral("_0");
const QString axisKey = QStringLiteral("axis");
const QString childrenKey = QStringLiteral("children");
const QString fractionsKey = QStringLiteral("fractions");
const QString horizontalKey = QStringLiteral("horizontal");
const QString verticalKey = QStringLiteral("vertical");

QJsonObject axisToJson(SplitAxis axis)
{
    return QJsonObject{{axis == SplitAxis::horizontal ? horizontalKey : verticalKey, QJsonObject()}};
}

Result<SplitAxis, DecodingError> axisFromJson(const QJsonValue &value, const CodingPath &path)
{
    using namespace jsoncoding;
    auto object = jsoncoding::object(value, path);
    if (!object)
        return fail(object.error());
    auto name = singleCase(*object, {horizontalKey, verticalKey}, path);
    if (!name)
        return fail(name.error());
    // The case's value must be an object; what it holds is of no interest.
    auto content = jsoncoding::object(object->value(*name), appended(path, *name));
    if (!content)
        return fail(content.error());
    return *name == horizontalKey ? SplitAxis::horizontal : SplitAxis::vertical;
}

} // namespace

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
    auto object = jsoncoding::object(value, path);
    if (!object)
        return fail(object.error());
    auto name = singleCase(*object, {leafKey, splitKey}, path);
    if (!name)
        return fail(name.error());
    const CodingPath casePath = appended(path, *name);
    auto content = jsoncoding::object(object->value(*name), casePath);
    if (!content)
        return fail(content.error());

    if (*name == leafKey) {
        auto raw = member(*content, payloadKey, casePath);
        if (!raw)
            return fail(raw.error());
        auto pane = PaneId::fromJson(*raw, appended(casePath, payloadKey));
        if (!pane)
            return fail(pane.error());
        return leaf(*pane);
    }

    auto axisValue = member(*content, axisKey, casePath);
    if (!axisValue)
        return fail(axisValue.error());
    auto axis = axisFromJson(*axisValue, appended(casePath, axisKey));
    if (!axis)
        return fail(axis.error());

    auto childrenValue = member(*content, childrenKey, casePath);
    if (!childrenValue)
        return fail(childrenValue.error());
    const CodingPath childrenPath = appended(casePath, childrenKey);
    auto childArray = array(*childrenValue, childrenPath);
    if (!childArray)
        return fail(childArray.error());
    QList<Layout> children;
    for (qsizetype i = 0; i < childArray->size(); ++i) {
        auto child = fromJson(childArray->at(i), appended(childrenPath, i));
        if (!child)
            return fail(child.error());
        children.append(std::move(child).value());
    }

    auto fractionsValue = member(*content, fractionsKey, casePath);
    if (!fractionsValue)
        return fail(fractionsValue.error());
    const CodingPath fractionsPath = appended(casePath, fractionsKey);
    auto fractionArray = array(*fractionsValue, fractionsPath);
    if (!fractionArray)
        return fail(fractionArray.error());
    QList<double> fractions;
    for (qsizetype i = 0; i < fractionArray->size(); ++i) {
        auto fraction = number(fractionArray->at(i), appended(fractionsPath, i));
        if (!fraction)
            return fail(fraction.error());
        fractions.append(*fraction);
    }
    return split(*axis, std::move(children), std::move(fractions));
}

} // namespace quorlin::workspace
