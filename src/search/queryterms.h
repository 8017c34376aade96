#pragma once

#include <QString>
#include <QStringList>

// Reducing a Korean or English question to search terms without a morphological analyser:
// words are runs of letters and digits, one common Korean particle is cut from the end of each,
// question and filler words are dropped. The keyword index searches for the terms, and passages
// and notes are weighed by them. Lengths are user-perceived characters (grapheme clusters).
//
// Pure functions; any thread (the fixed word lists are built once, thread-safely).
namespace quorlin::search {

// The terms of a text: distinct, lower-cased, at least 2 characters, no stop word, sorted by
// code point. The text is compared in its NFC form, so decomposed Hangul gives the same terms
// as composed. Every term consists only of letters and digits (a character counts as the class
// of its first code point, so combining marks stay with their letter). Never fails.
QStringList queryTerms(const QString &text);
// The same terms in the order in which they first occur in text.
QStringList queryTermsInTextOrder(const QString &text);

// True when term is one of the fixed stop words or begins with one: its prefixes of
// (length - 1) down to 2 characters are tested too, so "메모장" is one through "메모".
bool isStopWord(const QString &term);

// True when text contains term, or, for a term of at least 3 characters, one of its prefixes of
// (length - 1) down to 2 characters. Case-sensitive; both are compared as given.
bool termMatches(const QString &term, const QString &text);

// Orders by Unicode code point (QString's own order compares UTF-16 units, which puts
// characters beyond U+FFFF before U+E000..U+FFFF).
bool codePointLess(const QString &a, const QString &b);

} // namespace quorlin::search
