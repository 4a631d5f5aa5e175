/*
 * Checks the count of segments and used codes in a single document, and the table model that shows
 * a study's documents as rows with their counts and attribute values. The fixture writes the
 * documents to a scratch folder and lists them in a study, which a test hands to the model with
 * the codes. Counting may still be running when that call returns, so tests that read counts first
 * process events until it has ended. Edits, filtering, marks on names and changes to files or to
 * the study are then checked through the model's cells.
 */
#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <gtest/gtest.h>

#include "StudyFixture.h"
#include "TestSupport.h"
#include "study/Study.h"
#include "study/StudyDocuments.h"
#include "study/StudyFile.h"

namespace {

void waitForCounts(const TStudyDocumentsModel &model)
{
    // Asked before each wait, so a model with nothing left to count returns at once. The wait
    // sleeps until an event comes and has no time limit: the end of counting has to arrive as an
    // event.
    while (model.Counting())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

const TTagArray Codes{StudyCode("A", "<a>", "</a>"), StudyCode("B", "<b>", "</b>")};

class StudyDocuments : public ::testing::Test {
protected:
    // A study in the scratch folder of documents name=text.
    TStudyFile make(const QList<std::pair<QString, QByteArray>> &documents)
    {
        TStudyFile study;
        // Only sets where the study belongs, beside its documents; the study file itself is not
        // written here.
        study.FilePath = dir.path("study.vstudy");
        for (const auto &[name, bytes] : documents) {
            WriteBytes(dir.path(name), bytes);
            study.AddDocument(dir.path(name));
        }
        return study;
    }
    QString name(int row) const { return model.index(row, TStudyDocumentsModel::NameColumn).data().toString(); }

    // Declared before the model and so destroyed after it: the folder outlives the model that
    // reads from it.
    ScratchDir dir;
    TStudyDocumentsModel model;
};

} // namespace

TEST(CountDocument, SegmentsAndCodesUsed)
{
    const struct {
        const char *text;
        // The second number is of different codes, not of uses: two segments of A are one code. A
        // tag that is never closed makes no segment.
        int segments, codes;
    } cases[] = {
        {"", 0, 0},
        {"<a>x</a> <a>y</a>", 2, 1},
        {"<a>\xE5\xAD\xA6</a><b>\xE7\x94\x9F</b>", 2, 2},
        {"<a>open only", 0, 0},
    };
    for (const auto &c : cases) {
        const TDocumentCount n = CountDocument(QString::fromUtf8(c.text), Codes);
        EXPECT_EQ(n.Segments, c.segments) << c.text;
        EXPECT_EQ(n.Codes, c.codes) << c.text;
    }
}

// The pane's counts are those of the study counting, row by row, and a file that
// cannot be read is shown so.
TEST_F(StudyDocuments, CountsAsTheStudyCountingDoes)
{
    TStudyFile study = make({{"one.txt", "<a>x</a> <b>y</b> <a>z</a>"},
                             {"\xE8\xAE\xBF.txt", "<b>\xE5\xAD\xA6\xE7\x94\x9F</b>"},
                             {"none.txt", "plain"}});
    // Listed but never written, so it takes row 3 with nothing to read.
    study.AddDocument(dir.path("gone.txt"));
    model.SetStudy(study, Codes);
    waitForCounts(model);
    // Leaves out gone.txt, because CountStudy throws at a document it cannot read, where the model
    // shows the row and goes on.
    const TStudy counted = CountStudy(Codes, study.DocumentPaths().mid(0, 3));
    for (int row = 0; row < 3; ++row) {
        ASSERT_TRUE(model.IsCounted(row)) << row;
        int segments = 0, codes = 0;
        for (const TStudyCode &c : counted.Codes) {
            segments += c.PerDocument[row];
            // Adds one for each code with any segment here: one.txt has two of A and one of B, so
            // three segments and two codes.
            codes += c.PerDocument[row] > 0;
        }
        EXPECT_EQ(model.CountOf(row).Segments, segments) << row;
        EXPECT_EQ(model.CountOf(row).Codes, codes) << row;
        EXPECT_EQ(model.index(row, TStudyDocumentsModel::SegmentsColumn).data().toInt(), segments);
    }
    // The row stays uncounted even though counting has ended, so a reader can tell it from a
    // document with zero segments.
    EXPECT_FALSE(model.IsCounted(3));
    EXPECT_EQ(name(3), "gone.txt (cannot be read)");
    EXPECT_TRUE(model.index(3, 0).data(Qt::FontRole).value<QFont>().italic());
}

// A value typed into a cell is the document's, joins the attribute's values and
// asks for the study to be written; the filter shows the rows asked for.
TEST_F(StudyDocuments, ValuesAreSetAndFiltered)
{
    TStudyFile study = make({{"anna.txt", "a"}, {"ben.txt", "b"}, {"cara.txt", "c"}});
    study.AddAttribute("site");
    model.SetStudy(study, Codes);
    int edits = 0;
    // Connected without a receiver object, the lambda runs inside the emitting call, so edits is
    // up to date as soon as setData returns.
    QObject::connect(&model, &TStudyDocumentsModel::Edited, [&] { ++edits; });
    const int site = TStudyDocumentsModel::FirstAttributeColumn;
    EXPECT_EQ(model.headerData(site, Qt::Horizontal).toString(), "site");
    EXPECT_TRUE(model.flags(model.index(0, site)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    // The spaces around a typed value are dropped before it is stored.
    EXPECT_TRUE(model.setData(model.index(0, site), QStringLiteral(" Leeds ")));
    EXPECT_TRUE(model.setData(model.index(2, site), QStringLiteral("York")));
    // Repeats a value already in use: it counts as an edit, but the attribute's list of values
    // must not show it twice.
    EXPECT_TRUE(model.setData(model.index(1, site), QStringLiteral("Leeds")));
    EXPECT_EQ(edits, 3);
    EXPECT_EQ(model.Study().Documents[0].Value("site"), "Leeds");
    EXPECT_EQ(model.index(0, site).data(TStudyDocumentsModel::ValuesRole).toStringList(),
              QStringList({"Leeds", "York"}));

    TStudyDocumentsFilter filter;
    filter.setSourceModel(&model);
    const struct {
        const char *name, *attribute, *value;
        // A name matches anywhere in the file name, in either letter case, and must hold together
        // with the attribute: "a" fits anna.txt and cara.txt, and York leaves only cara.txt.
        QStringList rows;
    } cases[] = {
        {"", "", "", {"anna.txt", "ben.txt", "cara.txt"}},
        {"", "site", "Leeds", {"anna.txt", "ben.txt"}},
        {"AN", "", "", {"anna.txt"}},
        {"a", "site", "York", {"cara.txt"}},
        {"", "site", "Hull", {}},
    };
    for (const auto &c : cases) {
        // One filter serves all cases, so both conditions are set each time to replace those of
        // the case before.
        filter.SetName(QString::fromUtf8(c.name));
        filter.SetAttribute(QString::fromUtf8(c.attribute), QString::fromUtf8(c.value));
        QStringList shown;
        for (int r = 0; r < filter.rowCount(); ++r)
            shown << filter.index(r, 0).data().toString();
        EXPECT_EQ(shown, c.rows) << c.name << " " << c.value;
    }
}

// The open document is marked while it has unsaved changes, a document changed on
// disk is marked and counted anew, and a changed study keeps what was counted.
TEST_F(StudyDocuments, MarksAndChanges)
{
    TStudyFile study = make({{"one.txt", "<a>x</a>"}, {"two.txt", "<a>x</a><a>y</a>"}});
    model.SetStudy(study, Codes);
    waitForCounts(model);
    model.SetOpenDocument(dir.path("one.txt"), true);
    EXPECT_EQ(name(0), "one.txt *");
    EXPECT_TRUE(model.index(0, 0).data(Qt::FontRole).value<QFont>().bold());
    model.SetOpenDocument(dir.path("one.txt"), false);
    EXPECT_EQ(name(0), "one.txt");

    // Another program rewrites two.txt; its time is set, not waited for.
    WriteBytes(dir.path("two.txt"), "<b>z</b>");
    QFile two(dir.path("two.txt"));
    // The file has to be open for its time to be set. A minute ahead makes the time differ however
    // coarse the file system's clock is.
    ASSERT_TRUE(two.open(QIODevice::ReadWrite));
    ASSERT_TRUE(two.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    two.close();
    model.CheckDisk();
    waitForCounts(model);
    // The mark outlasts the new count, which is now one segment where the old text had two.
    EXPECT_EQ(name(1), "two.txt (changed on disk)");
    EXPECT_EQ(model.CountOf(1).Segments, 1);
    // Reporting the document as open and unchanged takes the disk mark away.
    model.SetOpenDocument(dir.path("two.txt"), false);
    EXPECT_EQ(name(1), "two.txt");

    WriteBytes(dir.path("three.txt"), "<a>1</a><b>2</b><b>3</b>");
    // With one.txt gone, two.txt moves from row 1 to row 0. Its count has to follow the document
    // and not the row, while three.txt is new and still to be counted.
    study.Documents.removeFirst();
    study.AddDocument(dir.path("three.txt"));
    model.ChangeStudy(study);
    waitForCounts(model);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.CountOf(0).Segments, 1);
    EXPECT_EQ(model.CountOf(1).Segments, 3);
    EXPECT_EQ(model.CountOf(1).Codes, 2);
}
