#pragma once

#include "platform/result.h"
#include "workspace/decodingerror.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <type_traits>

// Readers shared by the stored forms of routes and pane layouts. Each returns the value or a
// DecodingError at the given path; none of them changes anything. Pure; any thread.
namespace quorlin::workspace::jsoncoding {

// The path of a member or an array element below path.
CodingPath appended(const CodingPath &path, const QString &key);
CodingPath appended(const CodingPath &path, qsizetype index);

// value as an object; a typeMismatch at path for any other JSON type (null included).
Result<QJsonObject, DecodingError> object(const QJsonValue &value, const CodingPath &path);
Result<QJsonArray, DecodingError> array(const QJsonValue &value, const CodingPath &path);
Result<QString, DecodingError> string(const QJsonValue &value, const CodingPath &path);
Result<double, DecodingError> number(const QJsonValue &value, const CodingPath &path);

// A UUID stored as its 36-character text: read in either case, never with braces (the nil UUID
// only when written out); dataCorrupted otherwise.
Result<QUuid, DecodingError> uuid(const QJsonValue &value, const CodingPath &path);
// The stored text of id: 36 characters, upper-case hexadecimal digits.
QString uuidText(const QUuid &id);

// The member key of object (at path); keyNotFound when it is absent.
Result<QJsonValue, DecodingError> member(const QJsonObject &object, const QString &key,
                                         const CodingPath &path);

// The stored form of an enumeration is an object with exactly one member named after a case.
// Returns that case name; members named after no case are ignored. With none or several case
// members: typeMismatch at path, "Invalid number of keys found, expected one.".
Result<QString, DecodingError> singleCase(const QJsonObject &object, const QStringList &caseNames,
                                          const CodingPath &path);

// The value type T of a reader's Result<T, DecodingError>.
template <typename Read>
using ReadValue = std::remove_cvref_t<decltype(
    std::declval<std::invoke_result_t<Read, const QJsonValue &, const CodingPath &>>().value())>;

// A reader of an array whose elements read(element, path/index) reads; the first element that
// fails ends it with that element's error.
template <typename Read>
auto listOf(Read read)
{
    return [read](const QJsonValue &value, const CodingPath &path)
               -> Result<QList<ReadValue<Read>>, DecodingError> {
        auto elements = array(value, path);
        if (!elements)
            return fail(elements.error());
        QList<ReadValue<Read>> result;
        for (qsizetype i = 0; i < elements->size(); ++i) {
            auto element = read(elements->at(i), appended(path, i));
            if (!element)
                return fail(element.error());
            result.append(std::move(element).value());
        }
        return result;
    };
}

// Reads one stored object field by field and keeps the first failure with its path. Once a
// read has failed, later ones give empty values without looking at the document, so a decoder
// reads its fields in order and asks once, at the end, through result(); the error is the one
// its first bad field gave, as if it had stopped there. Pure; any thread.
class FieldReader {
public:
    // value as an object found at path; a typeMismatch at path when it is none.
    FieldReader(const QJsonValue &value, CodingPath path);

    // The member key read with read(member, path/key); keyNotFound at path when it is absent.
    template <typename Read>
    ReadValue<Read> required(const QString &key, Read read)
    {
        if (failed())
            return {};
        auto value = member(m_object, key, m_path);
        if (!value) {
            reject(value.error());
            return {};
        }
        return take(read(*value, appended(m_path, key)));
    }

    // As required(), but an absent member gives none without failing.
    template <typename Read>
    std::optional<ReadValue<Read>> optional(const QString &key, Read read)
    {
        if (failed() || !m_object.contains(key))
            return std::nullopt;
        return required(key, read);
    }

    // The value of result; on failure (or after an earlier one) an empty value, the first
    // failure kept.
    template <typename T>
    T take(Result<T, DecodingError> result)
    {
        if (failed())
            return T();
        if (!result) {
            reject(result.error());
            return T();
        }
        return std::move(result).value();
    }

    // The stored form of an enumeration: an object with exactly one member named after a case,
    // whose value is an object. Returns the case name found (see jsoncoding::singleCase) and
    // moves this reader onto that case's object, so later reads are of its members; empty after
    // a failure.
    QString enterSingleCase(const QStringList &caseNames);

    // Records error unless a failure came before.
    void reject(const DecodingError &error);

    bool failed() const { return m_error.has_value(); }
    // Only valid when failed().
    const DecodingError &error() const { return *m_error; }
    // The path of the object being read.
    const CodingPath &path() const { return m_path; }

    // value, or the first failure.
    template <typename T>
    Result<T, DecodingError> result(T value) const
    {
        if (failed())
            return fail(*m_error);
        return value;
    }

private:
    QJsonObject m_object;
    CodingPath m_path;
    std::optional<DecodingError> m_error;
};

} // namespace quorlin::workspace::jsoncoding
