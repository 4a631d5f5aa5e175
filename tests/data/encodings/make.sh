#!/bin/sh
# Remakes the transcripts from their UTF-8 originals (*.utf8).
set -e
cd "$(dirname "$0")"
iconv -f UTF-8 -t GBK gbk.utf8 > gbk.txt
iconv -f UTF-8 -t BIG5 big5.utf8 > big5.txt
iconv -f UTF-8 -t SHIFT_JIS sjis.utf8 > sjis.txt
iconv -f UTF-8 -t ISO-8859-1 latin1.utf8 > latin1.txt
# UTF-16 without a byte-order mark (iconv writes none for an explicit byte order).
iconv -f UTF-8 -t UTF-16LE german.utf8 > german-utf16le.txt
iconv -f UTF-8 -t UTF-16BE german.utf8 > german-utf16be.txt
iconv -f UTF-8 -t UTF-16LE gbk.utf8 > chinese-utf16le.txt
iconv -f UTF-8 -t UTF-16BE gbk.utf8 > chinese-utf16be.txt
iconv -f UTF-8 -t WINDOWS-1252 english-1252.utf8 > english-1252.txt
