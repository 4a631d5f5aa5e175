// The segments pane and the code picker on a generated coded transcript (10 MB,
// about 45 000 segments by default), each whole operation against a bound measured
// in the same run:
// - building the pane (extraction, list, first paint) against extracting the same
//   segments with their positions the way Statistics extracts them (the pattern
//   engine, one scan per code, group 1 trimmed, its text copied);
// - the pane's update after one coding (the editor's text taken, the change found,
//   rescanned, the list redone and painted), against the 100 ms target;
// - jumping to a row (segment selected, editor scrolled and painted), 50 ms;
// - opening the code picker with 200 codes, 50 ms.
//
//   QT_QPA_PLATFORM=offscreen velmora_segments_bench [--runs N] [--size CHARS]
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "Workload.h"
#include "app/CodePicker.h"
#include "app/SegmentsPane.h"
#include "codelist/TagInfo.h"
#include "coding/ManualCoding.h"
#include "patterns/RegExpr.h"
#include "platform/CodePage.h"
#include "formats/IniFile.h"
#include "editor/RichEdit.h"
#include "platform/Strings.h"
#include "stats/Segments.h"
#include "stats/Statistics.h"

namespace {

double ms(const std::function<void()> &op)
{
    QElapsedTimer t;
    t.start();
    op();
    return double(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Place {
    int code, start, length, textStart, textLength;
    QString text;
};

// The bound: Statistics' extraction, with the positions kept.
std::vector<Place> extractByPattern(const QString &text, const TTagArray &tags)
{
    std::vector<Place> out;
    for (int i = 0; i < int(tags.size()); ++i) {
        TRegExpr re(SegmentPattern(tags[i]));
        if (!re.Exec(text))
            continue;
        do {
            qsizetype b = re.MatchPos(1), e = b + re.MatchLen(1);
            TrimRange(text, b, e);
            if (e > b)
                out.push_back({i, re.MatchPos(0), re.MatchLen(0), int(b), int(e - b), text.mid(b, e - b)});
        } while (re.ExecNext());
    }
    return out;
}

void settle()
{
    QApplication::processEvents();
    QApplication::processEvents();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    int runs = 5, size = 10000000;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--runs")
            runs = std::max(1, args[i + 1].toInt());
        if (args[i] == "--size")
            size = std::max(10000, args[i + 1].toInt());
    }

    const Workload w = MakeWorkload(size);
    QTemporaryDir tmp;
    const QString iniPath = tmp.filePath("codelist.ini");
    {
        QFile f(iniPath);
        if (!f.open(QIODevice::WriteOnly) || f.write(w.codeList) != w.codeList.size())
            return 1;
    }
    TTagArray tags;
    ReadTagList(TIniFile(iniPath), tags);

    QWidget window;
    window.resize(1400, 800);
    auto *editor = new TRichEdit(&window);
    editor->setGeometry(0, 0, 800, 800);
    editor->SetText(w.text);
    auto *pane = new TSegmentsPane(&window);
    pane->setGeometry(800, 0, 600, 800);
    window.show();
    settle();
    const QString text = editor->Text(); // the window has taken it already, for the highlighting

    std::printf("document: %lld characters, %d segments written, %lld codes\n", (long long)text.size(), w.segments,
                (long long)tags.size());

    // Building the pane against extracting with positions, run by run in turn.
    pane->SetEditor(editor);
    std::vector<double> bound, engine, build;
    size_t found = 0;
    for (int r = 0; r < runs; ++r) {
        bound.push_back(ms([&] { found = extractByPattern(text, tags).size(); }));
        engine.push_back(ms([&] { ExtractAllSegments(text, tags); }));
        build.push_back(ms([&] {
            pane->SetCodeList(tags);
            settle();
        }));
    }
    std::printf("segments found: %zu (pane: %d)\n", found, pane->Model()->rowCount());
    std::printf("extraction with positions (bound)  %8.1f ms\n", median(bound));
    std::printf("  the engine alone                 %8.1f ms  (%.2f x the bound)\n", median(engine),
                median(engine) / median(bound));
    std::printf("building the pane                  %8.1f ms  %.2f x the bound (target 1.5 x)\n", median(build),
                median(build) / median(bound));

    // One coding in the middle, then the pane follows (the window calls Refresh
    // after a command; typing waits for the pause first).
    std::vector<double> update, codingAlone, editorText;
    for (int r = 0; r < runs; ++r) {
        const int at = int(text.size() / 2) + r * 997;
        const int from = int(editor->Text().indexOf(u' ', at)) + 1;
        codingAlone.push_back(ms([&] {
            editor->Select(from, 5);
            InsertTaggedText(*editor, QStringLiteral("<work>") + editor->SelText() + QStringLiteral("</work>"),
                             tags[3].Color);
        }));
        // The editor's whole text after the change, which the pane asks for first
        // (and the window's other followers with it), then the pane's own part.
        editorText.push_back(ms([&] { editor->Text(); }));
        update.push_back(ms([&] {
            pane->Refresh();
            settle();
        }) + editorText.back());
    }
    std::printf("coding one selection (editor only) %8.1f ms\n", median(codingAlone));
    {
        // The whole comparison an update makes when the text is the same in a buffer
        // of its own: the upper end of finding the changed stretch.
        TSegmentIndex index;
        index.Reset(text, tags);
        const QString copy(text.constData(), text.size());
        std::printf("finding the changed stretch, at most %5.1f ms\n", ms([&] { index.Update(copy); }));
    }
    std::printf("the pane's update after it         %8.1f ms  (target 100 ms), of which the editor's text %.1f ms\n",
                median(update), median(editorText));

    // Jumping to rows spread over the document.
    std::vector<double> jump;
    const int rows = pane->Model()->rowCount();
    for (int r = 0; r < std::max(runs, 9); ++r) {
        const int row = int((qint64(rows) - 1) * ((r * 7) % 10) / 9);
        jump.push_back(ms([&] {
            pane->ActivateRow(row);
            settle();
        }));
    }
    std::printf("jumping to a row                   %8.1f ms  (target 50 ms)\n", median(jump));

    // The picker with 200 codes: made once per code list, opened per use.
    TTagArray many;
    for (int i = 0; i < 200; ++i) {
        TTagInfo t = tags[i % tags.size()];
        t.Name += QByteArray::number(i);
        many << t;
    }
    TCodePicker picker(&window);
    const double setCodes = ms([&] { picker.SetCodes(many); });
    std::vector<double> open;
    for (int r = 0; r < std::max(runs, 9); ++r) {
        open.push_back(ms([&] {
            picker.Popup(window.mapToGlobal(QPoint(100, 100)));
            settle();
        }));
        picker.hide();
        settle();
    }
    std::printf("code picker: made with 200 codes %8.1f ms, opened %8.1f ms  (target 50 ms)\n", setCodes,
                median(open));
    return 0;
}
