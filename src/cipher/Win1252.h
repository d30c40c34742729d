#pragma once

#include <QByteArray>
#include <QString>

// Record text is single-byte Windows-1252; 0x80-0x9F differ from Latin-1.
namespace Win1252 {

QString decode(QByteArrayView bytes);
// The same into an existing string, which keeps its storage when it is not shared.
void decodeInto(QByteArrayView bytes, QString* text);

// The byte for a character, or -1 when there is none. The five bytes Windows-1252 leaves undefined
// decode to U+0081, U+008D, U+008F, U+0090, U+009D and back, so that no stored byte is lost.
int byteFor(QChar c);

// True for a character of Windows-1252 proper (the five undefined bytes excluded): what a user may store.
bool isCharacter(QChar c);

// Encodes text; a character without a byte becomes '?', as the Windows conversion does.
QByteArray encode(QStringView text);

// Index of the first character that is not a Windows-1252 character, or -1.
qsizetype firstUnencodable(QStringView text);

} // namespace Win1252
