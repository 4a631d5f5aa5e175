#!/usr/bin/env bash
# Makes the fixtures of the .docx/.odt/.pdf readers. Run once by hand (it needs pandoc,
# LibreOffice and python3, which CI never does); the results are committed.
#   apt-get install pandoc libreoffice-writer-nogui fonts-noto-cjk
# Made with pandoc 2.17.1.1 and LibreOffice 7.4.7.2 (Debian 12).
# Each fixture's expected text is the .txt beside it (UTF-8, CR LF), checked by eye
# against the document as the word processor shows it.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
lo() { soffice --headless -env:UserInstallation=file://$tmp/profile "$@" >/dev/null 2>&1; }

# interview.md: headings, English and Chinese, a line break, bullets, numbers, a table,
# footnotes, a tracked insertion and deletion, a comment.
pandoc interview.md -o pandoc.docx
lo --convert-to odt --outdir "$tmp" pandoc.docx && mv "$tmp/pandoc.odt" libreoffice.odt
lo --convert-to docx --outdir "$tmp" libreoffice.odt && mv "$tmp/libreoffice.docx" libreoffice.docx
lo --convert-to pdf --outdir "$tmp" libreoffice.odt && mv "$tmp/libreoffice.pdf" libreoffice.pdf

# features.docx: pandoc's docx with a body written by make_features.py (hidden text,
# fields, moves, deleted paragraph marks, a text box, merged cells, an endnote);
# features.odt is LibreOffice's conversion of it,
python3 make_features.py pandoc.docx features.docx
lo --convert-to odt --outdir "$tmp" features.docx && mv "$tmp/features.odt" features.odt
# and LibreOffice's own .docx of that (complex fields, a text box with its VML fallback).
lo --convert-to docx --outdir "$tmp" features.odt && mv "$tmp/features.docx" features-libreoffice.docx

# wrapping.pdf: long paragraphs wrapped over several lines, ligature characters in the
# text layer (U+FB01 ...), Chinese, a second page.
pandoc wrapping.md -o "$tmp/wrapping.docx"
lo --convert-to pdf --outdir "$tmp" "$tmp/wrapping.docx" && mv "$tmp/wrapping.pdf" wrapping.pdf
lo --convert-to 'pdf:writer_pdf_Export:{"EncryptFile":{"type":"boolean","value":"true"},"DocumentOpenPassword":{"type":"string","value":"secret"}}' \
   --outdir "$tmp/enc" "$tmp/wrapping.docx" && mkdir -p bad && mv "$tmp/enc/wrapping.pdf" bad/password.pdf

# pagebreak.pdf, speakers.pdf, chinese.pdf, table.pdf: layouts drawn line by line with
# Qt's QPdfWriter (make_layouts.cpp, fonts-dejavu and fonts-wqy-microhei): running heads
# and page numbers, a paragraph over a page break, speaker labels in a column beside
# their turns, Chinese lines with hanging commas and a timestamp, a table of two columns.
g++ -std=c++20 -fPIC make_layouts.cpp $(pkg-config --cflags --libs Qt6Gui) -o "$tmp/make_layouts"
QT_QPA_PLATFORM=offscreen "$tmp/make_layouts"
# transcript.pdf: a justified transcript over three pages, a running head with the page
# number and "n/3" at the foot (transcript.fodt, written by hand).
lo --convert-to pdf --outdir . transcript.fodt

# objstreams.pdf: 40 pages of one glyph each, the pages' objects in compressed object
# streams (written by hand, no PDF library: make_objstreams.py).
python3 make_objstreams.py 40 objstreams.pdf

# Damaged and refused files, made by hand.
mkdir -p bad
printf 'Just some text, not a zip.\r\n' > bad/not-a-zip.docx
head -c 3000 pandoc.docx > bad/truncated.docx
head -c 5000 wrapping.pdf > bad/truncated.pdf
python3 - <<'PY'
import zipfile, io
def write(name, entries, method=zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(name, 'w', method) as z:
        for n, data in entries:
            z.writestr(n, data)
docx = zipfile.ZipFile('pandoc.docx')
parts = {i.filename: docx.read(i.filename) for i in docx.infolist()}
write('bad/no-document.docx', [(n, d) for n, d in parts.items() if n != 'word/document.xml'])
doctype = (b'<?xml version="1.0"?>\n<!DOCTYPE w:document [<!ENTITY xxe SYSTEM "file:///etc/passwd">]>\n'
           b'<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p><w:r>'
           b'<w:t>&xxe;</w:t></w:r></w:p></w:body></w:document>')
write('bad/doctype.docx', [(n, doctype if n == 'word/document.xml' else d) for n, d in parts.items()])
entity = parts['word/document.xml'].replace(b'Interview 12', b'&undeclared;')
write('bad/entity.docx', [(n, entity if n == 'word/document.xml' else d) for n, d in parts.items()])
broken = parts['word/document.xml'][:-200]
write('bad/malformed.docx', [(n, broken if n == 'word/document.xml' else d) for n, d in parts.items()])
# 80 MB of zeros deflate to some 80 KB.
write('bad/bomb.docx', [(n, d) for n, d in parts.items() if n != 'word/document.xml'] +
      [('word/document.xml', parts['word/document.xml'][:-30] + b' ' * (80 << 20) + parts['word/document.xml'][-30:])])
# Office's password protection: a compound file holding the encrypted package.
cfb = bytearray(b'\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1' + bytes(1024))
cfb += 'EncryptionInfo'.encode('utf-16-le') + bytes(32) + 'EncryptedPackage'.encode('utf-16-le') + bytes(512)
open('bad/password.docx', 'wb').write(cfb)
write('bad/password.odt', [('mimetype', b'application/vnd.oasis.opendocument.text'),
    ('content.xml', bytes(range(256)) * 4),
    ('META-INF/manifest.xml', b'<?xml version="1.0"?><manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0">'
     b'<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"><manifest:encryption-data '
     b'manifest:checksum-type="SHA1/1K" manifest:checksum="x"/></manifest:file-entry></manifest:manifest>')], zipfile.ZIP_STORED)
write('bad/spreadsheet.odt', [('mimetype', b'application/vnd.oasis.opendocument.spreadsheet'), ('content.xml', b'<x/>')])
# A page with nothing but a picture, as a scanner makes it.
objs = [b'<< /Type /Catalog /Pages 2 0 R >>', b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
        b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /Im 5 0 R >> >> /Contents 4 0 R >>']
content = b'q 200 0 0 200 0 0 cm /Im Do Q'
objs.append(b'<< /Length %d >>\nstream\n' % len(content) + content + b'\nendstream')
image = bytes([0x80] * 64)
objs.append(b'<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 8 /Length %d >>\nstream\n' % len(image) + image + b'\nendstream')
out = bytearray(b'%PDF-1.4\n')
offsets = []
for i, o in enumerate(objs, 1):
    offsets.append(len(out))
    out += b'%d 0 obj\n' % i + o + b'\nendobj\n'
xref = len(out)
out += b'xref\n0 %d\n0000000000 65535 f \n' % (len(objs) + 1)
for off in offsets:
    out += b'%010d 00000 n \n' % off
out += b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(objs) + 1, xref)
open('bad/scanned.pdf', 'wb').write(out)
PY
