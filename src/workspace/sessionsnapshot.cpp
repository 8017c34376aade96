#include "workspace/sessionsnapshot.h"

#include "workspace/jsoncoding.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace quorlin::workspace {

namespace {

using namespace jsoncoding;

Result<bool, DecodingError> boolean(const QJsonValue &value, const CodingPath &path)
{
    if (!value.isBool())
        return fail(DecodingError::typeMismatch(path, QStringLiteral("Expected a boolean.")));
    return value.toBool();
}

Result<QPointF, DecodingError> pair(const QJsonValue &value, const CodingPath &path)
{
    auto numbers = listOf(number)(value, path);
    if (!numbers)
        return fail(numbers.error());
    if (numbers->size() != 2)
        return fail(DecodingError::dataCorrupted(path, QStringLiteral("Expected two numbers.")));
    return QPointF(numbers->at(0), numbers->at(1));
}

QJsonArray pairJson(double a, double b)
{
    return QJsonArray{a, b};
}

Result<QRectF, DecodingError> frame(const QJsonValue &value, const CodingPath &path)
{
    auto corners = listOf(pair)(value, path);
    if (!corners)
        return fail(corners.error());
    if (corners->size() != 2)
        return fail(DecodingError::dataCorrupted(path, QStringLiteral("Expected origin and size.")));
    const QPointF origin = corners->at(0);
    const QPointF size = corners->at(1);
    return QRectF(origin.x(), origin.y(), size.x(), size.y());
}

QJsonArray routeListJson(const QList<RouteRef> &routes)
{
    QJsonArray array;
    for (const RouteRef &route : routes)
        array.append(route.toJson());
    return array;
}

QJsonObject tabJson(const SessionSnapshot::TabState &tab)
{
    return QJsonObject{{QStringLiteral("id"), uuidText(tab.id)},
                       {QStringLiteral("route"), tab.route.toJson()},
                       {QStringLiteral("backStack"), routeListJson(tab.backStack)},
                       {QStringLiteral("title"), tab.title}};
}

Result<SessionSnapshot::TabState, DecodingError> tab(const QJsonValue &value,
                                                     const CodingPath &path)
{
    FieldReader fields(value, path);
    const QUuid id = fields.required(QStringLiteral("id"), uuid);
    const RouteRef route = fields.required(QStringLiteral("route"), &RouteRef::fromJson);
    const QList<RouteRef> backStack =
        fields.required(QStringLiteral("backStack"), listOf(&RouteRef::fromJson));
    const QString title = fields.required(QStringLiteral("title"), string);
    return fields.result(SessionSnapshot::TabState{id, route, backStack, title});
}

QJsonObject paneJson(const SessionSnapshot::PaneState &pane)
{
    QJsonArray tabs;
    for (const auto &t : pane.tabs)
        tabs.append(tabJson(t));
    QJsonObject json{{QStringLiteral("id"), uuidText(pane.id)},
                     {QStringLiteral("tabs"), tabs}};
    if (pane.activeTab)
        json.insert(QStringLiteral("activeTab"), uuidText(*pane.activeTab));
    return json;
}

Result<SessionSnapshot::PaneState, DecodingError> pane(const QJsonValue &value,
                                                       const CodingPath &path)
{
    FieldReader fields(value, path);
    const QUuid id = fields.required(QStringLiteral("id"), uuid);
    const QList<SessionSnapshot::TabState> tabs = fields.required(QStringLiteral("tabs"), listOf(tab));
    const std::optional<QUuid> activeTab = fields.optional(QStringLiteral("activeTab"), uuid);
    return fields.result(SessionSnapshot::PaneState{id, tabs, activeTab});
}

QJsonObject windowJson(const SessionSnapshot::WindowState &window)
{
    QJsonArray panes;
    for (const auto &p : window.panes)
        panes.append(paneJson(p));
    QJsonObject json{{QStringLiteral("id"), uuidText(window.id)},
                     {QStringLiteral("layout"), window.layout.toJson()},
                     {QStringLiteral("panes"), panes},
                     {QStringLiteral("activePane"), uuidText(window.activePane)}};
    if (window.frame) {
        const QRectF &f = *window.frame;
        json.insert(QStringLiteral("frame"),
                    QJsonArray{pairJson(f.x(), f.y()), pairJson(f.width(), f.height())});
    }
    return json;
}

Result<SessionSnapshot::WindowState, DecodingError> window(const QJsonValue &value,
                                                           const CodingPath &path)
{
    FieldReader fields(value, path);
    const QUuid id = fields.required(QStringLiteral("id"), uuid);
    const PaneTree::Layout layout =
        fields.required(QStringLiteral("layout"), &PaneTree::Layout::fromJson);
    const QList<SessionSnapshot::PaneState> panes =
        fields.required(QStringLiteral("panes"), listOf(pane));
    const QUuid activePane = fields.required(QStringLiteral("activePane"), uuid);
    const std::optional<QRectF> windowFrame = fields.optional(QStringLiteral("frame"), frame);
    return fields.result(
        SessionSnapshot::WindowState{id, windowFrame, layout, panes, activePane});
}

Result<SessionSnapshot::DraftState, DecodingError> draft(const QJsonValue &value,
                                                         const CodingPath &path)
{
    FieldReader fields(value, path);
    const QString text = fields.required(QStringLiteral("text"), string);
    const QList<QString> attachments = fields.required(QStringLiteral("attachments"), listOf(string));
    const bool quoteCleared = fields.required(QStringLiteral("quoteCleared"), boolean);
    return fields.result(SessionSnapshot::DraftState{text, QStringList(attachments), quoteCleared});
}

bool holdsNonFinite(const QJsonValue &value)
{
    if (value.isDouble())
        return !std::isfinite(value.toDouble());
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return std::any_of(array.begin(), array.end(),
                           [](const QJsonValue &element) { return holdsNonFinite(element); });
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        return std::any_of(object.begin(), object.end(),
                           [](const QJsonValue &member) { return holdsNonFinite(member); });
    }
    return false;
}

} // namespace

QJsonObject SessionSnapshot::toJson() const
{
    QJsonArray windowArray;
    for (const auto &w : windows)
        windowArray.append(windowJson(w));
    QJsonObject draftObject;
    for (auto it = drafts.constBegin(); it != drafts.constEnd(); ++it) {
        draftObject.insert(it.key(),
                           QJsonObject{{QStringLiteral("text"), it->text},
                                       {QStringLiteral("attachments"),
                                        QJsonArray::fromStringList(it->attachments)},
                                       {QStringLiteral("quoteCleared"), it->quoteCleared}});
    }
    return QJsonObject{{QStringLiteral("version"), version},
                       {QStringLiteral("windows"), windowArray},
                       {QStringLiteral("drafts"), draftObject}};
}

std::optional<QByteArray> SessionSnapshot::encoded() const
{
    const QJsonObject json = toJson();
    if (holdsNonFinite(json))
        return std::nullopt;
    QByteArray bytes = QJsonDocument(json).toJson(QJsonDocument::Indented);
    // The file's form escapes forward slashes; outside strings JSON has no "/", so every one of
    // them is inside a string.
    bytes.replace("/", "\\/");
    return bytes;
}

Result<SessionSnapshot, DecodingError> SessionSnapshot::fromJson(const QJsonValue &value)
{
    FieldReader fields(value, CodingPath());
    const double version = fields.required(QStringLiteral("version"), number);
    if (!fields.failed() && version != std::trunc(version))
        fields.reject(DecodingError::dataCorrupted(appended(fields.path(), QStringLiteral("version")),
                                                   QStringLiteral("Expected a whole number.")));
    SessionSnapshot snapshot;
    snapshot.version = static_cast<int>(std::clamp(version, -1e9, 1e9));
    snapshot.windows = fields.required(QStringLiteral("windows"), listOf(window));
    const QJsonObject draftObject = fields.required(QStringLiteral("drafts"), object);
    const CodingPath draftsPath = appended(fields.path(), QStringLiteral("drafts"));
    for (auto it = draftObject.constBegin(); it != draftObject.constEnd(); ++it)
        snapshot.drafts.insert(it.key(), fields.take(draft(it.value(), appended(draftsPath, it.key()))));
    return fields.result(std::move(snapshot));
}

Result<SessionSnapshot, DecodingError> SessionSnapshot::decode(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return fail(DecodingError::dataCorrupted(
            {}, QStringLiteral("The given data was not valid JSON: %1.").arg(error.errorString())));
    if (!document.isObject())
        return fail(DecodingError::typeMismatch({}, QStringLiteral("Expected an object.")));
    return fromJson(document.object());
}

std::optional<SessionSnapshot> readSessionFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    auto snapshot = SessionSnapshot::decode(file.readAll());
    if (!snapshot || snapshot->version != SessionSnapshot::currentVersion)
        return std::nullopt;
    return std::move(snapshot).value();
}

} // namespace quorlin::workspace
