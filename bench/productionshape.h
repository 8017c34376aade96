#pragma once

// The random-weight encoder of the production models' shape (24 layers, width 1024, 16 heads,
// feed-forward 4096; a small vocabulary) that the model benchmarks build and save as the
// installer would: float16 weights. Only the input names, the number of positions and the head
// differ between the embedding model and the reranker.

#include <QFile>
#include <QString>

#include <torch/script.h>

#include <cmath>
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
    const int hidden = encoderWidth;
    const int feedForward = encoderFeedForward;
    const auto constant = [](std::int64_t size, float value) { return torch::full({size}, value).to(torch::kHalf); };
    module.register_parameter("word", randomHalf({encoderVocabulary, hidden}), false);
    module.register_parameter("position", randomHalf({shape.positions, hidden}), false);
    module.register_parameter("norm_w", constant(hidden, 1), false);
    module.register_parameter("norm_b", constant(hidden, 0), false);
    // Each layer has weights of its own and is written out, as in a scripted or traced
    // transformer, so freezing leaves every layer's weights as constants.
    std::string layers;
    for (int i = 0; i < encoderLayers; ++i) {
        const std::string n = std::to_string(i);
        module.register_parameter("qkv_w" + n, randomHalf({3 * hidden, hidden}), false);
        module.register_parameter("qkv_b" + n, constant(3 * hidden, 0), false);
        module.register_parameter("out_w" + n, randomHalf({hidden, hidden}), false);
        module.register_parameter("out_b" + n, constant(hidden, 0), false);
        module.register_parameter("up_w" + n, randomHalf({feedForward, hidden}), false);
        module.register_parameter("up_b" + n, constant(feedForward, 0), false);
        module.register_parameter("down_w" + n, randomHalf({hidden, feedForward}), false);
        module.register_parameter("down_b" + n, constant(hidden, 0), false);
        module.register_parameter("ln1_w" + n, constant(hidden, 1), false);
        module.register_parameter("ln1_b" + n, constant(hidden, 0), false);
        module.register_parameter("ln2_w" + n, constant(hidden, 1), false);
        module.register_parameter("ln2_b" + n, constant(hidden, 0), false);
        layers += "    qkv = torch.linear(x, self.qkv_w" + n + ", self.qkv_b" + n +
                  ").view(rows, length, 3, 16, 64).permute(2, 0, 3, 1, 4)\n"
                  "    scores = torch.matmul(qkv[0], qkv[1].transpose(-1, -2)) * 0.125 + bias\n"
                  "    context = torch.matmul(torch.softmax(scores, -1), qkv[2]).transpose(1, 2).reshape(rows, length, 1024)\n"
                  "    x = torch.layer_norm(x + torch.linear(context, self.out_w" + n + ", self.out_b" + n +
                  "), [1024], self.ln1_w" + n + ", self.ln1_b" + n + ", 1e-5)\n"
                  "    h = torch.gelu(torch.linear(x, self.up_w" + n + ", self.up_b" + n + "))\n"
                  "    x = torch.layer_norm(x + torch.linear(h, self.down_w" + n + ", self.down_b" + n +
                  "), [1024], self.ln2_w" + n + ", self.ln2_b" + n + ", 1e-5)\n";
    }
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
)" + layers + shape.headReturn);
    module.save(QFile::encodeName(path).toStdString());
}

// Matrix-product work of one encoder run over a row of length tokens: the four linear layers
// (query/key/value, output, up, down) and the two attention products of every layer.
inline double encoderFlops(std::int64_t length)
{
    const double width = encoderWidth;
    const double linear = 2.0 * double(length) * (4 * width * width + 2 * width * encoderFeedForward);
    const double attention = 2.0 * 2.0 * double(length) * double(length) * width;
    return encoderLayers * (linear + attention);
}

// Only the feed-forward products of the encoder, 24 times up to 4096 and down to 1024 with
// weights of their own (as many bytes as the encoder's feed-forward weights, far beyond the
// caches), and nothing between them: what its run takes is the matrix-product rate the model's
// layers can reach on this machine. forward(input_ids, attention_mask) like the embedding model.
inline void writeGemmChain(const QString &path)
{
    torch::manual_seed(3);
    torch::jit::Module module("GemmChain");
    const auto scaled = [](std::int64_t rows, std::int64_t columns) {
        return (torch::randn({rows, columns}) / std::sqrt(double(columns))).to(torch::kHalf);
    };
    module.register_parameter("word", randomHalf({encoderVocabulary, encoderWidth}), false);
    std::string layers;
    for (int i = 0; i < encoderLayers; ++i) {
        const std::string n = std::to_string(i);
        module.register_parameter("up" + n, scaled(encoderFeedForward, encoderWidth), false);
        module.register_parameter("down" + n, scaled(encoderWidth, encoderFeedForward), false);
        layers += "    x = torch.linear(torch.linear(x, self.up" + n + "), self.down" + n + ")\n";
    }
    module.define(R"(def forward(self, input_ids: Tensor, attention_mask: Tensor) -> Dict[str, Tensor]:
    x = torch.embedding(self.word, input_ids.long())
)" + layers + "    return {\"embedding\": x[:, 0]}\n");
    module.save(QFile::encodeName(path).toStdString());
}

inline double gemmChainFlops(std::int64_t length)
{
    return encoderLayers * 2.0 * 2.0 * double(length) * encoderWidth * encoderFeedForward;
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
