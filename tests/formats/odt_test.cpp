/*
 * Builds small OpenDocument packages in memory and compares the plain text and comments that
 * ImportedDocument makes of them. The odt helper wraps a body and optional styles into a zip, and
 * read returns just the text; tests that look at comments call ImportedDocument themselves.
 * Fixture files cover whole documents, while the inline bodies each aim at a few rules: white
 * space, list labels, hidden content, tables, size bounds and the places of comments. Expected
 * texts end each line with CR LF, which also counts in the offsets and sizes checked here.
 */
#include "ImportedSupport.h"

namespace {

// An .odt of that body, with automatic styles and styles.xml's styles when given.
QByteArray odt(const QString &body, const QString &automatic = {}, const QString &common = {})
{
    // Both XML parts declare the same prefixes, so a test's fragment can use any of these in the
    // body or in either set of styles.
    const QString ns = QStringLiteral(
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"");
    // The three values go into one arg call, which fills the places in a single pass, so a "%1"
    // inside a body would not be taken for a place to fill. The fragments are inserted as they are
    // and must be well-formed XML.
    const QString content = QStringLiteral("<?xml version=\"1.0\"?><office:document-content %1><office:automatic-styles>%2"
                                           "</office:automatic-styles><office:body><office:text>%3</office:text></office:body>"
                                           "</office:document-content>")
                                .arg(ns, automatic, body);
    const QString styles = QStringLiteral("<?xml version=\"1.0\"?><office:document-styles %1><office:styles>%2</office:styles>"
                                          "</office:document-styles>")
                               .arg(ns, common);
    return MakeZip({{"mimetype", "application/vnd.oasis.opendocument.text"},
                    {"content.xml", content.toUtf8()},
                    {"styles.xml", styles.toUtf8()}});
}

// Drops the comments and keeps the text, for tests that compare nothing else.
QString read(const QByteArray &bytes) { return ImportedDocument(bytes, QStringLiteral("t.odt")).text; }

} // namespace

TEST(Odt, FixturesReadAsTheTextTheAuthorSees) { ExpectFixtures({"libreoffice.odt", "features.odt"}); }

// Spaces in the XML collapse as ODF says; text:s, tabs and line breaks do not.
TEST(Odt, WhiteSpace)
{
    // The leading spaces go and the run inside "lead  two" becomes one. Collapsing works across
    // element borders: the space after x swallows the two that open the span. The line break and
    // the space after it give one space, and the newline before the paragraph's end gives another.
    // No-break spaces and soft hyphens pass unchanged, and a text:s without a count is one space.
    EXPECT_EQ(read(odt(QStringLiteral("<text:p>  lead  two<text:s text:c=\"3\"/>x <text:span>  y</text:span><text:tab/>z"
                                      "<text:line-break/> w\n</text:p><text:p>\u00a0nb\u00adsp<text:s/></text:p>"))),
              QStringLiteral("lead two   x y\tz w \r\n\u00a0nb\u00adsp \r\n"));
}

// Levels count and restart, display-levels show the parents' numbers, a continued list
// counts on, a list header has no label, start-value sets the number; bullets are "•".
TEST(Odt, ListLabelsAreComputed)
{
    // Level 2 of L1 shows two levels, so its labels start with the parent's number, as in "2.a)".
    // The bullet is given as ◦ on purpose, to show that the file's own character is not used. L2
    // starts at 3 in Roman numerals, so its first label is "(III)".
    const QString styles = QStringLiteral(
        "<text:list-style style:name=\"L1\">"
        "<text:list-level-style-number text:level=\"1\" style:num-format=\"1\" style:num-suffix=\".\"/>"
        "<text:list-level-style-number text:level=\"2\" style:num-format=\"a\" style:num-suffix=\")\" text:display-levels=\"2\"/>"
        "<text:list-level-style-bullet text:level=\"3\" text:bullet-char=\"◦\"/>"
        "</text:list-style>"
        "<text:list-style style:name=\"L2\"><text:list-level-style-number text:level=\"1\" style:num-format=\"I\" "
        "style:num-prefix=\"(\" style:num-suffix=\")\" text:start-value=\"3\"/></text:list-style>");
    // The first place takes the item's paragraph, the second whatever follows it inside the same
    // item, such as a nested list.
    const QString item = QStringLiteral("<text:list-item><text:p>%1</text:p>%2</text:list-item>");
    // The nested lists name no style and take theirs from the list around them. "more of b" is a
    // second paragraph of item b, so it gets no label and does not advance the count: d is 3. The
    // paragraph "between" stands outside the lists, yet e is 4 because its list continues the
    // numbering. The last list uses L1 again without continuing, so it starts over at 1.
    const QString body =
        QStringLiteral("<text:list text:style-name=\"L1\">") + item.arg(QStringLiteral("a"), QString()) +
        item.arg(QStringLiteral("b"), QStringLiteral("<text:list>") + item.arg(QStringLiteral("b1"), QString()) +
                                          item.arg(QStringLiteral("b2"), QStringLiteral("<text:list>") + item.arg(QStringLiteral("c"), QString()) +
                                                                             QStringLiteral("</text:list>")) +
                                          QStringLiteral("</text:list><text:p>more of b</text:p>")) +
        item.arg(QStringLiteral("d"), QString()) + QStringLiteral("</text:list><text:p>between</text:p>") +
        QStringLiteral("<text:list text:style-name=\"L1\" text:continue-numbering=\"true\">") + item.arg(QStringLiteral("e"), QString()) +
        QStringLiteral("<text:list-header><text:p>plain</text:p></text:list-header>"
                       "<text:list-item text:start-value=\"10\"><text:p>f</text:p></text:list-item></text:list>"
                       "<text:list text:style-name=\"L2\">") +
        item.arg(QStringLiteral("g"), QString()) + item.arg(QStringLiteral("h"), QString()) +
        QStringLiteral("</text:list><text:list text:style-name=\"L1\">") + item.arg(QStringLiteral("new"), QString()) +
        QStringLiteral("</text:list>");
    EXPECT_EQ(read(odt(body, styles)),
              QStringLiteral("1. a\r\n2. b\r\n2.a) b1\r\n2.b) b2\r\n• c\r\nmore of b\r\n3. d\r\nbetween\r\n4. e\r\nplain\r\n"
                             "10. f\r\n(III) g\r\n(IV) h\r\n1. new\r\n"));
    // Headings numbered by the outline style, whose levels count like a list's.
    const QString outline = QStringLiteral(
        "<text:outline-style style:name=\"Outline\">"
        "<text:outline-level-style text:level=\"1\" style:num-format=\"1\" style:num-suffix=\".\"/>"
        "<text:outline-level-style text:level=\"2\" style:num-format=\"1\" text:display-levels=\"2\"/>"
        "<text:outline-level-style text:level=\"3\" style:num-format=\"\"/></text:outline-style>");
    // The outline goes in as the third argument and so lands in styles.xml. The level 3 heading
    // has an empty number format and gets no label, and it does not restart level 2: the next Sub
    // is 1.2. A new level 1 heading does restart it, so the last Sub is 2.1.
    EXPECT_EQ(read(odt(QStringLiteral("<text:h text:outline-level=\"1\">One</text:h><text:h text:outline-level=\"2\">Sub</text:h>"
                                      "<text:h text:outline-level=\"3\">Plain</text:h><text:h text:outline-level=\"2\">Sub</text:h>"
                                      "<text:h text:outline-level=\"1\">Two</text:h><text:h text:outline-level=\"2\">Sub</text:h>"),
                       {}, outline)),
              QStringLiteral("1. One\r\n1.1 Sub\r\nPlain\r\n1.2 Sub\r\n2. Two\r\n2.1 Sub\r\n"));
}

// Hidden spans, paragraphs and sections are dropped (also by a style's parent), tracked
// deletions are not read, notes go to the end, comments keep their stretch.
TEST(Odt, HiddenChangesNotesAndComments)
{
    // T1 hides its text directly. P1 says nothing about display itself and is hidden only through
    // its parent, which stands in styles.xml, so the lookup has to cross from one part to the
    // other.
    const QString automatic = QStringLiteral(
        "<style:style style:name=\"T1\" style:family=\"text\"><style:text-properties text:display=\"none\"/></style:style>"
        "<style:style style:name=\"P1\" style:family=\"paragraph\" style:parent-style-name=\"Gone\"/>");
    const QString common = QStringLiteral(
        "<style:style style:name=\"Gone\" style:family=\"paragraph\"><style:text-properties text:display=\"none\"/></style:style>");
    const QString body = QStringLiteral(
        "<text:tracked-changes><text:changed-region text:id=\"c1\"><text:deletion><text:p>deleted</text:p>"
        "</text:deletion></text:changed-region></text:tracked-changes>"
        "<text:p>a<text:span text:style-name=\"T1\">SECRET</text:span>b<text:change text:change-id=\"c1\"/>c"
        "<text:hidden-text text:is-hidden=\"true\" text:string-value=\"no\"/></text:p>"
        "<text:p text:style-name=\"P1\">hidden paragraph</text:p>"
        "<text:section text:name=\"S\" text:display=\"none\"><text:p>hidden section</text:p></text:section>"
        "<text:p>Said<text:note text:note-class=\"footnote\"><text:note-citation>*</text:note-citation>"
        "<text:note-body><text:p>  The note.</text:p></text:note-body></text:note> "
        "<office:annotation office:name=\"n1\"><dc:creator>Ann</dc:creator><dc:date>2024-02-03T04:05:06</dc:date>"
        "<text:p>one</text:p><text:p>two</text:p></office:annotation>this<office:annotation-end office:name=\"n1\"/>"
        " and<office:annotation><dc:creator>Bo</dc:creator><text:p>here</text:p></office:annotation>.</text:p>");
    const TImportedDocument doc = ImportedDocument(odt(body, automatic, common), QStringLiteral("t.odt"));
    // Four things vanish from the first paragraph: the hidden span, the deleted text, the change
    // mark and the hidden-text field. The footnote's own citation "*" is replaced by a running
    // "[1]", and the note follows after a blank line without its leading spaces.
    EXPECT_EQ(doc.text, QStringLiteral("abc\r\nSaid[1] this and.\r\n\r\n[1] The note.\r\n"));
    ASSERT_EQ(doc.comments.size(), 2);
    // Start and length are offsets into doc.text, after all the dropping and collapsing. The
    // stretch runs from the annotation to the annotation-end of the same name.
    EXPECT_EQ(doc.text.mid(doc.comments[0].start, doc.comments[0].length), QStringLiteral("this"));
    // A comment's paragraphs are joined by CR LF, with none after the last.
    EXPECT_EQ(doc.comments[0].text, QStringLiteral("one\r\ntwo"));
    EXPECT_EQ(doc.comments[0].author, QStringLiteral("Ann"));
    EXPECT_EQ(doc.comments[0].date.date(), QDate(2024, 2, 3));
    // This annotation has no name and no end mark, so it covers nothing and sits right after the
    // four characters of " and".
    EXPECT_EQ(doc.comments[1].start, doc.text.indexOf(QStringLiteral(" and")) + 4);
    EXPECT_EQ(doc.comments[1].length, 0);
}

// Rows are lines, cells tab-separated; spanned cells take one place, covered cells
// below a tall cell keep theirs; repeated cells and rows repeat; a cell's paragraphs and
// a nested table stay on the row's line.
TEST(Odt, Tables)
{
    // In the first row the covered cell lies under "wide" in the same row and adds no tab. In the
    // repeated row it lies below "tall" and keeps an empty place, hence the tab at the end of
    // "x\tx\t". In the last row the two paragraphs, and likewise the two nested cells, are joined
    // by a space, because a tab or a line end there would look like another cell or row.
    const QString body = QStringLiteral(
        "<table:table><table:table-column table:number-columns-repeated=\"3\"/>"
        "<table:table-row><table:table-cell table:number-columns-spanned=\"2\"><text:p>wide</text:p></table:table-cell>"
        "<table:covered-table-cell/><table:table-cell table:number-rows-spanned=\"2\"><text:p>tall</text:p></table:table-cell></table:table-row>"
        "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell table:number-columns-repeated=\"2\"><text:p>x</text:p>"
        "</table:table-cell><table:covered-table-cell/></table:table-row>"
        "<table:table-row><table:table-cell><text:p>p1</text:p><text:p>p2</text:p></table:table-cell>"
        "<table:table-cell><table:table><table:table-row><table:table-cell><text:p>n1</text:p></table:table-cell>"
        "<table:table-cell><text:p>n2</text:p></table:table-cell></table:table-row></table:table></table:table-cell>"
        "<table:table-cell/></table:table-row></table:table><text:p>after</text:p>");
    EXPECT_EQ(read(odt(body)), QStringLiteral("wide\ttall\r\nx\tx\t\r\nx\tx\t\r\np1 p2\tn1 n2\t\r\nafter\r\n"));
}

TEST(Odt, BadFilesAreRefusedWithAClearMessage)
{
    ExpectRefused({
        {"bad/password.odt", "is protected by a password"},
        {"bad/spreadsheet.odt", "is not an OpenDocument text (.odt)"},
    });
    // These three packages are built here and fail at successive stages: not a zip at all, a zip
    // without the main part, and a main part that opens with a DOCTYPE.
    EXPECT_TRUE(ImportError(QByteArray("plain text"), QStringLiteral("x.odt")).contains(QStringLiteral("it is not a zip archive")));
    EXPECT_TRUE(ImportError(MakeZip({{"styles.xml", "<a/>"}}), QStringLiteral("x.odt")).contains(QStringLiteral("holds no \"content.xml\"")));
    const QByteArray doctype = MakeZip({{"content.xml", "<?xml version=\"1.0\"?><!DOCTYPE a SYSTEM \"http://example.invalid/a.dtd\"><a/>"}});
    EXPECT_TRUE(ImportError(doctype, QStringLiteral("x.odt")).contains(QStringLiteral("\"content.xml\" has a DOCTYPE")));
}

// A few hundred bytes of XML may ask for gigabytes of text: runs of spaces are kept
// within reason, letter labels past thirty turns of the alphabet become numbers, and
// a text that would pass what a document can hold is refused with the usual message.
TEST(Odt, SmallFilesThatAskForHugeTextsAreBounded)
{
    const QString spaces = read(odt(QStringLiteral("<text:p>a<text:s text:c=\"100000000\"/>b</text:p>")));
    // One letter, the capped run of 65536 spaces, one letter, and the CR LF of the paragraph. The
    // file asked for a hundred million spaces.
    EXPECT_EQ(spaces.size(), 1 + 65536 + 1 + 2);
    const QString labels = read(odt(
        QStringLiteral("<text:list text:style-name=\"L\"><text:list-item text:start-value=\"2000000000\">"
                       "<text:p>x</text:p></text:list-item></text:list>"),
        QStringLiteral("<text:list-style style:name=\"L\"><text:list-level-style-number text:level=\"1\" "
                       "style:num-format=\"a\"/></text:list-style>")));
    // The streamed text is cut to 40 characters, so that a failure does not print a huge label.
    EXPECT_LT(labels.size(), 40) << labels.left(40).toStdString();
    // 300 characters in 1000 cells over 1000 rows come to 300 million, past the limit of 256
    // million named in the message, while the XML itself holds the cell once.
    const QString cell = QStringLiteral("<table:table-cell table:number-columns-repeated=\"1000\"><text:p>%1</text:p>"
                                        "</table:table-cell>")
                             .arg(QString(300, QLatin1Char('x')));
    const QByteArray rows = odt(QStringLiteral("<table:table><table:table-row table:number-rows-repeated=\"1000\">%1"
                                               "</table:table-row></table:table>")
                                    .arg(cell));
    // The file is small: the message tells what grew, not a size of file.
    const QString message = ImportError(rows, QStringLiteral("rows.odt"));
    EXPECT_TRUE(message.contains(QStringLiteral("\"rows.odt\" is not read: its text would come to more than 256 million characters")))
        << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("512 MB"))) << message.toStdString();
}

// An annotation inside another's text (a reply, say) has its place where the outer
// one has its own; one that never ends is on its start.
TEST(Odt, NestedAndUnendedAnnotationsHaveAPlace)
{
    // Three cases in one paragraph: Bo's annotation inside the text of Ann's, and one that has a
    // name but no matching end.
    const QString body = QStringLiteral(
        "<text:p>Say<office:annotation><dc:creator>Ann</dc:creator><text:p>outer<office:annotation>"
        "<dc:creator>Bo</dc:creator><text:p>inner</text:p></office:annotation></text:p></office:annotation> more"
        "<office:annotation office:name=\"open\"><text:p>unended</text:p></office:annotation> end</text:p>");
    const TImportedDocument doc = ImportedDocument(odt(body), QStringLiteral("t.odt"));
    EXPECT_EQ(doc.text, QStringLiteral("Say more end\r\n"));
    // An ASSERT, because the loop below indexes the comments by position and must not run on a
    // shorter list.
    ASSERT_EQ(doc.comments.size(), 3);
    const qsizetype more = doc.text.indexOf(QStringLiteral(" end"));
    // The inner annotation comes first in the list although it opens later. Both sit at 3, just
    // after "Say", and neither text holds any of the other's. The unended one sits at the space
    // before "end", offset 8.
    const QList<std::pair<QString, qsizetype>> expected = {{"inner", 3}, {"outer", 3}, {"unended", more}};
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(doc.comments[i].text, expected[i].first);
        EXPECT_EQ(doc.comments[i].start, expected[i].second) << i;
        EXPECT_EQ(doc.comments[i].length, 0) << i;
    }
    // Each annotation keeps its own creator: Bo belongs to the inner one, even though Ann was read
    // before it.
    EXPECT_EQ(doc.comments[0].author, QStringLiteral("Bo"));
}
