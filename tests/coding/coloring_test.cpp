#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <random>

#include "TestSupport.h"
#include "coding/Coloring.h"
#include "codelist/TagInfo.h"
#include "formats/IniFile.h"

// The colouring of the documents in tests/data/colouring against the .ref files
// beside them. After a deliberate change, tools/refresh-colouring-refs.sh writes
// them anew (VELMORA_REFRESH_REFS=1); review the diff before committing.

namespace {

// As the editor reports it: every line break a CR LF.
QString documentText(const QString &path)
{
    QString t = QString::fromUtf8(ReadBytes(path));
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return t;
}

TTagArray codeList(const QString &path)
{
    TIniFile ini(path);
    TTagArray tags;
    ReadTagList(ini, tags);
    return tags;
}

// A line diff of two texts: "-" lines only in expected, "+" lines only in actual.
QString lineDiff(const QString &expected, const QString &actual)
{
    const QStringList a = expected.split('\n'), b = actual.split('\n');
    const qsizetype n = a.size(), m = b.size();
    std::vector<std::vector<int>> common(size_t(n + 1), std::vector<int>(size_t(m + 1), 0));
    for (qsizetype i = n - 1; i >= 0; --i)
        for (qsizetype j = m - 1; j >= 0; --j)
            common[size_t(i)][size_t(j)] = a[i] == b[j] ? common[size_t(i + 1)][size_t(j + 1)] + 1
                                                        : std::max(common[size_t(i + 1)][size_t(j)],
                                                                   common[size_t(i)][size_t(j + 1)]);
    QString out;
    qsizetype i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && a[i] == b[j]) {
            out += "  " + a[i] + '\n';
            ++i, ++j;
        } else if (j < m && (i == n || common[size_t(i)][size_t(j + 1)] >= common[size_t(i + 1)][size_t(j)])) {
            out += "+ " + b[j++] + '\n';
        } else {
            out += "- " + a[i++] + '\n';
        }
    }
    return out;
}

} // namespace

TEST(ColoringRefs, EveryDocumentMatchesItsReferenceFile)
{
    const bool refresh = qEnvironmentVariableIntValue("VELMORA_REFRESH_REFS") == 1;
    const QDir dir(DataPath("colouring"));
    const QStringList documents = dir.entryList({"*.txt"}, QDir::Files, QDir::Name);
    ASSERT_FALSE(documents.isEmpty());
    for (const QString &name : documents) {
        const QString base = dir.filePath(QFileInfo(name).completeBaseName());
        const QString text = documentText(base + ".txt");
        const QString got = DescribeColoring(text, ComputeColoring(text, codeList(base + ".ini")));
        if (refresh) {
            WriteBytes(base + ".ref", got.toUtf8());
            continue;
        }
        const QString expected = QString::fromUtf8(ReadBytes(base + ".ref"));
        EXPECT_TRUE(got == expected) << name.toStdString() << " differs from its .ref (- expected, + now):\n"
                                     << lineDiff(expected, got).toStdString();
    }
}

namespace {

TTagArray sampleCodes()
{
    // "<x" is rare in the texts made of the pieces below: most edits come after its
    // last match, where only a begin tag the edit itself makes starts a new one.
    TTagArray tags(5);
    const char *tagsOf[][3] = {{"<a>", "</a>", "0000FF"}, {"<b>", "</b>", "00FF00"}, {"<c>", "", "FF0000"},
                               {"(", "x", "00FFFF"}, {"<x", ">", "FF00FF"}};
    for (int i = 0; i < 5; ++i) {
        tags[i].Name = "code";
        tags[i].BeginTag = tagsOf[i][0];
        tags[i].EndTag = tagsOf[i][1];
        tags[i].Color = i + 1;
    }
    tags[3].BeginTag = "<d.>"; // a pattern that is not plain text: searched from the start
    tags[3].EndTag = "</d>";
    return tags;
}

} // namespace

// An edit searches again only around itself; the result must be what a search of
// the whole new text gives, whatever the edit opens or closes.
TEST(Colorer, UpdateAfterEditsEqualsAFreshColoring)
{
    const TTagArray tags = sampleCodes();
    const QStringList pieces = {"<a>", "</a>", "<b>", "</b>", "<c>", "<", ">", "\r\n", "word ", "x", "<dd>",
                                "</d>", "中文", " "};
    std::mt19937 random(7);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    QString text;
    for (int i = 0; i < 300; ++i)
        text += pieces[pick(int(pieces.size()))];
    TColorer live(tags);
    live.Scan(text);
    for (int step = 0; step < 400; ++step) {
        const int from = pick(int(text.size()) + 1);
        const int removed = std::min(pick(6), int(text.size()) - from);
        QString add;
        for (int k = pick(3); k > 0; --k)
            add += pieces[pick(int(pieces.size()))];
        const QString before = text;
        text.replace(from, removed, add);
        const auto [lo, hi] = live.Update(text, from, removed, int(add.size()));
        const TColoring fresh = ComputeColoring(text, tags);
        ASSERT_EQ(live.Runs(), fresh.runs) << "step " << step << " at " << from << " -" << removed << " +"
                                           << add.toStdString();
        EXPECT_LE(lo, from);
        EXPECT_GE(hi, from + int(add.size()));
    }
}

// After a code's last match only a begin tag that the edit makes can start a new
// one: typed before, after or across what is there, or two parts joined by a removal.
TEST(Colorer, ABeginTagMadeByAnEditAfterTheLastMatchIsFound)
{
    const TTagArray tags = sampleCodes(); // "<x" ... ">"
    const struct {
        const char *text;
        int from, removed;
        const char *added;
    } cases[] = {
        {"<xa> y x b> z", 7, 0, "<"},  // typed before an x
        {"<xa> y < b> z", 8, 0, "x"},  // typed after a <
        {"<xa> y <qx b> z", 8, 1, ""}, // a removal joins < and x
        {"<xa> y b> z", 7, 0, "<x"},   // typed whole
        {"<xa> y <b> z", 7, 1, "<x"},  // typed over
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QString text = QString::fromUtf8(c.text);
        TColorer live(tags);
        live.Scan(text);
        // A first edit at the end, after which the colourer knows where begin tags stop.
        text.append(u' ');
        live.Update(text, int(text.size()) - 1, 0, 1);
        const QString added = QString::fromUtf8(c.added);
        text.replace(c.from, c.removed, added);
        live.Update(text, c.from, c.removed, int(added.size()));
        EXPECT_EQ(live.Runs(), ComputeColoring(text, tags).runs) << text.toStdString();
    }
}

// A stretch coded by hand keeps one colour at full size until the text is coloured
// afresh: it grows with what is typed inside it, moves with what comes before it
// and ends when its first or last character goes. Checked against a model that
// keeps, per character, the stretch it belongs to.
TEST(Colorer, HeldStretchesFollowEditsUntilTheNextScan)
{
    const TTagArray tags = sampleCodes();
    const QStringList pieces = {"<a>", "</a>", "<b>", "</b>", "<", ">", "\r\n", "word ", "x", "中文", " "};
    std::mt19937 random(11);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    QString text;
    for (int i = 0; i < 40; ++i)
        text += pieces[pick(int(pieces.size()))];
    TColorer live(tags);
    live.Scan(text);
    std::vector<int> owner(size_t(text.size()), -1); // per character: its stretch, or -1
    std::vector<int> colorOf;                       // per stretch
    auto expected = [&] {
        std::vector<TColorRun> cells(size_t(text.size()), TColorRun{0, 1, -1, false});
        for (const TColorRun &r : ComputeColoring(text, tags).runs)
            for (int i = r.start; i < r.end(); ++i)
                cells[size_t(i)] = {i, 1, r.color, r.mark};
        TColorRuns out;
        for (int i = 0; i < int(text.size()); ++i) {
            TColorRun c = cells[size_t(i)];
            c.start = i;
            if (owner[size_t(i)] >= 0)
                c = {i, 1, colorOf[size_t(owner[size_t(i)])], false};
            if (c.color == -1 && !c.mark)
                continue;
            if (!out.empty() && out.back().end() == i && out.back().sameLook(c))
                ++out.back().length;
            else
                out.push_back(c);
        }
        return out;
    };
    for (int step = 0; step < 1000; ++step) {
        SCOPED_TRACE(step);
        const int kind = pick(20);
        if (kind == 0) {
            live.Scan(text);
            std::fill(owner.begin(), owner.end(), -1);
        } else if (kind <= 3) {
            const int from = pick(int(text.size()));
            const int to = std::min(int(text.size()), from + 1 + pick(12));
            const int color = 100 + step;
            live.Hold(from, to, color);
            // What older stretches held of it is the new one's; one around it goes
            // on as two.
            const int around = from > 0 && to < int(text.size()) && owner[size_t(from - 1)] >= 0 &&
                                        owner[size_t(from - 1)] == owner[size_t(to)]
                                    ? owner[size_t(to)]
                                    : -1;
            if (around >= 0) {
                colorOf.push_back(colorOf[size_t(around)]);
                for (int i = to; i < int(text.size()) && owner[size_t(i)] == around; ++i)
                    owner[size_t(i)] = int(colorOf.size()) - 1;
            }
            for (int i = from; i < to; ++i)
                owner[size_t(i)] = int(colorOf.size());
            colorOf.push_back(color);
        } else {
            const int from = pick(int(text.size()) + 1);
            const int removed = std::min(pick(4), int(text.size()) - from);
            QString add;
            for (int k = pick(2) + (removed == 0); k > 0; --k)
                add += pieces[pick(int(pieces.size()))];
            // The stretches whose first or last character goes end.
            std::vector<bool> ends(colorOf.size(), false);
            for (int i = from; i < from + removed; ++i) {
                const int o = owner[size_t(i)];
                if (o >= 0 && ((i == 0 || owner[size_t(i - 1)] != o) ||
                               (i + 1 == int(text.size()) || owner[size_t(i + 1)] != o)))
                    ends[size_t(o)] = true;
            }
            const int inside = from > 0 && from + removed < int(text.size()) &&
                                       owner[size_t(from - 1)] >= 0 &&
                                       owner[size_t(from - 1)] == owner[size_t(from + removed)]
                                   ? owner[size_t(from - 1)]
                                   : -1;
            owner.erase(owner.begin() + from, owner.begin() + from + removed);
            owner.insert(owner.begin() + from, size_t(add.size()), inside);
            for (int &o : owner)
                if (o >= 0 && ends[size_t(o)])
                    o = -1;
            text.replace(from, removed, add);
            live.Update(text, from, removed, int(add.size()));
        }
        ASSERT_EQ(live.Runs(), expected());
    }
}

TEST(Colorer, FaultyPatternIsReportedOnceAndTheOthersStillColor)
{
    TTagArray tags(3);
    tags[0].BeginTag = "(";
    tags[0].EndTag = "x";
    tags[0].Color = 5;
    tags[1].BeginTag = "<b>";
    tags[1].EndTag = "</b>";
    tags[1].Color = 7;
    tags[2].Name = "-"; // a separator: no begin tag, skipped
    const QString text = "(x <b>bold</b>";
    TColorer c(tags);
    c.Scan(text);
    ASSERT_EQ(c.Errors().size(), 1u);
    EXPECT_EQ(c.Errors()[0].code, 0);
    const TColorRuns expected = {{3, 3, 7, true}, {6, 4, 7, false}, {10, 4, 7, true}};
    EXPECT_EQ(c.Runs(), expected);
    c.Update("(x <b>bold</b> more", 14, 0, 5);
    EXPECT_EQ(c.Errors().size(), 1u);
    // A blank document: nothing coloured, nothing reported.
    EXPECT_TRUE(ComputeColoring(" \r\n ", tags).errors.empty());
}
