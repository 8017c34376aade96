// Includes LibTorch and oneDNN; like modelrunner.cpp it stays free of Qt, whose keyword macros
// clash with LibTorch's headers.
#include "search/packedlinear.h"
#include "search/packedweights.h"

#include <ATen/ATen.h>
#include <dnnl.hpp>
#include <torch/csrc/jit/ir/constants.h>
#include <torch/csrc/jit/ir/ir.h>
#include <torch/csrc/jit/passes/dead_code_elimination.h>
#include <torch/csrc/jit/passes/inliner.h>
#include <torch/custom_class.h>
#include <torch/library.h>

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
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

bool isBfloat16(const at::Tensor &tensor, std::int64_t dimensions);

// The scopes of packedweights.h on this thread, or null outside them.
thread_local const PackedWeightSink *currentSink = nullptr;
thread_local const PackedWeightSource *currentSource = nullptr;

// A memory descriptor's bytes as text: the archive's strings are meant for text.
std::string layoutText(const memory::desc &layout)
{
    static constexpr char digits[] = "0123456789abcdef";
    const auto *bytes = reinterpret_cast<const unsigned char *>(&layout.data);
    std::string text;
    text.reserve(2 * sizeof(layout.data));
    for (std::size_t i = 0; i < sizeof(layout.data); ++i) {
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 15]);
    }
    return text;
}

memory::desc rowMajor(memory::dim rows, memory::dim columns)
{
    return memory::desc({rows, columns}, memory::data_type::bf16, memory::format_tag::ab);
}

// What a packed product does to each output while it is still in the product's float32
// accumulator: nothing, the exact (erf) GELU, or adding the matching element of another bfloat16
// tensor of the output's shape (a residual connection). Each saves LibTorch a separate bfloat16
// pass over the output.
enum class AfterProduct { nothing, gelu, add };

// One linear layer: y = x · Wᵀ + b over bfloat16, with W reordered into oneDNN's own layout,
// then what follows the product (AfterProduct). Immutable once packed; oneDNN primitives may run
// on several threads at once, and each run has its own stream.
class PackedLinear : public torch::CustomClassHolder {
public:
    // Null when oneDNN would fall back to its reference kernel, which is slower than LibTorch,
    // or has no bfloat16 product at all on this processor (it needs AVX-512 for any).
    static c10::intrusive_ptr<PackedLinear> pack(const at::Tensor &weight, const c10::optional<at::Tensor> &bias,
                                                 AfterProduct after)
    {
        auto packed = c10::make_intrusive<PackedLinear>();
        packed->after = after;
        packed->inputs = weight.size(1);
        packed->outputs = weight.size(0);
        if (bias)
            packed->bias = bias->contiguous();
        const auto layout = packed->chosenLayout();
        if (!layout)
            return {};
        packed->weightsLayout = *layout;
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

    // addend is read only by a layer packed with AfterProduct::add. One of another shape or type
    // than the output (LibTorch would broadcast or promote it) is added by LibTorch after the
    // product instead.
    at::Tensor run(const at::Tensor &input, const at::Tensor &addend = {}) const
    {
        TORCH_CHECK(input.scalar_type() == at::kBFloat16, "packed linear layer: expected a bfloat16 input, got ",
                    input.scalar_type());
        TORCH_CHECK(input.dim() >= 1 && input.size(-1) == inputs, "packed linear layer: expected ", inputs,
                    " values per row, got the shape ", input.sizes());
        const at::Tensor x = input.contiguous();
        std::vector<std::int64_t> shape = x.sizes().vec();
        shape.back() = outputs;
        const bool addInside = after == AfterProduct::add && addend.scalar_type() == at::kBFloat16 &&
                               addend.sizes().vec() == shape;
        at::Tensor y = at::empty(shape, x.options());
        const std::int64_t rows = x.numel() / inputs;
        if (rows > 0) {
            const auto primitive =
                primitiveFor(rows, weightsLayout, after == AfterProduct::add && !addInside ? AfterProduct::nothing : after);
            std::unordered_map<int, memory> arguments{
                {DNNL_ARG_SRC, memory(rowMajor(rows, inputs), cpuEngine(), x.data_ptr())},
                {DNNL_ARG_WEIGHTS, weights},
                {DNNL_ARG_DST, memory(rowMajor(rows, outputs), cpuEngine(), y.data_ptr())}};
            if (bias.defined())
                arguments.emplace(DNNL_ARG_BIAS, memory(rowMajor(1, outputs), cpuEngine(), bias.data_ptr()));
            at::Tensor contiguousAddend;
            if (addInside) {
                contiguousAddend = addend.contiguous();
                arguments.emplace(DNNL_ARG_ATTR_MULTIPLE_POST_OP(0) | DNNL_ARG_SRC_1,
                                  memory(rowMajor(rows, outputs), cpuEngine(), contiguousAddend.data_ptr()));
            }
            dnnl::stream stream(cpuEngine());
            dnnl::matmul(primitive).execute(stream, arguments);
            stream.wait();
        }
        if (after == AfterProduct::add && !addInside)
            return at::add(y, addend);
        return y;
    }

    // What a saved layer keeps (see packedweights.h): what follows the product, the weights'
    // shape, and their offset and size in the sink's block; the bias; the weights' layout. Tuples
    // of up to three items, which LibTorch keeps inline.
    using State = std::tuple<std::vector<std::int64_t>, c10::optional<at::Tensor>, std::string>;

    State state() const
    {
        TORCH_CHECK(currentSink, "packed linear layer: its weights are saved only in a prepared copy");
        const auto size = weightsLayout.get_size();
        // The weights, and the mapped copy they point into when this layer was read from one.
        const auto owner = std::make_shared<const std::pair<memory, std::shared_ptr<const void>>>(weights, weightsOwner);
        const std::uint64_t offset = (*currentSink)(weights.get_data_handle(), size, owner);
        return {{static_cast<std::int64_t>(after), inputs, outputs, static_cast<std::int64_t>(offset),
                 static_cast<std::int64_t>(size)},
                bias.defined() ? c10::optional<at::Tensor>(bias) : c10::nullopt,
                layoutText(weightsLayout)};
    }

    // A layer of a loaded copy, reading its weights in place; throws when the copy does not fit
    // this processor or its block.
    static c10::intrusive_ptr<PackedLinear> fromState(State state)
    {
        TORCH_CHECK(currentSource, "packed linear layer: its weights are read only from a prepared copy");
        const auto &[numbers, bias, layout] = state;
        TORCH_CHECK(numbers.size() == 5, "packed linear layer: a damaged layer in the prepared copy");
        const std::int64_t after = numbers[0], inputs = numbers[1], outputs = numbers[2], offset = numbers[3],
                           size = numbers[4];
        TORCH_CHECK(after >= 0 && after <= static_cast<std::int64_t>(AfterProduct::add) && inputs > 0 && outputs > 0,
                    "packed linear layer: a damaged layer in the prepared copy");
        auto packed = c10::make_intrusive<PackedLinear>();
        packed->after = static_cast<AfterProduct>(after);
        packed->inputs = inputs;
        packed->outputs = outputs;
        if (bias) {
            TORCH_CHECK(bias->scalar_type() == at::kBFloat16 && bias->dim() == 1 && bias->size(0) == outputs,
                        "packed linear layer: a damaged bias in the prepared copy");
            packed->bias = bias->contiguous();
        }
        const auto chosen = packed->chosenLayout();
        TORCH_CHECK(chosen && layoutText(*chosen) == layout,
                    "packed linear layer: the prepared copy was made for another processor");
        const auto expected = static_cast<std::int64_t>(chosen->get_size());
        const auto available = static_cast<std::int64_t>(currentSource->size);
        TORCH_CHECK(size == expected && offset >= 0 && offset % 64 == 0 && offset <= available &&
                        size <= available - offset,
                    "packed linear layer: the prepared copy's weights are cut short");
        packed->weightsLayout = *chosen;
        // oneDNN only reads a product's weights.
        packed->weights = memory(packed->weightsLayout, cpuEngine(),
                                 const_cast<std::byte *>(currentSource->bytes + offset));
        packed->weightsOwner = currentSource->owner;
        return packed;
    }

private:
    // The layout oneDNN's kernel reads the weights in, or nullopt when it would fall back to its
    // reference kernel or has no product at all. It does not depend on the rows, so one probe
    // chooses it for all.
    std::optional<memory::desc> chosenLayout() const
    {
        const memory::desc any({inputs, outputs}, memory::data_type::bf16, memory::format_tag::any);
        try {
            const auto probe = primitiveFor(64, any, after);
            if (std::string_view(probe.impl_info_str()).substr(0, 3) == "ref")
                return std::nullopt;
            return probe.weights_desc();
        } catch (const dnnl::error &) {
            return std::nullopt;
        }
    }

    // oneDNN keeps made primitives in a cache of its own, so asking again per run is cheap.
    dnnl::matmul::primitive_desc primitiveFor(std::int64_t rows, const memory::desc &weightsDesc,
                                              AfterProduct inside) const
    {
        const memory::desc source = rowMajor(rows, inputs);
        const memory::desc destination = rowMajor(rows, outputs);
        dnnl::post_ops postOps;
        if (inside == AfterProduct::gelu)
            postOps.append_eltwise(1.0f, dnnl::algorithm::eltwise_gelu_erf, 0.0f, 0.0f);
        else if (inside == AfterProduct::add)
            postOps.append_binary(dnnl::algorithm::binary_add, destination);
        dnnl::primitive_attr attributes;
        attributes.set_post_ops(postOps);
        if (bias.defined())
            return {dnnl::matmul::desc(source, weightsDesc, rowMajor(1, outputs), destination), attributes, cpuEngine()};
        return {dnnl::matmul::desc(source, weightsDesc, destination), attributes, cpuEngine()};
    }

    AfterProduct after = AfterProduct::nothing;
    std::int64_t inputs = 0;
    std::int64_t outputs = 0;
    at::Tensor bias;
    memory::desc weightsLayout;
    memory weights;
    std::shared_ptr<const void> weightsOwner; // the mapped copy weights point into, if any
};

// A layer normalisation over the last dimension of a bfloat16 tensor on oneDNN's kernel, which
// keeps each row in float32 registers; LibTorch's bfloat16 one takes about a fifth of a
// transformer layer's time on this library version. Inputs that are not bfloat16 or of another
// width go to LibTorch's. Immutable once made; any thread.
class PackedLayerNorm : public torch::CustomClassHolder {
public:
    // Null when oneDNN has only its reference kernel for it here. weight and bias may be
    // undefined (LibTorch's none: scale 1, shift 0).
    static c10::intrusive_ptr<PackedLayerNorm> pack(std::int64_t width, const at::Tensor &weight,
                                                    const at::Tensor &bias, double epsilon)
    {
        auto packed = c10::make_intrusive<PackedLayerNorm>();
        packed->width = width;
        packed->epsilon = epsilon;
        packed->weight = weight;
        packed->bias = bias;
        const auto floats = at::TensorOptions().dtype(at::kFloat);
        packed->scale = weight.defined() ? weight.to(at::kFloat).contiguous() : at::ones({width}, floats);
        packed->shift = bias.defined() ? bias.to(at::kFloat).contiguous() : at::zeros({width}, floats);
        try {
            if (std::string_view(packed->primitiveFor(64).impl_info_str()).substr(0, 3) == "ref")
                return {};
        } catch (const dnnl::error &) {
            return {};
        }
        return packed;
    }

    at::Tensor run(const at::Tensor &input) const
    {
        if (input.scalar_type() != at::kBFloat16 || input.dim() < 1 || input.size(-1) != width)
            return at::layer_norm(input, {width}, weight, bias, epsilon);
        const at::Tensor x = input.contiguous();
        at::Tensor y = at::empty_like(x);
        const std::int64_t rows = x.numel() / width;
        if (rows == 0)
            return y;
        const memory::desc data = rowMajor(rows, width);
        const memory::desc vector({width}, memory::data_type::f32, memory::format_tag::a);
        dnnl::stream stream(cpuEngine());
        dnnl::layer_normalization_forward(primitiveFor(rows))
            .execute(stream, {{DNNL_ARG_SRC, memory(data, cpuEngine(), x.data_ptr())},
                              {DNNL_ARG_DST, memory(data, cpuEngine(), y.data_ptr())},
                              {DNNL_ARG_SCALE, memory(vector, cpuEngine(), scale.data_ptr())},
                              {DNNL_ARG_SHIFT, memory(vector, cpuEngine(), shift.data_ptr())}});
        stream.wait();
        return y;
    }

    // What a saved normalisation keeps: its width, whether it has a scale and a shift; epsilon;
    // the scale and shift it has, as stored.
    using State = std::tuple<std::vector<std::int64_t>, double, std::vector<at::Tensor>>;

    State state() const
    {
        std::vector<at::Tensor> vectors;
        for (const at::Tensor &tensor : {weight, bias})
            if (tensor.defined())
                vectors.push_back(tensor);
        return {{width, weight.defined(), bias.defined()}, epsilon, vectors};
    }

    static c10::intrusive_ptr<PackedLayerNorm> fromState(State state)
    {
        const auto &[numbers, epsilon, vectors] = state;
        TORCH_CHECK(numbers.size() == 3 && numbers[0] > 0 &&
                        vectors.size() == std::size_t(numbers[1] != 0) + std::size_t(numbers[2] != 0),
                    "packed layer norm: a damaged normalisation in the prepared copy");
        for (const at::Tensor &tensor : vectors)
            TORCH_CHECK(isBfloat16(tensor, 1) && tensor.size(0) == numbers[0],
                        "packed layer norm: a damaged normalisation in the prepared copy");
        const at::Tensor scale = numbers[1] ? vectors.front() : at::Tensor();
        const at::Tensor shift = numbers[2] ? vectors.back() : at::Tensor();
        auto packed = pack(numbers[0], scale, shift, epsilon);
        TORCH_CHECK(packed, "packed layer norm: the prepared copy was made for another processor");
        return packed;
    }

private:
    dnnl::layer_normalization_forward::primitive_desc primitiveFor(std::int64_t rows) const
    {
        const dnnl::layer_normalization_forward::desc description(
            dnnl::prop_kind::forward_inference, rowMajor(rows, width), static_cast<float>(epsilon),
            dnnl::normalization_flags::use_scale | dnnl::normalization_flags::use_shift);
        return {description, cpuEngine()};
    }

    std::int64_t width = 0;
    double epsilon = 0;
    at::Tensor weight; // as stored, for LibTorch's kernel
    at::Tensor bias;
    at::Tensor scale; // float32 copies, for oneDNN's
    at::Tensor shift;
};

TORCH_LIBRARY(quorlin, library)
{
    library.class_<PackedLinear>("PackedLinear")
        .def_pickle([](const c10::intrusive_ptr<PackedLinear> &self) { return self->state(); },
                    [](PackedLinear::State state) { return PackedLinear::fromState(std::move(state)); });
    library.class_<PackedLayerNorm>("PackedLayerNorm")
        .def_pickle([](const c10::intrusive_ptr<PackedLayerNorm> &self) { return self->state(); },
                    [](PackedLayerNorm::State state) { return PackedLayerNorm::fromState(std::move(state)); });
    library.def("packed_linear(Tensor input, __torch__.torch.classes.quorlin.PackedLinear packed) -> Tensor",
                [](const at::Tensor &input, const c10::intrusive_ptr<PackedLinear> &packed) {
                    return packed->run(input);
                });
    library.def("packed_linear_add(Tensor input, __torch__.torch.classes.quorlin.PackedLinear packed, "
                "Tensor addend) -> Tensor",
                [](const at::Tensor &input, const c10::intrusive_ptr<PackedLinear> &packed, const at::Tensor &addend) {
                    return packed->run(input, addend);
                });
    library.def("layer_norm(Tensor input, __torch__.torch.classes.quorlin.PackedLayerNorm norm) -> Tensor",
                [](const at::Tensor &input, const c10::intrusive_ptr<PackedLayerNorm> &norm) {
                    return norm->run(input);
                });
}

bool isBfloat16(const at::Tensor &tensor, std::int64_t dimensions)
{
    return tensor.scalar_type() == at::kBFloat16 && tensor.dim() == dimensions && tensor.device().is_cpu();
}

void collectNodes(torch::jit::Block *block, c10::Symbol kind, std::vector<torch::jit::Node *> &found)
{
    for (torch::jit::Node *node : block->nodes()) {
        if (node->kind() == kind)
            found.push_back(node);
        for (torch::jit::Block *inner : node->blocks())
            collectNodes(inner, kind, found);
    }
}

// The only user of a node's output when it is of the given kind, or null.
torch::jit::Node *soleUserOfKind(torch::jit::Node *node, c10::Symbol kind)
{
    const auto &uses = node->output()->uses();
    if (uses.size() != 1 || uses.front().user->kind() != kind)
        return nullptr;
    return uses.front().user;
}

// The exact GELU that is the only use of a linear node's output, or null.
torch::jit::Node *geluAfter(torch::jit::Node *node)
{
    static const auto gelu = c10::Symbol::fromQualString("aten::gelu");
    torch::jit::Node *user = soleUserOfKind(node, gelu);
    if (!user || user->inputs().size() != 2 || user->input(0) != node->output())
        return nullptr;
    const auto approximate = torch::jit::toIValue(user->input(1));
    return approximate && approximate->isString() && approximate->toStringRef() == "none" ? user : nullptr;
}

// The plain sum (alpha 1) with another tensor that is the only use of a linear node's output,
// or null; addend becomes the other tensor, whichever side of the sum it is on.
torch::jit::Node *addAfter(torch::jit::Node *node, torch::jit::Value *&addend)
{
    static const auto add = c10::Symbol::fromQualString("aten::add");
    torch::jit::Node *user = soleUserOfKind(node, add);
    if (!user || user->inputs().size() != 3)
        return nullptr;
    torch::jit::Value *other = user->input(user->input(0) == node->output() ? 1 : 0);
    if (other == node->output() || !other->type()->cast<c10::TensorType>())
        return nullptr;
    const auto alpha = torch::jit::toIValue(user->input(2));
    if (!alpha || !((alpha->isInt() && alpha->toInt() == 1) || (alpha->isDouble() && alpha->toDouble() == 1.0)))
        return nullptr;
    addend = other;
    return user;
}

// The packed form of a linear node, or null when it does not qualify.
c10::intrusive_ptr<PackedLinear> packedFormOf(torch::jit::Node *node, AfterProduct after)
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
    return PackedLinear::pack(matrix, bias, after);
}

// A constant tensor, an undefined one for none, or nullopt for anything else.
std::optional<at::Tensor> constantTensorOrNone(torch::jit::Value *value)
{
    if (value->type()->cast<c10::NoneType>())
        return at::Tensor();
    const auto constant = torch::jit::toIValue(value);
    if (!constant || !constant->isTensor())
        return std::nullopt;
    return constant->toTensor();
}

// The integers of a constant list, also of one built from constants (freezing leaves those), or
// nullopt.
std::optional<std::vector<std::int64_t>> constantIntegers(torch::jit::Value *value)
{
    if (const auto constant = torch::jit::toIValue(value))
        return constant->isIntList() ? std::optional(constant->toIntVector()) : std::nullopt;
    static const auto listConstruct = c10::Symbol::fromQualString("prim::ListConstruct");
    if (value->node()->kind() != listConstruct)
        return std::nullopt;
    std::vector<std::int64_t> integers;
    for (torch::jit::Value *item : value->node()->inputs()) {
        const auto constant = torch::jit::toIValue(item);
        if (!constant || !constant->isInt())
            return std::nullopt;
        integers.push_back(constant->toInt());
    }
    return integers;
}

// The packed form of a layer_norm node over one last dimension whose scale and shift are
// constant bfloat16 vectors (or none), or null.
c10::intrusive_ptr<PackedLayerNorm> packedFormOfLayerNorm(torch::jit::Node *node)
{
    if (node->inputs().size() != 6)
        return {};
    const auto shape = constantIntegers(node->input(1));
    const auto epsilon = torch::jit::toIValue(node->input(4));
    if (!shape || shape->size() != 1 || !epsilon || !epsilon->isDouble())
        return {};
    const std::int64_t width = shape->front();
    const auto weight = constantTensorOrNone(node->input(2));
    const auto bias = constantTensorOrNone(node->input(3));
    if (!weight || !bias || width <= 0)
        return {};
    for (const at::Tensor &tensor : {*weight, *bias})
        if (tensor.defined() && (!isBfloat16(tensor, 1) || tensor.size(0) != width))
            return {};
    return PackedLayerNorm::pack(width, *weight, *bias, epsilon->toDouble());
}

// With fuseSums false, only GELUs go into the products.
int packLinears(torch::jit::Graph &graph, bool fuseSums)
{
    static const auto linear = c10::Symbol::fromQualString("aten::linear");
    static const auto packedLinear = c10::Symbol::fromQualString("quorlin::packed_linear");
    static const auto packedLinearAdd = c10::Symbol::fromQualString("quorlin::packed_linear_add");
    std::vector<torch::jit::Node *> linears;
    collectNodes(graph.block(), linear, linears);
    int replaced = 0;
    for (torch::jit::Node *node : linears) {
        if (node->inputs().size() != 3)
            continue;
        torch::jit::Value *addend = nullptr;
        torch::jit::Node *follower = geluAfter(node);
        AfterProduct after = follower ? AfterProduct::gelu : AfterProduct::nothing;
        if (!follower && fuseSums && (follower = addAfter(node, addend)))
            after = AfterProduct::add;
        const auto packed = packedFormOf(node, after);
        if (!packed)
            continue;
        // At the follower, where the addend of a sum is known to exist.
        torch::jit::WithInsertPoint here(follower ? follower : node);
        torch::jit::Value *packedValue = graph.insertConstant(c10::IValue(packed));
        torch::jit::Value *result =
            after == AfterProduct::add ? graph.insert(packedLinearAdd, {node->input(0), packedValue, addend})
                                       : graph.insert(packedLinear, {node->input(0), packedValue});
        torch::jit::Node *last = follower ? follower : node;
        result->setType(last->output()->type());
        last->output()->replaceAllUsesWith(result);
        if (follower)
            follower->destroy();
        node->destroy();
        ++replaced;
    }
    return replaced;
}

void packLayerNorms(torch::jit::Graph &graph)
{
    static const auto layerNorm = c10::Symbol::fromQualString("aten::layer_norm");
    static const auto packedLayerNorm = c10::Symbol::fromQualString("quorlin::layer_norm");
    std::vector<torch::jit::Node *> norms;
    collectNodes(graph.block(), layerNorm, norms);
    for (torch::jit::Node *node : norms) {
        const auto packed = packedFormOfLayerNorm(node);
        if (!packed)
            continue;
        torch::jit::WithInsertPoint here(node);
        torch::jit::Value *packedValue = graph.insertConstant(c10::IValue(packed));
        torch::jit::Value *result = graph.insert(packedLayerNorm, {node->input(0), packedValue});
        result->setType(node->output()->type());
        node->output()->replaceAllUsesWith(result);
        node->destroy();
    }
}

} // namespace

PackedWeightsWriting::PackedWeightsWriting(PackedWeightSink sink) : m_sink(std::move(sink))
{
    currentSink = &m_sink;
}

PackedWeightsWriting::~PackedWeightsWriting()
{
    currentSink = nullptr;
}

PackedWeightsReading::PackedWeightsReading(PackedWeightSource source) : m_source(std::move(source))
{
    currentSource = &m_source;
}

PackedWeightsReading::~PackedWeightsReading()
{
    currentSource = nullptr;
}

std::string packedWeightsRuntime()
{
    const dnnl_version_t *version = dnnl_version();
    return "oneDNN " + std::to_string(version->major) + "." + std::to_string(version->minor) + "." +
           std::to_string(version->patch) + " " + version->hash;
}

int packBfloat16Linears(const std::shared_ptr<torch::jit::Graph> &graph, PackedFusions fusions)
{
    torch::jit::Inline(*graph);
    const bool all = fusions == PackedFusions::all;
    const int replaced = packLinears(*graph, all);
    if (all)
        packLayerNorms(*graph);
    // The constants that held the plain weights lose their last use here and free them.
    torch::jit::EliminateDeadCode(graph);
    return replaced;
}

} // namespace quorlin::search
