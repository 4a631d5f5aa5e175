#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include "app/Unit1.h"

// The main window shows on a real X display and paints something.
TEST(Window, ShowsAndPaints)
{
    TForm1 form;
    form.resize(900, 650);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QApplication::processEvents();
    const QImage shot = form.grab().toImage();
    EXPECT_EQ(shot.width(), form.width());
    EXPECT_GT(shot.height(), 100);
}
