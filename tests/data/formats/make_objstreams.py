#!/usr/bin/env python3
# Writes objstreams.pdf: N pages of one glyph each, their objects in compressed object
# streams behind a cross-reference stream, as PDF 1.5 writers keep them.
#   python3 make_objstreams.py 40 objstreams.pdf
import sys, zlib
n = int(sys.argv[1]); out = sys.argv[2]
objs = {}  # num -> bytes (non-stream objects, go into object streams)
# 1 catalog, 2 pages, 3 font, 4 content (stream, direct), pages from 5
objs[1] = b"<</Type/Catalog/Pages 2 0 R>>"
kids = b" ".join(b"%d 0 R" % (5 + i) for i in range(n))
objs[2] = b"<</Type/Pages/Count %d/Kids[%s]>>" % (n, kids)
objs[3] = b"<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"
for i in range(n):
    objs[5 + i] = b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Resources<</Font<</F1 3 0 R>>>>/Contents 4 0 R>>"
content = b"BT /F1 12 Tf 20 100 Td (x) Tj ET"
buf = bytearray(b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n")
offsets = {}
offsets[4] = len(buf)
buf += b"4 0 obj\n<</Length %d>>stream\n" % len(content) + content + b"\nendstream\nendobj\n"
# object streams of 100 objects each
nums = sorted(objs)
stm_num = 5 + n
where = {}  # num -> (stream, index)
streams = []
for k in range(0, len(nums), 100):
    chunk = nums[k:k + 100]
    head = b""; body = b""
    for j, num in enumerate(chunk):
        head += b"%d %d " % (num, len(body))
        body += objs[num] + b"\n"
        where[num] = (stm_num, j)
    data = zlib.compress(head + body)
    offsets[stm_num] = len(buf)
    buf += b"%d 0 obj\n<</Type/ObjStm/N %d/First %d/Filter/FlateDecode/Length %d>>stream\n" % (stm_num, len(chunk), len(head), len(data)) + data + b"\nendstream\nendobj\n"
    stm_num += 1
xref_num = stm_num
size = xref_num + 1
rows = bytearray()
for num in range(size):
    if num in where:
        rows += bytes([2]) + where[num][0].to_bytes(4, "big") + where[num][1].to_bytes(2, "big")
    elif num in offsets:
        rows += bytes([1]) + offsets[num].to_bytes(4, "big") + (0).to_bytes(2, "big")
    elif num == xref_num:
        rows += bytes([1]) + len(buf).to_bytes(4, "big") + (0).to_bytes(2, "big")
    else:
        rows += bytes([0]) + (0).to_bytes(4, "big") + (0xFFFF).to_bytes(2, "big")
data = zlib.compress(bytes(rows))
start = len(buf)
buf += b"%d 0 obj\n<</Type/XRef/Size %d/W[1 4 2]/Root 1 0 R/Filter/FlateDecode/Length %d>>stream\n" % (xref_num, size, len(data)) + data + b"\nendstream\nendobj\n"
buf += b"startxref\n%d\n%%%%EOF\n" % start
open(out, "wb").write(buf)
