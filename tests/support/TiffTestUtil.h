/*
 * Turns a layout description and a sample callback into TIFF files on disk, or returns the raw
 * bytes of a minimal TIFF. The file writers open a libtiff handle, pass it to writeTiffPage page
 * by page and close it whether or not the writing worked. For a page, the tags go in first, since
 * libtiff derives the buffer sizes from them; then rows are packed and written as tiles or
 * scanlines. handmadeTiff bypasses libtiff and leaves saving the bytes to its caller.
 */
#pragma once
// TIFF files for the reader tests: written through libtiff in any layout the
// tests need, or assembled byte by byte where libtiff would not write them
// (image data cut off while the directory stays readable).
#include <QByteArray>
#include <QFile>
#include <QString>

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

// The defaults give a 16 x 16 uncompressed 8-bit grey image in strips. Depths of 8, 16 and 32 bits
// are stored as whole units; other depths are packed bit by bit.
struct TiffSpec
{
    int width = 16, height = 16;
    int bits = 8, samples = 1;
    int photometric = PHOTOMETRIC_MINISBLACK;
    int sampleFormat = SAMPLEFORMAT_UINT;
    int tile = 0; // tile edge, 0 = strips
    int rowsPerStrip = 0; // 0 = libtiff's default
    int compression = COMPRESSION_NONE;
    std::vector<std::uint16_t> palette; // 3 x 2^bits entries for PHOTOMETRIC_PALETTE
};

// One page (directory) into an open file. sample(x, y, s) gives sample s of
// pixel (x, y); values are cut to the bit depth.
inline bool writeTiffPage(TIFF* tif, const TiffSpec& t, const std::function<std::uint32_t(int, int, int)>& sample)
{
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(t.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(t.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, std::uint16_t(t.bits));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(t.samples));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, std::uint16_t(t.photometric));
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, std::uint16_t(t.sampleFormat));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, std::uint16_t(t.compression));
    if (!t.palette.empty()) {
        // libtiff takes the colour map as three separate arrays, so the palette holds its red
        // entries first, then green, then blue. At 8 bits that is 768 entries and n is 256.
        const std::size_t n = t.palette.size() / 3;
        TIFFSetField(tif, TIFFTAG_COLORMAP, t.palette.data(), t.palette.data() + n, t.palette.data() + 2 * n);
    }
    // Packs one row of samples, most significant bit first.
    auto pack = [&](int y, int x0, int count, std::vector<unsigned char>& out) {
        // The bitwise branch below just ORs ones in, so bits of the previous row would survive
        // without this clearing. It also keeps the padding at the end of a row zero.
        std::fill(out.begin(), out.end(), 0);
        std::size_t bit = 0;
        for (int x = x0; x < x0 + count; ++x)
            for (int s = 0; s < t.samples; ++s) {
                // Tiles at the right and bottom may reach past the image; those pixels become 0
                // and sample is not called for them. With width 20 and tile 16, the second tile
                // covers x 16 to 31 and pads from 20 on.
                const std::uint32_t v = x < t.width && y < t.height ? sample(x, y, s) : 0;
                if (t.bits == 8) {
                    out[bit / 8] = static_cast<unsigned char>(v);
                } else if (t.bits == 16) {
                    // Samples wider than a byte are handed over in the host's byte order, as
                    // libtiff expects.
                    const std::uint16_t w = static_cast<std::uint16_t>(v);
                    std::memcpy(&out[bit / 8], &w, 2);
                } else if (t.bits == 32) {
                    std::memcpy(&out[bit / 8], &v, 4);
                } else {
                    // For a 4-bit sample 1010 starting at bit 4, the masks 0x08 and 0x02 are set,
                    // which fills the low half of the byte.
                    for (int b = t.bits - 1; b >= 0; --b, ++bit)
                        if (v >> b & 1)
                            out[bit / 8] |= static_cast<unsigned char>(0x80 >> (bit % 8));
                    // The loop has already advanced bit, so the addition below must be skipped.
                    continue;
                }
                bit += std::size_t(t.bits);
            }
    };
    bool ok = true;
    if (t.tile) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, std::uint32_t(t.tile));
        TIFFSetField(tif, TIFFTAG_TILELENGTH, std::uint32_t(t.tile));
        // Both sizes depend on the tile tags set just above.
        std::vector<unsigned char> tileBuf(std::size_t(TIFFTileSize(tif)));
        std::vector<unsigned char> row(std::size_t(TIFFTileRowSize(tif)));
        for (int ty = 0; ty < t.height && ok; ty += t.tile)
            for (int tx = 0; tx < t.width && ok; tx += t.tile) {
                for (int y = 0; y < t.tile; ++y) {
                    pack(ty + y, tx, t.tile, row);
                    std::memcpy(tileBuf.data() + std::size_t(y) * row.size(), row.data(), row.size());
                }
                // A tile is addressed by the pixel position of its top left corner, not by a tile
                // number.
                ok = TIFFWriteTile(tif, tileBuf.data(), std::uint32_t(tx), std::uint32_t(ty), 0, 0) >= 0;
            }
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP,
                     t.rowsPerStrip > 0 ? std::uint32_t(t.rowsPerStrip) : TIFFDefaultStripSize(tif, 0));
        std::vector<unsigned char> row(std::size_t(TIFFScanlineSize(tif)));
        for (int y = 0; y < t.height && ok; ++y) {
            pack(y, 0, t.width, row);
            ok = TIFFWriteScanline(tif, row.data(), std::uint32_t(y), 0) >= 0;
        }
    }
    return ok;
}

inline bool writeTiff(const QString& path, const TiffSpec& t,
                      const std::function<std::uint32_t(int, int, int)>& sample)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    const bool ok = writeTiffPage(tif, t, sample);
    TIFFClose(tif);
    return ok;
}

// pages pages of one layout in one file; sample(page, x, y, s).
inline bool writeTiffPages(const QString& path, const TiffSpec& t, int pages,
                           const std::function<std::uint32_t(int, int, int, int)>& sample)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    bool ok = true;
    for (int page = 0; page < pages && ok; ++page) {
        ok = writeTiffPage(tif, t, [&](int x, int y, int s) { return sample(page, x, y, s); });
        // This finishes the current page and starts the next. The last page is left to TIFFClose,
        // so three pages need two calls.
        if (ok && page + 1 < pages)
            ok = TIFFWriteDirectory(tif) != 0;
    }
    TIFFClose(tif);
    return ok;
}

// A little-endian grey TIFF with one uncompressed strip, the directory first
// and the strip after it; dataBytes may be fewer than the image needs.
inline QByteArray handmadeTiff(std::uint32_t width, std::uint32_t height, std::uint16_t bits,
                               const QByteArray& data, std::uint32_t declaredBytes)
{
    struct Entry
    {
        std::uint16_t tag, type;
        std::uint32_t count, value;
    };
    const std::uint16_t SHORT = 3, LONG = 4;
    const std::uint32_t entries = 9;
    // Header 8, entry count 2, nine entries of 12 and the next-directory offset 4: the strip
    // starts at byte 122.
    const std::uint32_t dataOffset = 8 + 2 + entries * 12 + 4;
    // TIFF wants the entries in ascending tag order. declaredBytes is written as given, without
    // comparing it with data.size(), so the directory can promise more than follows.
    const Entry e[entries] = {
        {256, LONG, 1, width},       {257, LONG, 1, height},         {258, SHORT, 1, bits},
        {259, SHORT, 1, 1},          {262, SHORT, 1, 1},             {273, LONG, 1, dataOffset},
        {277, SHORT, 1, 1},          {278, LONG, 1, height},         {279, LONG, 1, declaredBytes},
    };
    // The explicit length keeps the zero byte that ends the signature; without it the array would
    // stop after three bytes.
    QByteArray out("II*\0", 4);
    auto put16 = [&out](std::uint16_t v) { out.append(char(v & 0xff)).append(char(v >> 8)); };
    auto put32 = [&](std::uint32_t v) {
        put16(std::uint16_t(v & 0xffff));
        put16(std::uint16_t(v >> 16));
    };
    put32(8);
    put16(std::uint16_t(entries));
    for (const Entry& x : e) {
        put16(x.tag);
        put16(x.type);
        put32(x.count);
        // A SHORT occupies the first two bytes of the four-byte value field, and the rest is
        // padding.
        if (x.type == SHORT) {
            put16(std::uint16_t(x.value));
            put16(0);
        } else {
            put32(x.value);
        }
    }
    // A next-directory offset of zero ends the chain after this page.
    put32(0);
    out.append(data);
    return out;
}
