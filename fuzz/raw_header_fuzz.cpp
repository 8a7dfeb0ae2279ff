// The ".dat" header reader on arbitrary bytes, and the checks a load makes
// on what it read before anything is allocated.
#include "VOLIO.h"
#include "VolumeData.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    RawHeader header;
    header.parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    // What load_RAW derives from the header must never overflow.
    const std::size_t bytes = VolumeData::voxelBytes(header.width, header.height, header.depth);
    if (bytes && bytes > std::size_t(VolumeData::maxVoxelBytes))
        __builtin_trap();
    return VOLIO::padded(header.width) < 8 ? 1 : 0;
}
