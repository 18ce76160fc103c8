#!/usr/bin/env python3
"""Writes arabic.doc: the smallest Word 97-2003 file we need to test text extraction from
.doc files. An OLE compound file (version 3, 512-byte sectors, no mini stream) holding a
WordDocument stream (FIB + the text in UTF-16LE) and a 1Table stream (the piece table).
Run once; the output is committed beside this script."""
import struct
import sys

TEXT = "مرحبا بالعالم\rسطر ثان\r"
FREESECT, ENDOFCHAIN, FATSECT, NOSTREAM = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFF
SECTOR = 512
TEXT_OFFSET = 0x400


def word_document(text):
    data = text.encode("utf-16-le")
    fib = bytearray(TEXT_OFFSET)
    struct.pack_into("<HHHHH", fib, 0, 0xA5EC, 0x00C1, 0x6027, 0x0401, 0)
    # fExtChar (text in UTF-16) | fWhichTblStm (the table stream is "1Table")
    struct.pack_into("<H", fib, 0x0A, 0x1000 | 0x0200)
    struct.pack_into("<H", fib, 0x0C, 0x00BF)
    struct.pack_into("<II", fib, 0x18, TEXT_OFFSET, TEXT_OFFSET + len(data))  # fcMin, fcMac
    struct.pack_into("<H", fib, 0x20, 14)   # csw
    struct.pack_into("<H", fib, 0x3E, 22)   # cslw
    struct.pack_into("<I", fib, 0x40, TEXT_OFFSET + len(data))  # cbMac
    struct.pack_into("<I", fib, 0x4C, len(text))  # ccpText
    struct.pack_into("<H", fib, 0x98, 93)   # cbRgFcLcb
    clx_length = 1 + 4 + 8 + 8
    struct.pack_into("<II", fib, 0x9A + 33 * 8, 0, clx_length)  # fcClx, lcbClx
    stream = bytes(fib) + data
    return stream + bytes(max(0, 4096 - len(stream))), clx_length


def table(text):
    plc = struct.pack("<II", 0, len(text)) + struct.pack("<HIH", 0, TEXT_OFFSET, 0)
    clx = b"\x02" + struct.pack("<I", len(plc)) + plc
    return clx + bytes(4096 - len(clx))


def dir_entry(name, kind, child, left, right, start, size):
    encoded = (name + "\0").encode("utf-16-le")
    entry = encoded + bytes(64 - len(encoded))
    entry += struct.pack("<HBB", len(encoded), kind, 1)
    entry += struct.pack("<III", left, right, child)
    entry += bytes(16 + 4 + 8 + 8)
    entry += struct.pack("<IQ", start, size)
    return entry


def main(path):
    word, _ = word_document(TEXT)
    tbl = table(TEXT)
    word_sectors = len(word) // SECTOR
    table_sectors = len(tbl) // SECTOR
    # sector 0: FAT, sector 1: directory, then the two streams
    word_start, table_start = 2, 2 + word_sectors
    fat = [FATSECT, ENDOFCHAIN]
    for start, count in ((word_start, word_sectors), (table_start, table_sectors)):
        fat += [start + i + 1 for i in range(count - 1)] + [ENDOFCHAIN]
    fat += [FREESECT] * (SECTOR // 4 - len(fat))
    directory = (dir_entry("Root Entry", 5, 1, NOSTREAM, NOSTREAM, ENDOFCHAIN, 0)
                 + dir_entry("WordDocument", 2, NOSTREAM, 2, NOSTREAM, word_start, len(word))
                 + dir_entry("1Table", 2, NOSTREAM, NOSTREAM, NOSTREAM, table_start, len(tbl)))
    directory += bytes(SECTOR - len(directory))
    header = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + bytes(16)
    header += struct.pack("<HHHHH", 0x003E, 0x0003, 0xFFFE, 9, 6) + bytes(6)
    header += struct.pack("<IIIIIIIII", 0, 1, 1, 0, 4096, ENDOFCHAIN, 0, ENDOFCHAIN, 0)
    header += struct.pack("<I", 0) + struct.pack("<I", FREESECT) * 108
    assert len(header) == SECTOR
    with open(path, "wb") as out:
        out.write(header + struct.pack("<%dI" % len(fat), *fat) + directory + word + tbl)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "arabic.doc")
