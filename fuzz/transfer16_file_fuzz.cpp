// The ".tf2" reader on arbitrary bytes: it must end, never read outside what
// it was given, keep every curve within the point cap and its thresholds
// within the graph, and write back what it accepted.
#include "TransferFunction16File.h"

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

bool sane(const TransferFunction16Curve& c)
{
    if (c.points.size() > std::size_t(TransferFunction16File::maxPoints))
        return false;
    for (int t : {c.thresholdMin, c.thresholdMax})
        if (t < 0 || t > TransferFunction16File::maxThreshold)
            return false;
    for (const Vector& p : c.points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return false;
    return true;
}

bool sameCounts(const TransferFunction16Curve& a, const TransferFunction16Curve& b)
{
    return a.points.size() == b.points.size() && a.thresholdMin == b.thresholdMin && a.thresholdMax == b.thresholdMax;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    TransferFunction16Set set;
    std::string error;
    if (!TransferFunction16File::read(in, set, error))
        return 0;
    if (!sane(set.luminance) || !sane(set.opacity))
        __builtin_trap();
    std::istringstream again(TransferFunction16File::write(set));
    TransferFunction16Set back;
    if (!TransferFunction16File::read(again, back, error))
        __builtin_trap();
    if (!sameCounts(back.luminance, set.luminance) || !sameCounts(back.opacity, set.opacity))
        __builtin_trap();
    return 0;
}
