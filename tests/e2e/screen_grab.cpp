// The end-to-end test's eye: saves the whole X screen as a PNG
// (`screen_grab grab out.png`), or counts the pixels of a rectangle of a
// saved screenshot that carry a volume colour (`screen_grab count in.png x y w h`
// prints "red green blue" counts: pixels whose channel is bright and clearly
// above the other two).
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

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
    std::fprintf(stderr, "usage: screen_grab grab out.png | screen_grab count in.png x y w h\n");
    return 2;
}
