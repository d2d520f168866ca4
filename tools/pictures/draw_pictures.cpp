// Draws the toolbar strip at double resolution (beside the 16-pixel strip,
// for screens at twice the scale) and the program icon in its usual sizes,
// as vector pictures, into PNG files: res/pictures holds what it drew. Run it
// again after changing a picture:  draw_pictures res/pictures
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QColor kInk(0x10, 0x10, 0x10);
const QColor kPaper(0xff, 0xff, 0xff);
const QColor kNavy(0x1c, 0x3f, 0x94);
const QColor kYellow(0xf5, 0xc2, 0x11);
const QColor kGrey(0x8a, 0x8f, 0x98);
const QColor kLightGrey(0xd0, 0xd3, 0xd8);
const QColor kRed(0xc0, 0x1c, 0x28);

// Round joins and caps keep corners and line ends soft when the picture is scaled up.
QPen Ink(double width = 1.0)
{
    QPen pen(kInk, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// A page with a folded corner, its top left at (x, y).
void Page(QPainter& p, double x, double y, double w, double h, double fold)
{
    // Sets its own pen and brush and leaves them set. The opaque fill lets a later page cover an
    // earlier one, as Copy needs.
    QPainterPath page;
    page.moveTo(x, y);
    page.lineTo(x + w - fold, y);
    page.lineTo(x + w, y + fold);
    page.lineTo(x + w, y + h);
    page.lineTo(x, y + h);
    page.closeSubpath();
    p.setPen(Ink());
    p.setBrush(kPaper);
    p.drawPath(page);
    // The crease of the fold. For New, the cut corner runs from (9.5, 1.5) to (12.5, 4.5) and the
    // crease bends at (9.5, 4.5).
    p.drawPolyline(QPolygonF{{x + w - fold, y}, {x + w - fold, y + fold}, {x + w, y + fold}});
}

// Lines lie 2 units apart: from y = 8, three of them fall on 8, 10 and 12.
void TextLines(QPainter& p, double x, double y, double w, int n)
{
    p.setPen(QPen(kGrey, 0.8));
    for (int i = 0; i < n; ++i)
        p.drawLine(QPointF(x, y + 2 * i), QPointF(x + w, y + 2 * i));
}

void New(QPainter& p)
{
    // Edges sit on half units because a pen 1 wide centred on 3.5 covers 3 to 4, which is whole
    // pixels at double scale.
    Page(p, 3.5, 1.5, 9, 12, 3);
}

void Open(QPainter& p)
{
    p.setPen(Ink());
    // The darker back is drawn first, and the front flap then covers its lower part.
    p.setBrush(kYellow.darker(115));
    p.drawPolygon(QPolygonF{{1.5, 3.5}, {5.5, 3.5}, {6.5, 4.5}, {12.5, 4.5}, {12.5, 13.5}, {1.5, 13.5}});
    p.setBrush(kYellow);
    p.drawPolygon(QPolygonF{{1.5, 13.5}, {4.5, 7.5}, {15.5, 7.5}, {12.5, 13.5}});
    // Without this the open curve of the arrow would be filled with yellow.
    p.setBrush(Qt::NoBrush);
    QPainterPath arrow;
    arrow.moveTo(8.5, 4.5);
    arrow.cubicTo(9.5, 1.0, 13.0, 0.5, 14.5, 3.5);
    p.drawPath(arrow);
    // The middle point is where the curve ends, so the head sits on its tip.
    p.drawPolyline(QPolygonF{{12.5, 3.0}, {14.5, 3.5}, {15.0, 1.5}});
}

void Save(QPainter& p)
{
    p.setPen(Ink());
    p.setBrush(kNavy);
    p.drawPolygon(QPolygonF{{1.5, 1.5}, {12.5, 1.5}, {14.5, 3.5}, {14.5, 13.5}, {1.5, 13.5}});
    p.setBrush(kPaper);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setBrush(kLightGrey);
    p.drawRect(QRectF(4.5, 9.5, 7, 4));
    // fillRect draws no outline, unlike the rectangles before it.
    p.fillRect(QRectF(9, 2.5, 1.5, 3), kInk);
}

void Cut(QPainter& p)
{
    p.setPen(Ink(1.2));
    // The blades cross at (8, 6.3). Each ends about 2.24 from the centre of the opposite handle,
    // just inside its radius of 2.3, so they join.
    p.drawLine(QPointF(5.0, 1.5), QPointF(10.0, 9.5));
    p.drawLine(QPointF(11.0, 1.5), QPointF(6.0, 9.5));
    p.setPen(QPen(kNavy, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(5.0, 11.5), 2.3, 2.3);
    p.drawEllipse(QPointF(11.0, 11.5), 2.3, 2.3);
}

void Copy(QPainter& p)
{
    Page(p, 1.5, 1.5, 7, 9, 2);
    TextLines(p, 3, 5, 4, 2);
    Page(p, 7.5, 4.5, 7, 9, 2);
    TextLines(p, 9, 8, 4, 3);
}

void Paste(QPainter& p)
{
    p.setPen(Ink());
    p.setBrush(QColor(0xa0, 0x72, 0x3c));
    p.drawRoundedRect(QRectF(1.5, 2.5, 10, 11), 1, 1);
    p.setBrush(kLightGrey);
    p.drawRoundedRect(QRectF(4.0, 1.0, 5, 3), 1, 1);
    // Drawn after the board and clip, so the page overlaps the board's lower right corner.
    Page(p, 7.5, 5.5, 7, 8, 2);
    TextLines(p, 9, 9, 4, 2);
}

void Print(QPainter& p)
{
    p.setPen(Ink());
    p.setBrush(kPaper);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setBrush(kGrey);
    p.drawRoundedRect(QRectF(1.5, 6.5, 13, 5), 1, 1);
    // The lower sheet comes after the body, so it seems to come out of its front.
    p.setBrush(kPaper);
    p.drawRect(QRectF(4.5, 9.5, 7, 4));
    p.fillRect(QRectF(11.5, 7.5, 2, 1.2), kYellow);
}

void About(QPainter& p)
{
    p.setPen(QPen(kNavy, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath mark;
    mark.moveTo(4.8, 5.0);
    mark.cubicTo(4.8, 0.8, 11.2, 0.8, 11.2, 5.0);
    mark.cubicTo(11.2, 7.6, 8.0, 7.4, 8.0, 10.0);
    p.drawPath(mark);
    // The outline is off, since a pen 2.2 wide would make the dot 1.1 larger all round.
    p.setPen(Qt::NoPen);
    p.setBrush(kNavy);
    p.drawEllipse(QPointF(8.0, 13.0), 1.3, 1.3);
}

void Image(QPainter& p)
{
    p.setPen(Ink());
    p.setBrush(kNavy);
    p.drawRect(QRectF(0.5, 1.5, 15, 12));
    p.setPen(Qt::NoPen);
    p.setBrush(kGrey);
    // The frame's line covers 0 to 1 on the left and 13 to 14 at the bottom, so this shape from 1
    // to 15, with its base at 13, just fills the space inside.
    p.drawPolygon(QPolygonF{{1, 13}, {6, 6}, {9, 10}, {11, 8}, {15, 13}});
    p.setBrush(kYellow);
    p.drawEllipse(QPointF(12.0, 4.5), 1.6, 1.6);
}

// The satellite in a 32 by 32 square: body, two solar panels, an antenna
// and the star it looks at.
void Satellite(QPainter& p)
{
    // The mast and struts end at the edges of the body, which spans 12 to 20 both ways and is
    // painted over their ends.
    p.setPen(Ink(1.5));
    p.drawLine(QPointF(16, 4), QPointF(16, 12));
    p.drawLine(QPointF(16, 20), QPointF(16, 24));
    p.drawLine(QPointF(10, 16), QPointF(12, 16));
    p.drawLine(QPointF(20, 16), QPointF(22, 16));
    p.setPen(QPen(kRed, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(13.5, 4), QPointF(18.5, 4));
    p.setPen(Ink(1.5));
    p.setBrush(kGrey);
    p.drawRoundedRect(QRectF(12, 12, 8, 8), 1, 1);
    // The left edges of the two panels. With a width of 8 they end at 9.5 and 30.5, mirrored about
    // the centre at 16.
    for (double x : {1.5, 22.5}) {
        p.setBrush(kNavy);
        p.drawRect(QRectF(x, 13, 8, 6));
        p.setPen(QPen(kPaper, 1));
        for (double dx : {2.75, 5.25})
            p.drawLine(QPointF(x + dx, 14), QPointF(x + dx, 18));
        // The dividers changed the pen, and the next panel needs its dark outline again.
        p.setPen(Ink(1.5));
    }
    QPainterPath star;
    const QPointF c(16, 27.5);
    for (int i = 0; i < 8; ++i) {
        // Alternating radii at steps of 45 degrees give a star with four points. Point 0 is
        // straight up at (16, 24.1), point 2 to the right at (19.4, 27.5); the cosine is
        // subtracted because y grows downwards.
        const double r = i % 2 ? 1.2 : 3.4;
        const double a = i * 3.14159265 / 4;
        const QPointF pt(c.x() + r * std::sin(a), c.y() - r * std::cos(a));
        i == 0 ? star.moveTo(pt) : star.lineTo(pt);
    }
    star.closeSubpath();
    p.setPen(QPen(kYellow.darker(130), 0.6));
    p.setBrush(kYellow);
    p.drawPath(star);
}

QImage Canvas(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before anything is painted.
    image.fill(Qt::transparent);
    return image;
}

bool Write(const QImage& image, const QString& path)
{
    // The file format follows from the suffix of the path. A failure is reported and returned,
    // leaving the caller free to go on with the other pictures.
    if (image.save(path))
        return true;
    std::fprintf(stderr, "draw_pictures: cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // Without an argument the pictures go to the current folder. The folder must exist, as it is
    // not created here.
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    // The position in this list is the position in the strip, from New at cell 0 to Image at cell
    // 8.
    const std::vector<std::function<void(QPainter&)>> strip = {New, Open, Save, Cut, Copy, Paste, Print, About, Image};
    bool ok = true;
    for (int scale : {2}) {
        // Cells measure 16 by 15 units, so nine of them at scale 2 give 288 by 30 pixels.
        QImage image = Canvas(16 * scale * static_cast<int>(strip.size()), 15 * scale);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        for (std::size_t i = 0; i < strip.size(); ++i) {
            p.save();
            // Scaling comes first, so the shift is in units: cell 3 starts at 48 units, which is
            // pixel 96. The save and restore around it stop shifts, pens and brushes from carrying
            // over to the next cell.
            p.scale(scale, scale);
            p.translate(16.0 * static_cast<double>(i), 0);
            strip[i](p);
            p.restore();
        }
        // The painter must let go of the image before it is saved.
        p.end();
        // Write runs whatever ok holds, so one failure does not stop the rest but still decides
        // the exit code.
        ok &= Write(image, out.filePath(QStringLiteral("toolbar@%1x.png").arg(scale)));
    }
    for (int size : {16, 32, 48, 64, 128, 256}) {
        QImage image = Canvas(size, size);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // Satellite draws in a square of 32 units, so size 16 scales by 0.5 and 256 by 8. Line
        // widths scale along: the 1.5 pen is 0.75 pixels wide in the smallest icon.
        p.scale(size / 32.0, size / 32.0);
        Satellite(p);
        p.end();
        ok &= Write(image, out.filePath(QStringLiteral("nobrel-%1.png").arg(size)));
    }
    return ok ? 0 : 1;
}
