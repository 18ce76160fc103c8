// Code page 1256 both ways. Any bytes decode to one character each, and encode back to the
// same bytes; any Unicode text (the input as UTF-16) encodes within the size asked for and
// never splits a character.
#include "Cp1256.h"
#include "FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    const QString decoded = Cp1256::decode(bytes);
    if (decoded.size() != bytes.size())
        FuzzScratch::fail("a byte did not decode to one character");
    if (Cp1256::encode(decoded) != bytes)
        FuzzScratch::fail("decoded bytes do not encode back", decoded);
    const QString field = Cp1256::decodeZeroTerminated(bytes);
    if (field.contains(QChar(0)) || !decoded.startsWith(field))
        FuzzScratch::fail("a zero-terminated field reads past its zero");

    if (size == 0)
        return 0;
    const int maxBytes = data[0];
    const QString text = FuzzScratch::utf16(data + 1, size - 1);
    const QByteArray encoded = Cp1256::encode(text);
    const QByteArray fitting = Cp1256::encodeFitting(text, maxBytes);
    if (fitting.size() > maxBytes)
        FuzzScratch::fail("encodeFitting wrote more bytes than asked for", text);
    if (!encoded.startsWith(fitting))
        FuzzScratch::fail("encodeFitting does not give the start of the whole text", text);
    return 0;
}
