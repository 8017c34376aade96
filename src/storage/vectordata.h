#pragma once

#include <QByteArray>
#include <QList>

namespace quorlin::storage {

// The stored form of an embedding vector (the "vector" columns of "embedding" and
// "wiki_embedding"): the values as 32-bit IEEE floats, 4 bytes each, little-endian, one after
// another with no header or count. A vector of n values is 4n bytes.
//
// Pure functions; any thread.

// The blob of a vector.
QByteArray vectorDataFromFloats(const QList<float> &values);

// The floats of a blob: bytes / 4 values; a trailing remainder of 1 to 3 bytes is ignored, so a
// blob shorter than 4 bytes gives an empty list. Never fails.
QList<float> floatsFromVectorData(const QByteArray &data);

} // namespace quorlin::storage
