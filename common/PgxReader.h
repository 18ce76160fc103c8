#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// PGX, the one-component uncompressed picture format of the JPEG 2000 test suite: a text
// header "PG ML|LM [+|-]depth width height" and one newline, then width × height samples of
// 1, 2 or 4 bytes (depth up to 8, 16, 32 bits), big-endian for ML and little-endian for LM.
// ImageMagick writes PGX but the JPEG 2000 library of this platform no longer reads it, so
// the viewer and the thumbnails read it here. Every size is checked against the bytes that
// are there before anything is allocated.
namespace PgxReader {

struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<quint16> grey; // width × height samples scaled to 0..65535, row by row
    QString error;             // for the user, when grey is empty
};

// Whether bytes start like a PGX header.
bool looksLikePgx(const QByteArray &head);

// Decodes a whole PGX file held in bytes.
Picture decode(const QByteArray &bytes);

} // namespace PgxReader
