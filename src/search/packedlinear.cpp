// Includes LibTorch and oneDNN; like modelrunner.cpp it stays free of Qt, whose keyword macros
// clash with LibTorch's headers.
#include "search/packedlinear.h"

#include <ATen/ATen.h>
#include <dnnl.hpp>
#include <torch/csrc/jit/ir/constants.h>
#include <torch/csrc/jit/ir/ir.h>
#include <torch/csrc/jit/passes/dead_code_elimination.h>
#include <torch/csrc/jit/passes/inliner.h>
#include <torch/custom_class.h>
#include <torch/library.h>

#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorlin::search {

namespace {

using dnnl::memory;

dnnl::engine &cpuEngine()
{
    static dnnl::engine engine(dnnl::engine::kind::cpu, 0);
    return engine;
}

memory::desc rowMajor(memory::dim rows, memory::dim columns)
{
    return memory::desc({rows, columns}, memory::data_type::bf16, memory::format_tag::ab);
}

// One linear layer: y = x · Wᵀ + b over bfloat16, with W reordered into oneDNN's own layout,
// optionally followed by the exact (erf) GELU, which oneDNN applies to each output while it is
// still in the product's float32 accumulator, saving LibTorch's separate bfloat16 pass.
// Immutable once packed; oneDNN primitives may run on several threads at once, and each run
// has its own stream.
class PackedLinear : public torch::CustomClassHolder {
public:
    // Null when oneDNN would fall back to its reference kernel, which is slower than LibTorch,
    // or has no bfloat16 product at all on this processor (it needs AVX-512 for any).
    static c10::intrusive_ptr<PackedLinear> pack(const at::Tensor &weight, const c10::optional<at::Tensor> &bias,
                                                 bool gelu)
    {
        auto packed = c10::make_intrusive<PackedLinear>();
        packed->gelu = gelu;
        packed->inputs = weight.size(1);
        packed->outputs = weight.size(0);
        if (bias)
            packed->bias = bias->contiguous();
        // The layout oneDNN picks does not depend on the rows, so one probe chooses it for all.
        const memory::desc any({packed->inputs, packed->outputs}, memory::data_type::bf16, memory::format_tag::any);
        std::optional<dnnl::matmul::primitive_desc> probe;
        try {
            probe = packed->primitiveFor(64, any);
        } catch (const dnnl::error &) {
            return {};
        }
        if (std::string_view(probe->impl_info_str()).substr(0, 3) == "ref")
            return {};
        packed->weightsLayout = probe->weights_desc();
        packed->weights = memory(packed->weightsLayout, cpuEngine());
        const at::Tensor stored = weight.contiguous();
        // The stored [outputs, inputs] matrix is the product's [inputs, outputs] one, transposed.
        memory plain(memory::desc({packed->inputs, packed->outputs}, memory::data_type::bf16, memory::format_tag::ba),
                     cpuEngine(), stored.data_ptr());
        dnnl::stream stream(cpuEngine());
        dnnl::reorder(plain, packed->weights).execute(stream, plain, packed->weights);
        stream.wait();
        return packed;
    }

    at::Tensor run(const at::Tensor &input) const
    {
        TORCH_CHECK(input.scalar_type() == at::kBFloat16, "packed linear layer: expected a bfloat16 input, got ",
                    input.scalar_type());
        TORCH_CHECK(input.dim() >= 1 && input.size(-1) == inputs, "packed linear layer: expected ", inputs,
                    " values per row, got the shape ", input.sizes());
        const at::Tensor x = input.contiguous();
        std::vector<std::int64_t> shape = x.sizes().vec();
        shape.back() = outputs;
        at::Tensor y = at::empty(shape, x.options());
        const std::int64_t rows = x.numel() / inputs;
        if (rows == 0)
            return y;
        const auto primitive = primitiveFor(rows, weightsLayout);
        std::unordered_map<int, memory> arguments{
            {DNNL_ARG_SRC, memory(rowMajor(rows, inputs), cpuEngine(), x.data_ptr())},
            {DNNL_ARG_WEIGHTS, weights},
            {DNNL_ARG_DST, memory(rowMajor(rows, outputs), cpuEngine(), y.data_ptr())}};
        if (bias.defined())
            arguments.emplace(DNNL_ARG_BIAS, memory(rowMajor(1, outputs), cpuEngine(), bias.data_ptr()));
        dnnl::stream stream(cpuEngine());
        dnnl::matmul(primitive).execute(stream, arguments);
        stream.wait();
        return y;
    }

private:
    // oneDNN keeps made primitives in a cache of its own, so asking again per run is cheap.
    dnnl::matmul::primitive_desc primitiveFor(std::int64_t rows, const memory::desc &weightsDesc) const
    {
        const memory::desc source = rowMajor(rows, inputs);
        const memory::desc destination = rowMajor(rows, outputs);
        dnnl::post_ops after;
        if (gelu)
            after.append_eltwise(1.0f, dnnl::algorithm::eltwise_gelu_erf, 0.0f, 0.0f);
        dnnl::primitive_attr attributes;
        attributes.set_post_ops(after);
        if (bias.defined())
            return {dnnl::matmul::desc(source, weightsDesc, rowMajor(1, outputs), destination), attributes, cpuEngine()};
        return {dnnl::matmul::desc(source, weightsDesc, destination), attributes, cpuEngine()};
    }

    bool gelu = false;
    std::int64_t inputs = 0;
    std::int64_t outputs = 0;
    at::Tensor bias;
    memory::desc weightsLayout;
    memory weights;
};

TORCH_LIBRARY(quorlin, library)
{
    library.class_<PackedLinear>("PackedLinear");
    library.def("packed_linear(Tensor input, __torch__.torch.classes.quorlin.PackedLinear packed) -> Tensor",
                [](const at::Tensor &input, const c10::intrusive_ptr<PackedLinear> &packed) {
                    return packed->run(input);
                });
}

bool isBfloat16(const at::Tensor &tensor, std::int64_t dimensions)
{
    return tensor.scalar_type() == at::kBFloat16 && tensor.dim() == dimensions && tensor.device().is_cpu();
}

void collectLinears(torch::jit::Block *block, std::vector<torch::jit::Node *> &found)
{
    static const auto linear = c10::Symbol::fromQualString("aten::linear");
    for (torch::jit::Node *node : block->nodes()) {
        if (node->kind() == linear && node->inputs().size() == 3)
            found.push_back(node);
        for (torch::jit::Block *inner : node->blocks())
            collectLinears(inner, found);
    }
}

// The exact GELU that is the only use of a linear node's output, or null.
torch::jit::Node *geluAfter(torch::jit::Node *node)
{
    static const auto gelu = c10::Symbol::fromQualString("aten::gelu");
    const auto &uses = node->output()->uses();
    if (uses.size() != 1)
        return nullptr;
    torch::jit::Node *user = uses.front().user;
    if (user->kind() != gelu || user->inputs().size() != 2 || user->input(0) != node->output())
        return nullptr;
    const auto approximate = torch::jit::toIValue(user->input(1));
    return approximate && approximate->isString() && approximate->toStringRef() == "none" ? user : nullptr;
}

// The packed form of a linear node, or null when it does not qualify.
c10::intrusive_ptr<PackedLinear> packedFormOf(torch::jit::Node *node, bool gelu)
{
    const auto weight = torch::jit::toIValue(node->input(1));
    if (!weight || !weight->isTensor() || !isBfloat16(weight->toTensor(), 2))
        return {};
    const at::Tensor matrix = weight->toTensor();
    c10::optional<at::Tensor> bias;
    if (!node->input(2)->type()->cast<c10::NoneType>()) {
        const auto value = torch::jit::toIValue(node->input(2));
        if (!value || !value->isTensor())
            return {};
        if (!isBfloat16(value->toTensor(), 1) || value->toTensor().size(0) != matrix.size(0))
            return {};
        bias = value->toTensor();
    }
    if (matrix.numel() == 0)
        return {};
    return PackedLinear::pack(matrix, bias, gelu);
}

} // namespace

int packBfloat16Linears(const std::shared_ptr<torch::jit::Graph> &graph)
{
    torch::jit::Inline(*graph);
    std::vector<torch::jit::Node *> linears;
    collectLinears(graph->block(), linears);
    static const auto packedLinear = c10::Symbol::fromQualString("quorlin::packed_linear");
    int replaced = 0;
    for (torch::jit::Node *node : linears) {
        torch::jit::Node *gelu = geluAfter(node);
        const auto packed = packedFormOf(node, gelu != nullptr);
        if (!packed)
            continue;
        torch::jit::WithInsertPoint here(node);
        torch::jit::Value *packedValue = graph->insertConstant(c10::IValue(packed));
        torch::jit::Value *result = graph->insert(packedLinear, {node->input(0), packedValue});
        torch::jit::Node *last = gelu ? gelu : node;
        result->setType(last->output()->type());
        last->output()->replaceAllUsesWith(result);
        if (gelu)
            gelu->destroy();
        node->destroy();
        ++replaced;
    }
    // The constants that held the plain weights lose their last use here and free them.
    torch::jit::EliminateDeadCode(graph);
    return replaced;
}

} // namespace quorlin::search
