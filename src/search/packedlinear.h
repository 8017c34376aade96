#pragma once

#include <memory>

namespace torch::jit {
struct Graph;
} // namespace torch::jit

namespace quorlin::search {

// LibTorch multiplies a bfloat16 matrix product through oneDNN with the weight in its stored
// layout, so every call copies the weight into the layout oneDNN's kernels read; for the few
// rows of a question that copy costs more than the product. This pass replaces every
// aten::linear of graph whose weight is a constant bfloat16 matrix (and whose bias is none or a
// constant bfloat16 vector) by a product over the weight reordered once, here. A layer is left
// as it is when oneDNN has no optimised bfloat16 kernel on this processor. What is the only use
// of a replaced layer's output is done inside the product: an exact GELU, or a sum with another
// tensor (a residual connection; one that is not of the output's shape and type is added after
// it). Every layer normalisation over the last dimension with constant bfloat16 scale and shift
// (or none) runs on oneDNN's kernel. PackedFusions::geluOnly leaves sums and layer
// normalisations to LibTorch (the unfused reference the tests and benchmarks compare with).
// Run it on a frozen graph before its first run; the packed weights cannot be saved. Returns the
// linear layers replaced.
enum class PackedFusions { all, geluOnly };
int packBfloat16Linears(const std::shared_ptr<torch::jit::Graph> &graph, PackedFusions fusions = PackedFusions::all);

} // namespace quorlin::search
