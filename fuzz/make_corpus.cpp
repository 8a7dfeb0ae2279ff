// Writes the seed corpora of the fuzz targets: small valid inputs of every
// kind each reader accepts, so fuzzing starts inside the decoders instead
// of at the file signature.
//   make_corpus <dir>   creates <dir>/raw_header, <dir>/tiff_stack and <dir>/image_server
#include "TiffTestUtil.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

// Returns false when a seed could not be written. The folder must already exist, since opening a
// file there does not create it.
bool writeImageServerSeeds(const QString& dir); // image_server_corpus.cpp

namespace {

// Writes the text byte for byte, so the "\r\n" and missing final line ends in the seeds survive;
// an existing file is replaced.
bool writeText(const std::string& path, const std::string& text)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The file is closed even after a short write, and the close counts too, because buffered
    // bytes may fail only when they are flushed.
    return std::fclose(f) == 0 && ok;
}

// One row of the seed table in main(). Rows are filled by position, so one that sets a late field
// must spell out those before it: "tiled8" gives its compression to reach the tile size.
struct Tiff
{
    const char* name;
    int width, height, bits, samples, photometric;
    int compression = COMPRESSION_NONE;
    int tile = 0;
    int sampleFormat = SAMPLEFORMAT_UINT;
    int pages = 1;
};

// The seeds' samples: byte i of row y holds (i + 31 y) * 7 whatever the
// sample size, so that every layout carries bytes that vary.
std::uint32_t seedSample(const TiffSpec& t, int x, int y, int s)
{
    // Offset of the sample in its row, in bits, with the samples of a pixel side by side: x = 5 at
    // one 4-bit sample gives bit 20.
    const std::size_t bit = (std::size_t(x) * std::size_t(t.samples) + std::size_t(s)) * std::size_t(t.bits);
    auto byte = [y](std::size_t i) { return static_cast<unsigned char>((i + std::size_t(y) * 31) * 7); };
    // Samples below 8 bits are packed from the high end of the byte. In row 0, byte 2 is 14
    // (0x0E): at 4 bits, x = 4 shifts by 4 and gives 0, x = 5 shifts by 0 and gives 14.
    if (t.bits < 8)
        return std::uint32_t(byte(bit / 8) >> (8 - bit % 8 - std::size_t(t.bits))) & ((1u << t.bits) - 1);
    // Room for one sample of at most 32 bits; a larger size would run past the array.
    unsigned char bytes[4] = {};
    for (int k = 0; k < t.bits / 8; ++k)
        bytes[k] = byte(bit / 8 + std::size_t(k));
    if (t.bits == 8)
        return bytes[0];
    // Copied in host byte order, so the number's bytes in memory are the pattern's own.
    if (t.bits == 16) {
        std::uint16_t v;
        std::memcpy(&v, bytes, 2);
        return v;
    }
    // For "float32" these are the raw bits of the float, not a number to convert.
    std::uint32_t v;
    std::memcpy(&v, bytes, 4);
    return v;
}

bool writeTiff(const std::string& path, const Tiff& t)
{
    TiffSpec spec;
    spec.width = t.width;
    spec.height = t.height;
    spec.bits = t.bits;
    spec.samples = t.samples;
    spec.photometric = t.photometric;
    spec.sampleFormat = t.sampleFormat;
    spec.tile = t.tile;
    spec.compression = t.compression;
    spec.rowsPerStrip = 4;
    // A palette has three channels of 2^bits entries: 48 values at 4 bits, 768 at 8. The values
    // wrap at 65536, so entry 68 is 66436 - 65536 = 900.
    if (t.photometric == PHOTOMETRIC_PALETTE) {
        spec.palette.resize(3 * (std::size_t(1) << t.bits));
        for (std::size_t i = 0; i < spec.palette.size(); ++i)
            spec.palette[i] = std::uint16_t(i * 977u);
    }
    // The lambda ignores its first argument, so samples depend only on position and both images of
    // "two_pages" are alike.
    return writeTiffPages(QString::fromStdString(path), spec, t.pages,
                          [&spec](int, int x, int y, int s) { return seedSample(spec, x, y, s); });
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
    // The parent comes first, as mkdir makes one level only. Results are ignored: an existing
    // folder will do, and a missing one shows up as failed writes.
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
    // The &= does not short-circuit, so one failure does not keep the other seeds from being
    // written.
    for (const auto& h : headers)
        ok &= writeText(raw + "/" + h.first + ".dat", h.second);

    // The tiled rows are 32 x 32 with tiles of 16, the step TIFF requires of tile sizes, which
    // makes four tiles each.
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
    // Exit status 1 means some seed is missing, 2 wrong usage.
    return ok ? 0 : 1;
}
