#pragma once

#include <QString>

#include <dlfcn.h>
#include <string>

namespace quorlin::search::test {

// Trains a SentencePiece model with the trainer's command-line arguments. The trainer lives in a
// module of its own, opened privately for the same reason as the tokenizer's bridge
// (src/search/tokenizerbridge.h): SentencePiece's bundled protobuf cannot share the global
// symbol scope with LibTorch's. Returns an empty text on success, else the reason.
inline QString trainSentencePiece(const QString &arguments)
{
    using Train = bool (*)(const char *, std::string *);
    static void *handle = dlopen(QUORLIN_SENTENCEPIECE_TRAINER, RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
    if (!handle)
        return QString::fromLocal8Bit(dlerror());
    const auto train = reinterpret_cast<Train>(dlsym(handle, "quorlinTrainSentencePiece"));
    if (!train)
        return QStringLiteral("the trainer module has no entry point");
    std::string error;
    return train(arguments.toUtf8().constData(), &error) ? QString() : QString::fromStdString(error);
}

} // namespace quorlin::search::test
