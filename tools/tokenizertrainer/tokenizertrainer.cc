// Built as its own module and opened at run time (see tokenizertrainer.h).
#include <sentencepiece_trainer.h>

#include <string>

extern "C" __attribute__((visibility("default"))) bool quorlinTrainTokenizer(const char *arguments,
                                                                               std::string *error)
{
    const auto status = sentencepiece::SentencePieceTrainer::Train(arguments);
    if (!status.ok() && error)
        *error = status.ToString();
    return status.ok();
}
