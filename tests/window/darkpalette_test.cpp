// The window on a dark palette set on the application: uncoded text in the
// palette's text colour, codes, memo marks and About's text readable on the dark
// base, codes that differ only in lightness still apart; the document keeps its colours.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

#include "WindowFixture.h"
#include "app/About.h"
#include "editor/MemoMarks.h"
#include "platform/Colors.h"
#include "editor/EditorMemos.h"
#include "platform/Memos.h"
#include "editor/RichEdit.h"

namespace {

// A dark palette for the whole application while it lives.
struct DarkPalette {
    const QPalette old = QApplication::palette();
    DarkPalette()
    {
        QPalette p = old;
        for (auto role : {QPalette::Base, QPalette::Window, QPalette::Button})
            p.setColor(role, QColor(0x3D, 0x3D, 0x3D));
        for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            p.setColor(role, QColor(0xEE, 0xEE, 0xEE));
        QApplication::setPalette(p);
    }
    ~DarkPalette() { QApplication::setPalette(old); }
    QColor base() const { return QApplication::palette().color(QPalette::Base); }
};

// The colour the editor's layout gives the character at pos of the first line
// (the last range over it wins, as in the layout).
QColor shownAt(const TRichEdit &editor, int pos)
{
    const QTextBlock block = editor.document()->firstBlock();
    editor.document()->documentLayout()->blockBoundingRect(block);
    QColor c = block.charFormat().foreground().color();
    for (const QTextLayout::FormatRange &r : block.layout()->formats())
        if (r.start <= pos && pos < r.start + r.length && r.format.hasProperty(QTextFormat::ForegroundBrush))
            c = r.format.foreground().color();
    return c;
}

} // namespace

TEST_F(WindowTest, DarkPaletteShowsEveryTextReadably)
{
    DarkPalette dark;
    const QString text = QStringLiteral("plain <n>navy</n> <b>blue</b> <k>black</k> <g>grey</g>");
    WriteBytes(dir.path("doc.txt"), text.toUtf8());
    WriteBytes(dir.path("codes.ini"), "[Navy]\nbegin=<n>\nend=</n>\ncolor=800000\n"
                                      "[Blue]\nbegin=<b>\nend=</b>\ncolor=FF0000\n"
                                      "[Black]\nbegin=<k>\nend=</k>\ncolor=000000\n"
                                      "[Grey]\nbegin=<g>\nend=</g>\ncolor=404040\n");
    form->OpenDocumentFile(dir.path("doc.txt"));
    form->LoadCodeListFile(dir.path("codes.ini"));
    QApplication::processEvents();

    EXPECT_EQ(shownAt(*editor(), 0), QApplication::palette().color(QPalette::Text));
    // The document keeps black: only the view changes.
    EXPECT_EQ(editor()->EffectiveFormat(0).foreground().color(), QColor(Qt::black));
    QList<QColor> codes;
    for (const char *word : {"navy", "blue", "black", "grey"}) {
        const QColor c = shownAt(*editor(), int(text.indexOf(QLatin1String(word))));
        EXPECT_GE(Contrast(c, dark.base()), 4.5) << word << " " << c.name().toStdString();
        EXPECT_FALSE(codes.contains(c)) << word << " looks like another code: " << c.name().toStdString();
        codes << c;
    }

    AddMemo(*editor(), 0, 5, "first words");
    const QTextBlock block = editor()->document()->firstBlock();
    editor()->document()->documentLayout()->blockBoundingRect(block);
    int marks = 0;
    for (const QTextLayout::FormatRange &r : block.layout()->formats())
        if (r.format.underlineStyle() == QTextCharFormat::DotLine) {
            ++marks;
            EXPECT_GE(Contrast(r.format.underlineColor(), dark.base()), 3.0);
        }
    EXPECT_EQ(marks, 1);

    TfrmAbout *about = ShowAboutWindow(form.get());
    const QPalette memo = about->Memo1->palette();
    EXPECT_GE(Contrast(memo.color(QPalette::Text), memo.color(QPalette::Base)), 4.5);
    about->close();
}
