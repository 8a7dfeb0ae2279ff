// Draws the program's icons, splash image and logo into <out>/icons/ at build
// time: the tool-bar images, the editors' images under both "simple/" (the
// main window's names) and "Simple/" (the dialogues' names), "splash.png".
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>
#include <functional>

namespace {

// At namespace scope, so the drawing lambdas below can use both colours without capturing them.
const QColor kInk(40, 48, 64);
const QColor kAccent(32, 120, 200);

using Draw = std::function<void(QPainter&, double)>; // s = side length

// Callers pass the width as a fraction of the side length, so strokes scale with the image. Round
// caps reach half a width beyond each end point, which also closes the corners where separate
// lines meet.
QPen pen(const QColor& c, double w)
{
    QPen p(c, w);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

void letters(QPainter& p, double s, const QString& text, const QColor& c)
{
    QFont f(QStringLiteral("Sans"));
    f.setBold(true);
    // Longer texts get a smaller font to fit the square: at side 32, "L" is 22 pixels high, "HQ"
    // 16 and "FPS" 12.
    f.setPixelSize(int(s * (text.size() > 2 ? 0.38 : text.size() > 1 ? 0.5 : 0.7)));
    p.setFont(f);
    p.setPen(c);
    p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, text);
}

void disc(QPainter& p, double s, const QColor& c)
{
    // The gradient's centre lies up and left of the disc's, which gives a highlight there. Beyond
    // the gradient's radius the last colour simply continues.
    QRadialGradient g(s * 0.4, s * 0.4, s * 0.5);
    g.setColorAt(0, c.lighter(160));
    g.setColorAt(1, c);
    p.setBrush(g);
    p.setPen(pen(c.darker(150), s / 24));
    p.drawEllipse(QRectF(s * 0.12, s * 0.12, s * 0.76, s * 0.76));
}

void cube(QPainter& p, double s, const QColor& c)
{
    p.setPen(pen(c, s / 16));
    p.setBrush(Qt::NoBrush);
    // The front square runs from 0.2 to 0.78 of the side across and from 0.36 to 0.94 down, since
    // b - a + d = 0.58. The lines after it add the visible top and right edges. The painter keeps
    // this pen and an empty brush, so a caller that draws on must set its own.
    const double a = s * 0.2, b = s * 0.62, d = s * 0.16;
    p.drawRect(QRectF(a, a + d, b - a + d, b - a + d));
    p.drawLine(QPointF(a, a + d), QPointF(a + d, a));
    p.drawLine(QPointF(b + d, a + d), QPointF(b + 2 * d, a));
    p.drawLine(QPointF(a + d, a), QPointF(b + 2 * d, a));
    p.drawLine(QPointF(b + 2 * d, a), QPointF(b + 2 * d, b));
    p.drawLine(QPointF(b + d, b + 2 * d), QPointF(b + 2 * d, b));
}

// Paints one image and writes it, creating its folder first. The path must contain a slash,
// because the part before the last one is taken as the folder. The drawing is given only the width
// as its side length, so it fits when w and h are equal. A failed write is reported and the run
// continues.
void save(const QString& path, int w, int h, const Draw& draw)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared before anything is blended onto it.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, w);
    // Painting is finished before the image is read for saving.
    p.end();
    QDir().mkpath(path.left(path.lastIndexOf('/')));
    if (!img.save(path))
        std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(path));
}

// The editor images: one drawing each, saved under both directory names.
void editorIcons(const QString& dir)
{
    const struct
    {
        // Without extension, as the saving loop adds ".png". The drawings use fractions of the
        // side s, with y growing downward.
        const char* name;
        Draw draw;
    } icons[] = {
        {"load", [](QPainter& p, double s) {
             p.setPen(pen(kInk, s / 20));
             p.setBrush(QColor(250, 210, 90));
             p.drawRect(QRectF(s * 0.12, s * 0.3, s * 0.76, s * 0.52));
             p.setPen(pen(kAccent, s / 12));
             // The shaft and both strokes of the head end at the same point (0.5, 0.6), where
             // their round caps merge into a tip.
             p.drawLine(QPointF(s * 0.5, s * 0.1), QPointF(s * 0.5, s * 0.6));
             p.drawLine(QPointF(s * 0.32, s * 0.42), QPointF(s * 0.5, s * 0.6));
             p.drawLine(QPointF(s * 0.68, s * 0.42), QPointF(s * 0.5, s * 0.6));
         }},
        {"save", [](QPainter& p, double s) {
             p.setPen(pen(kInk, s / 20));
             p.setBrush(kAccent);
             p.drawRoundedRect(QRectF(s * 0.14, s * 0.14, s * 0.72, s * 0.72), s * 0.06, s * 0.06);
             p.setBrush(Qt::white);
             p.drawRect(QRectF(s * 0.28, s * 0.14, s * 0.44, s * 0.26));
             p.drawRect(QRectF(s * 0.26, s * 0.56, s * 0.48, s * 0.3));
         }},
        {"spanner", [](QPainter& p, double s) {
             // The handle comes first so that the head covers its upper end; the white circle, set
             // off to the upper right, then cuts the jaw into the head.
             p.setPen(pen(kInk, s / 7));
             p.drawLine(QPointF(s * 0.28, s * 0.72), QPointF(s * 0.62, s * 0.38));
             p.setPen(pen(kInk, s / 16));
             p.setBrush(QColor(180, 190, 200));
             p.drawEllipse(QPointF(s * 0.66, s * 0.34), s * 0.18, s * 0.18);
             p.setBrush(Qt::white);
             p.drawEllipse(QPointF(s * 0.72, s * 0.28), s * 0.07, s * 0.07);
         }},
        {"surface", [](QPainter& p, double s) {
             QPainterPath path;
             path.moveTo(s * 0.1, s * 0.7);
             // The upper edge is a wave from left to right; the lines after it close the shape
             // along 0.85, so the fill lies below the wave.
             path.cubicTo(s * 0.3, s * 0.2, s * 0.6, s * 0.9, s * 0.9, s * 0.35);
             path.lineTo(s * 0.9, s * 0.85);
             path.lineTo(s * 0.1, s * 0.85);
             path.closeSubpath();
             p.setPen(pen(kInk, s / 20));
             p.setBrush(QColor(90, 190, 120));
             p.drawPath(path);
         }},
        {"cut", [](QPainter& p, double s) {
             cube(p, s, kInk);
             // The pen is set after the cube, which leaves its own behind, and the cut lies on
             // top.
             p.setPen(pen(QColor(220, 60, 60), s / 14));
             p.drawLine(QPointF(s * 0.1, s * 0.9), QPointF(s * 0.9, s * 0.1));
         }},
        {"function", [](QPainter& p, double s) {
             p.setPen(pen(kInk, s / 20));
             p.drawLine(QPointF(s * 0.12, s * 0.88), QPointF(s * 0.88, s * 0.88));
             p.drawLine(QPointF(s * 0.12, s * 0.88), QPointF(s * 0.12, s * 0.12));
             QPainterPath path;
             path.moveTo(s * 0.14, s * 0.84);
             // Each control point is level with its nearer end, so the curve leaves and arrives
             // flat, like an S-shaped transfer curve.
             path.cubicTo(s * 0.45, s * 0.84, s * 0.5, s * 0.16, s * 0.86, s * 0.16);
             p.setPen(pen(QColor(220, 60, 60), s / 12));
             p.drawPath(path);
         }},
        {"light", [](QPainter& p, double s) {
             p.setPen(pen(QColor(230, 160, 20), s / 16));
             for (int i = 0; i < 8; ++i) {
                 // Saving and restoring the painter for each ray keeps the moves and turns from
                 // adding up. Eight steps of 45 degrees complete the circle.
                 p.save();
                 p.translate(s * 0.5, s * 0.5);
                 p.rotate(i * 45);
                 p.drawLine(QPointF(0, s * 0.3), QPointF(0, s * 0.44));
                 p.restore();
             }
             // A disc of side 0.7 moved by 0.15 is centred in the image again. Its radius is 0.38
             // * 0.7 = 0.266, just inside the rays' start at 0.3. The shift need not be undone,
             // since the painter ends after this drawing.
             p.translate(s * 0.15, s * 0.15);
             disc(p, s * 0.7, QColor(250, 200, 40));
         }},
        {"movie", [](QPainter& p, double s) {
             p.setPen(pen(kInk, s / 20));
             p.setBrush(QColor(60, 60, 70));
             p.drawRect(QRectF(s * 0.1, s * 0.2, s * 0.8, s * 0.6));
             p.setBrush(Qt::white);
             for (int i = 0; i < 4; ++i) {
                 // The holes start at 0.16, 0.35, 0.54 and 0.73, so the last ends at 0.83, inside
                 // the frame's edge at 0.9.
                 p.drawRect(QRectF(s * (0.16 + i * 0.19), s * 0.24, s * 0.1, s * 0.08));
                 p.drawRect(QRectF(s * (0.16 + i * 0.19), s * 0.68, s * 0.1, s * 0.08));
             }
             p.setBrush(kAccent);
             p.drawRect(QRectF(s * 0.2, s * 0.38, s * 0.6, s * 0.24));
         }},
        {"ruler", [](QPainter& p, double s) {
             p.save();
             // With the origin in the middle, the ruler turns about its own centre; the negative
             // angle turns it counter-clockwise.
             p.translate(s * 0.5, s * 0.5);
             p.rotate(-35);
             p.setPen(pen(kInk, s / 24));
             p.setBrush(QColor(240, 220, 140));
             p.drawRect(QRectF(-s * 0.42, -s * 0.12, s * 0.84, s * 0.24));
             // The length 0.84 divided by 8 gives the spacing of 0.105, and the two ends get no
             // mark. Odd marks are 0.10 long and even ones 0.16, as they run past the centre line
             // to 0.04.
             for (int i = 1; i < 8; ++i)
                 p.drawLine(QPointF(-s * 0.42 + i * s * 0.105, -s * 0.12),
                            QPointF(-s * 0.42 + i * s * 0.105, -s * (i % 2 ? 0.02 : -0.04)));
             p.restore();
         }},
        {"filter", [](QPainter& p, double s) {
             QPainterPath path;
             path.moveTo(s * 0.12, s * 0.16);
             path.lineTo(s * 0.88, s * 0.16);
             path.lineTo(s * 0.58, s * 0.52);
             // The spout's right side ends at 0.86 and its left at 0.78, which gives it a slanted
             // mouth.
             path.lineTo(s * 0.58, s * 0.86);
             path.lineTo(s * 0.42, s * 0.78);
             path.lineTo(s * 0.42, s * 0.52);
             path.closeSubpath();
             p.setPen(pen(kInk, s / 20));
             p.setBrush(kAccent);
             p.drawPath(path);
         }},
    };
    // Ten drawings give twenty files. Where the file system ignores case, both folders are one and
    // the second write repeats the same image.
    for (const auto& icon : icons)
        for (const char* sub : {"simple", "Simple"})
            save(dir + "/" + sub + "/" + icon.name + ".png", 48, 48, icon.draw);
}

// The small tool-bar images.
void buttonIcons(const QString& dir)
{
    // Both helpers return a drawing that outlives the call, so it captures its values by copy; a
    // reference to a parameter would dangle. The text pointer stays valid because string literals
    // are passed.
    auto text = [](const char* t, QColor c) { return [t, c](QPainter& p, double s) { letters(p, s, t, c); }; };
    auto ball = [](QColor c) { return [c](QPainter& p, double s) { disc(p, s, c); }; };
    const struct
    {
        const char* name;
        Draw draw;
    } icons[] = {
        {"HQ.png", text("HQ", QColor(20, 130, 40))},
        {"mq.png", text("MQ", QColor(200, 130, 20))},
        {"lq.png", text("LQ", QColor(200, 40, 40))},
        {"bb.png", [](QPainter& p, double s) { cube(p, s, kInk); }},
        {"l.png", text("L", kInk)},
        {"a.png", [](QPainter& p, double s) {
             // The three axes share the origin (0.2, 0.8); the blue one is drawn last and covers
             // the others there.
             p.setPen(pen(QColor(220, 40, 40), s / 10));
             p.drawLine(QPointF(s * 0.2, s * 0.8), QPointF(s * 0.85, s * 0.8));
             p.setPen(pen(QColor(30, 160, 40), s / 10));
             p.drawLine(QPointF(s * 0.2, s * 0.8), QPointF(s * 0.2, s * 0.15));
             p.setPen(pen(QColor(40, 80, 220), s / 10));
             p.drawLine(QPointF(s * 0.2, s * 0.8), QPointF(s * 0.6, s * 0.4));
         }},
        {"c.png", [](QPainter& p, double s) {
             p.setPen(pen(kInk, s / 10));
             p.drawLine(QPointF(s * 0.5, s * 0.12), QPointF(s * 0.5, s * 0.88));
             p.drawLine(QPointF(s * 0.12, s * 0.5), QPointF(s * 0.88, s * 0.5));
         }},
        {"scalebar.png", [](QPainter& p, double s) {
             p.setPen(pen(kInk, s / 8));
             p.drawLine(QPointF(s * 0.12, s * 0.62), QPointF(s * 0.88, s * 0.62));
             p.drawLine(QPointF(s * 0.12, s * 0.4), QPointF(s * 0.12, s * 0.75));
             p.drawLine(QPointF(s * 0.88, s * 0.4), QPointF(s * 0.88, s * 0.75));
         }},
        {"fps.png", text("FPS", kInk)},
        {"I.png", text("I", kInk)},
        {"red.png", ball(QColor(220, 40, 40))},
        {"green.png", ball(QColor(40, 180, 60))},
        {"blue.png", ball(QColor(40, 80, 220))},
        {"s.png", text("S", QColor(40, 150, 90))},
        {"mip.png", text("MIP", kInk)},
        {"bg.png", [](QPainter& p, double s) {
             p.setPen(pen(kInk, s / 16));
             p.setBrush(Qt::black);
             p.drawRect(QRectF(s * 0.1, s * 0.1, s * 0.5, s * 0.5));
             // The white square is drawn second, so it hides the corner where the two overlap.
             p.setBrush(Qt::white);
             p.drawRect(QRectF(s * 0.4, s * 0.4, s * 0.5, s * 0.5));
         }},
        {"info.png", text("i", kAccent)},
        {"3D.png", text("3D", kAccent)},
        {"view.png", [](QPainter& p, double s) {
             p.setPen(pen(kInk, s / 14));
             p.setBrush(Qt::white);
             p.drawEllipse(QRectF(s * 0.1, s * 0.3, s * 0.8, s * 0.4));
             p.setBrush(kAccent);
             p.drawEllipse(QPointF(s * 0.5, s * 0.5), s * 0.14, s * 0.14);
         }},
        {"onoff.png", [](QPainter& p, double s) {
             p.setPen(pen(kInk, s / 10));
             // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three
             // o'clock. The arc starts at 120 and spans 300 degrees, ending at 60, which leaves a
             // gap at the top for the vertical stroke.
             p.drawArc(QRectF(s * 0.18, s * 0.2, s * 0.64, s * 0.64), 120 * 16, 300 * 16);
             p.drawLine(QPointF(s * 0.5, s * 0.1), QPointF(s * 0.5, s * 0.46));
         }},
        {"quality.png", [](QPainter& p, double s) {
             p.setPen(Qt::NoPen);
             for (int i = 0; i < 3; ++i) {
                 p.setBrush(QColor(40 + 70 * i, 140, 220 - 60 * i));
                 // The top rises by as much as the height grows, so the bars share a base line:
                 // 0.6 + 0.28, 0.38 + 0.5 and 0.16 + 0.72 are each 0.88.
                 p.drawRect(QRectF(s * (0.14 + i * 0.26), s * (0.6 - i * 0.22), s * 0.2, s * (0.28 + i * 0.22)));
             }
         }},
        {"config.png", [](QPainter& p, double s) { letters(p, s, "3D", QColor(200, 40, 40)); }},
        {"Lights.png", [](QPainter& p, double s) {
             // Partial opacity lets the circles mix where they overlap.
             p.setOpacity(0.8);
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(230, 40, 40));
             p.drawEllipse(QPointF(s * 0.38, s * 0.38), s * 0.26, s * 0.26);
             p.setBrush(QColor(40, 190, 60));
             p.drawEllipse(QPointF(s * 0.62, s * 0.38), s * 0.26, s * 0.26);
             p.setBrush(QColor(40, 80, 230));
             p.drawEllipse(QPointF(s * 0.5, s * 0.62), s * 0.26, s * 0.26);
         }},
    };
    // Names in this table already carry their extension, and the images go straight into the icon
    // folder.
    for (const auto& icon : icons)
        save(dir + "/" + icon.name, 32, 32, icon.draw);
}

void fileIcons(const QString& dir)
{
    // Declared as Draw and not auto, so that both pairs in the loop below have one type; two
    // lambdas would have two, and the braced list would not compile.
    const Draw open = [](QPainter& p, double s) {
        p.setPen(pen(kInk, 1.5));
        p.setBrush(QColor(250, 210, 90));
        p.drawRect(QRectF(s * 0.1, s * 0.3, s * 0.8, s * 0.55));
    };
    const Draw store = [](QPainter& p, double s) {
        p.setPen(pen(kInk, 1.5));
        p.setBrush(kAccent);
        p.drawRect(QRectF(s * 0.15, s * 0.15, s * 0.7, s * 0.7));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.3, s * 0.15, s * 0.4, s * 0.25));
    };
    for (const auto& [name, draw] : {std::pair{"fileopen.xpm", open}, std::pair{"filesave.xpm", store}}) {
        // Antialiasing stays off, so no edge pixel is partly transparent; XPM can only store a
        // pixel as a colour or as fully transparent.
        QImage img(22, 22, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        draw(p, 22);
        p.end();
        img.save(dir + "/" + name, "XPM");
    }
}

void splash(const QString& dir)
{
    const int w = 480, h = 270;
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(12, 16, 28));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const struct
    {
        // Centre and radius in pixels of the 480 x 270 image, not fractions as in the icons.
        double x, y, r;
        QColor c;
    } cells[] = {{90, 90, 46, QColor(220, 60, 60)},  {170, 170, 38, QColor(60, 200, 90)},
                 {380, 80, 40, QColor(70, 110, 240)}, {320, 200, 30, QColor(220, 60, 60)},
                 {60, 210, 28, QColor(70, 110, 240)}, {420, 200, 34, QColor(60, 200, 90)}};
    for (const auto& c : cells) {
        QRadialGradient g(c.x, c.y, c.r);
        g.setColorAt(0, c.c.lighter(150));
        g.setColorAt(0.7, c.c);
        // The rim keeps the cell's colour but has alpha 0, so the cell fades into the background.
        // With radius 46, the fade starts at about 32 pixels from the centre.
        g.setColorAt(1, QColor(c.c.red(), c.c.green(), c.c.blue(), 0));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(QPointF(c.x, c.y), c.r, c.r);
    }
    QFont f(QStringLiteral("Sans"));
    f.setBold(true);
    f.setPixelSize(34);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, w, h), Qt::AlignCenter, QStringLiteral("Kestrava Viewer"));
    f.setBold(false);
    f.setPixelSize(16);
    // The painter holds its own copy of the font, so each change to f takes effect only when it is
    // set again.
    p.setFont(f);
    // The box runs from 153 to 183, below the title, which is centred at 135.
    p.drawText(QRectF(0, h * 0.5 + 18, w, 30), Qt::AlignCenter, QStringLiteral("v2.04  -  volumes of the microscope"));
    p.end();
    img.save(dir + "/splash.png");

    QImage logo(160, 32, QImage::Format_RGB32);
    logo.fill(Qt::white);
    QPainter l(&logo);
    l.setRenderHint(QPainter::Antialiasing);
    // f still has the subtitle's weight and size, so both are set anew for the logo.
    f.setBold(true);
    f.setPixelSize(18);
    l.setFont(f);
    l.setPen(kAccent);
    l.drawText(QRectF(0, 0, 160, 32), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Kestrava  "));
    l.end();
    logo.save(dir + "/kestrava_logo.png");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icons <output folder>\n");
        return 2;
    }
    // Must come before the application object, which loads its platform plugin when constructed;
    // "offscreen" lets the tool run without a display. The object itself is needed for drawing
    // text.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString dir = QString::fromLocal8Bit(argv[1]) + "/icons";
    // fileIcons and splash write directly without creating a folder, so it has to exist before
    // they run.
    QDir().mkpath(dir);
    editorIcons(dir);
    buttonIcons(dir);
    fileIcons(dir);
    splash(dir);
    return 0;
}
