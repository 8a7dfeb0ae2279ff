// The end-to-end tests' eye: saves the whole X screen as a PNG
// (`screen_grab grab out.png`), or looks at saved screenshots:
//   count in.png x y w h     "red green blue": pixels of the rectangle whose
//                            channel is bright and clearly above the other two
//   lit in.png x y w h       "lit sum": pixels brighter than the black
//                            background, and the sum of their channels / 1000
//   diff a.png b.png x y w h pixels of the rectangle that differ clearly
//   find in.png icon.png     "x y": centre of the place that best matches the
//                            opaque pixels of the icon (a tool-bar button)
//   box in.png r g b x y w h "x y w h": the rectangle of the rows and columns
//                            that are mostly of exactly that colour
//   size in.png              "w h" of an image file (fails when it is none)
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

QImage load(const char* path)
{
    return QImage(QString::fromLocal8Bit(path)).convertToFormat(QImage::Format_RGB32);
}

struct Rect
{
    int x0, y0, x1, y1; // clipped to the image, exclusive ends
};

Rect clip(const QImage& img, char** a)
{
    const int x = std::atoi(a[0]), y = std::atoi(a[1]), w = std::atoi(a[2]), h = std::atoi(a[3]);
    return {std::max(0, x), std::max(0, y), std::min(img.width(), x + w), std::min(img.height(), y + h)};
}

int channelGap(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// Best place of the icon's opaque pixels: the least summed difference,
// stopping a candidate as soon as it is worse than the best so far.
int findIcon(const QImage& shot, const char* iconPath)
{
    const QImage icon = QImage(QString::fromLocal8Bit(iconPath)).convertToFormat(QImage::Format_ARGB32);
    if (icon.isNull() || shot.isNull())
        return 1;
    struct Px
    {
        int x, y;
        QRgb c;
    };
    std::vector<Px> opaque;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            if (qAlpha(icon.pixel(x, y)) >= 250)
                opaque.push_back({x, y, icon.pixel(x, y)});
    if (opaque.empty())
        return 1;
    long best = LONG_MAX;
    int bx = -1, by = -1;
    for (int y = 0; y + icon.height() <= shot.height(); ++y)
        for (int x = 0; x + icon.width() <= shot.width(); ++x) {
            long cost = 0;
            for (const Px& p : opaque) {
                const QRgb s = reinterpret_cast<const QRgb*>(shot.constScanLine(y + p.y))[x + p.x];
                cost += std::abs(qRed(s) - qRed(p.c)) + std::abs(qGreen(s) - qGreen(p.c)) +
                        std::abs(qBlue(s) - qBlue(p.c));
                if (cost >= best)
                    break;
            }
            if (cost < best) {
                best = cost;
                bx = x;
                by = y;
            }
        }
    // More than 24 per channel on average is no match.
    if (best > long(opaque.size()) * 72)
        return 1;
    std::printf("%d %d\n", bx + icon.width() / 2, by + icon.height() / 2);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && QByteArray(argv[1]) == "grab") {
        QGuiApplication app(argc, argv);
        QScreen* screen = QGuiApplication::primaryScreen();
        const QPixmap shot = screen ? screen->grabWindow(0) : QPixmap();
        return !shot.isNull() && shot.save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
    }
    if (argc == 7 && QByteArray(argv[1]) == "count") {
        const QImage img = QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
        if (img.isNull())
            return 1;
        const int x0 = std::atoi(argv[3]), y0 = std::atoi(argv[4]), w = std::atoi(argv[5]), h = std::atoi(argv[6]);
        long counts[3] = {0, 0, 0};
        for (int y = std::max(0, y0); y < std::min(img.height(), y0 + h); ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = std::max(0, x0); x < std::min(img.width(), x0 + w); ++x) {
                const int c[3] = {qRed(row[x]), qGreen(row[x]), qBlue(row[x])};
                for (int k = 0; k < 3; ++k)
                    if (c[k] > 60 && c[k] > c[(k + 1) % 3] + 30 && c[k] > c[(k + 2) % 3] + 30)
                        ++counts[k];
            }
        }
        std::printf("%ld %ld %ld\n", counts[0], counts[1], counts[2]);
        return 0;
    }
    if (argc == 7 && QByteArray(argv[1]) == "lit") {
        const QImage img = load(argv[2]);
        if (img.isNull())
            return 1;
        const Rect r = clip(img, argv + 3);
        long lit = 0, sum = 0;
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x) {
                const QRgb c = img.pixel(x, y);
                if (std::max({qRed(c), qGreen(c), qBlue(c)}) > 40) {
                    ++lit;
                    sum += qRed(c) + qGreen(c) + qBlue(c);
                }
            }
        std::printf("%ld %ld\n", lit, sum / 1000);
        return 0;
    }
    if (argc == 8 && QByteArray(argv[1]) == "diff") {
        const QImage a = load(argv[2]), b = load(argv[3]);
        if (a.isNull() || b.isNull() || a.size() != b.size())
            return 1;
        const Rect r = clip(a, argv + 4);
        long n = 0;
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x)
                n += channelGap(a.pixel(x, y), b.pixel(x, y)) > 32;
        std::printf("%ld\n", n);
        return 0;
    }
    if (argc == 4 && QByteArray(argv[1]) == "find")
        return findIcon(load(argv[2]), argv[3]);
    if (argc == 10 && QByteArray(argv[1]) == "box") {
        const QImage img = load(argv[2]);
        if (img.isNull())
            return 1;
        const QRgb want = qRgb(std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
        const Rect r = clip(img, argv + 6);
        if (r.x1 <= r.x0 || r.y1 <= r.y0)
            return 1;
        std::vector<int> rows(size_t(r.y1 - r.y0)), cols(size_t(r.x1 - r.x0));
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x)
                if ((img.pixel(x, y) & 0xffffff) == (want & 0xffffff)) {
                    ++rows[size_t(y - r.y0)];
                    ++cols[size_t(x - r.x0)];
                }
        // A row or column of the box holds at least half the best one's count.
        auto span = [](const std::vector<int>& v, int& lo, int& hi) {
            const int top = *std::max_element(v.begin(), v.end());
            lo = hi = -1;
            for (int i = 0; i < int(v.size()); ++i)
                if (top > 20 && v[size_t(i)] * 2 >= top) {
                    if (lo < 0)
                        lo = i;
                    hi = i;
                }
            return lo >= 0;
        };
        int ylo, yhi, xlo, xhi;
        if (!span(rows, ylo, yhi) || !span(cols, xlo, xhi))
            return 1;
        std::printf("%d %d %d %d\n", r.x0 + xlo, r.y0 + ylo, xhi - xlo + 1, yhi - ylo + 1);
        return 0;
    }
    if (argc == 3 && QByteArray(argv[1]) == "size") {
        const QImage img(QString::fromLocal8Bit(argv[2]));
        if (img.isNull())
            return 1;
        std::printf("%d %d\n", img.width(), img.height());
        return 0;
    }
    std::fprintf(stderr, "usage: screen_grab grab out.png | count|lit in.png x y w h | diff a.png b.png x y w h |"
                         " find in.png icon.png | box in.png r g b x y w h | size in.png\n");
    return 2;
}
