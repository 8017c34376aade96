#pragma once

#include <QByteArray>
#include <QString>

namespace quorlin::platform {

// Windows code pages, as RTF names them (\ansicpgN, \cpgN, a font's \fcharsetN), decoded
// through ICU: Qt's own decoders lack the double-byte Korean code page 949 (Unified Hangul
// Code), which is what Korean RTF files are written in.
//
// Any thread; nothing is cached between calls.

// The text of `bytes` in code page `codePage` (949, 1252, 932, 65001, ...). Byte sequences the
// code page does not map become U+FFFD; a code page ICU does not know is read as 1252.
QString decodeCodePage(const QByteArray &bytes, int codePage);

// The code page of an RTF font character set (\fcharsetN): 129 Hangul gives 949, 128
// Shift-JIS 932, 134 GB2312 936 and so on. 0 for ANSI, default and any set that names no code
// page of its own, meaning "the document's code page".
int codePageOfCharset(int charset);

} // namespace quorlin::platform
