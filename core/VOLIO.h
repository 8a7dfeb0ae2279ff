#pragma once
// The volume reader and writer: RAW volumes (a ".dat" text header beside a
// headerless ".raw" voxel file), PNG/BMP/JPG and 8- or 16-bit TIFF slice
// stacks, the spacing, scale and pixel-size files read beside them, the
// resampling and padding that fit a volume into the texture-size limit, and
// the PNG slice export. Every operation works on `volume` (owned by the
// view), runs a pass over the whole volume under a Progress and reports
// failures as warnings through Feedback.
//
// A load that is refused (bad header, sizes the data model cannot hold, a
// channel of another size, unreadable files) leaves the loaded volume as it
// was; the loaders return false then. A RAW save writes through temporary
// files, so a cancelled or failed save leaves the old pair in place.
#include "VolumeData.h"

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <memory>
#include <vector>

class Progress;

// The in-memory form of a ".dat" header; lives for one load or one save.
class RawHeader
{
public:
    int width = 0, height = 0, depth = 0;
    int channels = 0; // bytes per voxel in the ".raw" file
    float scale = 1.0f;

    // Reads the header file (a regular file of at most InputFile::kTextLimit
    // bytes); false, with the cause in error, when it cannot be read.
    bool read(const QByteArray& path, QString* error = nullptr);
    // Reads a header from its text (the file reader above, fuzzing): every
    // line that ends with a line end, whole.
    void parse(const QByteArray& text);
    // Interprets one header line (dispatch on its first character).
    void parseLine(const char* line);

    // Stores scale and writes the header text to out; false on a write error.
    bool write(QIODevice& out, int width, int height, int depth, float scale);

    // Reads slice z (width x height voxels of `channels` bytes) from file into
    // buffer, a volume of destWidth x destHeight slices, centred. A file that
    // ends early repeats the last byte values read in the slice; slices past
    // the end read as 0. Counts histograms and seen/grey flags in the same pass.
    void read_slice(int z, std::FILE* file, unsigned char* buffer, int mode, int destWidth, int destHeight,
                    double hist[256][3], unsigned char& seenR, unsigned char& seenG, unsigned char& seenB,
                    int& sliceGrey);
    // Writes slice z of buffer with four bytes per voxel; false on a write error.
    bool write_slice(QIODevice& file, const unsigned char* buffer, int width, int height, int z);

private:
    std::vector<unsigned char> scratch; // one slice of the file
};

class VOLIO
{
public:
    unsigned char seenR = 0, seenG = 0, seenB = 0;
    std::unique_ptr<Progress> progress; // the operation running; null between operations
    float rawScale = 1.0f;
    VolumeData* volume = nullptr; // not owned
    int paddedWidth = 0, paddedHeight = 0, paddedDepth = 0;
    int offsetX = 0, offsetY = 0, offsetZ = 0;

    VOLIO();
    ~VOLIO();
    VOLIO(const VOLIO&) = delete;
    VOLIO& operator=(const VOLIO&) = delete;

    // RAW volumes. path names the ".dat" header; mode is a ChannelMode 1..4.
    bool load_RAW(const QString& path, int channelMode);
    bool save_RAW(const QString& name);

    // Image stacks. dir ends with '/' for loading and has none for saving.
    bool load_PNG(const QString& dir, int channelMode);
    bool load_TIFF(const QString& dir, int channelMode);
    bool save_PNG(const QString& dir);

    // Metadata beside a volume: "x", "y", "z" followed by a number.
    void read_voxelspacing(const QString& file);
    void read_voxelscale(const QString& file);
    // voxelScale from the first "*.log" of dir holding "Pixel Size (um)".
    void read_logfile(const QString& dir);

    // Stack padding: resizeFactor, maxRes, padded sizes and offsets from the
    // source dimensions and maxDims.
    void compute_resize();
    // Nearest-neighbour resampling of a RAW volume above maxDims into a
    // padded cube.
    void resize_volume();
    // Zeroes every voxel within n of a face; touches only the faces.
    void clear_border(int n);

    // First of 8, 16, 32, 64, 128, 256, 384, 512, 1024 not below n; n above 1024.
    static int padded(int n);
    // The slice files of a stack directory in name order (unfiltered).
    static QStringList stackList(const QString& dir);

private:
    struct Metadata
    {
        Float3 spacing, voxelScale;
    };
    // Spacing, scale and (for stacks) log of dir, read without touching the volume.
    Metadata readMetadata(const QString& dir, bool withLog) const;
    bool loadTiffStack(const QString& dir, int mode, const Metadata& meta);
    // The commit point of every load, after all checks and allocations: the
    // volume takes the new metadata, name and source size (16-bit slices kept
    // only for a 16-bit load) and, unless a channel is added, the new buffer.
    void commitLoad(const Metadata& meta, const QString& name, int w, int h, int d, bool deep,
                    unsigned char* fresh);
};
