#include "storage/vectordata.h"

#include <QtEndian>

#include <cstring>

namespace quorlin::storage {

QByteArray vectorDataFromFloats(const QList<float> &values)
{
    QByteArray data(values.size() * qsizetype(sizeof(float)), Qt::Uninitialized);
    char *out = data.data();
    for (float value : values) {
        // Little-endian on disk whatever the machine, so a database copied between machines reads
        // back the same vectors.
        qToLittleEndian(value, out);
        out += sizeof(float);
    }
    return data;
}

QList<float> floatsFromVectorData(const QByteArray &data)
{
    const qsizetype count = data.size() / qsizetype(sizeof(float));
    QList<float> values;
    values.reserve(count);
    const char *in = data.constData();
    for (qsizetype i = 0; i < count; ++i, in += sizeof(float))
        values.append(qFromLittleEndian<float>(in));
    return values;
}

} // namespace quorlin::storage
