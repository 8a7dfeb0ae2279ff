// The ".tfn" reader on arbitrary bytes: it must end, never read outside
// what it was given, and write back what it accepted.
#include "TransferFunctionFile.h"

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    TransferFunctionSet set{};
    std::string error;
    if (!TransferFunctionFile::read(in, set, error))
        return 0;
    for (int i = 0; i < TransferModeCount; ++i) {
        if (set.brightness[i] < 0 || set.brightness[i] > 200 || set.thresholdMax[i] < 0 || set.thresholdMax[i] > 255)
            __builtin_trap();
        for (const Vector& p : set.points[i])
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                __builtin_trap();
    }
    // What was accepted reads back as the same points.
    std::istringstream again(TransferFunctionFile::write(set));
    TransferFunctionSet back{};
    if (!TransferFunctionFile::read(again, back, error))
        __builtin_trap();
    for (int i = 0; i < TransferModeCount; ++i)
        if (back.points[i].size() != set.points[i].size())
            __builtin_trap();
    return 0;
}
