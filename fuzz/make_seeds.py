#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into corpus/<target>/ (run from anywhere; the
pictures need ImageMagick's convert). The seeds are small sound files of each format, and a few
damaged ones; the fuzzer finds the rest. Run again only to change the seeds."""
import io
import os
import struct
import subprocess
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, 'corpus')


def put(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


def cp(text):
    return text.encode('cp1256')


def utf16(text):
    return text.encode('utf-16-le', 'surrogatepass')


def field(text, size, marker=b'***'):
    data = cp(text) + marker + b'\0'
    return data + b'\0' * (size - len(data))


def paths():
    record = (field('/srv/marqelo/db', 120) + field('/srv/marqelo/server', 120) + field('/home/scan', 120)
              + field('/home/fax', 120) + field('/home/مجلد', 240) + field('سري ومكتوم', 360)
              + field('1/1/2024', 120))
    put('pathsrecord', 'configured', record)
    put('pathsrecord', 'not-configured', b'\0' * 1200)
    put('pathsrecord', 'short', record[:300])
    put('pathsrecord', 'no-markers', b'A' * 1200)


def agencies():
    def rec(number, kind, name, folder):
        name_b, folder_b = cp(name)[:79], cp(folder)[:199]
        return (struct.pack('<ii', number, kind) + name_b + b'\0' * (80 - len(name_b))
                + folder_b + b'\0' * (200 - len(folder_b)))
    put('agencyrecord', 'two', rec(1, 2, 'الفاكس', '/home/fax') + rec(2, 3, 'Text', '/srv/texts'))
    put('agencyrecord', 'unterminated', struct.pack('<ii', 7, 1) + b'N' * 80 + b'F' * 200)
    put('agencyrecord', 'partial', rec(1, 2, 'a', 'b')[:100])


def datafiles():
    put('datafiles', 'volume', struct.pack('<I', 3))
    put('datafiles', 'company', cp('شركة المثال للتجارة') + b'\0' * 530)
    put('datafiles', 'lock', b'B')
    put('datafiles', 'empty', b'')


def copylist():
    def rec(flag, key, source, destination):
        k, s, d = cp(key), cp(source), cp(destination)
        return (struct.pack('<i', flag) + k + b'\0' * (50 - len(k)) + s + b'\0' * (180 - len(s))
                + d + b'\0' * (202 - len(d)))
    def seed(count, records):
        return bytes([len(count)]) + count + records
    archive = rec(1, '12&3&', '/home/user/صفحة.htm', '/srv/vol1') + rec(1, '12&3&', '/home/user/صفحة_files', '/srv/vol1')
    put('filecopyrecord', 'archive', seed(b'2', archive))
    put('filecopyrecord', 'copy-out', seed(b'1', rec(0, '', '/srv/vol1/12&3&a.jpg', '/home/user/a.jpg')))
    put('filecopyrecord', 'short-list', seed(b'5', archive))
    put('filecopyrecord', 'not-a-number', seed(b'2\n', archive))


def basketindex():
    def rec(sequence, name):
        n = cp(name)
        return struct.pack('<iI', sequence, 0) + n + b'\0' * (392 - len(n))
    index = rec(1, 'scan\\0001.jpg') + rec(2, 'sub\\b.tif') + rec(3, '..\\..\\etc\\passwd') + rec(4, 'C:\\x.jpg')
    index += rec(5, 'out.jpg') + rec(6, 'away\\secret.txt') + rec(7, 'فاكس\\صورة.jpg')
    put('basketindex', 'index', b'\0' + index)
    put('basketindex', 'index-from-3', bytes([3 << 1]) + index + index[:250])
    put('basketindex', 'name', b'\1' + utf16('sub/\u202Eb.tif'))
    put('basketindex', 'name-arabic', b'\1' + utf16('فاكس/صورة.jpg'))


def annotation():
    block = bytearray(b'\xff\xd8\xff\xe0' + b'\0' * 5096)
    text = b'@AFPs@0123456789 From: 0096611234567@'
    block[100 + 60:100 + 60 + len(text)] = text
    put('basketannotation', 'fax', bytes(block))
    put('basketannotation', 'short', b'\xff\xd8\xff' + b'@AFPs@x')


def login():
    put('rememberedlogin', 'master', field('MASTER', 50)[:50])
    put('rememberedlogin', 'arabic', (cp('محمد') + b'***\0').ljust(50, b'\0'))
    put('rememberedlogin', 'no-marker', b'MASTER'.ljust(50, b'\0'))


def palette():
    def pal(colours, declared=None, chunk=None):
        declared = len(colours) if declared is None else declared
        size = 4 + 4 * len(colours) if chunk is None else chunk
        body = struct.pack('<HH', 0x0300, declared) + b''.join(bytes(c) + b'\0' for c in colours)
        return b'RIFF' + struct.pack('<I', 12 + size) + b'PAL data' + struct.pack('<I', size) + body
    put('palettefile', 'four', pal([(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)]))
    put('palettefile', 'declared-more', pal([(1, 2, 3)], declared=200))
    put('palettefile', 'chunk-short', pal([(1, 2, 3), (4, 5, 6)], chunk=2))


def rtf():
    put('wrindo_rtf', 'arabic', b'{\\rtf1\\ansi\\ansicpg1256\\deff0{\\fonttbl{\\f0\\fcharset178 Arial;}'
        b'{\\f1\\fcharset0 Times;}}{\\colortbl;\\red0\\green0\\blue0;}\\f0 \\\'c7\\\'e1\\\'d3\\\'e1\\\'c7\\\'e3'
        b'\\par\\f1 Hello\\tab world\\line\\u1575?\\uc2\\u1604??{\\*\\generator x;}\\emdash\\~\\_}')
    put('wrindo_rtf', 'groups', b'{\\rtf1{\\info{\\title t}}{\\pict\\bin4 \x00\x01\x02\x03}{{{{text}}}}\\\'zz\\u-4000?}')
    put('wrindo_rtf', 'shift-jis', b'{\\rtf1\\ansi{\\fonttbl{\\f2\\fcharset128 MS;}{\\f3\\cpg950 B;}}\\f2\\\'82\\\'a0\\f3\\\'a4\\\'40}')
    put('wrindo_rtf', 'plain-utf16', b'\xff\xfe' + utf16('نص عادي\n'))
    put('wrindo_rtf', 'plain-cp1256', cp('نص عادي\n'))


DOCUMENT = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
            ' xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006">'
            '<w:body><w:p><w:r><w:t>نص عربي</w:t><w:tab/><w:t xml:space="preserve"> and text</w:t></w:r></w:p>'
            '<w:p><w:r><w:br/><w:t>ثان</w:t><w:cr/></w:r>'
            '<mc:AlternateContent><mc:Choice Requires="x"><w:r><w:t>new</w:t></w:r></mc:Choice>'
            '<mc:Fallback><w:r><w:t>old</w:t></w:r></mc:Fallback></mc:AlternateContent></w:p></w:body></w:document>').encode()


def docx():
    def archive(files, compression=zipfile.ZIP_DEFLATED):
        out = io.BytesIO()
        with zipfile.ZipFile(out, 'w', compression) as z:
            for name, data in files.items():
                z.writestr(name, data)
        return out.getvalue()
    types = b'<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>'
    put('wrindo_docx', 'document', archive({'[Content_Types].xml': types, 'word/document.xml': DOCUMENT}))
    put('wrindo_docx', 'stored', archive({'word/document.xml': DOCUMENT}, zipfile.ZIP_STORED))
    put('wrindo_docx', 'no-document', archive({'[Content_Types].xml': types}))
    with open(os.path.join(HERE, '..', 'tests', 'cards', 'data', 'arabic.docx'), 'rb') as f:
        put('wrindo_docx', 'arabic', f.read())
    put('wrindo_documentxml', 'document', DOCUMENT)
    put('wrindo_documentxml', 'damaged', DOCUMENT[:200])
    put('wrindo_documentxml', 'entities', b'<!DOCTYPE d [<!ENTITY a "aaaa">]><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:t>&a;&a;&#1575;</w:t></w:document>')


def cp1256():
    put('cp1256', 'all-bytes', bytes(range(256)))
    put('cp1256', 'arabic', bytes([40]) + utf16('بسم الله ‎ ۀ \U0001F600 €'))
    put('cp1256', 'zero', b'abc\0def')


def unicode_texts():
    put('arabicfolding', 'arabic', utf16('أحمد إبراهيم آمنة ٱلكتاب مدرسة مستشفى ی ک ؤ ئ رقم ١٢٣ ۴۵۶'))
    put('arabicfolding', 'harakat', utf16('مُحَمَّدٌ ـــ ٰ ٓ ٔ ٕ'))
    put('arabicfolding', 'latin', utf16('Café ÉCOLE straße Ǆ ﬁ'))
    put('arabicfolding', 'marks', utf16('ب\u0610\u0618 \u06D6ن \u06C0 \u0656'))
    put('ocrtext', 'visual', utf16('ةسردم ىفشتسم لاقم'))
    put('ocrtext', 'alef', utf16('!لكتاب م!ن | ك|تب abc!'))
    put('ocrtext', 'presentation', utf16('\u200fﻻ ﺑﺴﻢ\u200e 123 (نص) [x]'))
    put('ocrtext', 'mixed', utf16('رقم 2024 ABC def ةمحر'))


def pictures():
    suffixes = ["jpg", "png", "gif", "tif", "bmp", "ico", "cur", "tga", "pcx",
                "wbmp", "wmf", "jp2", "j2k", "pgx", "ras", "pnm", "pgm", "ppm"]
    with tempfile.TemporaryDirectory() as tmp:
        for suffix in ["jpg", "png", "gif", "tif", "bmp", "ico", "tga", "pcx", "wbmp", "jp2", "j2k", "pgx", "ras",
                       "pnm", "pgm", "ppm"]:
            path = os.path.join(tmp, 'p.' + suffix)
            extra = ['-colorspace', 'Gray'] if suffix in ('pgx', 'pgm', 'wbmp') else []
            subprocess.run(['convert', '-size', '12x9', 'gradient:red-blue', *extra, path], check=True)
            with open(path, 'rb') as f:
                data = f.read()
            index = bytes([suffixes.index(suffix)])
            put('thumbnailmaker', suffix, index + data)
            put('thumbnailmaker', suffix + '-cut', index + data[:len(data) // 2])
        # A header that asks for 65535 × 65535 pixels in a few bytes.
        gif = b'GIF89a' + struct.pack('<HH', 65535, 65535) + b'\x80\0\0' + b'\0' * 6 + b',' + b'\0' * 4 + struct.pack('<HH', 65535, 65535) + b'\0\x02\x02\x44\x01\0;'
        put('thumbnailmaker', 'gif-huge', bytes([suffixes.index('gif')]) + gif)
        put('thumbnailmaker', 'pgx-huge', bytes([suffixes.index('pgx')]) + b'PG ML + 16 16384 16384\n\x01\x02')
        put('thumbnailmaker', 'wmf-header', bytes([suffixes.index('wmf')]) + b'\xd7\xcd\xc6\x9a' + b'\0' * 40)


def thumbnail_entries():
    # The entry of the file version fuzz_thumbnailstore asks for (ThumbnailStore's record: the
    # magic, the version it is for, the pixel size, the zlib-compressed pixels behind their
    # announced size, the SHA-256 in hexadecimal), whole and damaged.
    import hashlib
    import zlib
    width, height = 150, 135
    key = '/fuzz/basket/scan1.jpg\n12345\n1700000000123456789\n150x135'.encode('utf-8')
    pixels = b''.join(struct.pack('<I', 0xffc0c0c0 if x in (0, width - 1) or y in (0, height - 1) else 0xffffffff)
                      for y in range(height) for x in range(width))
    packed = struct.pack('>I', len(pixels)) + zlib.compress(pixels, 6)
    record = (b'MQTHUMB1' + struct.pack('>I', len(key)) + key + struct.pack('>II', width, height)
              + struct.pack('>I', len(packed)) + packed)
    entry = record + hashlib.sha256(record).hexdigest().encode('ascii')
    put('thumbnailstore', 'entry', entry)
    put('thumbnailstore', 'entry-cut', entry[:len(entry) // 2])
    put('thumbnailstore', 'entry-flipped', entry[:-80] + bytes([entry[-80] ^ 0x10]) + entry[-79:])
    # A first byte 1: the record alone, the target appends its digest.
    put('thumbnailstore', 'record', b'\x01' + record)


def pgx():
    put('pgxreader', 'ml16', b'PG ML + 16 2 1\n\xff\xff\x80\x00')
    put('pgxreader', 'lm16', b'PG LM + 16 2 1\n\xff\xff\x00\x80')
    put('pgxreader', 'signed8', b'PG ML -8 3 1\n\x80\x00\x7f')
    put('pgxreader', 'depth32', b'PG LM +32 1 1\n\xff\xff\xff\xff')
    put('pgxreader', 'tab', b'PG\tML\t12\t1\t1\n\x0f\xff')


def pages():
    def seed(folder, page):
        name = folder.encode()
        return bytes([len(name)]) + name + page
    html = ('<html><head><link href="page_files/style.css" rel="stylesheet"><style>body{background:url(page_files/bg.png)}'
            '</style></head><body><img src="./page_files/a.png"><img src=\'page_files/b.png\'>'
            '<a href=x/page_files/no.png>x</a></body></html>').encode()
    put('savedpagelinks', 'plain', seed('page_files', html))
    arabic = 'صفحة_files'
    page = (b'<img src="' + arabic.encode() + b'/a.png"><img src="' + cp(arabic) + b'/b.png">'
            b'<img src="' + ''.join('&#%d;' % ord(c) if ord(c) > 127 else c for c in arabic).encode() + b'/c.png">'
            b'<img src="%D8%B5%D9%81%D8%AD%D8%A9_files/d.png"><img src="%d8%b5%d9%81%d8%ad%d8%a9_files/e.png">')
    put('savedpagelinks', 'arabic', seed(arabic, page))


def dictionaries():
    folder = os.path.join(HERE, 'dict')
    os.makedirs(folder, exist_ok=True)
    rtf_words = ['\\rtf1', '\\ansi', '\\ansicpg', '\\deff', '\\fonttbl', '\\fcharset', '\\cpg', '\\f', '\\u', '\\uc',
                 '\\bin', '\\par', '\\line', '\\tab', '\\cell', '\\row', '\\*', "\\'", '\\colortbl', '\\pict',
                 '\\info', '\\emdash', '\\rtlmark', '{', '}', '\\~', '\\_', '\\\\', '\\fldinst', '\\header']
    with open(os.path.join(folder, 'wrindo_rtf.dict'), 'w') as f:
        for word in rtf_words:
            f.write('"%s"\n' % word.replace('\\', '\\\\'))
    xml_words = ['<w:t>', '</w:t>', '<w:tab/>', '<w:br/>', '<w:cr/>', '<w:p>', '</w:p>', '<w:r>', '</w:r>',
                 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"',
                 'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"',
                 '<mc:Fallback>', '</mc:Fallback>', '<!DOCTYPE', '<!ENTITY', '&#', ';', '<![CDATA[', ']]>',
                 '<?xml version="1.0"?>', 'xml:space="preserve"']
    with open(os.path.join(folder, 'wrindo_documentxml.dict'), 'w') as f:
        for word in xml_words:
            f.write('"%s"\n' % word.replace('\\', '\\\\').replace('"', '\\"'))


if __name__ == '__main__':
    paths(); agencies(); datafiles(); copylist(); basketindex(); annotation(); login(); palette()
    rtf(); docx(); cp1256(); unicode_texts(); pictures(); thumbnail_entries(); pgx(); pages(); dictionaries()
