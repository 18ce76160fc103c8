#!/usr/bin/env python3
"""Writes arabic.odt: the smallest OpenDocument text we need to test text extraction from .odt
files. A zip archive with the stored "mimetype" first, the manifest and content.xml: two
paragraphs with Arabic text, a run of spaces (text:s), a tab, a span, a heading, and text
deleted under change tracking, which is not the document's text.
Run once; the output is committed beside this script."""
import zipfile

CONTENT = """<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2">
 <office:body>
  <office:text>
   <text:tracked-changes>
    <text:changed-region text:id="c1"><text:deletion><text:p>نص محذوف</text:p></text:deletion></text:changed-region>
   </text:tracked-changes>
   <text:h text:outline-level="1">عنوان العقد</text:h>
   <text:p>مرحبا <text:span>بالعالم</text:span></text:p>
   <text:p>سطر<text:s text:c="2"/>ثان<text:tab/>مربع</text:p>
  </office:text>
 </office:body>
</office:document-content>
"""

MANIFEST = """<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">
 <manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.text"/>
 <manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>
</manifest:manifest>
"""

with zipfile.ZipFile("arabic.odt", "w") as odt:
    stamp = (2026, 1, 1, 0, 0, 0)
    odt.writestr(zipfile.ZipInfo("mimetype", stamp), "application/vnd.oasis.opendocument.text",
                 compress_type=zipfile.ZIP_STORED)
    odt.writestr(zipfile.ZipInfo("META-INF/manifest.xml", stamp), MANIFEST, compress_type=zipfile.ZIP_DEFLATED)
    odt.writestr(zipfile.ZipInfo("content.xml", stamp), CONTENT, compress_type=zipfile.ZIP_DEFLATED)
