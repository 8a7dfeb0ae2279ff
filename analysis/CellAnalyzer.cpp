/*
 * Turns a volume's voxels into connected regions, keeps those of cell size, measures them and
 * finds which ones meet. Labelling fills labels, regionSizes, colours and the dimensions, and
 * paints the volume; regionThreshold reads these, blackens the dropped regions and fills
 * keptColours, axes and centres. findNeighbours recognises cells by the colours still in the
 * voxels, so it has to follow regionThreshold, and it repaints voxels as it floods, after which
 * colours and labels no longer agree. writeReport formats axes and centres alone and does not
 * touch the volume.
 */
#include "CellAnalyzer.h"

#include "NumberText.h"
#include "PCA.h"
#include "SafeFile.h"
#include "Parallel.h"
#include "VolumeData.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>

namespace {

// Marks a voxel without a label. Region numbers stay below maxRegions (65024), so a real one
// cannot equal it.
constexpr std::uint32_t kNone = 0xffffffffu;
// Skip value of scanOrder. Kept cell numbers are below 65024 as well, so they fit 16 bits without
// reaching 65535.
constexpr std::uint16_t kNoCell = 0xffff;

// dx, dy, dz of the neighbours in the order they are tested: the 6 faces,
// then the 20 edges and corners.
const int kNeighbours[26][3] = {
    {+1, 0, 0},   {-1, 0, 0},   {0, +1, 0},   {0, -1, 0},   {0, 0, +1},   {0, 0, -1},   {-1, +1, 0},
    {-1, -1, 0},  {+1, +1, 0},  {+1, -1, 0},  {0, +1, +1},  {0, -1, +1},  {+1, 0, +1},  {-1, 0, +1},
    {-1, -1, +1}, {+1, -1, +1}, {+1, +1, +1}, {-1, +1, +1}, {0, +1, -1},  {0, -1, -1},  {-1, 0, -1},
    {+1, 0, -1},  {-1, -1, -1}, {+1, -1, -1}, {-1, +1, -1}, {+1, +1, -1},
};

// Truncates, so three neighbouring blue values share a class: 0 to 2 give 0, 3 to 5 give 1, and
// 255 gives 85, which fits the one-byte class arrays.
inline int classOfBlue(unsigned char blue)
{
    return int(float(blue) / 3.0f);
}

inline bool isBlack(const unsigned char* c)
{
    return c[0] == 0 && c[1] == 0 && c[2] == 0;
}
// Yellow is the mark similar() leaves on a contact voxel. Drawn region colours have green 0, so
// none can be mistaken for it.
inline bool isYellow(const unsigned char* c)
{
    return c[0] == 255 && c[1] == 255 && c[2] == 0;
}

// Voxels in scan order (x outermost, then y, then z): pieces of consecutive x
// columns, each read row by row into a tile laid out [x][y][z] and walked in
// order. value(i) gives the value kept for voxel number i, or kNoCell to
// skip it; out[piece] receives (voxel number, value) in scan order, so the
// pieces in order are the whole scan.
template <class Value>
std::vector<std::vector<std::pair<std::uint32_t, std::uint16_t>>> scanOrder(int w, int h, int d, Value&& value)
{
    constexpr int columns = 8;
    // Rounds up so that a narrower last piece is not lost: a width of 20 gives 3 pieces of 8, 8
    // and 4 columns.
    const int pieces = (w + columns - 1) / columns;
    std::vector<std::vector<std::pair<std::uint32_t, std::uint16_t>>> out(std::size_t(std::max(0, pieces)));
    // One tile per worker, reused between pieces. It needs no clearing, because the fill loop
    // writes all n * h * d entries before the second loop reads them.
    Parallel::PerWorker<std::vector<std::uint16_t>> tiles;
    const std::size_t columnValues = std::size_t(h) * d;
    Parallel::forEach(0, pieces, [&](std::int64_t p) {
        const int x0 = int(p) * columns;
        const int n = std::min(columns, w - x0);
        std::vector<std::uint16_t>& tile = tiles.local();
        tile.resize(std::size_t(n) * columnValues);
        // Reading goes along x, the fastest index of a voxel number, so memory is walked row by
        // row. The tile turns this round: z becomes its fastest index, and the scan order below is
        // a plain forward walk.
        for (int z = 0; z < d; ++z)
            for (int y = 0; y < h; ++y) {
                const std::size_t row = (std::size_t(z) * h + y) * w + x0;
                for (int k = 0; k < n; ++k)
                    tile[(std::size_t(k) * h + y) * d + z] = value(row + k);
            }
        // Each piece appends to its own list, so the workers need no lock and the result does not
        // depend on which piece ends first.
        auto& list = out[std::size_t(p)];
        for (int k = 0; k < n; ++k)
            for (int y = 0; y < h; ++y) {
                const std::uint16_t* at = tile.data() + (std::size_t(k) * h + y) * d;
                for (int z = 0; z < d; ++z)
                    if (at[z] != kNoCell)
                        list.emplace_back(std::uint32_t((std::size_t(z) * h + y) * w + x0 + k), at[z]);
            }
    });
    return out;
}

void printProgress(double fraction)
{
    std::printf("\r\r Progress = %.2f", fraction * 100.0);
}

// Follows parents to the root and points every second node on the way at its grandparent, which
// shortens later searches. It writes to the forest even though it looks like a lookup, so two
// threads must not search the same tree.
std::uint32_t find(std::uint32_t* parent, std::uint32_t i)
{
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

// Joins two roots; the smaller index stays the root, so every parent index
// is at most its child's and one ascending pass flattens the forest.
std::uint32_t unite(std::uint32_t* parent, std::uint32_t a, std::uint32_t b)
{
    if (a == b)
        return a;
    if (a > b)
        std::swap(a, b);
    // Both arguments must be roots. Linking a node that has a parent would cut it off from its old
    // tree.
    parent[b] = a;
    return a;
}

} // namespace

// Draws pseudo-random red and blue values until an unused pair turns up. The order of calls
// decides which region gets which colour, so regions must be numbered before colours are drawn.
bool CellAnalyzer::ColourSequence::next(Vector& colour)
{
    // Also what ends the loop below: while fewer than maxRegions colours are drawn, at least one
    // pair other than black is still free.
    if (drawn >= maxRegions)
        return false;
    for (;;) {
        // splitmix64
        std::uint64_t v = (state += 0x9e3779b97f4a7c15ULL);
        v = (v ^ (v >> 30)) * 0xbf58476d1ce4e5b9ULL;
        v = (v ^ (v >> 27)) * 0x94d049bb133111ebULL;
        v ^= v >> 31;
        // The upper and lower 32 bits give two separate values from 0 to 254. Red 2 and blue 7 use
        // slot 2 * 255 + 7 = 517.
        const int r = int((v >> 32) % 255u);
        const int b = int((v & 0xffffffffu) % 255u);
        const std::size_t slot = std::size_t(r) * 255 + std::size_t(b);
        // Black is refused because it stands for background in regionThreshold and findNeighbours.
        if ((r == 0 && b == 0) || used[slot])
            continue;
        used[slot] = true;
        ++drawn;
        colour = Vector(float(r), 0.0f, float(b));
        return true;
    }
}

CellAnalyzer::~CellAnalyzer() = default;

// Takes over the dimensions, clears all visit marks and refreshes coordScale. The labelling calls
// it too, since regionThreshold later works from these members and not from the volume's own
// sizes.
void CellAnalyzer::allocateVisited(int w, int h, int d)
{
    width = w;
    height = h;
    depth = d;
    // Negative sizes count as 0 and give an empty array instead of a huge unsigned product.
    visited.assign(std::size_t(std::max(0, w)) * std::max(0, h) * std::max(0, d), 0);
    if (volume) {
        const Float3& s = volume->spacing;
        // Dividing by the largest component keeps the proportions and brings the scale to at most
        // 1: a spacing of 1, 1, 2 becomes 0.5, 0.5, 1.
        const float largest = std::max(s.x, std::max(s.y, s.z));
        coordScale[0] = s.x / largest;
        coordScale[1] = s.y / largest;
        coordScale[2] = s.z / largest;
    }
}

void CellAnalyzer::freeVisited()
{
    visited.clear();
    // clear() alone keeps the capacity, one byte per voxel; this asks for the memory back.
    visited.shrink_to_fit();
}

// Gives the position in keptColours or -1. The table answers for green 0 once findNeighbours has
// built it; black and yellow give -1 for colours drawn by ColourSequence.
int CellAnalyzer::keptIndexOf(const unsigned char* c) const
{
    if (c[1] == 0 && !keptLookup.empty())
        return keptLookup[std::size_t(c[0]) * 256 + c[2]];
    if (!keptOther)
        return -1;
    // Searches backwards so that the last of several equal colours wins, as in the table, where
    // later entries overwrite earlier ones.
    for (int k = int(keptColours.size()) - 1; k >= 0; --k) {
        const Vector& v = keptColours[std::size_t(k)];
        if (v.x == float(c[0]) && v.y == float(c[1]) && v.z == float(c[2]))
            return k;
    }
    return -1;
}

// More than a test: in boundary mode it can change adjacency and the colour of voxel 1, so the
// order of the arguments and of the calls affects the result.
bool CellAnalyzer::similar(int x1, int y1, int z1, int x2, int y2, int z2, int mode)
{
    unsigned char* a = volume->voxels + (std::size_t(volume->index(x1, y1, z1))) * 3;
    const unsigned char* b = volume->voxels + (std::size_t(volume->index(x2, y2, z2))) * 3;
    if (mode == SIMILAR_CLASS)
        return classOfBlue(a[2]) == classOfBlue(b[2]);
    if (mode != SIMILAR_BOUNDARY)
        return false;
    // Voxels of one colour are not a boundary, so a flood does not spread through the inside of
    // its own cell.
    if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2])
        return false;
    const int i = keptIndexOf(a);
    const int j = keptIndexOf(b);
    if (i >= 0 && j >= 0 && i != j && !isBlack(a) && !isBlack(b) && !adjacency.empty()) {
        BitMatrix& m = adjacency[0];
        // Guards against kept colours beyond the size the matrix was built with; the voxel still
        // turns yellow then.
        if (std::size_t(std::max(i, j)) < m.size()) {
            m[std::size_t(i)][std::size_t(j)] = true;
            m[std::size_t(j)][std::size_t(i)] = true;
        }
        // Yellow is not a kept colour, so once voxel 1 is painted, its remaining neighbours in the
        // same growFrom call still count as different but record no further contact. A voxel
        // therefore marks one pair per call at most, and the neighbour order decides which.
        a[0] = 255;
        a[1] = 255;
        a[2] = 0;
    }
    return true;
}

void CellAnalyzer::growFrom(int x, int y, int z, std::vector<Voxel>& stack, int mode, int connectivity)
{
    const int count = connectivity == 1 ? 26 : 6;
    for (int k = 0; k < count; ++k) {
        const int nx = x + kNeighbours[k][0], ny = y + kNeighbours[k][1], nz = z + kNeighbours[k][2];
        // Must come before similar(), which reads the voxel memory at these coordinates without a
        // range check.
        if (nx < 0 || ny < 0 || nz < 0 || nx >= width || ny >= height || nz >= depth)
            continue;
        // Runs before the visited test on purpose: contacts with voxels that are already visited
        // have to be recorded too.
        if (!similar(x, y, z, nx, ny, nz, mode))
            continue;
        unsigned char& seen = visited[(std::size_t(nz) * height + ny) * width + nx];
        if (!seen) {
            stack.push_back({nx, ny, nz});
            // Marked when pushed, not when popped, so a voxel reachable from several sides enters
            // the stack once.
            seen = 1;
        }
    }
}

// Class mode copies the classes to a byte array and leaves the work to labelClasses. Without a
// volume there is nothing to do, which counts as success.
bool CellAnalyzer::labelRegions(int mode)
{
    if (!volume || !volume->voxels)
        return true;
    if (mode == SIMILAR_CLASS) {
        const VolumeData& v = *volume;
        std::vector<unsigned char> classes(std::size_t(v.width) * v.height * v.depth);
        const unsigned char* voxels = v.voxels;
        Parallel::forRange(0, std::int64_t(classes.size()), 1 << 20, [&](std::int64_t b, std::int64_t e) {
            for (std::int64_t i = b; i < e; ++i)
                classes[std::size_t(i)] = static_cast<unsigned char>(classOfBlue(voxels[3 * i + 2]));
        });
        return labelClasses(classes);
    }

    // Any other mode: region growing voxel by voxel through similar().
    regionCount = 0;
    colours.clear();
    allocateVisited(volume->width, volume->height, volume->depth);
    if (!labels.allocate(visited.size())) {
        error = QStringLiteral("not enough memory for the region labels");
        return false;
    }
    std::fill(labels.data(), labels.data() + labels.size(), kNone);
    regionSizes.clear();
    error.clear();
    ColourSequence sequence;
    std::vector<Voxel> stack;
    for (int x = 0; x < width; ++x) {
        printProgress(double(x + 1) / width);
        for (int y = 0; y < height; ++y)
            for (int z = 0; z < depth; ++z) {
                const std::size_t s = (std::size_t(z) * height + y) * width + x;
                if (visited[s])
                    continue;
                Vector colour;
                if (!sequence.next(colour)) {
                    error = QStringLiteral("more than %1 regions: the region colours have run out").arg(maxRegions);
                    std::printf("\nERROR: %s [labelRegions(), CellAnalyzer.cpp]\n", qPrintable(error));
                    return false;
                }
                // Seeds are met in scan order, so region numbers rise in that order as they do in
                // labelClasses.
                const std::uint32_t region = std::uint32_t(regionCount++);
                std::int64_t size = 0;
                stack.assign(1, Voxel{x, y, z});
                while (!stack.empty()) {
                    const Voxel u = stack.back();
                    stack.pop_back();
                    const std::size_t at = (std::size_t(u.z) * height + u.y) * width + u.x;
                    visited[at] = 1;
                    labels[at] = region;
                    ++size;
                    // Growing comes before painting, so similar() still sees this voxel's own
                    // colour and not the region's.
                    growFrom(u.x, u.y, u.z, stack, mode, 0);
                    unsigned char* p = volume->voxels + at * 3;
                    p[0] = static_cast<unsigned char>(colour.x);
                    p[1] = static_cast<unsigned char>(colour.y);
                    p[2] = static_cast<unsigned char>(colour.z);
                }
                colours.push_back(colour);
                regionSizes.push_back(size);
            }
    }
    std::printf("\n Regions Found: %i \n", regionCount);
    std::fflush(stdout);
    return true;
}

// Builds a two-class array from the red channel: a table value equal to thresholdMin falls in
// class 1 with the lower ones. labelClasses compares classes for equality only, so which side is 0
// does not matter.
bool CellAnalyzer::labelThreshold(const unsigned char (*lut)[3], int thresholdMin)
{
    if (!volume || !volume->voxels)
        return true;
    const VolumeData& v = *volume;
    std::vector<unsigned char> classes(std::size_t(v.width) * v.height * v.depth);
    const unsigned char* voxels = v.voxels;
    Parallel::forRange(0, std::int64_t(classes.size()), 1 << 20, [&](std::int64_t b, std::int64_t e) {
        for (std::int64_t i = b; i < e; ++i)
            classes[std::size_t(i)] = int(lut[voxels[3 * i]][0]) > thresholdMin ? 0 : 1;
    });
    return labelClasses(classes);
}

// Joins equal face neighbours into trees, gathers size and first scan position per tree from runs
// along x, numbers the trees, and paints last. Both failure exits lie before the painting, so the
// voxels are untouched there, and they leave labels empty and regionCount 0.
bool CellAnalyzer::labelClasses(const std::vector<unsigned char>& classes)
{
    regionCount = 0;
    colours.clear();
    regionSizes.clear();
    labels.release();
    error.clear();
    allocateVisited(volume->width, volume->height, volume->depth);
    const int w = width, h = height, d = depth;
    const std::size_t plane = std::size_t(w) * h;
    const std::size_t count = plane * d;
    const unsigned char* cls = classes.data();

    // Union-find in slabs of slices, then across the slab faces.
    LabelBuffer parentStore;
    if (!parentStore.allocate(count) || !labels.allocate(count)) {
        error = QStringLiteral("not enough memory to label %1 voxels").arg(qulonglong(count));
        std::printf("ERROR: %s [labelRegions(), CellAnalyzer.cpp]\n", qPrintable(error));
        std::fflush(stdout);
        labels.release();
        return false;
    }
    std::uint32_t* parent = parentStore.data();
    const int slab = 8;
    // Each slab writes parents within its own slices, so the workers never share a tree. This
    // relies on ranges that start at multiples of slab, the places where the serial pass below
    // joins the slabs.
    Parallel::forRange(0, d, slab, [&](std::int64_t z0, std::int64_t z1) {
        for (int z = int(z0); z < int(z1); ++z)
            for (int y = 0; y < h; ++y) {
                const std::size_t row = std::size_t(z) * plane + std::size_t(y) * w;
                for (int x = 0; x < w; ++x) {
                    const std::uint32_t i = std::uint32_t(row + x);
                    const unsigned char c = cls[i];
                    // Looking back in x, y and z is enough for 6-connectivity, as a pair of face
                    // neighbours is seen from its later voxel. The root stays i until one
                    // neighbour matches; earlier roots are all smaller than i, so root == i means
                    // no match yet.
                    std::uint32_t root = i;
                    if (x > 0 && cls[i - 1] == c)
                        root = find(parent, i - 1);
                    if (y > 0 && cls[i - w] == c) {
                        const std::uint32_t r = find(parent, std::uint32_t(i - w));
                        root = root == i ? r : unite(parent, root, r);
                    }
                    // Compares with z0 and not 0, because the slice before the slab may be in the
                    // hands of another worker.
                    if (z > z0 && cls[i - plane] == c) {
                        const std::uint32_t r = find(parent, std::uint32_t(i - plane));
                        root = root == i ? r : unite(parent, root, r);
                    }
                    parent[i] = root;
                }
            }
    });
    // Serial, since a join across a slab face can change trees of both slabs. Joining voxels that
    // already share a root does nothing.
    for (int z = slab; z < d; z += slab)
        for (std::size_t k = 0; k < plane; ++k) {
            const std::uint32_t i = std::uint32_t(std::size_t(z) * plane + k);
            if (cls[i] == cls[i - plane])
                unite(parent, find(parent, i), find(parent, std::uint32_t(i - plane)));
        }
    // Ascending order matters: with 9 -> 4 -> 1, entry 4 is settled at 1 first, then entry 9 reads
    // parent[4] and gets 1 as well. From here on parent[i] is the root itself.
    for (std::size_t i = 0; i < count; ++i)
        parent[i] = parent[parent[i]];

    // Runs along x: where each root's first voxel in scan order lies (a run's
    // first voxel comes first in the scan) and how many voxels it holds.
    struct Run
    {
        std::uint32_t root;
        std::uint32_t length;
        // x weighs most, then y, then z: with h = 10 and d = 5, voxel (2, 3, 4) has key (2 * 10 +
        // 3) * 5 + 4 = 119.
        std::uint64_t key; // position in scan order
    };
    const int pieces = (d + slab - 1) / slab;
    std::vector<std::vector<Run>> runs(static_cast<std::size_t>(pieces));
    Parallel::forRange(0, d, slab, [&](std::int64_t z0, std::int64_t z1) {
        std::vector<Run>& out = runs[std::size_t(z0 / slab)];
        for (int z = int(z0); z < int(z1); ++z)
            for (int y = 0; y < h; ++y) {
                const std::size_t row = std::size_t(z) * plane + std::size_t(y) * w;
                for (int x = 0; x < w; ++x) {
                    if (x > 0 && cls[row + x] == cls[row + x - 1]) {
                        // A run always exists here, because x = 0 opens a new one in each row.
                        ++out.back().length;
                        continue;
                    }
                    out.push_back({parent[row + x], 1, (std::uint64_t(x) * h + y) * d + z});
                }
            }
    });
    std::uint32_t* lab = labels.data();
    Parallel::forRange(0, std::int64_t(count), 1 << 20, [&](std::int64_t b, std::int64_t e) {
        std::fill(lab + b, lab + e, kNone);
    });
    std::vector<std::uint32_t> roots;
    std::vector<std::uint64_t> firstKey;
    std::vector<std::int64_t> sizes;
    for (const std::vector<Run>& piece : runs)
        for (const Run& r : piece) {
            // For now lab serves as a map, holding a provisional number at the root's position
            // only. This avoids a separate lookup table from voxel number to region.
            std::uint32_t& id = lab[r.root];
            if (id == kNone) {
                if (roots.size() >= std::size_t(maxRegions)) {
                    error = QStringLiteral("more than %1 regions: the region colours have run out").arg(maxRegions);
                    std::printf("ERROR: %s, nothing labelled [labelRegions(), CellAnalyzer.cpp]\n", qPrintable(error));
                    std::fflush(stdout);
                    labels.release();
                    return false;
                }
                id = std::uint32_t(roots.size());
                roots.push_back(r.root);
                firstKey.push_back(r.key);
                sizes.push_back(0);
            }
            // Runs arrive by z, y, x and not in scan order, so a later run can still lower the
            // first position.
            firstKey[id] = std::min(firstKey[id], r.key);
            sizes[id] += r.length;
        }
    runs.clear();
    runs.shrink_to_fit();

    // Regions numbered in the order the scan meets them.
    std::vector<std::uint32_t> order(roots.size());
    std::iota(order.begin(), order.end(), 0u);
    // Two regions cannot share a first voxel, so there are no ties and the order is fixed. First
    // keys 40, 7 and 19 give the order 1, 2, 0: provisional region 1 becomes region 0.
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return firstKey[a] < firstKey[b]; });
    regionCount = int(roots.size());
    regionSizes.resize(roots.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        lab[roots[order[k]]] = std::uint32_t(k);
        regionSizes[k] = sizes[order[k]];
    }
    ColourSequence sequence;
    colours.resize(roots.size());
    std::vector<unsigned char> rgb(roots.size() * 3);
    for (std::size_t k = 0; k < colours.size(); ++k) {
        // Cannot fail, as the number of roots was held to maxRegions above.
        sequence.next(colours[k]);
        rgb[3 * k] = static_cast<unsigned char>(colours[k].x);
        rgb[3 * k + 1] = 0;
        rgb[3 * k + 2] = static_cast<unsigned char>(colours[k].z);
    }
    unsigned char* voxels = volume->voxels;
    Parallel::forRange(0, std::int64_t(count), 1 << 18, [&](std::int64_t b, std::int64_t e) {
        for (std::int64_t i = b; i < e; ++i) {
            const std::uint32_t p = parent[i];
            // Root entries already hold their final number and are only read in this loop. Other
            // entries are written by their own worker alone, so a root in another worker's range
            // can be read without a lock.
            const std::uint32_t region = p == std::uint32_t(i) ? lab[i] : lab[p];
            if (p != std::uint32_t(i))
                lab[i] = region;
            std::memcpy(voxels + 3 * i, rgb.data() + 3 * std::size_t(region), 3);
        }
    });
    for (int x = 0; x < w; ++x)
        printProgress(double(x + 1) / w);
    std::printf("\n Regions Found: %i \n", regionCount);
    std::fflush(stdout);
    return true;
}

// Needs a finished labelling, from which it takes sizes, colours and labels. Both limits are
// inclusive: in a volume of 100 x 100 x 100 voxels, regions of 1000 to 125000 voxels stay. Below
// 8000 voxels in total the upper limit is under 1000 and nothing is kept.
void CellAnalyzer::regionThreshold()
{
    if (!volume || !volume->voxels)
        return;
    std::printf("Applying Region Threshold...\n");
    const std::int64_t count = std::int64_t(width) * height * depth;
    const int limit = int(float(count) * 0.125f);
    keptColours.clear();
    // Kept number of each region, -1 for a dropped one. Numbers are given without gaps in region
    // order, so they index keptColours, cells and results alike.
    std::vector<int> keptOf(std::size_t(regionCount), -1);
    int kept = 0;
    for (int i = 0; i < regionCount; ++i) {
        printProgress(double(i + 1) / regionCount);
        const std::int64_t size = regionSizes[std::size_t(i)];
        if (size > limit || size < 1000)
            continue;
        keptOf[std::size_t(i)] = kept++;
        keptColours.push_back(colours[std::size_t(i)]);
    }
    const std::uint32_t* lab = labels.data();
    unsigned char* voxels = volume->voxels;
    // The sizes differ when labels was released; then there is nothing to index and the volume
    // stays as it is.
    if (std::int64_t(labels.size()) == count)
        Parallel::forRange(0, count, 1 << 18, [&](std::int64_t b, std::int64_t e) {
            for (std::int64_t i = b; i < e; ++i)
                if (keptOf[lab[i]] < 0)
                    std::memset(voxels + 3 * i, 0, 3);
        });
    std::printf("\n Regions to keep: %i \n", kept);
    axes.clear();
    const Float3& s = volume->voxelScale;
    const float largest = std::max(s.x, std::max(s.y, s.z));
    std::printf("spacing: %f, %f, %f\n", double(s.x / largest), double(s.y / largest), double(s.z / largest));
    std::printf("rescale: %f, %f, %f\n", double(volume->resizeFactor.x), double(volume->resizeFactor.y),
                double(volume->resizeFactor.z));
    std::printf("Evaluating PCA data...\n");

    // Each kept cell's voxels in scan order, the order its points are added.
    std::vector<std::vector<std::uint32_t>> cells(static_cast<std::size_t>(kept));
    // The pieces are joined one after the other, so a cell's points have the same order whatever
    // the thread count, and floating-point sums over them come out the same.
    if (kept > 0 && std::int64_t(labels.size()) == count) {
        const auto pieces = scanOrder(width, height, depth, [&](std::size_t i) {
            const int k = keptOf[lab[i]];
            return k < 0 ? kNoCell : std::uint16_t(k);
        });
        for (const auto& piece : pieces)
            for (const auto& entry : piece)
                cells[entry.second].push_back(entry.first);
    }
    for (int x = 0; x < width; ++x)
        printProgress(double(x + 1) / width);
    std::fflush(stdout);

    struct Result
    {
        Vector centre;
        std::vector<Vector> axes;
    };
    std::vector<Result> results(cells.size());
    const int w = width, h = height;
    // Puts the origin at the middle of the volume: with a width of 101, x = 50 maps to 0 and x = 0
    // to -50 * sx.
    const float halfW = float(width - 1) / 2.0f, halfH = float(height - 1) / 2.0f, halfD = float(depth - 1) / 2.0f;
    const float sx = coordScale[0], sy = coordScale[1], sz = coordScale[2];
    Parallel::forEach(0, std::int64_t(cells.size()), [&](std::int64_t k) {
        PCA pca;
        const std::vector<std::uint32_t>& voxelsOfCell = cells[std::size_t(k)];
        pca.points.reserve(voxelsOfCell.size());
        for (const std::uint32_t i : voxelsOfCell) {
            // Undoes the voxel number (z * h + y) * w + x.
            const int x = int(i % std::uint32_t(w));
            const int y = int((i / std::uint32_t(w)) % std::uint32_t(h));
            const int z = int(i / (std::uint32_t(w) * std::uint32_t(h)));
            pca.points.emplace_back((float(x) - halfW) * sx, (float(y) - halfH) * sy, (float(z) - halfD) * sz);
        }
        pca.compute();
        pca.scale_axes();
        // Results go to a slot per cell and are appended serially below, which keeps centres and
        // axes in cell order although the cells finish in any order.
        Result& r = results[std::size_t(k)];
        r.centre = Vector(pca.centroid[0], pca.centroid[1], pca.centroid[2]);
        r.axes = pca.axes;
    });
    for (const Result& r : results)
        for (std::size_t a = 0; a < r.axes.size() && a < 3; ++a) {
            centres.push_back(r.centre);
            axes.push_back(r.axes[a]);
        }
}

// Starts a flood at each coloured voxel not yet visited and lets it carry its colour outwards
// through voxels of other colours. Where it stands beside another kept colour, similar() records
// the pair. Floods see what earlier ones painted, so the starts have to be taken one by one in
// scan order.
void CellAnalyzer::findNeighbours()
{
    if (!volume || !volume->voxels)
        return;
    const std::size_t kept = keptColours.size();
    adjacency.assign(1, BitMatrix(kept, std::vector<bool>(kept, false)));
    allocateVisited(volume->width, volume->height, volume->depth);
    keptLookup.assign(256 * 256, -1);
    keptOther = false;
    for (std::size_t k = 0; k < kept; ++k) {
        const Vector& c = keptColours[k];
        // The table needs whole values from 0 to 255 and green 0; other colours go to the linear
        // search through keptOther.
        if (c.y == 0.0f && c.x >= 0.0f && c.x <= 255.0f && c.z >= 0.0f && c.z <= 255.0f && c.x == float(int(c.x)) &&
            c.z == float(int(c.z)))
            keptLookup[std::size_t(c.x) * 256 + std::size_t(c.z)] = int(k);
        else
            keptOther = true;
    }

    // Where floods start: voxels neither yellow nor black, in scan order. A
    // voxel keeps its colour until a flood reaches (and visits) it, so the
    // colours read now are those the scan would read.
    const unsigned char* colour = volume->voxels;
    const auto pieces = scanOrder(width, height, depth, [&](std::size_t i) {
        const unsigned char* c = colour + 3 * i;
        // Only the position of a start is used later; the value 0 merely says that the voxel is
        // not skipped.
        return (isYellow(c) || isBlack(c)) ? kNoCell : std::uint16_t(0);
    });
    const int w = width, h = height;
    int nextX = 0;
    std::vector<Voxel> generation, next;
    for (const auto& piece : pieces)
        for (const auto& entry : piece) {
            const std::uint32_t s = entry.first;
            const int x = int(s % std::uint32_t(w));
            for (; nextX <= x; ++nextX)
                printProgress(double(nextX + 1) / w);
            if (visited[s])
                continue;
            const int y = int((s / std::uint32_t(w)) % std::uint32_t(h));
            const int z = int(s / (std::uint32_t(w) * std::uint32_t(h)));
            unsigned char c[3];
            // A copy, because the start voxel itself can turn yellow in growFrom while the flood
            // still needs its colour.
            std::memcpy(c, volume->voxels + 3 * std::size_t(s), 3);
            generation.assign(1, Voxel{x, y, z});
            // Limits a flood to 25 layers, the start voxel being the first. Voxels gathered in the
            // last round are marked visited but keep their colour.
            for (int g = 0; g < 25; ++g) {
                next.clear();
                while (!generation.empty()) {
                    const Voxel u = generation.back();
                    generation.pop_back();
                    const std::size_t at = (std::size_t(u.z) * h + u.y) * w + u.x;
                    visited[at] = 1;
                    // Painted before growing, so similar() compares the flood's colour with the
                    // neighbours. A voxel left black would never record a contact.
                    std::memcpy(volume->voxels + 3 * at, c, 3);
                    growFrom(u.x, u.y, u.z, next, SIMILAR_BOUNDARY, 1);
                }
                if (next.empty())
                    break;
                std::swap(generation, next);
            }
        }
    for (; nextX < w; ++nextX)
        printProgress(double(nextX + 1) / w);
    std::printf("\n Regions Found: %i \n", regionCount);
    std::fflush(stdout);
}

// Builds the whole text in memory first, then hands it over in a single write. With no kept cells
// the report is just the time point line.
bool CellAnalyzer::writeReport(const QString& path)
{
    error.clear();
    std::string text = "TIMEPOINT: 0\n";
    auto number = [](float v) { return NumberText::format(double(v), 'g', 6); };
    auto triple = [&](const Vector& v) { return "\t\t" + number(v.x) + " " + number(v.y) + " " + number(v.z) + "\n"; };
    // Three entries belong to a cell in both arrays, so cell k starts at 3 * k; the shorter array
    // sets the count, which keeps the indexing within both.
    const std::size_t cells = std::min(axes.size(), centres.size()) / 3;
    for (std::size_t k = 0; k < cells; ++k) {
        text += "\tCELLID: " + std::to_string(k) + "\n";
        text += "\t\tMEAN:\n";
        text += triple(centres[3 * k]);
        text += "\t\tEIGENVECTORS:\n";
        for (int a = 0; a < 3; ++a)
            text += triple(axes[3 * k + std::size_t(a)]);
        text += "\t\tLENGTHS:\n";
        Vector a0 = axes[3 * k], a1 = axes[3 * k + 1], a2 = axes[3 * k + 2];
        text += "\t\t" + number(a0.length()) + " " + number(a1.length()) + " " + number(a2.length()) + "\n";
    }
    QString failure;
    if (!SafeFile::writeWhole(path, QByteArray::fromStdString(text), &failure)) {
        error = failure;
        return false;
    }
    return true;
}
