// Writes the seed corpora of the fuzz targets: small valid inputs of every
// kind each reader accepts, so fuzzing starts inside the decoders instead
// of at the file signature.
//   make_corpus <dir>   creates <dir>/raw_header, <dir>/tiff_stack and <dir>/image_server
#include <tiffio.h>

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

bool writeImageServerSeeds(const QString& dir); // image_server_corpus.cpp

namespace {

bool writeText(const std::string& path, const std::string& text)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

struct Tiff
{
    const char* name;
    int width, height, bits, samples, photometric;
    int compression = COMPRESSION_NONE;
    int tile = 0;
    int sampleFormat = SAMPLEFORMAT_UINT;
    int pages = 1;
};

bool writeTiff(const std::string& path, const Tiff& t)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return false;
    bool ok = true;
    for (int page = 0; page < t.pages && ok; ++page) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(t.width));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(t.height));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, std::uint16_t(t.bits));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(t.samples));
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, std::uint16_t(t.photometric));
        TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, std::uint16_t(t.sampleFormat));
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, std::uint16_t(t.compression));
        std::vector<std::uint16_t> map;
        if (t.photometric == PHOTOMETRIC_PALETTE) {
            const std::size_t n = std::size_t(1) << t.bits;
            map.resize(3 * n);
            for (std::size_t i = 0; i < map.size(); ++i)
                map[i] = std::uint16_t(i * 977u);
            TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data() + n, map.data() + 2 * n);
        }
        const std::size_t bytesPerPixel = std::size_t(t.samples) * std::size_t(t.bits) / 8;
        auto fillRow = [&](std::vector<unsigned char>& row, int y, int x0) {
            for (std::size_t i = 0; i < row.size(); ++i)
                row[i] = static_cast<unsigned char>((i + std::size_t(y) * 31 + std::size_t(x0) * bytesPerPixel) * 7);
        };
        if (t.tile) {
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, std::uint32_t(t.tile));
            TIFFSetField(tif, TIFFTAG_TILELENGTH, std::uint32_t(t.tile));
            std::vector<unsigned char> tile(std::size_t(TIFFTileSize(tif)));
            std::vector<unsigned char> row(std::size_t(TIFFTileRowSize(tif)));
            for (int ty = 0; ty < t.height && ok; ty += t.tile)
                for (int tx = 0; tx < t.width && ok; tx += t.tile) {
                    for (int y = 0; y < t.tile; ++y) {
                        fillRow(row, ty + y, tx);
                        std::memcpy(tile.data() + std::size_t(y) * row.size(), row.data(), row.size());
                    }
                    ok = TIFFWriteTile(tif, tile.data(), std::uint32_t(tx), std::uint32_t(ty), 0, 0) >= 0;
                }
        } else {
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, std::uint32_t(4));
            std::vector<unsigned char> row(std::size_t(TIFFScanlineSize(tif)));
            for (int y = 0; y < t.height && ok; ++y) {
                fillRow(row, y, 0);
                ok = TIFFWriteScanline(tif, row.data(), std::uint32_t(y), 0) >= 0;
            }
        }
        if (t.pages > 1)
            ok = ok && TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <dir>\n", argv[0]);
        return 2;
    }
    const std::string base = argv[1];
    const std::string raw = base + "/raw_header", tiff = base + "/tiff_stack";
    mkdir(base.c_str(), 0755);
    mkdir(raw.c_str(), 0755);
    mkdir(tiff.c_str(), 0755);
    const std::string server = base + "/image_server";
    mkdir(server.c_str(), 0755);
    bool ok = writeImageServerSeeds(QString::fromStdString(server));

    // Headers: every line kind, the number forms of %i and %f, line ends,
    // pieces longer than a line, a last line without its end.
    const std::pair<std::string, std::string> headers[] = {
        {"plain", "Resolution: 64 48 10\nChannels: 3\nFormat: UCHAR\nScale: 1\n\n"},
        {"one_channel", "Resolution: 64 48 10\nFormat: UCHAR\n"},
        {"channels_first", "Channels: 3\nResolution: 8 8 8\nScale: 0.5\n"},
        {"octal_hex", "Resolution: 010 0x10 -5\nChannels: 4\nScale: 2.33333e+00\n"},
        {"huge", "Resolution: 99999999999 2147483647 3\nChannels: 2\nScale: 1e40\n"},
        {"crlf", "Resolution: 3 4 5\r\nChannels: 1\r\nScale: .25\r\n"},
        {"no_last_end", "Resolution: 9 9 9\nScale: 2"},
        {"long_line", "Format: " + std::string(200, 'x') + "\nResolution: 1 2 3\n"},
        {"blank_runs", "Resolution:\t 5\t\t6   7\nChannels:   2\nScale:  -1.5\nS\nR\nC\n"},
    };
    for (const auto& h : headers)
        ok &= writeText(raw + "/" + h.first + ".dat", h.second);

    const Tiff tiffs[] = {
        {"grey8", 16, 12, 8, 1, PHOTOMETRIC_MINISBLACK},
        {"grey16", 16, 12, 16, 1, PHOTOMETRIC_MINISBLACK},
        {"rgb8", 16, 12, 8, 3, PHOTOMETRIC_RGB},
        {"rgba8", 8, 8, 8, 4, PHOTOMETRIC_RGB},
        {"palette8", 16, 12, 8, 1, PHOTOMETRIC_PALETTE},
        {"palette4", 16, 12, 4, 1, PHOTOMETRIC_PALETTE},
        {"bilevel", 16, 12, 1, 1, PHOTOMETRIC_MINISWHITE},
        {"tiled8", 32, 32, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE, 16},
        {"tiled16", 32, 32, 16, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, 16},
        {"lzw8", 16, 12, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW},
        {"lzw16", 16, 12, 16, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW},
        {"deflate8", 16, 12, 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE},
        {"deflate16", 16, 12, 16, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE},
        {"packbits8", 16, 12, 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_PACKBITS},
        {"float32", 8, 8, 32, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, 0, SAMPLEFORMAT_IEEEFP},
        {"rgb16", 8, 8, 16, 3, PHOTOMETRIC_RGB},
        {"two_pages", 8, 8, 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, 0, SAMPLEFORMAT_UINT, 2},
    };
    TIFFSetWarningHandler(nullptr);
    for (const Tiff& t : tiffs)
        if (!writeTiff(tiff + "/" + t.name + ".tif", t)) {
            std::fprintf(stderr, "could not write %s\n", t.name);
            ok = false;
        }
    return ok ? 0 : 1;
}
