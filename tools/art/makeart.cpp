// Draws every image the program ships and writes them into the given res folder.
// The command images are designed on a 16 x 16 grid: strokes of width 1 sit on
// half-pixel coordinates so they stay sharp at 16 px and at 32 px (@2x).
#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>
#include <cstdio>
#include <functional>

namespace {

using Draw = std::function<void(QPainter &)>;

// Square caps and mitred joins fill the corners of an outline, so boxes don't lose their corner
// pixels at 16 px.
QPen Line(const QColor &c, qreal w = 1.0)
{
    QPen pen(c, w);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

// Runs draw in design units and scales them to size pixels: with design 16, a 32 px image draws
// each unit 2 pixels wide. One drawing function thus serves every size.
QImage Render(int size, qreal design, const Draw &draw, const QColor &background = Qt::transparent)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(background);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.scale(size / design, size / design);
    draw(p);
    // The painter must be finished before the image is converted. Painting is done on
    // premultiplied pixels; the result has plain alpha, as WriteIco reads it.
    p.end();
    return img.convertToFormat(QImage::Format_ARGB32);
}

// A glyph outline fitted into box, keeping its proportions, centred.
QPainterPath GlyphPath(const QString &text, const QRectF &box)
{
    // The size of 100 only sets the precision of the outline, since the path is scaled to the box
    // afterwards. The text must draw something, because its width and height are divisors below.
    QFont font("DejaVu Sans");
    font.setBold(true);
    font.setPixelSize(100);
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF r = path.boundingRect();
    // The smaller ratio wins, so the glyph touches the box in one direction and has room to spare
    // in the other.
    const qreal k = std::min(box.width() / r.width(), box.height() / r.height());
    // QTransform applies the last call first: the glyph's centre goes to the origin, is scaled
    // there, then moves to the centre of the box.
    QTransform t;
    t.translate(box.center().x(), box.center().y());
    t.scale(k, k);
    t.translate(-r.center().x(), -r.center().y());
    return t.map(path);
}

// Shared by several images, so that outlines, paper, text lines and check marks match across the
// set.
const QColor kOutline(0x55, 0x5b, 0x66);
const QColor kPaper(0xff, 0xff, 0xff);
const QColor kTextLine(0x9a, 0xa3, 0xb0);
const QColor kRed(0xd9, 0x1e, 0x18);

// A polygon with a 1 px outline, lit from above.
void ShadedPolygon(QPainter &p, const QPolygonF &poly, const QColor &top, const QColor &bottom,
                   const QColor &outline)
{
    const QRectF r = poly.boundingRect();
    // Reaches half a unit past the polygon on both sides, to the outer edge of its outline.
    QLinearGradient g(0, r.top() - 0.5, 0, r.bottom() + 0.5);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(Line(outline));
    p.setBrush(g);
    p.drawPolygon(poly);
}

// A page with a folded top-right corner, outline on half pixels.
void Page(QPainter &p, qreal l, qreal t, qreal r, qreal b, qreal fold)
{
    // The arguments are the four edges and the size of the fold. For 2.5, 1.5, 13.5, 14.5 and 3
    // the cut corner runs from (10.5, 1.5) to (13.5, 4.5).
    QPolygonF page{{l, t}, {r - fold, t}, {r, t + fold}, {r, b}, {l, b}};
    p.setPen(Line(kOutline));
    p.setBrush(kPaper);
    p.drawPolygon(page);
    // The turned-down corner fills the inner half of the cut square, with the pen still set from
    // the page.
    QPolygonF ear{{r - fold, t}, {r - fold, t + fold}, {r, t + fold}};
    p.setBrush(QColor(0xdd, 0xe2, 0xe8));
    p.drawPolygon(ear);
}

void TextLines(QPainter &p, qreal x0, qreal x1, std::initializer_list<qreal> ys, const QColor &c = kTextLine)
{
    // Flat caps end a line exactly at x0 and x1, where the square caps of Line() would add half a
    // unit at each end. A y of 7.5 fills the pixel row from 7 to 8.
    p.setPen(QPen(c, 1.0, Qt::SolidLine, Qt::FlatCap));
    for (qreal y : ys)
        p.drawLine(QPointF(x0, y), QPointF(x1, y));
}

// 0: a notepad page with spiral rings and ruled lines
void DrawNotepad(QPainter &p)
{
    p.setPen(Line(kOutline));
    p.setBrush(kPaper);
    p.drawRect(QRectF(2.5, 2.5, 11, 12.5));
    // The outline at 2.5 covers 2 to 3, so the band starts at 3 and leaves it whole.
    p.fillRect(QRectF(3, 3, 10, 2), QColor(0x3b, 0x6f, 0xc4));
    TextLines(p, 4, 12, {7.5, 9.5, 11.5, 13.5}, QColor(0x8d, 0xb2, 0xe3));
    p.setPen(QPen(QColor(0xe6, 0x8a, 0x8a), 1.0, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(5.5, 5), QPointF(5.5, 15));
    p.setPen(QPen(QColor(0x40, 0x40, 0x48), 1.0, Qt::SolidLine, Qt::FlatCap));
    // Drawn last, because the rings cross the page's top edge at 2.5 and must lie over it.
    for (qreal x : {4.5, 7.5, 10.5})
        p.drawLine(QPointF(x, 1), QPointF(x, 4));
}

// A pencil lying with its point at tip, pointing down-left.
void Pencil(QPainter &p, QPointF tip, qreal length, qreal width)
{
    // From here the tip is the origin and the pencil runs along the positive x axis; the turn by
    // -45 degrees points that axis to the upper right. The restore at the end keeps this from the
    // caller's later drawing.
    p.save();
    p.translate(tip);
    p.rotate(-45);
    // The length has to be more than the cone and the 1.6 of the eraser together. A width of 3.2
    // gives a cone of 3.52, and a length of 9.4 then leaves 4.28 for the barrel.
    const qreal h = width / 2, cone = width * 1.1;
    p.setPen(QPen(QColor(0x5a, 0x3a, 0x10), 0.7));
    p.setBrush(QColor(0xf3, 0xa6, 0x1f));
    p.drawRect(QRectF(cone, -h, length - cone - 1.6, width));
    p.setBrush(QColor(0xe8, 0x8a, 0x9a));
    p.drawRect(QRectF(length - 1.6, -h, 1.6, width));
    p.setBrush(QColor(0xf1, 0xd3, 0xa2));
    p.drawPolygon(QPolygonF{{0, 0}, {cone, -h}, {cone, h}});
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x30, 0x30, 0x30));
    // The cone shrunk to 0.4 about the tip, so the lead's sides lie on the cone's sides.
    p.drawPolygon(QPolygonF{{0, 0}, {cone * 0.4, -h * 0.4}, {cone * 0.4, h * 0.4}});
    p.restore();
}

// 1: a checklist with a red mark and a pencil
void DrawCodeList(QPainter &p)
{
    p.setPen(Line(kOutline));
    p.setBrush(kPaper);
    p.drawRect(QRectF(1.5, 1.5, 10, 13));
    p.setBrush(Qt::white);
    for (qreal y : {3.5, 7.5, 11.5})
        p.drawRect(QRectF(3.5, y, 2, 2));
    TextLines(p, 7, 10, {4.5, 8.5, 12.5});
    QPen check(kRed, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(check);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF{{3.2, 4.6}, {4.6, 6.2}, {7.4, 2.2}});
    // After the page, so that the pencil lies over its lower right corner.
    Pencil(p, QPointF(8.6, 15.2), 9.4, 3.2);
}

// 2: a page with a red check mark
void DrawAutoCode(QPainter &p)
{
    Page(p, 2.5, 1.5, 13.5, 14.5, 3);
    TextLines(p, 4, 12, {6.5, 8.5, 10.5, 12.5});
    p.setBrush(Qt::NoBrush);
    const QPolygonF tick{{4.2, 8.6}, {7.2, 12.2}, {14.4, 3.4}};
    // A wider white stroke goes under the red one and shows 0.9 on either side, (4.2 - 2.4) / 2,
    // which sets the tick off from the text lines.
    p.setPen(QPen(Qt::white, 4.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(tick);
    p.setPen(QPen(kRed, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(tick);
}

// 3: a floppy disk
void DrawSave(QPainter &p)
{
    ShadedPolygon(p, {{1.5, 1.5}, {12.5, 1.5}, {14.5, 3.5}, {14.5, 14.5}, {1.5, 14.5}},
                  QColor(0x4f, 0x83, 0xd6), QColor(0x23, 0x4e, 0x9c), QColor(0x17, 0x2c, 0x5e));
    // metal shutter with its slot
    p.fillRect(QRectF(4, 2, 8, 4), QColor(0xd9, 0xde, 0xe6));
    p.fillRect(QRectF(4, 5, 8, 1), QColor(0xa5, 0xae, 0xbb));
    p.fillRect(QRectF(9, 2.5, 2, 2.5), QColor(0x2a, 0x3d, 0x66));
    // label
    p.setPen(Line(QColor(0xb8, 0xc4, 0xd8)));
    p.setBrush(Qt::white);
    // The label's lower edge falls on the disk's own edge at 14.5 and is drawn over it.
    p.drawRect(QRectF(3.5, 8.5, 9, 6));
    TextLines(p, 5, 11, {10.5, 12.5}, QColor(0x7f, 0x9b, 0xc8));
}

// 4: a page with a magnifying glass
void DrawSearch(QPainter &p)
{
    Page(p, 1.5, 1.5, 11.5, 14.5, 3);
    TextLines(p, 3, 8, {5.5, 7.5, 9.5, 11.5});
    // handle
    p.setPen(QPen(QColor(0x3a, 0x2a, 0x1a), 2.6, Qt::SolidLine, Qt::RoundCap));
    // The handle comes before the lens, whose rim then covers its upper end.
    p.drawLine(QPointF(12.4, 12.4), QPointF(14.6, 14.6));
    // lens
    QRadialGradient g(QPointF(9, 8), 4);
    // An alpha of 235 lets the page show faintly through the glass. The gradient's centre is up
    // and left of the lens's, for light from that side.
    g.setColorAt(0, QColor(0xf4, 0xfa, 0xff, 235));
    g.setColorAt(1, QColor(0xb9, 0xda, 0xf5, 235));
    p.setBrush(g);
    p.setPen(QPen(QColor(0x33, 0x3a, 0x45), 1.4));
    p.drawEllipse(QPointF(10, 9.5), 3.4, 3.4);
    p.setPen(QPen(Qt::white, 0.9, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: this one
    // starts at 100 degrees and spans 70, a glint at the upper left.
    p.drawArc(QRectF(7.9, 7.4, 4.2, 4.2), 100 * 16, 70 * 16);
}

// 5: a red letter S
void DrawStat(QPainter &p)
{
    const QPainterPath s = GlyphPath("S", QRectF(2.6, 0.8, 10.8, 14.4));
    QLinearGradient g(0, 0, 0, 16);
    g.setColorAt(0, QColor(0xf0, 0x3a, 0x2a));
    g.setColorAt(1, QColor(0xb8, 0x0c, 0x0c));
    p.setPen(QPen(QColor(0x7a, 0x00, 0x00), 0.6));
    p.setBrush(g);
    p.drawPath(s);
}

// 7: a stack of coded pages, for the commands over several documents
void DrawStudy(QPainter &p)
{
    // Back to front: the sheet moved by 4 comes first, then the one moved by 2, then the front
    // page, all 9 by 11.
    for (qreal d : {4.0, 2.0}) {
        p.setPen(Line(kOutline));
        p.setBrush(QColor(0xee, 0xf1, 0xf5));
        p.drawRect(QRectF(1.5 + d, 4.5 - d, 9, 11));
    }
    Page(p, 1.5, 4.5, 10.5, 15.5, 2.5);
    TextLines(p, 3, 9, {7.5, 9.5, 11.5, 13.5});
    // coded segments in two codes' colours
    p.setPen(QPen(QColor(0x2e, 0x8b, 0x57), 1.0, Qt::SolidLine, Qt::FlatCap));
    // Drawn over parts of the grey lines at the same heights, 9.5 and 13.5, so the segments look
    // like coded stretches of the text.
    p.drawLine(QPointF(3, 9.5), QPointF(7, 9.5));
    p.setPen(QPen(QColor(0x8e, 0x44, 0xad), 1.0, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(5, 13.5), QPointF(9, 13.5));
}

// 6: a speech bubble with a question mark
void DrawAbout(QPainter &p)
{
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(0.5, 0.5, 15, 11), 3.5, 3.5);
    QPainterPath tail;
    tail.addPolygon(QPolygonF{{3.5, 10}, {2.5, 15.5}, {8.5, 10}});
    tail.closeSubpath();
    // The tail starts at 10, inside the bubble that ends at 11.5; uniting the two removes the
    // outline where they overlap.
    bubble = bubble.united(tail).simplified();
    QLinearGradient g(0, 1, 0, 12);
    g.setColorAt(0, Qt::white);
    g.setColorAt(1, QColor(0xdc, 0xe9, 0xfa));
    p.setPen(QPen(QColor(0x2a, 0x5c, 0xb0), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.setBrush(g);
    p.drawPath(bubble);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x4f, 0xa8));
    p.drawPath(GlyphPath("?", QRectF(4.8, 1.9, 6.4, 8.4)));
}

// The fallback code icon: a plain label tag with a hole and two lines.
void DrawTag(QPainter &p)
{
    ShadedPolygon(p, {{0.8, 8}, {5, 3.5}, {15.5, 3.5}, {15.5, 12.5}, {5, 12.5}},
                  QColor(0xc9, 0xd4, 0xe2), QColor(0x93, 0xa6, 0xbf), QColor(0x45, 0x55, 0x6c));
    p.setPen(QPen(QColor(0x33, 0x40, 0x52), 1.0));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(5, 8), 1.5, 1.5);
    TextLines(p, 8, 14, {6.5, 9.5}, QColor(0x5d, 0x6f, 0x88));
}

// The highlighter pen, designed on a 256 grid: tip at the lower left, posted
// cap at the upper right. minStroke is the thinnest outline that stays visible.
void Highlighter(QPainter &p, qreal minStroke)
{
    const QColor ink(0xff, 0xe6, 0x00);
    const QColor edge(0x8c, 0x6e, 0x00);
    // In design units: 5 unless minStroke asks for more. Pen() passes 17.6 for 16 px and 5.87 for
    // 48 px, while for 64 px its 4.4 gives way to the 5.
    const qreal ow = std::max<qreal>(5.0, minStroke);
    p.save();
    // Moves the origin to the tip's end and turns the x axis to the upper right, so the parts
    // below are laid out along a level pen. DrawAboutPicture repeats these numbers and must change
    // with them.
    p.translate(30, 226);
    p.rotate(-45);
    // Shades across the pen from -h to h. After the turn the negative side faces the upper left,
    // so the light band at 0.22 lies there and the dark edge at the lower right.
    auto shade = [](const QColor &dark, const QColor &mid, const QColor &light, qreal h) {
        QLinearGradient g(0, -h, 0, h);
        g.setColorAt(0.0, mid);
        g.setColorAt(0.22, light);
        g.setColorAt(0.45, mid);
        g.setColorAt(1.0, dark);
        return g;
    };
    QPen outline(edge, ow, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // felt chisel tip
    p.setPen(outline);
    p.setBrush(ink);
    // Each part begins a little before the last one ends, 28 against 30 and 70 against 72, and is
    // drawn over it, so no gap opens at the joints.
    p.drawPolygon(QPolygonF{{2, -20}, {30, -22}, {30, 22}, {18, 22}});
    // nose cone
    p.setPen(QPen(QColor(0x22, 0x22, 0x22), ow, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(shade(QColor(0x1e, 0x1e, 0x1e), QColor(0x4a, 0x4a, 0x4a), QColor(0x8a, 0x8a, 0x8a), 34));
    p.drawPolygon(QPolygonF{{28, -25}, {72, -34}, {72, 34}, {28, 25}});
    // barrel
    const qreal h = 34;
    p.setPen(outline);
    p.setBrush(shade(QColor(0xd9, 0xa8, 0x00), QColor(0xff, 0xde, 0x1a), QColor(0xff, 0xf6, 0xa8), h));
    p.drawRoundedRect(QRectF(70, -h, 150, 2 * h), 6, 6);
    // posted cap with a clip
    const qreal hc = 38;
    p.setBrush(shade(QColor(0xc9, 0x8c, 0x00), QColor(0xff, 0xc8, 0x00), QColor(0xff, 0xe8, 0x7a), hc));
    p.drawRoundedRect(QRectF(196, -hc, 80, 2 * hc), 16, 16);
    p.setPen(QPen(edge, ow * 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(shade(QColor(0xb0, 0x7a, 0x00), QColor(0xf0, 0xb4, 0x00), QColor(0xff, 0xe0, 0x60), 8));
    p.drawRoundedRect(QRectF(160, -hc - 8, 104, 16), 7, 7);
    p.restore();
}

// The About picture: the pen finishing a highlighted line of text.
void DrawAboutPicture(QPainter &p)
{
    p.fillRect(QRectF(0, 0, 512, 512), Qt::white);
    const QPointF tip(214, 318);
    const qreal k = 1.15;
    const qreal y = tip.y();
    // lines of text, one of them highlighted up to the pen's tip
    p.setPen(QPen(QColor(0xc4, 0xc8, 0xce), 12, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(52, y - 72), QPointF(150, y - 72));
    // Stops 12 short of the tip; the round cap takes 6 of that.
    p.drawLine(QPointF(52, y), QPointF(tip.x() - 12, y));
    p.drawLine(QPointF(52, y + 72), QPointF(440, y + 72));
    p.drawLine(QPointF(52, y + 144), QPointF(360, y + 144));
    QPainterPath stroke;
    stroke.moveTo(40, y - 28);
    stroke.cubicTo(100, y - 31, 160, y - 32, tip.x() + 6, y - 28);
    stroke.lineTo(tip.x() - 4, y + 30);
    stroke.cubicTo(160, y + 32, 100, y + 32, 42, y + 34);
    stroke.cubicTo(34, y + 16, 34, y - 10, 40, y - 28);
    p.setPen(Qt::NoPen);
    // Half transparent, so the grey text line drawn before stays visible under the highlight.
    p.setBrush(QColor(255, 232, 0, 170));
    p.drawPath(stroke);

    QTransform place;
    // Read from the last call up: the pen's tip at (30, 226) goes to the origin, is enlarged 1.15
    // times and lands on tip.
    place.translate(tip.x(), tip.y());
    place.scale(k, k);
    place.translate(-30, -226);
    // soft shadow below and right of the pen
    QPainterPath body;
    body.addRoundedRect(QRectF(20, -34, 256, 68), 30, 30);
    QTransform axis;
    axis.translate(30, 226);
    axis.rotate(-45);
    // In a QTransform product the left side applies first: the body is turned along the pen's
    // axis, then placed in the picture like the pen.
    const QPainterPath shadow = (axis * place).map(body);
    p.setBrush(QColor(0, 0, 0, 14));
    // Six faint copies, from (6, 10) to (16, 20) away, stand in for a blur: where all overlap they
    // add up to about 29 % black, and the edges fade out in steps.
    for (int i = 0; i < 6; ++i)
        p.drawPath(shadow.translated(6 + i * 2, 10 + i * 2));
    p.save();
    // The true combines place with the scale Render has already set instead of replacing it.
    p.setTransform(place, true);
    Highlighter(p, 0);
    p.restore();
}

// Without a format, Qt takes it from the file name's ending. A failure is reported and returned,
// not fatal, so the remaining images are still tried.
bool Save(const QImage &img, const QString &path, const char *format = nullptr, int quality = -1)
{
    if (!img.save(path, format, quality)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("wrote %s\n", qPrintable(path));
    return true;
}

// An icon file with one entry per image: 32-bit DIBs with their AND mask, and
// PNG for 256 px, which is what the format expects at that size.
bool WriteIco(const QString &path, const QList<QImage> &images)
{
    // The images are encoded first, because the directory at the front of the file needs the size
    // and offset of each one.
    QList<QByteArray> blobs;
    for (const QImage &src : images) {
        const QImage img = src.convertToFormat(QImage::Format_ARGB32);
        QByteArray blob;
        if (img.width() >= 256) {
            QBuffer buf(&blob);
            buf.open(QIODevice::WriteOnly);
            img.save(&buf, "PNG");
        } else {
            const int w = img.width(), h = img.height();
            // A mask row has one bit per pixel and is padded to whole groups of 4 bytes: 16 pixels
            // take 4 bytes, 48 take 8.
            const int maskStride = ((w + 31) / 32) * 4;
            QDataStream out(&blob, QIODevice::WriteOnly);
            out.setByteOrder(QDataStream::LittleEndian);
            // The 40-byte bitmap header. Its height is doubled because it counts the colour rows
            // and the mask rows together; for 16 x 16 the data size is 1024 + 64 = 1088 bytes.
            out << quint32(40) << qint32(w) << qint32(2 * h) << quint16(1) << quint16(32)
                << quint32(0) << quint32(w * h * 4 + maskStride * h) << qint32(0) << qint32(0)
                << quint32(0) << quint32(0);
            // Rows in a DIB run from the bottom up, and each pixel is stored as blue, green, red,
            // alpha.
            for (int y = h - 1; y >= 0; --y) {
                const QRgb *row = reinterpret_cast<const QRgb *>(img.constScanLine(y));
                for (int x = 0; x < w; ++x)
                    out << quint8(qBlue(row[x])) << quint8(qGreen(row[x])) << quint8(qRed(row[x]))
                        << quint8(qAlpha(row[x]));
            }
            // The mask marks only wholly transparent pixels; soft edges are left to the alpha. The
            // leftmost pixel is the highest bit, so x = 9 sets 0x40 in byte 1.
            for (int y = h - 1; y >= 0; --y) {
                QByteArray mask(maskStride, '\0');
                const QRgb *row = reinterpret_cast<const QRgb *>(img.constScanLine(y));
                for (int x = 0; x < w; ++x)
                    if (qAlpha(row[x]) == 0)
                        mask[x / 8] = char(mask[x / 8] | (0x80 >> (x % 8)));
                // Writes the bare bytes, where << on a QByteArray would put its length in front.
                out.writeRawData(mask.constData(), mask.size());
            }
        }
        blobs << blob;
    }
    QByteArray file;
    QDataStream out(&file, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(images.size());
    // The first image follows the 6-byte header and 16 bytes per entry: at 118 for seven images,
    // at 38 for two.
    quint32 offset = 6 + 16 * images.size();
    for (int i = 0; i < images.size(); ++i) {
        const int w = images[i].width(), h = images[i].height();
        // The size fields have one byte each, and 0 stands for 256.
        out << quint8(w >= 256 ? 0 : w) << quint8(h >= 256 ? 0 : h) << quint8(0) << quint8(0)
            << quint16(1) << quint16(32) << quint32(blobs[i].size()) << offset;
        offset += blobs[i].size();
    }
    for (const QByteArray &b : blobs)
        out.writeRawData(b.constData(), b.size());
    QFile f(path);
    // A short write counts as a failure, just like a file that can't be opened.
    if (!f.open(QIODevice::WriteOnly) || f.write(file) != file.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("wrote %s\n", qPrintable(path));
    return true;
}

QImage Pen(int size)
{
    // an outline of about one device pixel, never thinner
    return Render(size, 256, [size](QPainter &p) { Highlighter(p, 256.0 / size * 1.1); });
}

} // namespace

int main(int argc, char **argv)
{
    // Needed for the fonts in GlyphPath. It also takes Qt's own options out of argc, which is why
    // the arguments are counted after it.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: makeart <res folder>\n");
        // The exit code is 2 for wrong usage, 1 if a file could not be written and 0 otherwise.
        return 2;
    }
    const QDir res(QString::fromLocal8Bit(argv[1]));
    res.mkpath("img");
    res.mkpath("icons");
    bool ok = true;

    const QList<QPair<QString, Draw>> commands{
        {"open", DrawNotepad}, {"codelist", DrawCodeList}, {"autocode", DrawAutoCode},
        {"save", DrawSave},    {"search", DrawSearch},     {"stat", DrawStat},
        {"about", DrawAbout},  {"study", DrawStudy}};
    for (const auto &[name, draw] : commands) {
        // &= doesn't short-circuit, so after one failure the other files are still written.
        ok &= Save(Render(16, 16, draw), res.filePath("img/" + name + ".png"));
        // Still a design of 16: the same drawing at twice the scale, under the @2x name Qt looks
        // for on high-density screens.
        ok &= Save(Render(32, 16, draw), res.filePath("img/" + name + "@2x.png"));
    }

    QList<QImage> pens;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        pens << Pen(size);
        ok &= Save(pens.last(), res.filePath(QString("icons/velmora-%1.png").arg(size)));
    }
    // All seven pens in one icon, the six small ones as bitmaps and the 256 px one as PNG.
    ok &= WriteIco(res.filePath("velmora.ico"), pens);
    ok &= WriteIco(res.filePath("default.ico"), {Render(16, 16, DrawTag), Render(32, 16, DrawTag)});
    // JPEG has no alpha channel, so the picture is drawn on white and converted to a format
    // without one before saving.
    ok &= Save(Render(512, 512, DrawAboutPicture, Qt::white).convertToFormat(QImage::Format_RGB32),
               res.filePath("about.jpg"), "JPG", 92);
    return ok ? 0 : 1;
}
