// Built as its own module, never linked into a program: see tokenizerbridge.h. (Not a .cpp
// file, so the search library's source glob leaves it out.)
#include "search/tokenizerbridge.h"

#include <sentencepiece_processor.h>

#include <string_view>
#include <type_traits>

extern "C" {

// The default visibility keeps the name findable by dlsym even if the module is built with hidden
// symbols. error may be null and is written only on failure. Strings and vectors cross this
// boundary as C++ objects, so both sides need the same standard library.
__attribute__((visibility("default"))) void *quorlinSentencePieceLoad(const char *path,
                                                                       std::string *error)
{
    auto *processor = new sentencepiece::SentencePieceProcessor;
    const auto status = processor->Load(path);
    if (status.ok())
        return processor;
    if (error)
        *error = status.ToString();
    delete processor;
    return nullptr;
}

// The length is explicit, so text needs no terminating zero.
__attribute__((visibility("default"))) bool quorlinSentencePieceEncode(const void *processor,
                                                                       const char *text,
                                                                       std::size_t length,
                                                                       std::vector<int> *ids)
{
    const auto *sp = static_cast<const sentencepiece::SentencePieceProcessor *>(processor);
    if (!sp->Encode(std::string_view(text, length), ids).ok())
        return false;
    // Marks the unknown piece as -1 because its own id is an ordinary number that the caller could
    // not tell from other pieces.
    for (int &id : *ids) {
        if (sp->IsUnknown(id))
            id = -1;
    }
    return true;
}

__attribute__((visibility("default"))) void quorlinSentencePieceFree(void *processor)
{
    // The cast back matters: deleting through a void pointer would not run the destructor.
    delete static_cast<sentencepiece::SentencePieceProcessor *>(processor);
}

}

// Breaks the build when a signature drifts from the header's pointer type, which a lookup by name
// could not detect at run time.
static_assert(std::is_same_v<decltype(&quorlinSentencePieceLoad), QuorlinSentencePieceLoad>);
static_assert(std::is_same_v<decltype(&quorlinSentencePieceEncode), QuorlinSentencePieceEncode>);
static_assert(std::is_same_v<decltype(&quorlinSentencePieceFree), QuorlinSentencePieceFree>);
