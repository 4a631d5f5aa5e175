// Draws the PDF fixtures of layouts a word processor will not give on demand: running
// heads and page numbers, a paragraph over a page break, speaker labels in a column of
// their own, Chinese lines with hanging punctuation, a table of two columns. Built and
// run once by make.sh; the PDFs are committed.
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <functional>

namespace {

constexpr qreal Left = 72, Right = 523, Top = 90, Bottom = 760;

bool isCjk(QChar c) { return c.unicode() >= 0x2E80 && c.unicode() <= 0xFFEF; }

// One paragraph: an optional label drawn at Left, its text wrapped from indent to Right.
struct Block {
    QString label;
    QString text;
    qreal indent = Left;
    qreal gapBefore = 8;
    bool chinese = false;
    bool pageAtHyphen = false; // the page ends after the line that ends in a soft hyphen
    bool pageAfter = false;
};

struct Writer {
    QPdfWriter pdf;
    QPainter painter;
    QFont latin{QStringLiteral("DejaVu Serif")}, han{QStringLiteral("WenQuanYi Micro Hei")};
    std::function<void(QPainter &, int)> furniture;
    int page = 1;
    qreal y = Top;

    explicit Writer(const QString &path) : pdf(path)
    {
        pdf.setResolution(72);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setCreator(QStringLiteral("make_layouts"));
        painter.begin(&pdf);
        latin.setPixelSize(11);
        han.setPixelSize(12);
    }
    ~Writer()
    {
        if (furniture)
            furniture(painter, page);
    }
    void newPage()
    {
        if (furniture)
            furniture(painter, page);
        pdf.newPage();
        ++page;
        y = Top;
    }
    void newLine(qreal pitch)
    {
        y += pitch;
        if (y > Bottom)
            newPage();
    }
    // Latin text breaks between words or at a soft hyphen; Chinese before any character,
    // but a comma or full stop hangs past the margin rather than start a line, and a run
    // of Latin letters (a timestamp) is never broken and may reach past it.
    QStringList wrap(const Block &b, const QFontMetricsF &fm) const
    {
        const qreal width = Right - b.indent;
        QStringList lines;
        QString line;
        if (b.chinese) {
            for (qsizetype i = 0; i < b.text.size();) {
                qsizetype end = i + 1;
                if (!isCjk(b.text[i]))
                    while (end < b.text.size() && !isCjk(b.text[end]))
                        ++end;
                const QString piece = b.text.mid(i, end - i);
                const bool hangs = QStringView(u"，。、；：！？").contains(piece[0]);
                if (!line.isEmpty() && !hangs && isCjk(piece[0]) && fm.horizontalAdvance(line + piece) > width + 0.01) {
                    lines.append(line);
                    line.clear();
                }
                line += piece;
                i = end;
            }
        } else {
            for (const QString &word : b.text.split(QLatin1Char(' '))) {
                const QString plain = QString(word).remove(QChar(0xAD));
                const QString candidate = line.isEmpty() ? plain : line + QLatin1Char(' ') + plain;
                if (fm.horizontalAdvance(candidate) <= width || line.isEmpty()) {
                    line = candidate;
                    continue;
                }
                const qsizetype soft = word.indexOf(QChar(0xAD));
                if (soft > 0 && fm.horizontalAdvance(line + QLatin1Char(' ') + word.left(soft) + QLatin1Char('-')) <= width) {
                    lines.append(line + QLatin1Char(' ') + word.left(soft) + QLatin1Char('-'));
                    line = word.mid(soft + 1);
                    continue;
                }
                lines.append(line);
                line = plain;
            }
        }
        if (!line.isEmpty())
            lines.append(line);
        return lines;
    }
    qreal last = 0; // how full the last line drawn is
    void add(const Block &b)
    {
        painter.setFont(b.chinese ? han : latin);
        const QFontMetricsF fm(painter.font());
        const qreal pitch = b.chinese ? 18 : 15;
        if (y > Top)
            newLine(b.gapBefore);
        painter.setFont(b.chinese ? han : latin);
        bool first = true;
        for (const QString &line : wrap(b, fm)) {
            if (first && !b.label.isEmpty())
                painter.drawText(QPointF(Left, y), b.label);
            painter.drawText(QPointF(b.indent, y), line);
            first = false;
            last = fm.horizontalAdvance(line) / (Right - b.indent);
            if (b.pageAtHyphen && line.endsWith(QLatin1Char('-')))
                newPage();
            else
                newLine(pitch);
        }
        if (b.pageAfter && y > Top)
            newPage();
    }
};

// A transcript's running head at the top right and "n/3" at the foot.
void furniture(QPainter &p, int page)
{
    p.save();
    QFont f(QStringLiteral("DejaVu Serif"));
    f.setPixelSize(9);
    p.setFont(f);
    const QString head = QStringLiteral("Brian Kernighan, page %1").arg(page);
    p.drawText(QPointF(Right - QFontMetricsF(f).horizontalAdvance(head), 50), head);
    const QString foot = QStringLiteral("%1/3").arg(page);
    p.drawText(QPointF((Left + Right - QFontMetricsF(f).horizontalAdvance(foot)) / 2, 800), foot);
    p.restore();
}

const QString Filler = QStringLiteral(
    "We talked about the early days of the group, the machines they had, who sat where, how the manuals were "
    "written and read aloud to each other, what a good program looked like then and what it looks like now; ");

// A text lengthened word by word until its lines fall as wanted.
template <typename Wanted>
Block lengthened(const Writer &w, const QString &head, const QString &tail, Wanted wanted)
{
    QString more;
    for (const QString &word : Filler.split(QLatin1Char(' '))) {
        const Block b{{}, head + more + tail};
        if (wanted(w.wrap(b, QFontMetricsF(w.latin))))
            return b;
        more += word + QLatin1Char(' ');
    }
    qFatal("no length fits");
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    {
        // pagebreak.pdf: a paragraph over the first page break, with a word hyphenated at
        // the break; a line ending in "--"; a sentence ending at the second break.
        Writer w(QStringLiteral("pagebreak.pdf"));
        w.furniture = furniture;
        w.add({{}, QStringLiteral("Interview with a programmer")});
        const QFontMetricsF fm(w.latin);
        auto lengthen = [&](const QString &head, const QString &tail, auto wanted) { return lengthened(w, head, tail, wanted); };
        Block b = lengthen(Filler.repeated(11), QStringLiteral("and he did not want to write any\u00ADmore manuals after that one."),
                           [](const QStringList &l) { return std::any_of(l.begin(), l.end(), [](const QString &s) { return s.endsWith(QLatin1String("any-")); }); });
        b.pageAtHyphen = true;
        w.add(b);
        w.add(lengthen(QStringLiteral("It was a small room, "), QStringLiteral("and we had a terminal there-- which was rare then -- and a printer that everyone heard."),
                       [](const QStringList &l) { return std::any_of(l.begin(), l.end(), [](const QString &s) { return s.endsWith(QLatin1String("there--")); }); }));
        b = lengthen(Filler.repeated(8), QStringLiteral("and so on for a long while, until the end of the page came."),
                     [&](const QStringList &l) { return fm.horizontalAdvance(l.last() + QLatin1String(" The")) > Right - Left; });
        b.pageAfter = true;
        w.add(b);
        w.add({{}, QStringLiteral("The last page begins with a paragraph of its own.")});
    }
    {
        // speakers.pdf: labels in a column of their own beside indented turns, then turns
        // that start with their label at the margin, the one before them ending full.
        Writer w(QStringLiteral("speakers.pdf"));
        w.add({{}, QStringLiteral("Session 3")});
        w.add({QStringLiteral("Interviewer:"), QStringLiteral("How did the work on the language begin, and who was there on the first day of it?"), 160});
        w.add({QStringLiteral("Respondent:"), QStringLiteral("Three of us, in the attic room. We had a borrowed machine and a lot of patience, and we wrote "
                                                             "the first compiler in a few weeks."), 160});
        w.add({QStringLiteral("Interviewer:"), QStringLiteral("And then?"), 160});
        w.add({QStringLiteral("Respondent:"), QStringLiteral("Then we waited."), 160, 0});
        w.add({QStringLiteral("Interviewer:"), QStringLiteral("For what?"), 160, 0});
        const QFontMetricsF fm(w.latin);
        Block full = lengthened(w, QStringLiteral("Interviewer: Did you ever think it would be used outside the lab, "), QStringLiteral("for years?"),
                                [&](const QStringList &l) { return fm.horizontalAdvance(l.last() + QLatin1String(" Respondent:")) > Right - Left; });
        full.gapBefore = 0;
        w.add(full);
        w.add({{}, QStringLiteral("Respondent: No, not at all."), Left, 0});
    }
    {
        // chinese.pdf: paragraphs of Chinese at an even right margin; a comma or full
        // stop hangs past it on a few lines, and a timestamp reaches further.
        Writer w(QStringLiteral("chinese.pdf"));
        const QString para = QStringLiteral("我们在村里住了三个月，每天记录访谈内容，晚上整理笔记，第二天再去找同一户人家核对细节。"
                                            "村民们谈到了上游工厂排放的污水，谈到了消失的鱼，也谈到了从来不回信的办公室");
        const QString before[] = {QString(), QStringLiteral("那年夏天我们一起"),
                                  QStringLiteral("受访者：那时候大家都很忙，白天下地干活，晚上才有时间坐下来说话，我记得是[00:12:31]"),
                                  QStringLiteral("后来的那个冬天，我们又")};
        for (int i = 0; i < 4; ++i)
            w.add({{}, before[i] + para + QStringLiteral("，这是第%1段。").arg(QChar(u"一二三四"[i])), Left, 8, true});
    }
    {
        // table.pdf: a table of a topic and its count, then a paragraph.
        Writer w(QStringLiteral("table.pdf"));
        w.add({{}, QStringLiteral("Topics by mentions")});
        const char *rows[][2] = {{"Choosing a model for the data", "24"},
                                 {"Understanding model outputs and what they mean for the study", "11"},
                                 {"Understanding feature importance", "7"},
                                 {"Reporting to the funders", "3"}};
        QFont f(QStringLiteral("DejaVu Serif"));
        f.setPixelSize(11);
        w.painter.setFont(f);
        w.y += 23;
        for (const auto &row : rows) {
            w.painter.drawText(QPointF(Left, w.y), QString::fromUtf8(row[0]));
            const QString n = QString::fromUtf8(row[1]);
            w.painter.drawText(QPointF(Right - QFontMetricsF(f).horizontalAdvance(n), w.y), n);
            w.y += 15;
        }
        w.add({{}, QStringLiteral("The counts are of interviews, not of mentions within one interview.")});
    }
    return 0;
}
