// A snapshot taken in slices, with the document changing between them, writes the
// same RTF as the document written at once.
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>
#include <vector>

#include "formats/Rtf.h"

namespace {

// Leaves exactly 1000 paragraphs, 0 to 999: no break follows the last, so there is no empty one at
// the end. insertText without a format goes on in the cursor's current one, so " end" takes the
// red or small format of the tag before it.
void fill(QTextDocument &doc)
{
    QTextCursor c(&doc);
    QTextCharFormat red, small;
    red.setForeground(QColor(200, 0, 0));
    small.setFontPointSize(9);
    for (int i = 0; i < 1000; ++i) {
        c.insertText(QStringLiteral("line %1 ").arg(i));
        c.insertText(QString::fromUtf8("<a>访谈</a>"), i % 3 ? red : small);
        c.insertText(QStringLiteral(" end"));
        if (i < 999)
            c.insertBlock();
    }
}

// apply runs twice on the same document, so it must still work on the result of its own first run.
struct Change {
    const char *what;
    std::function<void(QTextDocument &)> apply;
};

TEST(RtfSnapshot, ChangesBetweenSlicesAreTakenAgain)
{
    // Looks the paragraph up at the moment of the call, since the first run of a change may have
    // moved it.
    auto at = [](QTextDocument &d, int block) { return d.findBlockByNumber(block).position(); };
    const std::vector<Change> changes = {
        {"nothing", [](QTextDocument &) {}},
        {"typing in the first paragraph", [&](QTextDocument &d) { QTextCursor(&d).insertText("x"); }},
        {"typing in a taken paragraph", [&](QTextDocument &d) {
             QTextCursor c(&d);
             c.setPosition(at(d, 40) + 3);
             c.insertText(QString::fromUtf8("新"));
         }},
        {"typing in the paragraph taken next", [&](QTextDocument &d) {
             QTextCursor c(&d);
             c.setPosition(at(d, 64));
             c.insertText("y");
         }},
        {"typing far ahead", [&](QTextDocument &d) {
             QTextCursor c(&d);
             c.setPosition(at(d, 900));
             c.insertText("z");
         }},
        {"joining paragraphs across the taken end", [&](QTextDocument &d) {
             // The first run keeps "li" of paragraph 60 and drops the "l" of 70, so 61 to 69
             // vanish and the joined paragraph begins "liine 70".
             QTextCursor c(&d);
             c.setPosition(at(d, 60) + 2);
             c.setPosition(at(d, 70) + 1, QTextCursor::KeepAnchor);
             c.removeSelectedText();
         }},
        {"colouring a taken stretch", [&](QTextDocument &d) {
             QTextCursor c(&d);
             c.setPosition(at(d, 10));
             c.setPosition(at(d, 20), QTextCursor::KeepAnchor);
             QTextCharFormat f;
             f.setFontItalic(true);
             c.mergeCharFormat(f);
         }},
        {"clearing", [](QTextDocument &d) { d.setPlainText("short"); }},
    };
    for (const Change &change : changes) {
        QTextDocument doc;
        fill(doc);
        doc.documentLayout(); // changes are announced only to a document with a layout
        TRtfSnapshotBuilder builder(doc);
        // Passes on where a change starts, not how much was removed or added.
        QObject::connect(&doc, &QTextDocument::contentsChange,
                         [&](int position, int, int) { builder.ChangedFrom(position); });
        // False means the snapshot is not finished; a document done in one slice would leave
        // nothing for the change to interrupt.
        ASSERT_FALSE(builder.Step(0)) << change.what; // some paragraphs taken
        change.apply(doc);
        builder.Step(0);
        change.apply(doc); // and once more, after another slice
        EXPECT_EQ(WriteRtf(builder.Take()), WriteRtf(doc)) << change.what;
    }
}

} // namespace
