#!/bin/sh
# Made once with LibreOffice 7.4 (Debian 12, libreoffice-writer-nogui); the tests
# only read the result. comments.fodt is a flat OpenDocument text written by hand:
# two comments on ranges (one in Chinese, of two paragraphs), one comment on a
# point, and a document description, which LibreOffice writes as \doccomm.
set -e
cd "$(dirname "$0")"
soffice --headless --convert-to rtf comments.fodt
mv comments.rtf libreoffice_comments.rtf

# The other way was checked by hand the same day: the RTF that the memo tests
# write (rtfannotations_test.cpp, MemosSurviveWritingAndReading), converted with
# "soffice --headless --convert-to odt", opens with every memo as a comment on its
# range (authors, overlapping ranges and ranges over paragraph breaks included)
# and the document memo as the document's description.

# The round trip through a word processor, made once the same way: velmora.rtf was
# saved by the program (a coded segment carrying a memo, on a transcript opened from
# a .docx); LibreOffice made the .docx of it and the RTF of that .docx:
#   soffice --headless --convert-to docx velmora.rtf
#   mv velmora.docx velmora-libreoffice.docx
#   soffice --headless --convert-to rtf --outdir back velmora-libreoffice.docx
#   mv back/velmora-libreoffice.rtf velmora-libreoffice-back.rtf
