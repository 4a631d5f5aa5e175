/*
 * Drives the segments pane, the code picker and the assignment of shortcut keys to codes without a
 * user. PaneFixture gives its tests an editor with a short coded interview and a shown pane that
 * lists its segments; a test changes the editor, the filters or the order and then reads the
 * pane's model, mostly as whole columns. The pane works in two modes, following one editor or
 * listing several documents, and the context column stands one place further right in the second.
 * Edits reach the model after a delay or at once through Refresh, so tests control the delay
 * instead of sleeping.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QToolButton>
#include <QTreeView>

#include "Child.h"
#include "TestSupport.h"
#include "app/CodePicker.h"
#include "app/Dialogs.h"
#include "app/SegmentsPane.h"
#include "formats/IniFile.h"
#include "editor/RichEdit.h"
#include "stats/SegmentExport.h"
#include "stats/Statistics.h"

namespace {

// An ordinary function, called with parentheses; written directly before a string, u8 would be the
// language's own literal prefix. It decodes UTF-8 bytes, so escaped Chinese text counts as
// characters.
QString u8(const char *s) { return QString::fromUtf8(s); }

TTagInfo code(const char *name, const char *abbr, const char *begin, const char *end, int color = 0xFF)
{
    TTagInfo t;
    t.Name = name;
    t.Abbr = abbr;
    t.BeginTag = begin;
    t.EndTag = end;
    t.Color = color;
    t.ColorHex = "FF0000";
    return t;
}

TTagArray codes()
{
    TTagArray tags = {code("Work", "W", "<work>", "</work>"), code("-", "", "", ""),
                      code("Family", "Fam", "<fam>", "</fam>", 0xFF00), code("Money", "M", "<m>", "</m>")};
    // A separator has a name and nothing else, so the entry starts again from a default TTagInfo.
    // It still takes a place in the list: the real codes have the indexes 0, 2 and 3, which the
    // tests use for counts and filters.
    tags[1] = TTagInfo();
    tags[1].Name = "-";
    return tags;
}

// Six segments: three Work, two Family, one Money. The second line has a Work segment inside a
// Family one, and the third has Chinese text before and in its segment, so that counting bytes
// instead of characters would show in the column number. Many expected numbers below depend on
// this exact text.
QString document()
{
    return u8("A: <work>I worked at the mill</work> with <fam>my father</fam>.\r\n"
              "B: <fam>Brothers <work>too</work></fam> and <m>money</m>.\r\n"
              "C: \xE6\x88\x91<work>\xE5\xB7\xA5\xE4\xBD\x9C</work>\xE3\x80\x82\r\n");
}

// Lets events in until done; the clock only ends a wait that would never end.
void waitFor(const std::function<bool()> &done, int ms = 60'000)
{
    QElapsedTimer t;
    t.start();
    // The condition is tested before the clock, so one that already holds returns without handling
    // events. Running out of time is not reported; the caller has to check the result again.
    while (!done() && t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void pressKey(QWidget *w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

QStringList column(const TSegmentsModel *m, int col)
{
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, col).data().toString();
    return out;
}

// The text and the codes are set before the pane is shown, so each test starts with a filled list
// of six rows. The pane has to be shown because a hidden one does not follow edits.
struct PaneFixture : ::testing::Test {
    void SetUp() override
    {
        window.resize(900, 500);
        editor = new TRichEdit(&window);
        editor->SetText(document());
        pane.SetEditor(editor);
        pane.SetCodeList(codes());
        pane.show();
    }
    // The window owns the editor and is declared before the pane. Members are destroyed in reverse
    // order, so the pane goes first and never outlives the editor it follows.
    QWidget window;
    TRichEdit *editor = nullptr;
    TSegmentsPane pane;
    TSegmentsModel *model() const { return pane.Model(); }
};

} // namespace

TEST_F(PaneFixture, ListsEverySegmentWithItsCountsAndPlaces)
{
    const TTagArray tags = codes();
    for (int c : {0, 2, 3})
        EXPECT_EQ(model()->CodeCount(c), ComputeStatInfo(tags[c], editor->Text()).SegmentCount);
    EXPECT_EQ(model()->rowCount(), 6);
    EXPECT_EQ(column(model(), TSegmentsModel::ColCode),
              (QStringList{"Work", "Family", "Family", "Work", "Money", "Work"}));
    EXPECT_EQ(column(model(), 1).at(2), u8("Brothers <work>too</work>"));
    EXPECT_EQ(column(model(), 2), (QStringList{"1", "1", "2", "2", "2", "3"}));
    // Columns count characters from 1 and point at the first one after the opening tag. On the
    // first line "A: " and "<work>" take 9 characters, so the text starts in column 10; on the
    // third "C: ", one Chinese character and "<work>" take 10, which gives 11.
    EXPECT_EQ(column(model(), 3), (QStringList{"10", "48", "9", "24", "48", "11"}));
    // The context marks the segment inside it.
    const QModelIndex ctx = model()->index(1, 4);
    // The mark is a QPoint used as a pair: x is the start within the context text and y the
    // length.
    const QPoint mark = ctx.data(TSegmentsModel::MarkRole).toPoint();
    EXPECT_EQ(ctx.data().toString().mid(mark.x(), mark.y()), u8("my father"));
    EXPECT_EQ(model()->index(0, 0).data(Qt::DecorationRole).userType(), QMetaType::QIcon);
    // The code menu counts per code.
    const QToolButton *codesButton = pane.findChild<QToolButton *>();
    QStringList menu;
    for (const QAction *a : codesButton->menu()->actions())
        if (!a->isSeparator())
            menu << a->text();
    EXPECT_EQ(menu, (QStringList{"All codes (6)", "Work (3)", "Family (2)", "Money (1)"}));

    // A code whose tags form no valid pattern says so instead of counting nothing.
    TTagArray broken = codes();
    // Tags are used as patterns, and the unmatched parenthesis makes this one invalid. Only
    // Money's single row goes; the other codes keep their five.
    broken[3].EndTag = "</m)";
    pane.SetCodeList(broken);
    EXPECT_EQ(codesButton->menu()->actions().last()->text(), u8("Money (tags are no valid pattern)"));
    EXPECT_EQ(model()->rowCount(), 5);
}

TEST_F(PaneFixture, FiltersAndOrders)
{
    pane.SetCodeFilter({2, 3});
    EXPECT_EQ(column(model(), 0), (QStringList{"Family", "Family", "Money"}));
    // The text filter ignores case and works together with the code filter still set: of the three
    // Family and Money rows one is left.
    pane.SetTextFilter(u8("BROTHERS"));
    EXPECT_EQ(column(model(), 1), (QStringList{u8("Brothers <work>too</work>")}));
    // An empty list of codes means no filter, not no rows.
    pane.SetCodeFilter({});
    pane.SetTextFilter(u8("o"));
    EXPECT_EQ(model()->rowCount(), 4);
    pane.SetTextFilter(QString());

    pane.SetOrder(TSegmentOrder::ByCode);
    EXPECT_EQ(column(model(), 0), (QStringList{"Work", "Work", "Work", "Family", "Family", "Money"}));
    EXPECT_EQ(column(model(), 2), (QStringList{"1", "2", "3", "1", "2", "2"})) << "by place within a code";
    pane.SetOrder(TSegmentOrder::ByText);
    // Only five of the six texts are compared; the place of the Chinese one is left open.
    EXPECT_EQ(column(model(), 1).mid(0, 5),
              (QStringList{u8("Brothers <work>too</work>"), u8("I worked at the mill"), u8("money"), u8("my father"),
                           u8("too")}));
    pane.SetOrder(TSegmentOrder::ByPlace);
    EXPECT_EQ(column(model(), 2), (QStringList{"1", "1", "2", "2", "2", "3"}));
}

TEST_F(PaneFixture, ActivatingARowSelectsTheSegment)
{
    QList<QList<int>> activated;
    QObject::connect(&pane, &TSegmentsPane::SegmentActivated, [&](int s, int l) { activated.append({s, l}); });
    // Row 1 is "my father" on the first line. The selection and the reported start take in the
    // tags, though the list's column number points behind the opening one.
    pane.ActivateRow(1);
    const QString text = editor->Text();
    EXPECT_EQ(editor->SelText(), u8("<fam>my father</fam>"));
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated[0][0], int(text.indexOf(u8("<fam>my"))));

    // Enter on the current row.
    pane.View()->setCurrentIndex(model()->index(4, 0));
    pressKey(pane.View(), Qt::Key_Return);
    EXPECT_EQ(editor->SelText(), u8("<m>money</m>"));
    EXPECT_EQ(activated.size(), 2);
}

TEST_F(PaneFixture, FollowsEditsAfterAPauseKeepingTheCurrentRow)
{
    int resets = 0;
    QObject::connect(model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    pane.View()->setCurrentIndex(model()->index(4, 0)); // Money
    // A delay of a day cannot run out during the test, so the events handled after the edits must
    // leave the list at six rows, however slow the machine is.
    pane.SetFollowDelay(24 * 3600 * 1000);
    // Coding at the start of the second line, five edits in a row: one update
    // after the pause.
    const int lineTwo = int(editor->Text().indexOf(u8("B:")));
    for (int i = 0; i < 5; ++i) {
        editor->SetSelStart(lineTwo);
        editor->SetSelText(u8("<m>x</m> "));
    }
    QApplication::processEvents();
    EXPECT_EQ(model()->rowCount(), 6) << "not per keystroke";
    pane.SetFollowDelay(0); // the pause ends
    waitFor([&] { return model()->rowCount() == 11; });
    EXPECT_EQ(model()->rowCount(), 11);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(model()->CodeCount(3), 6);
    // The five new segments lie between the two on the first line and the old row 4, which becomes
    // row 9. Each insertion is 9 characters long, so the column moves from 48 to 48 + 45 = 93.
    EXPECT_EQ(pane.View()->currentIndex().row(), 9) << "the same segment is current";
    EXPECT_EQ(model()->index(9, 1).data().toString(), u8("money"));
    EXPECT_EQ(model()->index(9, 3).data().toString(), u8("93")) << "its column moved";

    // Typing outside any segment moves places, without a new list.
    editor->SetSelStart(editor->TextLength());
    editor->SetSelText(u8("end"));
    pane.Refresh();
    EXPECT_EQ(resets, 1);
    // Undo brings the old segments back.
    while (editor->CanUndo())
        editor->Undo();
    pane.Refresh();
    EXPECT_EQ(model()->rowCount(), 6);
    EXPECT_EQ(model()->CodeCount(3), 1);

    // Activating a row before the pane followed selects the place in the text as it is.
    editor->SetSelStart(0);
    editor->SetSelText(u8("new "));
    pane.ActivateRow(1);
    EXPECT_EQ(editor->SelText(), u8("<fam>my father</fam>"));
}

TEST_F(PaneFixture, HiddenPaneFollowsWhenShown)
{
    pane.hide();
    pane.SetFollowDelay(0); // a shown pane would follow in the next events
    editor->SetSelStart(0);
    editor->SetSelText(u8("<m>x</m>"));
    // Several rounds of events give a zero delay every chance to run out, so an unchanged count
    // shows that the hidden pane ignored it. After show() the new row is there without further
    // events.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    EXPECT_EQ(model()->rowCount(), 6);
    pane.show();
    EXPECT_EQ(model()->rowCount(), 7);
}

TEST_F(PaneFixture, SeveralDocuments)
{
    const QList<TSegmentDocument> docs = {{u8("/data/a.txt"), document()},
                                          {u8("/data/b.txt"), u8("x <m>cash</m> y\r\n<m>debt</m>")}};
    pane.ShowDocuments(docs, codes());
    EXPECT_EQ(model()->columnCount(), 6);
    EXPECT_EQ(model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), u8("Document"));
    EXPECT_EQ(model()->rowCount(), 8);
    EXPECT_EQ(model()->CodeCount(3), 3);
    EXPECT_EQ(model()->index(7, 1).data().toString(), u8("b.txt"));
    EXPECT_EQ(model()->index(7, 1).data(Qt::ToolTipRole).toString(), u8("/data/b.txt"));
    EXPECT_TRUE(model()->index(7, 5).data(TSegmentsModel::MarkRole).isValid());
    // The view's delegate belongs to a column number, not to a meaning, so the pane must move it
    // when the Document column pushes the context from 4 to 5, and back again in editor mode.
    EXPECT_EQ(pane.View()->itemDelegateForColumn(4), nullptr) << "the context column moved along";
    EXPECT_NE(pane.View()->itemDelegateForColumn(5), nullptr);

    QList<std::tuple<QString, int, int>> spy;
    QObject::connect(&pane, &TSegmentsPane::DocumentSegmentActivated,
                     [&](const QString &p, int s, int l) { spy.append({p, s, l}); });
    const int before = editor->SelStart();
    pane.ActivateRow(7);
    ASSERT_EQ(spy.size(), 1);
    // Start and length cover the tags, and a CR LF counts as two characters: "x <m>cash</m> y" is
    // 15 long, so the second segment starts at 17, and "<m>debt</m>" has 11.
    EXPECT_EQ(spy[0], std::make_tuple(u8("/data/b.txt"), 17, 11));
    EXPECT_EQ(editor->SelStart(), before) << "the open document is not touched";

    // Edits of the open document do not reach this mode; the editor mode comes back.
    editor->SetSelText(u8("<m>x</m>"));
    pane.Refresh();
    EXPECT_EQ(model()->rowCount(), 8);
    pane.SetEditor(editor);
    // No document column; the speakers A, B and C give the open document a speaker column.
    EXPECT_EQ(model()->columnCount(), 6);
    EXPECT_EQ(model()->headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), u8("Speaker"));
    EXPECT_EQ(model()->rowCount(), 7);
    EXPECT_NE(pane.View()->itemDelegateForColumn(4), nullptr);
}

// Documents that come in batches: their rows are added after those shown, by place
// without a reset (the view stays where it is), and the pane ends as with all at
// once, in every order; the counts follow each batch.
TEST_F(PaneFixture, DocumentsComingInBatchesAddTheirRows)
{
    const QList<TSegmentDocument> docs = {{u8("/data/a.txt"), document()},
                                          {u8("/data/b.txt"), u8("x <m>cash</m> y\r\n<m>debt\r\nowed</m>")},
                                          {u8("/data/c.txt"), u8("<fam>aunt</fam> <work>job</work>")}};
    std::vector<TDocumentSegments> kept;
    for (const TSegmentDocument &d : docs) {
        // The index lives for one round only, so what KeepSegments returns has to stand without
        // it.
        TSegmentIndex index;
        index.Reset(d.Text, codes());
        kept.push_back(KeepSegments(d.Path, index));
    }
    for (int order = 0; order < 3; ++order) {
        pane.ShowDocuments(docs, codes());
        pane.SetOrder(TSegmentOrder(order));
        QList<QStringList> whole;
        for (int col = 0; col < model()->columnCount(); ++col)
            whole << column(model(), col);

        int resets = 0, inserted = 0;
        const auto r = QObject::connect(model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
        const auto i = QObject::connect(model(), &QAbstractItemModel::rowsInserted,
                                        [&](const QModelIndex &, int first, int last) { inserted += last - first + 1; });
        pane.BeginDocuments(codes());
        EXPECT_EQ(model()->rowCount(), 0);
        // Starting anew may reset the model, and that is not what is measured; only resets caused
        // by the batches count.
        resets = 0;
        pane.AppendDocuments({kept[0]});
        EXPECT_EQ(model()->rowCount(), 6);
        EXPECT_EQ(model()->CodeCount(3), 1);
        pane.AppendDocuments({kept[1], kept[2]});
        EXPECT_EQ(model()->CodeCount(3), 3);
        EXPECT_EQ(model()->rowCount(), 10);
        // By place, new documents come after the rows shown, so 6 + 4 rows are inserted and
        // nothing is reset. The other orders may have to mix new rows among the old, so only their
        // final content is checked.
        if (order == int(TSegmentOrder::ByPlace)) {
            EXPECT_EQ(std::pair(resets, inserted), std::pair(0, 10));
        }
        QList<QStringList> batched;
        for (int col = 0; col < model()->columnCount(); ++col)
            batched << column(model(), col);
        EXPECT_EQ(batched, whole) << "order " << order;
        const QModelIndex ctx = model()->index(model()->rowCount() - 1, 5);
        EXPECT_TRUE(ctx.data(TSegmentsModel::MarkRole).isValid());
        // Both lambdas hold references to counters of this round. Left connected, they would write
        // to dead variables when the next round fills the model.
        QObject::disconnect(r);
        QObject::disconnect(i);
    }
}

TEST_F(PaneFixture, ExportsTheRowsShownThroughTheDialog)
{
    ScratchDir dir;
    QString chosen;
    QStringList messages;
    TDialogScript script;
    script.fileDialog = [&](TFileDialog &d) {
        // An empty name plays the user who cancels; the later check for no messages covers that
        // case too.
        if (chosen.isEmpty())
            return false;
        d.FileName = chosen;
        return true;
    };
    script.message = [&](const QString &text, bool) { messages << text; };
    SetDialogScript(&script);
    TFileDialog dialog(&pane, TFileDialog::Save);
    pane.SetExportDialog(&dialog);

    pane.SetCodeFilter({2});
    pane.ExportCsv(); // cancelled
    chosen = dir.path(u8("quotes"));
    pane.ExportCsv();
    // The expected bytes come from the same formatter, so this checks which rows and codes the
    // pane hands over and that it adds the extension to "quotes", not the format itself.
    EXPECT_EQ(ReadBytes(dir.path(u8("quotes.csv"))), FormatSegmentsCsv(model()->Quotes(), codes()));
    EXPECT_EQ(model()->Quotes().size(), 2);
    pane.ExportHtml();
    EXPECT_EQ(ReadBytes(dir.path(u8("quotes.htm"))), FormatSegmentsHtml(model()->Quotes(), codes()));
    pane.SetDocumentName([] { return u8("talk.txt"); });
    chosen = dir.path(u8("named"));
    pane.ExportHtml();
    EXPECT_EQ(ReadBytes(dir.path(u8("named.htm"))), FormatSegmentsHtml(model()->Quotes(), codes(), u8("talk.txt")));
    EXPECT_EQ(dialog.Title, u8("Export Segments as HTML"));
    EXPECT_TRUE(messages.isEmpty());

    // The folder does not exist, so the file cannot be opened for writing.
    chosen = dir.path(u8("missing/quotes.csv"));
    pane.ExportCsv();
    EXPECT_EQ(messages.size(), 1) << "the error is reported, not thrown";
    // The script is a local variable known by its address, so it has to be taken out before the
    // test returns.
    SetDialogScript(nullptr);
}

// What a screen reader and the count tell about the pane.
TEST_F(PaneFixture, NamesOrderAndCountForReaders)
{
    QTreeView *view = pane.View();
    auto *filter = pane.findChild<QLineEdit *>();
    ASSERT_TRUE(filter);
    EXPECT_EQ(view->accessibleName(), u8("Coded segments"));
    EXPECT_EQ(filter->accessibleName(), u8("Filter segments by text"));
    TCodePicker picker;
    EXPECT_EQ(picker.FilterEdit()->accessibleName(), u8("Filter codes"));
    // The filters come before the table, as they are seen.
    const QObjectList order = pane.children();
    EXPECT_LT(order.indexOf(filter), order.indexOf(view));
    EXPECT_LT(order.indexOf(pane.findChild<QToolButton *>(u8("btnExportCsv"))), order.indexOf(view));

    // The context is read without the tags around the segment or near it.
    const QModelIndex context = model()->index(2, TSegmentsModel::ColContext - 1);
    EXPECT_TRUE(context.data().toString().contains(u8("<work>")));
    EXPECT_EQ(context.data(Qt::AccessibleTextRole).toString(), u8("B: Brothers too and money."));

    // The count is found as the last label in the pane, so a label added after it would break this
    // test.
    auto *count = pane.findChildren<QLabel *>().last();
    EXPECT_EQ(count->text(), u8("6 segments"));
    const struct {
        const char *filter;
        const char *shown;
    } cases[] = {{"mill", "1 of 6 segments"}, {"nothing", "0 of 6 segments"}, {"", "6 segments"}};
    for (const auto &c : cases) {
        pane.SetTextFilter(u8(c.filter));
        EXPECT_EQ(count->text(), u8(c.shown)) << c.filter;
    }
    editor->SetText(u8("<m>cash</m>\r\n"));
    pane.Refresh();
    EXPECT_EQ(count->text(), u8("1 segment"));
}

TEST(CodePicker, TypeToFilterArrowsAndEnterPick)
{
    TTagArray tags;
    for (int i = 0; i < 200; ++i)
        tags << code(QByteArray("Code ") + QByteArray::number(i), QByteArray("C") + QByteArray::number(i), "<c>", "</c>");
    // The separator is left out of the list, but codes keep their index in tags; the picker
    // reports that index and not the row.
    tags[5] = TTagInfo();
    tags[5].Name = "-";
    tags[7].Name = "Family";
    tags[7].Abbr = "Fm";
    tags[8].Name = "Far away";
    tags[8].Abbr = "X";

    TCodePicker picker;
    picker.SetCodes(tags);
    EXPECT_EQ(picker.List()->count(), 199) << "no separator";
    QList<int> picked;
    QObject::connect(&picker, &TCodePicker::CodePicked, [&](int c) { picked << c; });
    picker.Popup(QPoint(50, 50));
    EXPECT_TRUE(picker.isVisible());
    EXPECT_EQ(picker.CurrentCode(), 0);

    picker.FilterEdit()->setText(u8("fa"));
    EXPECT_EQ(picker.CurrentCode(), 7);
    // Keys go to the filter box, which keeps the focus, and move through the list from there. Only
    // 7 and 8 match "fa", so a second Down has nowhere to go and Up leads back to 7.
    pressKey(picker.FilterEdit(), Qt::Key_Down);
    EXPECT_EQ(picker.CurrentCode(), 8);
    pressKey(picker.FilterEdit(), Qt::Key_Down);
    EXPECT_EQ(picker.CurrentCode(), 8) << "the last one shown stays";
    pressKey(picker.FilterEdit(), Qt::Key_Up);
    pressKey(picker.FilterEdit(), Qt::Key_Return);
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0], 7);
    EXPECT_FALSE(picker.isVisible());

    // By abbreviation; Escape closes without a code; nothing shown, nothing picked.
    picker.Popup(QPoint(50, 50));
    EXPECT_TRUE(picker.FilterEdit()->text().isEmpty());
    // This matches the abbreviations C12 and C120 to C129, whatever their case; the first match in
    // list order becomes current.
    picker.FilterEdit()->setText(u8("c12"));
    EXPECT_EQ(picker.CurrentCode(), 12);
    pressKey(picker.FilterEdit(), Qt::Key_Escape);
    EXPECT_FALSE(picker.isVisible());
    picker.Popup(QPoint(50, 50));
    picker.FilterEdit()->setText(u8("nothing like it"));
    EXPECT_EQ(picker.CurrentCode(), -1);
    // The count of picks stays at 1, which also shows that Escape above picked nothing.
    pressKey(picker.FilterEdit(), Qt::Key_Enter);
    EXPECT_EQ(picked.size(), 1);
    EXPECT_TRUE(picker.isVisible());
}

TEST(CodeKeys, AltDigitsAlwaysThenOwnKeys)
{
    ScratchDir dir;
    const QString ini = dir.path(u8("codes.ini"));
    // The setting's name is written in two ways and both are read. E repeats C's key in small
    // letters, which is still the same key.
    WriteBytes(ini, "[A]\nbegin=<a>\n[-]\n[B]\nShortcut=Alt+3\n[C]\nshortcut=Ctrl+Shift+K\n"
                    "[D]\nshortcut=not a key at all\n[E]\nshortcut=ctrl+shift+k\n[F]\nshortcut=Ctrl+K, Ctrl+L\n"
                    "[G]\nshortcut=Ctrl+S\n");
    TIniFile reader(ini);
    TTagArray tags;
    ReadTagList(reader, tags);
    ASSERT_EQ(tags.size(), 8);
    QList<TRefusedKey> refused;
    const QList<QList<QKeySequence>> keys =
        CodeKeys(tags, {{QKeySequence(Qt::CTRL | Qt::Key_S), u8("\"Save\"")}}, &refused);
    QStringList shown;
    for (const QList<QKeySequence> &code : keys) {
        QStringList one;
        for (const QKeySequence &k : code)
            one << k.toString(QKeySequence::PortableText);
        shown << one.join(' ');
    }
    // A: Alt+1; separator: none; B Alt+2, its own Alt+3 is C's; C Alt+3 and its own
    // key; D no valid key of its own; E names C's key; F two strokes; G Save's key.
    EXPECT_EQ(shown, (QStringList{"Alt+1", "", "Alt+2", "Alt+3 Ctrl+Shift+K", "Alt+4", "Alt+5", "Alt+6", "Alt+7"}));
    QStringList told;
    // Only clashes are reported, each with section, key and holder. D and F also get no key of
    // their own, but theirs are not valid single keys and are passed over in silence.
    for (const TRefusedKey &r : refused)
        told << r.section + ' ' + r.key.toString(QKeySequence::PortableText) + ' ' + r.holder;
    EXPECT_EQ(told, (QStringList{u8("B Alt+3 the code \"C\""), u8("E Ctrl+Shift+K the code \"C\""),
                                 u8("G Ctrl+S \"Save\"")}));
    EXPECT_TRUE(RefusedKeysMessage(refused).contains(u8("[G] shortcut=Ctrl+S is already the key of \"Save\".")));
}
