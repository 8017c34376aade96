// The TorchScript model builders of testmodels.h, built as a module of their own (see
// testmodels_fixture.cpp) and opened by the first test that writes a model.
#include "testmodels.h"

#include <QFile>

#include <torch/script.h>

#include <exception>
#include <string>

namespace quorlin::search::test {

namespace {

void saveTestModel(const QString &path, const TestModelOptions &options)
{
    // The table is drawn first and the projection second, and no option draws random numbers of
    // its own. Models with the same seed and outputSize therefore share their weights whatever the
    // other options are; a new draw placed between these two would change the projection.
    torch::manual_seed(options.seed);
    // Rounded through float16 so that the float16 package holds exactly the same function.
    const auto table = torch::randn({testVocabularySize, 8}).to(torch::kHalf).to(torch::kFloat);
    const auto projection = torch::randn({8, options.outputSize}).to(torch::kHalf).to(torch::kFloat);

    // Parameters have to be registered before define(), which compiles the forward source and
    // resolves names such as self.table against the module.
    torch::jit::Module module("TestEmbedding");
    module.register_parameter("table", options.halfWeights ? table.to(torch::kHalf) : table, false);
    // A linear layer's weight is the matmul's right side transposed.
    const auto stored = options.linearProjection ? projection.t().contiguous() : projection;
    module.register_parameter("proj", options.halfWeights ? stored.to(torch::kHalf) : stored, false);
    // A float32 element takes four bytes, so the count is the byte size divided by 4, with a
    // remainder dropped: 4096 bytes become 1024 elements.
    if (options.unusedWeightBytes > 0)
        module.register_parameter("unused", torch::zeros({options.unusedWeightBytes / 4}), false);
    // Each layer is one complete source line with the indentation of the forward body. The lines
    // land at %4, directly before the "out" line, so with no layers the placeholder vanishes and
    // leaves valid source.
    QString identities;
    if (options.identityLayers > 0) {
        module.register_parameter("eye", torch::eye(8), false);
        for (int i = 0; i < options.identityLayers; ++i)
            identities += QStringLiteral("    pooled = torch.linear(pooled, self.eye)\n");
    }
    const QString result = options.halfOutput ? QStringLiteral("out.half()")
                                              : QStringLiteral("out");
    // The mask works twice. In the scores, a masked position gets (1 - 0) * -10000, which softmax
    // turns into practically no weight; that number still fits float16, whose largest value is
    // 65504. In the mean, masked rows are multiplied by zero and left out of the divisor, so a
    // mask of 1, 1, 0 divides by 2. The clamp keeps a row with nothing unmasked from dividing by
    // zero.
    module.define(QStringLiteral(R"(
def forward(self, input_ids: Tensor, attention_mask: Tensor) -> Dict[str, Tensor]:
    h = torch.embedding(self.table, input_ids.long())
    m = attention_mask.to(h.dtype)
    scores = torch.matmul(h, h.transpose(1, 2)) * 0.5 + (1.0 - m).unsqueeze(1) * -10000.0
    h = h + torch.matmul(torch.softmax(scores, dim=-1), h)
    w = m.unsqueeze(-1)
    pooled = (h * w).sum(1) / w.sum(1).clamp(min=1.0)
%4    out = %3
    return {"%1": %2}
)")
                      .arg(options.outputName, result,
                           options.linearProjection ? QStringLiteral("torch.linear(pooled, self.proj)")
                                                    : QStringLiteral("torch.matmul(pooled, self.proj)"),
                           identities)
                      .toStdString());
    module.save(QFile::encodeName(path).toStdString());
}

// Follows the same steps as saveTestModel, with a width of 16 and position vectors added to the
// ids' vectors. Without those, attention and mean pooling would score any reordering of the same
// ids alike.
void saveTestReranker(const QString &path, const TestRerankerOptions &options)
{
    torch::manual_seed(options.seed);
    torch::jit::Module module("TestReranker");
    module.register_parameter("table", torch::randn({testVocabularySize, 16}), false);
    // The slice in forward stops at 256 rows, so a longer input fails on mismatched shapes: 257
    // ids would meet 256 positions.
    module.register_parameter("positions", torch::randn({256, 16}) * 0.1, false);
    const auto head = torch::randn({16, 1});
    // torch.linear expects its weight as [outputs, inputs], here [1, 16], while matmul takes [16,
    // 1]; both give the same score.
    module.register_parameter("head", options.linearHead ? head.t().contiguous() : head, false);
    // An id far past the table fails inside the run, as a broken model would.
    const QString shift = options.failing ? QStringLiteral(" + 100000") : QString();
    // The shift is added to the ids inside the lookup, so a failing model still saves and loads
    // normally and breaks only when it is run.
    module.define(QStringLiteral(R"(
def forward(self, ids: Tensor, mask: Tensor) -> Dict[str, Tensor]:
    width = ids.size(1)
    h = torch.embedding(self.table, ids.long()%1) + self.positions[:width].unsqueeze(0)
    m = mask.to(h.dtype)
    scores = torch.matmul(h, h.transpose(1, 2)) * 0.25 + (1.0 - m).unsqueeze(1) * -10000.0
    h = h + torch.matmul(torch.softmax(scores, dim=-1), h)
    w = m.unsqueeze(-1)
    pooled = (h * w).sum(1) / w.sum(1).clamp(min=1.0)
    return {"%2": %3}
)")
                      .arg(shift, options.outputName,
                           options.linearHead ? QStringLiteral("torch.linear(pooled, self.head)")
                                              : QStringLiteral("torch.matmul(pooled, self.head)"))
                      .toStdString());
    module.save(QFile::encodeName(path).toStdString());
}

// Runs save, turning an exception into false with its reason in *error.
template <typename Save>
bool guarded(Save save, std::string *error)
{
    // c10::Error derives from std::exception, so it has to be caught first; the other order would
    // put LibTorch's long backtrace into the message.
    try {
        save();
        return true;
    } catch (const c10::Error &failure) {
        *error = failure.what_without_backtrace();
    } catch (const std::exception &failure) {
        *error = failure.what();
    }
    return false;
}

} // namespace

} // namespace quorlin::search::test

using namespace quorlin::search::test;

// C linkage keeps the name unmangled for dlsym, and default visibility keeps it exported. Path,
// options and error must all be non-null. Both sides include testmodels.h, so a changed options
// struct needs the module and the tests rebuilt together.
extern "C" __attribute__((visibility("default"))) bool quorlinWriteTestModel(const char *path,
                                                                           const TestModelOptions *options,
                                                                           std::string *error)
{
    return guarded([&] { saveTestModel(QFile::decodeName(path), *options); }, error);
}

// decodeName undoes the encodeName of writeModel, which keeps paths outside ASCII intact on their
// way through a plain char pointer.
extern "C" __attribute__((visibility("default"))) bool quorlinWriteTestReranker(const char *path,
                                                                              const TestRerankerOptions *options,
                                                                              std::string *error)
{
    return guarded([&] { saveTestReranker(QFile::decodeName(path), *options); }, error);
}
