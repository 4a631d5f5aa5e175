/*
 * Builds small .docx archives in memory, and reads fixture files from disk, to check the text,
 * comments and error messages that the document reader gives. Paragraph, run and numbering
 * fragments from p, r and num are nested into one another, then docx wraps them in parts and zips
 * them. A test passes the bytes to read when only the text matters, to ImportedDocument when it
 * needs the comments too, and to ImportError when the file must be refused. Fragments are pasted
 * in as raw markup, so a test can put any element anywhere but must keep the XML well formed
 * itself. The tests share no state.
 */
#include "ImportedSupport.h"

namespace {

const char *const WNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

QByteArray part(const char *root, const QString &inner)
{
    // All three values go in with one arg call, which does not search inserted text for further
    // markers. The numbering parts rely on this: their label texts hold "%1." and must come
    // through unchanged.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:%1 xmlns:w=\"%2\">%3</w:%1>")
        .arg(QLatin1String(root), QLatin1String(WNs), inner)
        .toUtf8();
}

// A .docx of that body, with numbering, styles, comments and footnotes when given.
QByteArray docx(const QString &body, const QString &numbering = {}, const QString &styles = {},
                const QString &comments = {}, const QString &footnotes = {})
{
    QString rels = QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">");
    const char *const base = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    // Here %1 fills the id, the end of the type URL and the target, so "styles" gives id
    // "rstyles", a type ending in "/styles" and the target "styles.xml". The relationships are
    // written whether or not the test gave that part any content.
    for (const char *type : {"numbering", "styles", "comments", "footnotes"})
        rels += QStringLiteral("<Relationship Id=\"r%1\" Type=\"%2%1\" Target=\"%1.xml\"/>").arg(QLatin1String(type), QLatin1String(base));
    rels += QStringLiteral("</Relationships>");
    // Every part named in the relationships is written too. One the test left out becomes a bare
    // root element, not a missing entry.
    return MakeZip({{"word/document.xml", part("document", QStringLiteral("<w:body>") + body + QStringLiteral("</w:body>"))},
                    {"word/_rels/document.xml.rels", rels.toUtf8()},
                    {"word/numbering.xml", part("numbering", numbering)},
                    {"word/styles.xml", part("styles", styles)},
                    {"word/comments.xml", part("comments", comments)},
                    {"word/footnotes.xml", part("footnotes", footnotes)}});
}

QString p(const QString &runs, const QString &props = {})
{
    // Props and runs are filled in together, so a "%" in either is left alone. With no props the
    // paragraph still carries an empty w:pPr.
    return QStringLiteral("<w:p><w:pPr>%1</w:pPr>%2</w:p>").arg(props, runs);
}
QString r(const QString &text, const QString &props = {})
{
    // The text is not escaped, so it must hold no "<" or "&". The xml:space attribute marks outer
    // spaces as significant, which runs such as " beta" and " after" depend on.
    return QStringLiteral("<w:r><w:rPr>%1</w:rPr><w:t xml:space=\"preserve\">%2</w:t></w:r>").arg(props, text);
}
QString num(int id, int level)
{
    // The level comes first in the markup although the list id is the first parameter; num(3, 0)
    // is list 3, level 0.
    return QStringLiteral("<w:numPr><w:ilvl w:val=\"%1\"/><w:numId w:val=\"%2\"/></w:numPr>").arg(level).arg(id);
}

// Does not catch EFileError, so a file that is refused by mistake fails the test. ImportError is
// the counterpart that turns the refusal into a string.
QString read(const QByteArray &bytes) { return ImportedDocument(bytes, QStringLiteral("t.docx")).text; }

} // namespace

// Word processors' own files, and one with hidden text, fields, moves, deleted
// paragraph marks, a text box, merged cells and an endnote.
TEST(Docx, FixturesReadAsTheTextTheAuthorSees)
{
    // A fixture added here needs a non-empty .txt beside it; without one the helper stops and the
    // names after it go unchecked.
    ExpectFixtures({"pandoc.docx", "libreoffice.docx", "features.docx", "features-libreoffice.docx"});
}

TEST(ImportedDocument, CommentsKeepTheirTextAuthorDateAndStretch)
{
    // The same passage and comment are expected from all three files. These names include
    // "formats/" because they go straight to DataPath, while ExpectFixtures adds that folder
    // itself.
    for (const char *name : {"formats/pandoc.docx", "formats/libreoffice.docx", "formats/libreoffice.odt"}) {
        const TImportedDocument doc = ReadImportedDocument(DataPath(QLatin1String(name)));
        // Stops before comments[0] is touched if the list is empty.
        ASSERT_EQ(doc.comments.size(), 1) << name;
        const TImportedComment &c = doc.comments[0];
        EXPECT_EQ(c.text, QStringLiteral("Why")) << name;
        EXPECT_EQ(c.author, QStringLiteral("Mei")) << name;
        // Only the day is compared, not the time of day.
        EXPECT_EQ(c.date.date(), QDate(2024, 5, 3)) << name;
        EXPECT_EQ(doc.text.mid(c.start, c.length), QStringLiteral("Hard to say.")) << name;
    }
}

// Numbers count on per level, deeper levels restart, lists over one abstract list
// share the count, a start override restarts it, bullets are "•", style numbering counts.
TEST(Docx, ListLabelsAreComputed)
{
    // The level must be filled in first, by its own arg call: lvl.arg(0) replaces %1 in the
    // template, and only then does the label text bring in markers of its own. In the other order
    // the level number would overwrite the "%1" of a label.
    const QString lvl = QStringLiteral("<w:lvl w:ilvl=\"%1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"%2\"/><w:lvlText w:val=\"%3\"/></w:lvl>");
    // In a label text %1 is the count of level 0, %2 of level 1 and %3 of level 2, each in its own
    // level's format: "%1.%2" gives "1.a" and "(%3)" gives "(i)". Lists 1 and 2 both point at
    // abstract list 1, list 3 at the bullets.
    const QString numbering =
        QStringLiteral("<w:abstractNum w:abstractNumId=\"1\">") + lvl.arg(0).arg(QStringLiteral("decimal"), QStringLiteral("%1.")) +
        lvl.arg(1).arg(QStringLiteral("lowerLetter"), QStringLiteral("%1.%2")) +
        lvl.arg(2).arg(QStringLiteral("lowerRoman"), QStringLiteral("(%3)")) + QStringLiteral("</w:abstractNum>") +
        QStringLiteral("<w:abstractNum w:abstractNumId=\"2\">") + lvl.arg(0).arg(QStringLiteral("bullet"), QStringLiteral("\xEF\x82\xB7")) +
        QStringLiteral("</w:abstractNum>"
                       "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"1\"/></w:num>"
                       "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/><w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"5\"/></w:lvlOverride></w:num>"
                       "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"2\"/></w:num>");
    const QString styles = QStringLiteral("<w:style w:type=\"paragraph\" w:styleId=\"ListBullet\"><w:pPr>") + num(3, 0) +
                           QStringLiteral("</w:pPr></w:style>");
    const QString body = p(r("a"), num(1, 0)) + p(r("b"), num(1, 1)) + p(r("c"), num(1, 1)) + p(r("d"), num(1, 2)) +
                         p(r("e"), num(1, 0)) + p(r("f"), num(1, 1)) + p(r("g"), num(2, 0)) + p(r("h"), num(3, 0)) +
                         p(r("i"), num(1, 0)) + p(r("j"), QStringLiteral("<w:pStyle w:val=\"ListBullet\"/>")) +
                         p(r("k"), QStringLiteral("<w:pStyle w:val=\"ListBullet\"/>") + num(0, 0)) + p(QString(), num(1, 0));
    // "g" is in list 2, whose override sets the count to 5; "i" returns to list 1 and gets 6,
    // since the two share one count. "k" has the bullet style, but its direct list id 0 switches
    // numbering off. The last paragraph is empty and still takes number 7, with no space after the
    // label.
    EXPECT_EQ(read(docx(body, numbering, styles)),
              QStringLiteral("1. a\r\n1.a b\r\n1.b c\r\n(i) d\r\n2. e\r\n2.a f\r\n5. g\r\n• h\r\n6. i\r\n• j\r\nk\r\n7.\r\n"));
    // A paragraph whose mark is deleted joins the next, which keeps its label and its count.
    const QString gone = QStringLiteral("<w:rPr><w:del w:id=\"1\" w:author=\"A\"/></w:rPr>");
    // "half" and "way" become one paragraph and use up one number, 2. The paragraph whose text and
    // mark are both deleted leaves nothing behind and uses no number, so "z" is 3 and not 4.
    EXPECT_EQ(read(docx(p(r("x"), num(1, 0)) + p(r("half"), num(1, 0) + gone) + p(r("way"), num(1, 0)) +
                        p(QStringLiteral("<w:del><w:r><w:delText>all gone</w:delText></w:r></w:del>"), num(1, 0) + gone) +
                        p(r("z"), num(1, 0)),
                        numbering)),
              QStringLiteral("1. x\r\n2. halfway\r\n3. z\r\n"));
}

// Comment positions count in the final text: after list labels, a text box's lines and
// notes gathered at the end; a comment in a note points into the notes.
TEST(Docx, CommentPositionsAndNotes)
{
    // This level has no w:start, and its first label is still expected to be "1.".
    const QString numbering = QStringLiteral("<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/>"
                                             "<w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"1\"/></w:num>");
    const QString box = QStringLiteral("<w:r><w:pict><w:txbxContent>") + p(r("boxed")) + QStringLiteral("</w:txbxContent></w:pict></w:r>");
    // The box sits inside the range of comment 1, between "alpha" and " beta", and the range
    // closes before the footnote reference. The commented stretch must therefore contain neither
    // "boxed" nor "[1]".
    const QString body =
        p(QStringLiteral("<w:commentRangeStart w:id=\"1\"/>") + r("alpha") + box + r(" beta") +
              QStringLiteral("<w:commentRangeEnd w:id=\"1\"/><w:r><w:footnoteReference w:id=\"5\"/></w:r>"),
          num(1, 0)) +
        p(r("gamma") + QStringLiteral("<w:r><w:commentReference w:id=\"3\"/></w:r>"));
    const QString comments = QStringLiteral("<w:comment w:id=\"1\" w:author=\"Ann\" w:date=\"2024-01-02T03:04:05Z\">") +
                             p(r("First")) + p(r("second")) +
                             QStringLiteral("</w:comment><w:comment w:id=\"2\" w:author=\"Bo\">") + p(r("in the note")) +
                             QStringLiteral("</w:comment><w:comment w:id=\"3\" w:author=\"Cy\">") + p(r("a point")) +
                             QStringLiteral("</w:comment>");
    const QString footnotes = QStringLiteral("<w:footnote w:id=\"5\">") +
                              p(QStringLiteral("<w:r><w:footnoteRef/></w:r>") + r(" The ") +
                                QStringLiteral("<w:commentRangeStart w:id=\"2\"/>") + r("note") +
                                QStringLiteral("<w:commentRangeEnd w:id=\"2\"/>")) +
                              p(r("goes on.")) + QStringLiteral("</w:footnote>");
    const TImportedDocument doc = ImportedDocument(docx(body, numbering, {}, comments, footnotes), QStringLiteral("t.docx"));
    // The footnote has id 5 in the file but is numbered 1, by its place in the text. The box's
    // line follows the paragraph that holds it, and the note's two paragraphs are joined by a
    // space.
    EXPECT_EQ(doc.text, QStringLiteral("1. alpha beta[1]\r\nboxed\r\ngamma\r\n\r\n[1] The note goes on.\r\n"));
    ASSERT_EQ(doc.comments.size(), 3);
    // The stretch starts at 3, after the label "1. ", and is 10 long.
    EXPECT_EQ(doc.text.mid(doc.comments[0].start, doc.comments[0].length), QStringLiteral("alpha beta"));
    EXPECT_EQ(doc.comments[0].text, QStringLiteral("First\r\nsecond"));
    EXPECT_EQ(doc.comments[0].date, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC));
    // The comment with id 3 comes before the one with id 2, because id 2 lies in the note and so
    // later in the final text.
    EXPECT_EQ(doc.comments[1].text, QStringLiteral("a point"));
    EXPECT_EQ(doc.comments[1].length, 0);
    // A reference without a range marks a point: "gamma" starts at 25, so the comment sits at 30
    // with length 0.
    EXPECT_EQ(doc.comments[1].start, doc.text.indexOf(QStringLiteral("gamma")) + 5);
    EXPECT_EQ(doc.text.mid(doc.comments[2].start, doc.comments[2].length), QStringLiteral("note"));
    // This comment has no w:date, which must give an invalid date and not a made-up one.
    EXPECT_FALSE(doc.comments[2].date.isValid());
}

// Hidden text by style or direct format (and a direct format that shows it again), a
// field inside another field's code, symbols, cells in a content control.
TEST(Docx, HiddenStylesFieldsAndSymbols)
{
    const QString styles = QStringLiteral("<w:style w:type=\"character\" w:styleId=\"Secret\"><w:rPr><w:vanish/></w:rPr></w:style>"
                                          "<w:style w:type=\"character\" w:styleId=\"Inherits\"><w:basedOn w:val=\"Secret\"/></w:style>");
    const QString fc = QStringLiteral("<w:r><w:fldChar w:fldCharType=\"%1\"/></w:r>");
    const QString instr = QStringLiteral("<w:r><w:instrText>%1</w:instrText></w:r>");
    const QString body =
        p(r("a") + r("X", QStringLiteral("<w:rStyle w:val=\"Secret\"/>")) + r("Y", QStringLiteral("<w:rStyle w:val=\"Inherits\"/>")) +
          r("b", QStringLiteral("<w:rStyle w:val=\"Secret\"/><w:vanish w:val=\"0\"/>"))) +
        p(fc.arg(QStringLiteral("begin")) + instr.arg(QStringLiteral("IF ")) + fc.arg(QStringLiteral("begin")) +
          instr.arg(QStringLiteral("PAGE")) + fc.arg(QStringLiteral("separate")) + r("9") + fc.arg(QStringLiteral("end")) +
          instr.arg(QStringLiteral(" > 1 \"x\"")) + fc.arg(QStringLiteral("separate")) + r("shown") + fc.arg(QStringLiteral("end")) +
          r(" after")) +
        p(QStringLiteral("<w:r><w:sym w:font=\"Symbol\" w:char=\"F061\"/><w:sym w:font=\"Wingdings\" w:char=\"2713\"/></w:r>")) +
        // Cells inside a content control, a deleted cell.
        QStringLiteral("<w:tbl><w:tr><w:tc>") + p(r("c1")) + QStringLiteral("</w:tc><w:sdt><w:sdtPr/><w:sdtContent><w:tc>") +
        p(r("c2")) + QStringLiteral("</w:tc></w:sdtContent></w:sdt><w:tc><w:tcPr><w:cellDel/></w:tcPr>") + p(r("gone")) +
        QStringLiteral("</w:tc></w:tr></w:tbl>");
    // The "9" is the result of the inner PAGE field, but it lies within the code of the outer IF
    // field, so it must not appear; only "shown" is the outer result. Symbol F061 comes out as
    // 0x61, "a", while 2713 is kept as "✓". The deleted cell leaves neither text nor a tab.
    EXPECT_EQ(read(docx(body, {}, styles)), QStringLiteral("ab\r\nshown after\r\na✓\r\nc1\tc2\r\n"));
}

TEST(Docx, BadFilesAreRefusedWithAClearMessage)
{
    ExpectRefused({
        {"bad/not-a-zip.docx", "is not a Word document (.docx): it is not a zip archive"},
        {"bad/truncated.docx", "is damaged: its zip archive cannot be read"},
        {"bad/no-document.docx", "holds no \"word/document.xml\""},
        {"bad/doctype.docx", "\"word/document.xml\" has a DOCTYPE"},
        {"bad/entity.docx", "Entity 'undeclared' not declared"},
        {"bad/malformed.docx", "\"word/document.xml\" is not well-formed XML"},
        {"bad/bomb.docx", "is refused as too large, a zip bomb"},
        {"bad/password.docx", "is protected by a password"},
    });
    // A DOCTYPE is refused in every part, not only the main one.
    const QByteArray styles = "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"b\">]><w:styles xmlns:w=\"x\"/>";
    // A good file to take parts from, so that the archive below differs in its styles part. The
    // relationships are copied along because they are what names styles.xml.
    const QByteArray bytes = docx(p(r("a")));
    TZipReader zip(bytes, QStringLiteral("t"));
    const QByteArray relsBytes = zip.Read(QStringLiteral("word/_rels/document.xml.rels"));
    const QByteArray withDoctype = MakeZip({{"word/document.xml", zip.Read(QStringLiteral("word/document.xml"))},
                                            {"word/_rels/document.xml.rels", relsBytes},
                                            {"word/styles.xml", styles}});
    EXPECT_TRUE(ImportError(withDoctype, QStringLiteral("s.docx")).contains(QStringLiteral("\"word/styles.xml\" has a DOCTYPE")));
    // Nesting deep enough to exhaust the stack is refused (5000 levels: many more
    // would compress so well that the zip bomb guard refuses the file first).
    QString deep;
    // The elements are never closed, so the depth must be refused before the parser can complain
    // of the mismatched end tag.
    for (int i = 0; i < 5000; ++i)
        deep += QStringLiteral("<w:customXml>");
    EXPECT_TRUE(ImportError(docx(deep), QStringLiteral("d.docx")).contains(QStringLiteral("nests its elements too deeply")));
    // An entry that would inflate beyond reason is refused only when it is read: a large
    // picture beside the text is no harm.
    const QByteArray picture(70 * 1024 * 1024, '\0');
    // This archive has no relationships part either, and the body must still read.
    EXPECT_EQ(read(MakeZip({{"word/document.xml", zip.Read(QStringLiteral("word/document.xml"))}, {"word/media/big.bin", picture}})),
              QStringLiteral("a\r\n"));
}

// What inflates past the zip budget is refused as a zip bomb, never called damaged:
// text that compresses a thousandfold, and nesting deep enough to do the same.
TEST(Docx, WhatInflatesPastTheBudgetIsCalledAZipBomb)
{
    QString deep;
    // Forty times the depth used above, about 2.6 million characters, so here the size guard must
    // answer and not the nesting check.
    for (int i = 0; i < 200000; ++i)
        deep += QStringLiteral("<w:customXml>");
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"text.docx", docx(p(r(QString(4 * 1024 * 1024, QLatin1Char('a')))))},
        {"deep.docx", docx(deep)},
    };
    for (const auto &c : cases) {
        const QString message = ImportError(c.bytes, QLatin1String(c.name));
        // ImportError gives "" for a file that reads, so this check also catches one wrongly
        // accepted; the next would pass on an empty message.
        EXPECT_TRUE(message.contains(QStringLiteral("a zip bomb"))) << c.name << ": " << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("damaged"))) << c.name << ": " << message.toStdString();
    }
}

TEST(ImportedDocument, PathsByExtensionAndTheSizeLimit)
{
    // The extension counts in any letter case and only at the end of the path; a bare "pdf"
    // without a dot does not qualify.
    for (const char *yes : {"a.docx", "A.DOCX", "b.odt", "/x.y/c.Pdf"})
        EXPECT_TRUE(IsImportedDocumentPath(QLatin1String(yes))) << yes;
    for (const char *no : {"a.doc", "a.docx.txt", "a.rtf", "pdf", "a.odt.bak"})
        EXPECT_FALSE(IsImportedDocumentPath(QLatin1String(no))) << no;
    ScratchDir dir;
    const QString big = dir.path(QStringLiteral("big.docx"));
    WriteBytes(big, "PK");
    // One megabyte over the limit. The content is no valid archive, so the size has to be checked
    // before the zip is opened, or another message would come back.
    ASSERT_TRUE(QFile::resize(big, 513ll * 1024 * 1024)); // sparse: takes no room
    EXPECT_TRUE(ImportError(big).contains(QStringLiteral("documents of up to 512 MB")));
    const QString missing = dir.path(QStringLiteral("missing.odt"));
    // A file that cannot be opened must also raise EFileError, with the path in its message;
    // ImportError lets other exception types through.
    EXPECT_TRUE(ImportError(missing).contains(missing));
}
