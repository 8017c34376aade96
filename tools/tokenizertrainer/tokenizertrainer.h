#pragma once

#include "platform/privatemodule.h"

#include <QString>

#include <string>

namespace quorlin::search::test {

// Trains a tokenizer model with the trainer's command-line arguments. The trainer lives in a
// module of its own, opened privately for the same reason as the tokenizer's bridge
// (src/search/tokenizerbridge.h): the tokenizer library's bundled protobuf cannot share the
// global symbol scope with LibTorch's. Returns an empty text on success, else the reason.
inline QString trainTokenizer(const QString &arguments)
{
    using Train = bool (*)(const char *, std::string *);
    static void *handle = platform::openPrivateModule(QUORLIN_TOKENIZER_TRAINER);
    if (!handle)
        return QString::fromLocal8Bit(dlerror());
    const auto train = reinterpret_cast<Train>(dlsym(handle, "quorlinTrainTokenizer"));
    if (!train)
        return QStringLiteral("the trainer module has no entry point");
    std::string error;
    return train(arguments.toUtf8().constData(), &error) ? QString() : QString::fromStdString(error);
}

} // namespace quorlin::search::test
