#pragma once

// Saving and loading a packed graph (packedlinear.h) as part of a prepared copy (modelrunner.h).
// A packed layer's weights are as large as the model and already in the layout this processor's
// kernels read, so they never go through TorchScript's archive, which would copy them on every
// load: saved within a PackedWeightsWriting scope, each layer hands its weights to the sink and
// the archive keeps only where they went; loaded within a PackedWeightsReading scope, each layer
// reads them in place from the source (a mapped file), once it has checked that the layout
// recorded with them is the one oneDNN picks for it here. Outside either scope, saving or
// loading a packed layer throws. Built into the model runtime module only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace quorlin::search {

// Takes one layer's weights (size bytes, valid while owner lives) and returns their offset in
// the block the copy will hold them in.
using PackedWeightSink =
    std::function<std::uint64_t(const void *bytes, std::size_t size, std::shared_ptr<const void> owner)>;

// The block a packed module's weights are read from in place. Every layer that reads from it
// keeps owner.
struct PackedWeightSource {
    const std::byte *bytes = nullptr;
    std::size_t size = 0;
    std::shared_ptr<const void> owner;
};

// The scope of one save on this thread.
class PackedWeightsWriting {
public:
    explicit PackedWeightsWriting(PackedWeightSink sink);
    ~PackedWeightsWriting();
    PackedWeightsWriting(const PackedWeightsWriting &) = delete;
    PackedWeightsWriting &operator=(const PackedWeightsWriting &) = delete;

private:
    PackedWeightSink m_sink;
};

// The scope of one load on this thread.
class PackedWeightsReading {
public:
    explicit PackedWeightsReading(PackedWeightSource source);
    ~PackedWeightsReading();
    PackedWeightsReading(const PackedWeightsReading &) = delete;
    PackedWeightsReading &operator=(const PackedWeightsReading &) = delete;

private:
    PackedWeightSource m_source;
};

// The alignment of every offset a sink returns, so that each layer's weights start on a page.
inline constexpr std::uint64_t packedWeightAlignment = 4096;

// The oneDNN build the layouts come from; a copy made by another is not read.
std::string packedWeightsRuntime();

} // namespace quorlin::search
