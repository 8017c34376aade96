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

// Reads the member key of object at path with read(value, memberPath).
template <typename Read>
auto required(const QJsonObject &object, const QString &key, const CodingPath &path, Read read)
    -> decltype(read(QJsonValue(), CodingPath()))
{
    auto value = member(object, key, path);
    if (!value)
        return fail(value.error());
    return read(*value, appended(path, key));
}

// Reads each element of an array with read(element, elementPath).
template <typename T, typename Read>
Result<QList<T>, DecodingError> listOf(const QJsonValue &value, const CodingPath &path, Read read)
{
    auto elements = array(value, path);
    if (!elements)
        return fail(elements.error());
    QList<T> result;
    for (qsizetype i = 0; i < elements->size(); ++i) {
        auto element = read(elements->at(i), appended(path, i));
        if (!element)
            return fail(element.error());
        result.append(std::move(element).value());
    }
    return result;
}

Result<bool, DecodingError> boolean(const QJsonValue &value, const CodingPath &path)
{
    if (!value.isBool())
        return fail(DecodingError::typeMismatch(path, QStringLiteral("Expected a boolean.")));
    return value.toBool();
}

Result<QPointF, DecodingError> pair(const QJsonValue &value, const CodingPath &path)
{
    auto numbers = listOf<double>(value, path, number);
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
    auto corners = listOf<QPointF>(value, path, pair);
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
    auto fields = object(value, path);
    if (!fields)
        return fail(fields.error());
    auto id = required(*fields, QStringLiteral("id"), path, uuid);
    if (!id)
        return fail(id.error());
    auto route = required(*fields, QStringLiteral("route"), path, &RouteRef::fromJson);
    if (!route)
        return fail(route.error());
    auto backStack = required(*fields, QStringLiteral("backStack"), path,
                              [](const QJsonValue &v, const CodingPath &p) {
                                  return listOf<RouteRef>(v, p, &RouteRef::fromJson);
                              });
    if (!backStack)
        return fail(backStack.error());
    auto title = required(*fields, QStringLiteral("title"), path, string);
    if (!title)
        return fail(title.error());
    return SessionSnapshot::TabState{*id, *route, *backStack, *title};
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
    auto fields = object(value, path);
    if (!fields)
        return fail(fields.error());
    auto id = required(*fields, QStringLiteral("id"), path, uuid);
    if (!id)
        return fail(id.error());
    auto tabs = required(*fields, QStringLiteral("tabs"), path,
                         [](const QJsonValue &v, const CodingPath &p) {
                             return listOf<SessionSnapshot::TabState>(v, p, tab);
                         });
    if (!tabs)
        return fail(tabs.error());
    SessionSnapshot::PaneState state{*id, *tabs, std::nullopt};
    if (fields->contains(QStringLiteral("activeTab"))) {
        auto active = required(*fields, QStringLiteral("activeTab"), path, uuid);
        if (!active)
            return fail(active.error());
        state.activeTab = *active;
    }
    return state;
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
    auto fields = object(value, path);
    if (!fields)
        return fail(fields.error());
    auto id = required(*fields, QStringLiteral("id"), path, uuid);
    if (!id)
        return fail(id.error());
    auto layout = required(*fields, QStringLiteral("layout"), path, &PaneTree::Layout::fromJson);
    if (!layout)
        return fail(layout.error());
    auto panes = required(*fields, QStringLiteral("panes"), path,
                          [](const QJsonValue &v, const CodingPath &p) {
                              return listOf<SessionSnapshot::PaneState>(v, p, pane);
                          });
    if (!panes)
        return fail(panes.error());
    auto activePane = required(*fields, QStringLiteral("activePane"), path, uuid);
    if (!activePane)
        return fail(activePane.error());
    SessionSnapshot::WindowState state{*id, std::nullopt, *layout, *panes, *activePane};
    if (fields->contains(QStringLiteral("frame"))) {
        auto rect = required(*fields, QStringLiteral("frame"), path, frame);
        if (!rect)
            return fail(rect.error());
        state.frame = *rect;
    }
    return state;
}

Result<SessionSnapshot::DraftState, DecodingError> draft(const QJsonValue &value,
                                                         const CodingPath &path)
{
    auto fields = object(value, path);
    if (!fields)
        return fail(fields.error());
    auto text = required(*fields, QStringLiteral("text"), path, string);
    if (!text)
        return fail(text.error());
    auto attachments = required(*fields, QStringLiteral("attachments"), path,
                                [](const QJsonValue &v, const CodingPath &p) {
                                    return listOf<QString>(v, p, string);
                                });
    if (!attachments)
        return fail(attachments.error());
    auto quoteCleared = required(*fields, QStringLiteral("quoteCleared"), path, boolean);
    if (!quoteCleared)
        return fail(quoteCleared.error());
    return SessionSnapshot::DraftState{*text, QStringList(*attachments), *quoteCleared};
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
    const CodingPath root;
    auto fields = object(value, root);
    if (!fields)
        return fail(fields.error());
    auto version = required(*fields, QStringLiteral("version"), root, number);
    if (!version)
        return fail(version.error());
    if (*version != std::trunc(*version))
        return fail(DecodingError::dataCorrupted(appended(root, QStringLiteral("version")),
                                                 QStringLiteral("Expected a whole number.")));
    auto windows = required(*fields, QStringLiteral("windows"), root,
                            [](const QJsonValue &v, const CodingPath &p) {
                                return listOf<WindowState>(v, p, window);
                            });
    if (!windows)
        return fail(windows.error());
    auto draftObject = required(*fields, QStringLiteral("drafts"), root, object);
    if (!draftObject)
        return fail(draftObject.error());
    SessionSnapshot snapshot;
    snapshot.version = static_cast<int>(std::clamp(*version, -1e9, 1e9));
    snapshot.windows = *windows;
    const CodingPath draftsPath = appended(root, QStringLiteral("drafts"));
    for (auto it = draftObject->constBegin(); it != draftObject->constEnd(); ++it) {
        auto state = draft(it.value(), appended(draftsPath, it.key()));
        if (!state)
            return fail(state.error());
        snapshot.drafts.insert(it.key(), *state);
    }
    return snapshot;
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
