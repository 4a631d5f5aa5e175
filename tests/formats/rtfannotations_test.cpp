/*
 * Checks memos through RTF in both directions: comment groups are read into a QTextDocument and
 * compared as short strings, and memos set on a document are written as comment groups and read
 * back. Described flattens the memos on the text, while the document memo is compared apart. The
 * reading tests start from fixed RTF, so they show a reader mistake that a matching writer mistake
 * would hide in the round trip. The last test uses no RTF and rebuilds the same memos from the
 * runs of a snapshot.
 */
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "TestSupport.h"
#include "platform/Memos.h"
#include "formats/Rtf.h"
#include "formats/RtfAnnotations.h"

namespace {

// "text of its range=memo (author)" for every memo, paragraph breaks as "|".
using Strings = std::vector<std::string>;

// Follows the order AllMemos gives, so one comparison with a list checks ranges, texts, authors
// and order at once. A memo "n" without an author over b, a break and c reads "b|c=n".
Strings Described(const QTextDocument &doc)
{
    Strings out;
    const QString raw = doc.toRawText();
    for (const TMemo &m : AllMemos(doc)) {
        QString d = raw.mid(m.Start, m.End - m.Start) + '=' + m.Text;
        if (!m.Author.isEmpty())
            d += " (" + m.Author + ')';
        // CR LF has to go before the single LF: the other way round "a\r\nb" would become "a\r|b".
        // A lone CR is left alone, so a reader that turned it into a line feed would show up in
        // the comparison.
        d.replace(QChar::ParagraphSeparator, u'|').replace(QLatin1String("\r\n"), QLatin1String("|")).replace(u'\n', u'|');
        out.push_back(d.toStdString());
    }
    return out;
}

std::string Read(const QByteArray &rtf, QTextDocument &doc)
{
    ReadRtf(rtf, doc);
    return doc.toRawText().replace(QChar::ParagraphSeparator, u'|').toStdString();
}

// A small writer with the memo groups where the program's writer puts them: the
// text alone, run by run, TRtfAnnotations before each run and each paragraph break.
QByteArray WriteWithMemos(const QTextDocument &doc)
{
    // RtfInfoGroup carries the document memo and comes out empty when there is none, which the
    // last check of MemosSurviveWritingAndReading relies on.
    QByteArray out = "{\\rtf1\\ansi\\uc1" + RtfInfoGroup(DocumentMemo(doc)) + "\n";
    TRtfAnnotations notes(AllMemos(doc));
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (block != doc.begin()) {
            // The break sits one place before the block's first character: in "ab|cd" the second
            // block starts at 3 and the break is at 2. A memo that starts or ends there needs its
            // anchor ahead of the \par.
            notes.Before(block.position() - 1, out);
            out += "\\par\n";
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            notes.Before(it.fragment().position(), out);
            AppendRtfText(out, it.fragment().text());
        }
    }
    // No run follows the last one, so a memo that reaches the end of the text still has to be
    // closed here.
    notes.Finish(out);
    return out + '}';
}

} // namespace

TEST(RtfAnnotations, CommentsWrittenByLibreOfficeBecomeMemos)
{
    // tests/data/rtf/memos/make.sh tells how the file was made.
    QTextDocument doc;
    EXPECT_EQ(Read(ReadBytes(DataPath("rtf/memos/libreoffice_comments.rtf")), doc),
              "The landlord raised it twice.|我们住在城市里。|A point note here.|");
    // The second author is what the file holds: LibreOffice writes it as "??".
    EXPECT_EQ(Described(doc), Strings({"landlord=Talks about the rent. (Ana Ruiz)",
                                           "城市=城市 = city|second line (?\?)",
                                           "e=Pause {laughs} \\ ok (Ana Ruiz)"}));
    EXPECT_EQ(DocumentMemo(doc).toStdString(), "Interview 3, second visit.");
}

TEST(RtfAnnotations, ReaderPlacesEveryKindOfComment)
{
    struct Case {
        const char *name;
        QByteArray rtf;
        QString text;
        Strings memos;
        std::string documentMemo;
    };
    // Ranges count characters of the text, not of the RTF. In the overlapping case the text is
    // "abcde": x opens after a and closes after c, giving 1 to 3 or "bc", and y opens after b and
    // closes after d, giving 2 to 4 or "cd".
    const QList<Case> cases = {
        {"as Word writes it: anchors, then initials, author, mark and annotation",
         "{\\rtf1\\ansi{\\info{\\title T}{\\author A}{\\doccomm About\\par it}}\\pard Before "
         "{\\*\\atrfstart 1}coded{\\*\\atrfend 1}{\\*\\atnid AR}{\\*\\atnauthor Ana Ruiz}\\chatn"
         "{\\*\\annotation{\\*\\atnref 1}{\\*\\atndate 123}\\pard\\plain{\\chatn }Is it\\'3f}after\\par}",
         "Before codedafter|", {"coded=Is it? (Ana Ruiz)"}, "About\r\nit"},
        {"overlapping ranges, initials when there is no author",
         "{\\rtf1 a{\\*\\atrfstart x}b{\\*\\atrfstart y}c{\\*\\atrfend x}{\\*\\atnid X}\\chatn"
         "{\\*\\annotation{\\*\\atnref x}one}d{\\*\\atrfend y}\\chatn{\\*\\annotation{\\*\\atnref y}two}e}",
         "abcde", {"bc=one (X)", "cd=two"}, ""},
        {"a range over a paragraph break",
         "{\\rtf1 a{\\*\\atrfstart 0}b\\par c{\\*\\atrfend 0}\\chatn{\\*\\annotation{\\*\\atnref 0}n}d}", "ab|cd",
         {"b|c=n"}, ""},
        {"a point comment at the start: on the character after it",
         "{\\rtf1 \\chatn{\\*\\annotation first}xy}", "xy", {"x=first"}, ""},
        {"a point comment at a paragraph's start: on its first character",
         "{\\rtf1 ab\\par\\chatn{\\*\\annotation p}cd}", "ab|cd", {"c=p"}, ""},
        {"a reference without anchors: on the character before the mark",
         "{\\rtf1 ab\\chatn{\\*\\annotation{\\*\\atnref 9}q}c}", "abc", {"b=q"}, ""},
        {"no text to hold the comment: it joins the document memo",
         "{\\rtf1{\\info{\\doccomm doc}}\\chatn{\\*\\annotation lone}}", "", {}, "doc\nlone"},
        {"a range over line breaks alone: no text holds it, so it joins the document memo",
         "{\\rtf1 a{\\*\\atrfstart 1}\\par\\par{\\*\\atrfend 1}\\chatn{\\*\\annotation{\\*\\atnref 1}gap}b}", "a||b", {},
         "gap"},
        {"comments in skipped groups and a starred unknown word stay out",
         "{\\rtf1 a{\\*\\ftnsep{\\*\\atrfstart 1}\\chatn{\\*\\annotation hidden}}"
         "{\\*\\unknown{\\*\\annotation nope}}b}",
         "ab", {}, ""},
        {"non-ASCII in comments, escapes in the fallback",
         "{\\rtf1\\ansi\\uc1 x{\\*\\atrfstart 1}\\u20013?{\\*\\atrfend 1}{\\*\\atnauthor \\u26446?}\\chatn"
         "{\\*\\annotation{\\*\\atnref 1}\\uc3 \\u22478\\'e5\\'9f\\'8e\\uc1  \\{\\}}}",
         QString::fromUtf8("x中"), {"中=城 {} (李)"}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        EXPECT_EQ(Read(c.rtf, doc), c.text.toStdString());
        EXPECT_EQ(Described(doc), c.memos);
        EXPECT_EQ(DocumentMemo(doc).toStdString(), c.documentMemo);
    }
}

TEST(RtfAnnotations, MemosSurviveWritingAndReading)
{
    QTextDocument doc;
    QTextCursor(&doc).insertText(QString::fromUtf8("Start of it\nthe 城市 part\n\nend"));
    const QString raw = doc.toRawText();
    // Finds the first occurrence, so the words looked for must not turn up earlier in the text.
    // "of" is at 6 and "the" at 12, so the memo between them covers 6 to 15 and crosses the break
    // at 11.
    auto at = [&](const char *s) { return int(raw.indexOf(QString::fromUtf8(s))); };
    AddMemo(doc, 0, 5, "at the start");
    AddMemo(doc, at("of"), at("the") + 3, "over a break, with {braces} and \\", "Ana Ruiz");
    AddMemo(doc, at("城市"), at("城市") + 2, QString::fromUtf8("中文 memo\nof two lines"));
    AddMemo(doc, at("城市"), at("part") + 4, "overlapping");
    AddMemo(doc, at("part"), at("end") + 3, "to the end, over an empty line");
    // Line breaks as each source makes them: a word processor's paragraphs (CR LF),
    // the memo editor's new lines (LF), a lone CR, tabs.
    AddMemo(doc, at("end"), at("end") + 3, "two\r\nparagraphs\nand a line\rlone CR\ttab");
    SetDocumentMemo(doc, QString::fromUtf8("the whole 文件\r\nsecond\rthird"));
    const Strings before = Described(doc);

    const QByteArray rtf = WriteWithMemos(doc);
    QTextDocument back;
    ReadRtf(rtf, back);
    EXPECT_EQ(back.toRawText().toStdString(), doc.toRawText().toStdString()) << rtf.toStdString();
    EXPECT_EQ(Described(back), before) << rtf.toStdString();
    EXPECT_EQ(DocumentMemo(back).toStdString(), DocumentMemo(doc).toStdString());
    // ASCII only, as the rest of the program's RTF.
    for (char ch : rtf)
        ASSERT_LT(static_cast<unsigned char>(ch), 0x80);

    // Without memos the writer's groups add nothing.
    QTextDocument plain;
    QTextCursor(&plain).insertText("no memos");
    EXPECT_EQ(WriteWithMemos(plain), "{\\rtf1\\ansi\\uc1\nno memos}");
}

TEST(RtfAnnotations, ASnapshotsRunsGiveTheSameMemos)
{
    // How a writer working from a snapshot gets the memos: each format's memos
    // taken with the formats, the ranges gathered from the runs on any thread.
    QTextDocument doc;
    QTextCursor c(&doc);
    // The breaks around the empty paragraph are at 7 and 8, "three four" starts at 9 and "five" at
    // 20. Memo a, 1 to 11, therefore spans two breaks, and the red that starts at 2 cuts it where
    // no memo begins or ends.
    c.insertText("one two\n\nthree four\nfive");
    QTextCharFormat red;
    red.setForeground(Qt::red);
    c.setPosition(2);
    c.setPosition(12, QTextCursor::KeepAnchor);
    c.mergeCharFormat(red);
    AddMemo(doc, 1, 11, "a");
    AddMemo(doc, 4, 22, "b", "Ana");
    AddMemo(doc, 20, 23, "c");

    TRtfSnapshotBuilder builder(doc);
    const TRtfSnapshot snapshot = builder.Take();
    const QList<QTextFormat> formats = doc.allFormats();
    std::vector<QList<TMemo>> memosOfFormat;
    for (const QTextFormat &f : formats)
        memosOfFormat.push_back(MemosOfFormat(f));
    TMemoCollector collector;
    // Breaks are skipped and yet must not split a memo: a arrives in pieces such as 2 to 4, 4 to 7
    // and 9 to 11 and has to come out as one range, as AllMemos gives it.
    for (const TRtfSnapshot::Run &r : snapshot.runs)
        if (!r.paragraph)
            collector.Piece(r.position, r.length, memosOfFormat[size_t(r.format)]);
    EXPECT_EQ(collector.Take(), AllMemos(doc));
}
