// Helper of the file-road end-to-end test: writes the volumes the viewer is
// started with (`volume_files write DIR`: DIR/cells.dat+raw, DIR/stack/*.png,
// DIR/deep/*.tif 16-bit; `volume_files ball DIR`: an 8-bit RGB TIFF stack of a
// ball, DIR/ball*.tif), and counts the pixels of a rectangle of a
// screenshot that differ from its most common colour, the background
// (`volume_files drawn shot.png x y w h`).
#include "VolumeFiles.h"

#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "write") {
        const QString dir = QString::fromLocal8Bit(argv[2]);
        const bool ok = !writeRawVolume(dir, QStringLiteral("cells")).isEmpty() &&
                        writePngStack(dir + QStringLiteral("/stack")) &&
                        writeTiff16Stack(dir + QStringLiteral("/deep"), 32, 32, 8);
        return ok ? 0 : 1;
    }
    if (argc == 3 && QByteArray(argv[1]) == "ball")
        return writeTiffBallStack(QString::fromLocal8Bit(argv[2]), 48, 48, 40, 17.0) ? 0 : 1;
    if (argc == 7 && QByteArray(argv[1]) == "drawn") {
        const QImage img = QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
        if (img.isNull())
            return 1;
        const int x0 = std::atoi(argv[3]), y0 = std::atoi(argv[4]), w = std::atoi(argv[5]), h = std::atoi(argv[6]);
        QHash<QRgb, long> counts;
        long total = 0;
        for (int y = std::max(0, y0); y < std::min(img.height(), y0 + h); ++y)
            for (int x = std::max(0, x0); x < std::min(img.width(), x0 + w); ++x) {
                ++counts[img.pixel(x, y)];
                ++total;
            }
        long most = 0;
        for (long n : counts)
            most = std::max(most, n);
        std::printf("%ld\n", total - most);
        return 0;
    }
    std::fprintf(stderr, "usage: volume_files write DIR | volume_files ball DIR | volume_files drawn shot.png x y w h\n");
    return 2;
}
