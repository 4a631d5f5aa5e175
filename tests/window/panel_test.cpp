#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>

#include "Child.h"
#include "WindowFixture.h"
#include "app/TagToolBar.h"

// At the window's smallest size the coding panel's buttons wrap into a second row
// that the panel is too low to show: the panel scrolls to it instead of cutting it off.
TEST_F(WindowTest, CodingPanelReachesEveryButtonAtTheSmallestSize)
{
    form->OpenDocumentFile(longDocument(1));
    form->LoadCodeListFile(sampleCodeList());
    form->resize(form->minimumSizeHint());
    QApplication::processEvents();
    auto *scroll = form->findChild<QScrollArea *>(QStringLiteral("plTagScroll"));
    ASSERT_TRUE(scroll);
    const QWidget *last = Child<TTagToolBar>(*form, "tbrTag")->Buttons().last();
    ASSERT_GT(last->y(), 0) << "the buttons fit in one row; the case needs a narrower window";
    EXPECT_GE(Child<TTagToolBar>(*form, "tbrTag")->height(), last->geometry().bottom());
    QScrollBar *bar = scroll->verticalScrollBar();
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    const QRect shown(Child<TTagToolBar>(*form, "tbrTag")->mapFrom(scroll->viewport(), QPoint(0, 0)), scroll->viewport()->size());
    EXPECT_TRUE(shown.contains(last->geometry())) << "last button out of reach";
}
