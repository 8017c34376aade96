#pragma once

// The random-weight encoder of the production models' shape (24 layers, width 1024, 16 heads,
// feed-forward 4096; a small vocabulary) that the model benchmarks build and save as the
// installer would: float16 weights. Only the input names, the number of positions and the head
// differ between the embedding model and the reranker.

#include <QFile>
#include <QString>

#include <torch/script.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorlin::bench {

inline constexpr int encoderLayers = 24;
inline constexpr int encoderWidth = 1024;
inline constexpr int encoderFeedForward = 4096;
inline constexpr int encoderVocabulary = 2048;

struct EncoderShape {
    const char *moduleName;
    std::uint64_t seed;
    int positions;               // rows of the position table (the model's length + 2)
    const char *idsName;         // forward's first input
    const char *maskName;        // forward's second input
    // Registers the head's own weights after the encoder's, so their random draws follow them.
    std::function<void(torch::jit::Module &)> headParameters;
    // TorchScript returning the output dict from x, the [rows, length, 1024] encoded batch.
    std::string headReturn;
};

inline torch::Tensor randomHalf(std::vector<std::int64_t> shape)
{
    return (torch::randn(shape) * 0.02).to(torch::kHalf);
}

inline void writeProductionShapedEncoder(const QString &path, const EncoderShape &shape)
{
    torch::manual_seed(shape.seed);
    torch::jit::Module module(shape.moduleName);
    auto stacked = [](std::int64_t size, float value) {
        return torch::full({encoderLayers, size}, value).to(torch::kHalf);
    };
    const int hidden = encoderWidth;
    const int feedForward = encoderFeedForward;
    module.register_parameter("word", randomHalf({encoderVocabulary, hidden}), false);
    module.register_parameter("position", randomHalf({shape.positions, hidden}), false);
    module.register_parameter("norm_w", torch::ones({hidden}).to(torch::kHalf), false);
    module.register_parameter("norm_b", torch::zeros({hidden}).to(torch::kHalf), false);
    module.register_parameter("qkv_w", randomHalf({encoderLayers, 3 * hidden, hidden}), false);
    module.register_parameter("qkv_b", stacked(3 * hidden, 0), false);
    module.register_parameter("out_w", randomHalf({encoderLayers, hidden, hidden}), false);
    module.register_parameter("out_b", stacked(hidden, 0), false);
    module.register_parameter("up_w", randomHalf({encoderLayers, feedForward, hidden}), false);
    module.register_parameter("up_b", stacked(feedForward, 0), false);
    module.register_parameter("down_w", randomHalf({encoderLayers, hidden, feedForward}), false);
    module.register_parameter("down_b", stacked(hidden, 0), false);
    module.register_parameter("ln1_w", stacked(hidden, 1), false);
    module.register_parameter("ln1_b", stacked(hidden, 0), false);
    module.register_parameter("ln2_w", stacked(hidden, 1), false);
    module.register_parameter("ln2_b", stacked(hidden, 0), false);
    if (shape.headParameters)
        shape.headParameters(module);
    const std::string ids = shape.idsName;
    const std::string mask = shape.maskName;
    module.define("def forward(self, " + ids + ": Tensor, " + mask + R"(: Tensor) -> Dict[str, Tensor]:
    rows = )" + ids + R"(.size(0)
    length = )" + ids + R"(.size(1)
    positions = torch.arange(length).unsqueeze(0) + 2
    x = torch.embedding(self.word, )" + ids + R"(.long()) + torch.embedding(self.position, positions)
    x = torch.layer_norm(x, [1024], self.norm_w, self.norm_b, 1e-5)
    bias = (1.0 - )" + mask + R"(.to(x.dtype)).unsqueeze(1).unsqueeze(2) * -10000.0
    for i in range(24):
        qkv = torch.linear(x, self.qkv_w[i], self.qkv_b[i]).view(rows, length, 3, 16, 64).permute(2, 0, 3, 1, 4)
        scores = torch.matmul(qkv[0], qkv[1].transpose(-1, -2)) * 0.125 + bias
        context = torch.matmul(torch.softmax(scores, -1), qkv[2]).transpose(1, 2).reshape(rows, length, 1024)
        x = torch.layer_norm(x + torch.linear(context, self.out_w[i], self.out_b[i]), [1024], self.ln1_w[i], self.ln1_b[i], 1e-5)
        h = torch.gelu(torch.linear(x, self.up_w[i], self.up_b[i]))
        x = torch.layer_norm(x + torch.linear(h, self.down_w[i], self.down_b[i]), [1024], self.ln2_w[i], self.ln2_b[i], 1e-5)
)" + shape.headReturn);
    module.save(QFile::encodeName(path).toStdString());
}

// The embedding package as the installer leaves it: forward(input_ids, attention_mask)
// returning the normalised first position under "embedding".
inline void writeProductionShapedEmbeddingModel(const QString &path)
{
    writeProductionShapedEncoder(
        path, {"ProductionShape", 1, 514, "input_ids", "attention_mask", {},
               "    first = x[:, 0]\n"
               "    return {\"embedding\": first / torch.sqrt((first * first).sum(-1, keepdim=True))}\n"});
}

// The reranker package: forward(ids, mask) returning one relevance score per row under "score",
// from the first position.
inline void writeProductionShapedReranker(const QString &path)
{
    writeProductionShapedEncoder(
        path, {"RerankerShape", 2, 258, "ids", "mask",
               [](torch::jit::Module &module) {
                   module.register_parameter("head_w", randomHalf({1, encoderWidth}), false);
               },
               "    return {\"score\": torch.matmul(x[:, 0], self.head_w.t())}\n"});
}

} // namespace quorlin::bench
