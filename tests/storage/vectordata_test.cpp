/*
 * Pins the stored form of a vector in both directions: four bytes for each float, lowest byte
 * first. One test spells the expected bytes out in hex, so an encoder and a decoder that were
 * wrong in the same way would still fail.
 */
#include "storage/vectordata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace quorlin::storage {
namespace {

TEST(VectorDataTest, BlobIsLittleEndianFloat32WithoutHeader)
{
    // 1.0f is 0x3F800000, -2.0f is 0xC0000000.
    const QByteArray blob = vectorDataFromFloats({1.0f, -2.0f});
    EXPECT_EQ(blob, QByteArray::fromHex("0000803f000000c0"));
    EXPECT_EQ(floatsFromVectorData(blob), (QList<float>{1.0f, -2.0f}));
}

TEST(VectorDataTest, RoundTripKeepsEveryBit)
{
    QList<float> values;
    for (int i = 0; i < 1024; ++i)
        values.append(std::sin(float(i)) * 1e-3f);
    values.append(std::numeric_limits<float>::denorm_min());
    values.append(-0.0f);
    values.append(std::numeric_limits<float>::infinity());
    const QByteArray blob = vectorDataFromFloats(values);
    // 1024 + 3 values make 1027 floats, 4108 bytes. The sizes are asserted first because memcmp
    // reads blob.size() bytes from both lists.
    ASSERT_EQ(blob.size(), 4 * values.size());
    const QList<float> back = floatsFromVectorData(blob);
    ASSERT_EQ(back.size(), values.size());
    // Compared as bytes because == takes -0.0f and 0.0f as equal.
    EXPECT_EQ(std::memcmp(back.constData(), values.constData(), blob.size()), 0);
}

TEST(VectorDataTest, ShortAndRaggedBlobs)
{
    struct Case {
        QByteArray blob;
        qsizetype count;
    };
    // Only whole groups of four bytes give a value: nine bytes give two floats.
    const Case cases[] = {
        {QByteArray(), 0},
        {QByteArray::fromHex("00"), 0},
        {QByteArray::fromHex("0000803f"), 1},
        {QByteArray::fromHex("0000803fffffff"), 1}, // three trailing bytes ignored
        {QByteArray::fromHex("0000803f00000040ff"), 2},
    };
    for (const Case &c : cases) {
        const QList<float> values = floatsFromVectorData(c.blob);
        EXPECT_EQ(values.size(), c.count) << c.blob.toHex().constData();
        if (c.count > 0) {
            EXPECT_EQ(values.first(), 1.0f);
        }
    }
}

} // namespace
} // namespace quorlin::storage
