// The TIFF stack loader on a stack of one file holding arbitrary bytes,
// loaded over a small volume: no input may crash it, read or write outside
// a buffer, or leave the volume inconsistent.
#include "SilentFeedback.h"
#include "VOLIO.h"
#include "VolumeData.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <tiffio.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

QTemporaryDir* dir = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static SilentFeedback silent;
    Feedback::install(&silent);
    // The loader's console trace would drown the fuzzer's.
    std::freopen("/dev/null", "w", stdout);
    // In memory where the system has it.
    static QTemporaryDir store(QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm/kv-fuzz-XXXXXX") : QString());
    dir = &store;
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = dir->path() + QStringLiteral("/a.tif");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    auto volume = std::make_unique<VolumeData>();
    volume->maxDims = Int3{64, 64, 64};
    // A small loaded volume to be replaced or kept.
    volume->replaceVoxels(VolumeData::allocateBuffer(VolumeData::voxelBytes(8, 8, 8)));
    volume->width = volume->height = volume->depth = 8;
    VOLIO io;
    io.volume = volume.get();
    const int mode = size ? 1 + data[0] % 4 : CHANNEL_RGBA;
    io.load_TIFF(dir->path() + QLatin1Char('/'), mode);
    // The buffer must match the dimensions the load left.
    const std::size_t bytes = VolumeData::voxelBytes(volume->width, volume->height, volume->depth);
    if (!volume->voxels || bytes == 0)
        __builtin_trap();
    volatile unsigned char last = volume->voxels[bytes - 1];
    (void)last;
    if (volume->is16bit) {
        volatile unsigned short s = volume->slices16[volume->slices16Count - 1]
                                                    [std::size_t(volume->width) * volume->height - 1];
        (void)s;
    }
    return 0;
}
