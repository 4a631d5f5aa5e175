#include <QApplication>
#include <QDir>
#include <QFile>

#include "Child.h"
#include "WindowFixture.h"
#include "app/TagToolBar.h"
#include "app/WindowState.h"
#include "editor/RichEdit.h"

// Open File, Code List and Save through Qt's own file dialogs, as the user drives them.

namespace {

struct SaveCase {
    int type;            // entry of the dialog's type list, from 0
    const char *written; // the file the typed name "notes" becomes
    QByteArray start;    // its first bytes
};

void PrintTo(const SaveCase &c, std::ostream *os) { *os << "type " << c.type; }

class SaveDialog : public WindowTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveDialog, WritesTheChosenTypeAndReopens)
{
    const SaveCase &c = GetParam();
    const QString doc = longDocument(1, "interview.txt");
    DialogSeen open = throughDialog([&] { form->btnOpenClick(); }, {doc});
    EXPECT_EQ(open.types, (QStringList{"Text or Rich Text Format(*.txt;*.rtf)", "Word, OpenDocument or PDF(*.docx;*.odt;*.pdf)",
                                       "All documents(*.txt;*.rtf;*.docx;*.odt;*.pdf)"}));
    EXPECT_EQ(form->State().DocumentPanel(), doc);
    const QString text = editor()->Text();
    ASSERT_TRUE(text.contains(QString::fromUtf8("你能谈谈")));

    // Return taken while typing still shows completions: the list goes with the dialog.
    DialogSeen codes = throughDialog([&] { form->btnLoadTagClick(); }, {sampleCodeList(), -1, true});
    EXPECT_EQ(codes.types, QStringList{"Tagset File(*.ini)"});
    EXPECT_EQ(form->State().CodeListName(), "codelist.ini");
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    // The type list reads as the filter's descriptions; the chosen one decides the format.
    DialogSeen save = throughDialog([&] { form->btnSaveAsClick(); }, {dir.path("notes"), c.type});
    EXPECT_EQ(save.types, (QStringList{"Rich Text Format (*.rft)", "Unicode Text Format (*.txt)",
                                       "ANSI Text Format (*.txt)"}));
    EXPECT_EQ(save.chosenType, save.types.value(c.type));
    EXPECT_EQ(QDir(save.directory), QDir(dir.path()));
    const QString written = dir.path(c.written);
    EXPECT_EQ(form->State().DocumentPanel(), written);
    ASSERT_TRUE(QFile::exists(written));
    EXPECT_EQ(FileStart(written, c.start.size()), c.start);
    if (c.type != 0) {
        EXPECT_FALSE(QFile::exists(dir.path("notes.rtf")));
    }

    // The saved file opens again as the same text (8-bit text in a UTF-8 locale too).
    throughDialog([&] { form->btnOpenClick(); }, {written});
    EXPECT_EQ(form->State().DocumentPanel(), written);
    EXPECT_EQ(editor()->Text(), text);
}

INSTANTIATE_TEST_SUITE_P(Window, SaveDialog,
                         ::testing::Values(SaveCase{0, "notes.rtf", "{\\rtf"},
                                           SaveCase{1, "notes.txt", QByteArray::fromHex("fffe4900")},
                                           SaveCase{2, "notes.txt", "Interview 7"}));

// Cancelling the real dialogs changes nothing.
TEST_F(WindowTest, CancelledDialogsChangeNothing)
{
    form->OpenDocumentFile(longDocument(1));
    form->LoadCodeListFile(sampleCodeList());
    editor()->SetSelText("x");
    const QString panel2 = form->State().DocumentPanel();
    ASSERT_TRUE(panel2.endsWith('*'));
    for (auto command : {&TForm1::btnSaveAsClick, &TForm1::btnLoadTagClick}) {
        DialogSeen seen = throughDialog([&] { (form.get()->*command)(); }, {});
        EXPECT_TRUE(seen.shown);
        EXPECT_EQ(form->State().DocumentPanel(), panel2);
    }
    EXPECT_EQ(form->State().CodeListName(), "codelist.ini");
}

// Transcripts of one name from a word processor and a PDF lie side by side: each is
// offered as RTF under a name no file has, so taking the offer keeps the coding saved
// from the other.
TEST_F(WindowTest, SaveOffersANameNoFileHasBesideTheSource)
{
    WriteBytes(dir.path("codes.ini"), "[Praise]\nabbr=PRS\nbegin=<p>\nend=</p>\ncolor=FF0000\n");
    const struct {
        const char *fixture, *source, *offered;
    } steps[] = {{"libreoffice.docx", "talk.docx", "talk.rtf"}, {"libreoffice.pdf", "talk.pdf", "talk (2).rtf"}};
    QByteArray first;
    for (const auto &step : steps) {
        SCOPED_TRACE(step.source);
        const QString source = dir.path(QLatin1String(step.source));
        ASSERT_TRUE(QFile::copy(DataPath(QStringLiteral("formats/") + step.fixture), source));
        form->OpenFiles({source, dir.path("codes.ini")});
        editor()->Select(0, 5);
        form->actionTagExecute(Child<TTagToolBar>(*form, "tbrTag")->Buttons().value(0));
        const DialogSeen seen = throughDialog([&] { form->btnSaveAsClick(); }, {QLatin1String(step.offered)});
        EXPECT_EQ(seen.offered, QLatin1String(step.offered));
        EXPECT_EQ(form->State().DocumentPanel(), dir.path(QLatin1String(step.offered)));
        if (first.isEmpty())
            first = ReadBytes(dir.path("talk.rtf"));
    }
    EXPECT_EQ(ReadBytes(dir.path("talk.rtf")), first) << "the first coded document was replaced";
}

} // namespace
