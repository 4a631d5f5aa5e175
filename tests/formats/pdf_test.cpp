#include <vector>

#include <QFont>
#include <QPainter>
#include <QPdfWriter>

#include <poppler-qt6.h>

#include "ImportedSupport.h"

namespace {

// A PDF of lines drawn where given (points from the page's top left), in one font.
struct Drawn {
    qreal x, y, size;
    const char *text;
};
void drawPdf(const QString &path, std::initializer_list<std::initializer_list<Drawn>> pages)
{
    QPdfWriter pdf(path);
    pdf.setResolution(72);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&pdf);
    bool first = true;
    for (const auto &page : pages) {
        if (!first)
            pdf.newPage();
        first = false;
        for (const Drawn &d : page) {
            QFont font(QStringLiteral("WenQuanYi Micro Hei"));
            font.setPixelSize(int(d.size));
            painter.setFont(font);
            painter.drawText(QPointF(d.x, d.y), QString::fromUtf8(d.text));
        }
    }
}

} // namespace

// LibreOffice's PDFs: paragraphs wrapped over lines come back as one line each,
// Chinese joined without spaces, ligatures as letters, the pages apart by a blank line.
TEST(Pdf, FixturesReadAsTheTextTheAuthorSees)
{
    ExpectFixtures({"libreoffice.pdf", "wrapping.pdf"});
    // The fixture's text layer really holds the ligatures the reader expands.
    const auto doc = Poppler::Document::loadFromData(ReadBytes(DataPath(QStringLiteral("formats/wrapping.pdf"))));
    ASSERT_TRUE(doc);
    const QString raw = doc->page(0)->text(QRectF());
    for (char16_t lig : {u'\uFB01', u'\uFB02', u'\uFB03', u'\uFB04', u'\uFB00'})
        EXPECT_TRUE(raw.contains(QChar(lig))) << int(lig);
}

// Transcripts as printed: a paragraph goes on over a page break, running heads and page
// numbers are left out, a speaker's label stays with the turn, a Chinese column's edge
// is where most lines end, a table's row stays one line.
TEST(Pdf, TranscriptsReadAsTheirParagraphs)
{
    ExpectFixtures({"pagebreak.pdf", "speakers.pdf", "chinese.pdf", "table.pdf", "transcript.pdf"});
    const struct {
        const char *file;
        qsizetype lines;
        std::vector<const char *> has, hasNot;
    } cases[] = {
        {"pagebreak.pdf", 6, {"write any-more manuals", "terminal there-- which", "page came.\r\n\r\nThe last page"},
         {"Kernighan", "/3", "any-\r\n"}},
        {"transcript.pdf", 14, {}, {"Kernighan", "/3"}},
        {"speakers.pdf", 8, {"\r\nInterviewer: How did", "\r\nRespondent: Then we waited.\r\nInterviewer: For what?", "years?\r\nRespondent: No"}, {}},
        {"chinese.pdf", 4, {"我记得是[00:12:31]我们"}, {}},
        {"table.pdf", 6, {"for the study\t11\r\nUnderstanding feature importance\t7\r\n"}, {}},
    };
    for (const auto &c : cases) {
        const QString text = ReadImportedDocument(DataPath(QStringLiteral("formats/") + QLatin1String(c.file))).text;
        EXPECT_EQ(text.count(QLatin1String("\r\n")), c.lines) << c.file;
        for (const char *s : c.has)
            EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << c.file << ": " << s;
        for (const char *s : c.hasNot)
            EXPECT_FALSE(text.contains(QString::fromUtf8(s))) << c.file << ": " << s;
    }
}

// Lines join when the next follows at the usual distance in the same size and the line
// is full; a hyphen at a full line's end stays and joins the word without a space.
TEST(Pdf, LinesOfAParagraphJoin)
{
    ScratchDir dir;
    const QString path = dir.path(QStringLiteral("drawn.pdf"));
    drawPdf(path, {{{50, 60, 20, "A Heading"},
                    {50, 100, 12, "one two three four five six seven eight nine self-"},
                    {50, 115, 12, "esteem ten eleven twelve thirteen fourteen fifteen"},
                    {50, 130, 12, "sixteen seventeen eighteen nineteen twenty twenty-"},
                    {50, 145, 12, "One and the end."},
                    {50, 160, 12, "Next paragraph after a short line, as long as any"},
                    {50, 175, 12, "other line, then a gap follows, much larger than"},
                    {50, 215, 12, "the lines' distance: a new paragraph."}},
                   {{50, 100, 12, "Page two."}}});
    EXPECT_EQ(ReadImportedDocument(path).text,
              QStringLiteral("A Heading\r\n"
                             "one two three four five six seven eight nine self-esteem ten eleven twelve thirteen fourteen "
                             "fifteen sixteen seventeen eighteen nineteen twenty twenty-One and the end.\r\n"
                             "Next paragraph after a short line, as long as any other line, then a gap follows, much larger than\r\n"
                             "the lines' distance: a new paragraph.\r\n"
                             "\r\n"
                             "Page two.\r\n"));
}

// Two columns of text stay two columns, read one after the other, though their lines
// share baselines; short cells side by side in aligned rows are a table's rows.
TEST(Pdf, ColumnsAndTables)
{
    ScratchDir dir;
    const QString path = dir.path(QStringLiteral("columns.pdf"));
    drawPdf(path, {{{50, 60, 20, "A title as wide as the page, over both columns."},
                    {50, 100, 12, "Name"},
                    {150, 100, 12, "Role"},
                    {250, 100, 12, "Years"},
                    {50, 115, 12, "Li Wei"},
                    {150, 115, 12, "farmer"},
                    {250, 115, 12, "12"},
                    {50, 160, 12, "Left column, line one of"},
                    {320, 160, 12, "Right column, line one of"},
                    {50, 175, 12, "the left paragraph here."},
                    {320, 175, 12, "the right paragraph too."}}});
    EXPECT_EQ(ReadImportedDocument(path).text.toStdString(),
              "A title as wide as the page, over both columns.\r\n"
              "Name\tRole\tYears\r\n"
              "Li Wei\tfarmer\t12\r\n"
              "Left column, line one of the left paragraph here.\r\n"
              "Right column, line one of the right paragraph too.\r\n");
}

// Pages kept in object streams are read page after page, and what the progress
// callback throws (the user's Cancel) stops the read at once.
TEST(Pdf, ObjectStreamPagesReadAndTheReadStopsWhenCancelled)
{
    const QByteArray bytes = ReadBytes(DataPath(QStringLiteral("formats/objstreams.pdf")));
    const QString text = ImportedDocument(bytes, QStringLiteral("objstreams.pdf")).text;
    EXPECT_EQ(text.count(QLatin1Char('x')), 40);
    qint64 calls = 0, last = 0;
    EXPECT_THROW(ImportedDocument(bytes, QStringLiteral("objstreams.pdf"),
                                  [&](qint64 done, qint64 total) {
                                      ++calls;
                                      last = done;
                                      EXPECT_EQ(total, 40);
                                      if (done == 3)
                                          throw ECancelled();
                                  }),
                 ECancelled);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(last, 3);
}

TEST(Pdf, BadFilesAreRefusedWithAClearMessage)
{
    ExpectRefused({
        {"bad/password.pdf", "is protected by a password"},
        {"bad/scanned.pdf", "has no text to read: its pages are images only"},
        {"bad/truncated.pdf", "the PDF is incomplete (truncated)"},
    });
    EXPECT_TRUE(ImportError(QByteArray("PK\x03\x04 not a pdf"), QStringLiteral("x.pdf")).contains(QStringLiteral("is not a PDF document")));
    EXPECT_TRUE(ImportError(QByteArray("%PDF-1.4\n garbage\n%%EOF\n"), QStringLiteral("x.pdf")).contains(QStringLiteral("\"x.pdf\" is damaged")));
    // No cross-reference table and a page of garbage: damaged, not a scan.
    const QByteArray broken = "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                              "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R>>endobj\n"
                              "4 0 obj<</Length 12>>stream\n]]] garbage\nendstream endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n";
    const QString message = ImportError(broken, QStringLiteral("b.pdf"));
    EXPECT_TRUE(message.contains(QStringLiteral("\"b.pdf\" is damaged"))) << message.toStdString();
}
