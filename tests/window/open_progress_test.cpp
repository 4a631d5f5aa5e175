#include <QApplication>
#include <QEvent>
#include <QProgressBar>

#include "WindowFixture.h"
#include "app/BusyWindow.h"
#include "editor/DocumentFiles.h"
#include "formats/DocumentText.h"
#include "editor/RichEdit.h"

// Open File of a long rich-text document fills the bar while it reads, painted on
// the screen, and hides it when the document is in.
namespace {

// What the bar showed each time it was painted.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QProgressBar *bar) : bar(bar) { bar->installEventFilter(this); }
    std::vector<int> values; // painted while it counted (not while it waited)
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == bar && e->type() == QEvent::Paint && bar->maximum() > 0)
            values.push_back(bar->value());
        return false;
    }

private:
    QProgressBar *bar;
};

TEST_F(WindowTest, OpenFileOfLongRtfPaintsTheBarFilling)
{
    const QString path = dir.path("long.rtf");
    {
        TRichEdit source;
        source.SetText(ReadDocumentText(longDocument(4000)));
        ASSERT_TRUE(SaveDocument(source, path, stRichText));
    }
    form->OpenDocumentFile(longDocument(1, "first.txt"));
    QApplication::processEvents();

    // Painted from the first report on, however fast the machine reads.
    TBusyWindow::SetPaintDelays(0, 0);
    struct Restore {
        ~Restore() { TBusyWindow::SetPaintDelays(100, 40); }
    } restore;
    PaintWatch watch(form->Progress());
    form->OpenDocumentFile(path);
    ASSERT_FALSE(watch.values.empty()) << "the bar was never painted while the file was read";
    EXPECT_TRUE(std::is_sorted(watch.values.begin(), watch.values.end()));
    EXPECT_TRUE(std::any_of(watch.values.begin(), watch.values.end(),
                            [&](int v) { return v > 0 && v < form->Progress()->maximum(); }))
        << "no painting showed a part done";
    EXPECT_FALSE(form->Progress()->isVisible());
    EXPECT_TRUE(form->isEnabled());
    EXPECT_EQ(editor()->Text(), ReadDocumentText(path));
    EXPECT_EQ(form->State().DocumentPanel(), path);
}

} // namespace
