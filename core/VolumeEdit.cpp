#include "VolumeEdit.h"

#include "Feedback.h"
#include "Parallel.h"
#include "ParallelProgress.h"
#include "VolumeData.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace VolumeEdit
{
namespace
{

// The collapse's result for every byte sum s (0..765) and count n (1..3) of
// non-zero bytes, formed once with the float division of the rule.
struct CollapseTable
{
    unsigned char value[4][766];
    CollapseTable()
    {
        std::memset(value, 0, sizeof value);
        for (int n = 1; n <= 3; ++n)
            for (int s = 1; s <= 765; ++s)
                value[n][s] = static_cast<unsigned char>(int(float(s) / float(n)));
    }
};

const CollapseTable& collapseTable()
{
    static const CollapseTable table;
    return table;
}

// Runs perSlice(z) for every slice under progress: one step per slice, the
// cancel checked between steps on the calling thread.
template <class PerSlice, class Done>
int slices(int depth, Progress& progress, PerSlice&& perSlice, Done&& done)
{
    const std::int64_t ran = ParallelProgress::steps(
        progress, depth, [](std::int64_t z) { return int(z); }, [&](std::int64_t z) { perSlice(int(z)); },
        [&](std::int64_t z) { done(int(z)); });
    progress.setValue(depth);
    return int(ran);
}

} // namespace

unsigned char collapsedValue(unsigned char r, unsigned char g, unsigned char b)
{
    const int n = (r != 0) + (g != 0) + (b != 0);
    return collapseTable().value[n][r + g + b];
}

int collapse(VolumeData& v, Progress& progress)
{
    if (!v.voxels)
        return 0;
    const CollapseTable& table = collapseTable();
    const std::size_t sliceBytes = std::size_t(v.width) * v.height * 3;
    unsigned char* voxels = v.voxels;
    return slices(
        v.depth, progress,
        [&](int z) {
            unsigned char* p = voxels + std::size_t(z) * sliceBytes;
            unsigned char* const end = p + sliceBytes;
            for (; p < end; p += 3) {
                const unsigned r = p[0], g = p[1], b = p[2];
                const unsigned n = (r != 0) + (g != 0) + (b != 0);
                const unsigned char c = table.value[n][r + g + b];
                p[0] = p[1] = p[2] = c;
            }
        },
        [](int) {});
}

bool canRemap16(const VolumeData& v, std::size_t curveSamples)
{
    return v.voxels && v.is16bit && v.slices16 && v.slices16Count == v.depth && curveSamples == remapCurveSamples;
}

std::array<unsigned char, 65536> remapTable(int minO, int maxO, const std::vector<Vector>& opacity)
{
    std::array<unsigned char, 65536> table{};
    if (opacity.size() != remapCurveSamples)
        return table;
    // The window's width as the 16-bit difference it is held in.
    const float range = float(static_cast<unsigned short>(maxO - minO));
    auto value = [&](int v) -> unsigned char {
        // Output of the curve: 65536 at the top of the graph, 0 at the bottom.
        const float out = 65536.0f - opacity[std::size_t(v)].y;
        // Not above the window's bottom (or not a number): 0. Also keeps the
        // truncation below within int.
        if (!(out > float(minO)) || range == 0.0f)
            return 0;
        const double c = std::trunc(std::fmin(out, 2.0e9f)) - double(minO);
        if (c <= 0.0)
            return 0;
        const double g = double(float(c) / range) * 255.0;
        return g >= 255.0 ? 255 : static_cast<unsigned char>(int(g));
    };
    const unsigned char outside = value(0);
    for (int v = 0; v < 65536; ++v)
        table[std::size_t(v)] = (v < minO || v > maxO) ? outside : value(v);
    return table;
}

int remap16(VolumeData& v, int minO, int maxO, const std::vector<Vector>& opacity, Progress& progress)
{
    if (!canRemap16(v, opacity.size()))
        return -1;
    const std::array<unsigned char, 65536> table = remapTable(minO, maxO, opacity);
    std::memset(v.histRGB, 0, sizeof v.histRGB);
    const std::size_t sliceValues = std::size_t(v.width) * v.height;
    unsigned char* voxels = v.voxels;
    unsigned short* const* slices16 = v.slices16;
    // Counts per slice, added to the histogram in slice order on this thread.
    std::vector<std::array<std::uint32_t, 256>> counts(std::size_t(v.depth));
    return slices(
        v.depth, progress,
        [&](int z) {
            std::array<std::uint32_t, 256>& c = counts[std::size_t(z)];
            c.fill(0);
            const unsigned short* in = slices16[z];
            unsigned char* out = voxels + std::size_t(z) * sliceValues * 3;
            for (std::size_t i = 0; i < sliceValues; ++i, out += 3) {
                const unsigned char g = table[in[i]];
                out[0] = g;
                out[1] = g;
                out[2] = 0;
                ++c[g];
            }
        },
        [&](int z) {
            const std::array<std::uint32_t, 256>& c = counts[std::size_t(z)];
            for (int g = 0; g < 256; ++g)
                for (int ch = 0; ch < 3; ++ch)
                    v.histRGB[g][ch] += double(c[std::size_t(g)]);
        });
}

} // namespace VolumeEdit
