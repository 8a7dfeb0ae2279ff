#pragma once
// The one volume of the program: an 8-bit RGB voxel buffer (3 bytes per
// voxel, x fastest, then y, then z), its dimensions as padded and as read,
// relative spacing, physical voxel size, resampling factors, the texture-size
// limit, channel flags, histograms and, after a 16-bit stack, one 16-bit
// array per slice. The view holds one for the whole run; every load refills
// it and every subsystem reads its public fields directly.
//
// Voxel buffers (and the 16-bit slices) come from one allocator: zeroed,
// and backed by transparent huge pages when large, because first writes to
// fresh 4 KiB pages cost more than the load itself.
#include <QString>
#include <cstddef>
#include <cstdint>

// Channel mode chosen before a load.
enum ChannelMode {
    CHANNEL_NONE = 0,
    CHANNEL_R = 1,
    CHANNEL_G = 2,
    CHANNEL_B = 3,
    CHANNEL_RGBA = 4,
};

// Kind of the loaded file, recorded in VolumeData::fileType by the file roads.
enum FileType {
    FILE_NONE = -1,
    FILE_STACK = 0,
    FILE_RAW = 1,
};

struct Float3
{
    float x, y, z;
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
};

struct Int3
{
    int x, y, z;
    int& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    int operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
};

class VolumeData
{
public:
    int greyscale = 0;
    int hasR = 0, hasG = 0, hasB = 0;
    Float3 spacing{1.0f, 1.0f, 1.0f};
    Float3 voxelScale{1.0f, 1.0f, 1.0f};
    Float3 resizeFactor{0.0f, 0.0f, 0.0f};
    int maxRes = 0;
    Int3 maxDims{0, 0, 0};
    Int3 bboxExtent{0, 0, 0};
    QString fileName;
    int fileType = FILE_NONE;
    int sourceWidth = 1, sourceHeight = 1, sourceDepth = 1;
    int width = 1, height = 1, depth = 1;
    unsigned char* voxels = nullptr;
    bool is16bit = false;
    int slices16Count = 1;
    unsigned short** slices16 = nullptr;
    double hist16[65536];
    double histRGB[256][3] = {};

    VolumeData();
    ~VolumeData();
    VolumeData(const VolumeData&) = delete;
    VolumeData& operator=(const VolumeData&) = delete;

    // Voxel number of (x, y, z); times 3 gives the byte offset. No range check.
    int index(int x, int y, int z) const { return (z * height + y) * width + x; }

    // Fills bboxExtent from the voxels whose red + green + blue is above 0.
    // One pass over the volume.
    void boundingBox();

    // The largest buffer the data model holds: its byte offsets are ints.
    static constexpr std::int64_t maxVoxelBytes = 2147483647;

    // Bytes of a width x height x depth RGB buffer, or 0 when a dimension is
    // not positive or the buffer would exceed maxVoxelBytes.
    static std::size_t voxelBytes(std::int64_t width, std::int64_t height, std::int64_t depth);

    // The one allocator of voxel buffers: bytes cleared to 0, nullptr on
    // failure. Release only through releaseBuffer. Large buffers are mapped,
    // in transparent huge pages unless largePages is false (scratch that
    // many threads fault in a little each), and nothing is written to
    // them before the caller's first touch.
    static unsigned char* allocateBuffer(std::size_t bytes, bool largePages = true);
    static void releaseBuffer(void* buffer);
    // Tests refuse buffers larger than this (0: no limit of our own), to
    // reach the paths that report a failed allocation.
    static void setAllocationLimit(std::size_t bytes);

    // Releases the current voxels and takes ownership of buffer (from
    // allocateBuffer, or null). The caller sets the dimensions.
    void replaceVoxels(unsigned char* buffer);

    // Allocates count zeroed slices of sliceValues 16-bit values, one block
    // that slices16[i] point into; the old slices are released only when the
    // new ones could be allocated.
    bool allocateSlices16(int count, std::size_t sliceValues);
    // Releases the 16-bit slices (slices16 := null, slices16Count := 1).
    void releaseSlices16();
};
