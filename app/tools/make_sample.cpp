// Writes the sample volume of the run folder: <dir>/cells.dat and cells.raw,
// a 256 x 256 x 128 three-channel RAW volume of synthetic cells (red
// membranes, green cytoplasm, blue nuclei over a faint noisy background),
// with voxelspacing.txt and voxelscale.txt beside it. Deterministic.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int W = 256, H = 256, D = 128;
constexpr double kSpacingZ = 2.0; // slices twice as far apart as pixels

// Centre and radii use different units along z: z counts slices, while rx, ry and rz are in x
// pixels, so rz must be divided by kSpacingZ before it meets z. The nucleus is a fraction of the
// normalised radius.
struct Cell
{
    double x, y, z, rx, ry, rz, nucleus;
};

bool writeText(const std::string& path, const std::string& text)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Closing comes first in the test, so the file is closed even after a short write, and an
    // error while flushing also counts as failure.
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample <output folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::mt19937 rng(20261216u);
    std::uniform_real_distribution<double> u(0.0, 1.0);

    std::vector<Cell> cells;
    // Rejected candidates still use up random numbers, so changing a draw or the overlap test
    // alters the later cells and the noise. The try limit may end the loop with fewer than 36
    // cells.
    for (int tries = 0; cells.size() < 36 && tries < 5000; ++tries) {
        Cell c;
        c.rx = 16 + 12 * u(rng);
        c.ry = c.rx * (0.8 + 0.4 * u(rng));
        c.rz = c.rx * (0.7 + 0.3 * u(rng)); // in x pixels; slices are kSpacingZ apart
        // The margin keeps the whole cell inside: with rx = 20 the centre falls between 24 and
        // 232.
        c.x = c.rx + 4 + (W - 2 * c.rx - 8) * u(rng);
        c.y = c.ry + 4 + (H - 2 * c.ry - 8) * u(rng);
        c.z = c.rz / kSpacingZ + 3 + (D - 2 * c.rz / kSpacingZ - 6) * u(rng);
        c.nucleus = 0.35 + 0.15 * u(rng);
        bool apart = true;
        for (const Cell& o : cells) {
            const double dx = c.x - o.x, dy = c.y - o.y, dz = (c.z - o.z) * kSpacingZ;
            // Distances are in x pixels. Two cells of radius 20 may come as close as 34, so
            // neighbours can touch or overlap slightly.
            if (std::sqrt(dx * dx + dy * dy + dz * dz) < 0.85 * (std::max(c.rx, c.ry) + std::max(o.rx, o.ry)))
                apart = false;
        }
        if (apart)
            cells.push_back(c);
    }

    std::vector<std::uint8_t> voxels(std::size_t(W) * H * D * 3);
    std::uniform_int_distribution<int> noise(0, 6);
    for (auto& v : voxels)
        v = std::uint8_t(noise(rng));
    for (const Cell& c : cells) {
        // The extra voxel on each side makes up for truncation to int, and the clamps keep the
        // indices inside the volume.
        const int z0 = std::max(0, int(c.z - c.rz / kSpacingZ) - 1), z1 = std::min(D - 1, int(c.z + c.rz / kSpacingZ) + 1);
        const int y0 = std::max(0, int(c.y - c.ry) - 1), y1 = std::min(H - 1, int(c.y + c.ry) + 1);
        const int x0 = std::max(0, int(c.x - c.rx) - 1), x1 = std::min(W - 1, int(c.x + c.rx) + 1);
        for (int z = z0; z <= z1; ++z)
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    // Dividing by the radii puts the cell's surface at r = 1 whatever its shape.
                    const double dx = (x - c.x) / c.rx, dy = (y - c.y) / c.ry, dz = (z - c.z) * kSpacingZ / c.rz;
                    const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
                    if (r > 1.0)
                        continue;
                    std::uint8_t* v = &voxels[((std::size_t(z) * H + y) * W + x) * 3];
                    // Peaks at r = 0.92; at r = 0.98 it has dropped to about 0.37, adding 86 to
                    // red.
                    const double membrane = std::exp(-std::pow((r - 0.92) / 0.06, 2));
                    const double cytoplasm = r < 0.9 ? 0.45 + 0.15 * std::sin(9 * dx + 7 * dy) : 0.0;
                    const double nucleus = r < c.nucleus ? 1.0 - 0.3 * (r / c.nucleus) : 0.0;
                    // Overlapping cells add up, so the sum is capped before the cast to keep it
                    // from wrapping.
                    v[0] = std::uint8_t(std::min(255.0, v[0] + 235 * membrane));
                    v[1] = std::uint8_t(std::min(255.0, v[1] + 150 * cytoplasm * (nucleus > 0 ? 0.4 : 1.0)));
                    v[2] = std::uint8_t(std::min(255.0, v[2] + 230 * nucleus));
                }
    }

    char header[160];
    std::snprintf(header, sizeof header, "Resolution: %d %d %d\nChannels: 3\nFormat: UCHAR\nScale: 1\n\n", W, H, D);
    std::FILE* raw = std::fopen((dir + "/cells.raw").c_str(), "wb");
    bool ok = raw && std::fwrite(voxels.data(), 1, voxels.size(), raw) == voxels.size();
    ok = raw && std::fclose(raw) == 0 && ok;
    ok = ok && writeText(dir + "/cells.dat", header);
    // The z value repeats kSpacingZ by hand; change both together, and the 0.4 to 0.2 ratio below.
    ok = ok && writeText(dir + "/voxelspacing.txt", "x 1\ny 1\nz 2\n");
    ok = ok && writeText(dir + "/voxelscale.txt", "x 0.2\ny 0.2\nz 0.4\n");
    if (!ok) {
        std::fprintf(stderr, "make_sample: cannot write the sample into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
