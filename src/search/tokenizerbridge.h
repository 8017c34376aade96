#pragma once

// The C entry points of the SentencePiece bridge module (tokenizerbridge.cc).
//
// Why a bridge: the SentencePiece library bundles its own copy of protobuf and exports those
// symbols. LibTorch loads the system protobuf, and with both in the process's global symbol scope
// one copy calls into the other and the program crashes while starting. The bridge is therefore
// a separate module that links SentencePiece and is opened with RTLD_LOCAL | RTLD_DEEPBIND, so
// SentencePiece and its protobuf resolve among themselves and stay out of everyone else's way.

#include <cstddef>
#include <string>
#include <vector>

extern "C" {

// Loads a model file; null on failure with the reason in *error. Free with the free function.
using QuorlinSentencePieceLoad = void *(*)(const char *path, std::string *error);
// Encodes UTF-8 text into piece ids, the unknown piece as -1; false when encoding failed.
using QuorlinSentencePieceEncode = bool (*)(const void *processor, const char *text,
                                            std::size_t length, std::vector<int> *ids);
using QuorlinSentencePieceFree = void (*)(void *processor);

}

inline constexpr const char *quorlinSentencePieceLoadName = "quorlinSentencePieceLoad";
inline constexpr const char *quorlinSentencePieceEncodeName = "quorlinSentencePieceEncode";
inline constexpr const char *quorlinSentencePieceFreeName = "quorlinSentencePieceFree";
