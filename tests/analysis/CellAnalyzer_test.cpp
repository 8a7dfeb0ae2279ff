// The cell analysis: labelling against region growing voxel by voxel (the
// direct form of the rule) on random volumes, serial equal to parallel; the
// pieces of the background counted as regions like the foreground's; the
// region threshold's limits; the report of two boxes whose centres and half
// extents are known by hand; the neighbour rule through the background; and
// more regions than colours.
#include "CellAnalyzer.h"

#include "ConsoleCapture.h"
#include "Parallel.h"
#include "SyntheticVolume.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using Rgb = std::array<unsigned char, 3>;

// A volume whose blue byte is 255 inside f and 0 outside (red and green 0):
// the foreground/background classes the labelling splits.
void classVolume(VolumeData& v, int w, int h, int d, const std::function<bool(int, int, int)>& inside)
{
    // The class is blue / 3, so 255 gives class 85 and 0 gives class 0; the two sides can never
    // fall into one region.
    fillVolume(v, w, h, d, false, [&](int x, int y, int z) {
        return Rgb{0, 0, static_cast<unsigned char>(inside(x, y, z) ? 255 : 0)};
    });
}

Bytes bytesOf(const VolumeData& v)
{
    // This is a copy, so it keeps its values when a later labelling repaints the volume in place.
    // The first factor is widened to size_t, which makes the whole product run in that type.
    return Bytes(v.voxels, v.voxels + std::size_t(v.width) * v.height * v.depth * 3);
}

// Region growing as the rule states it: scan x, y, z (z fastest); at an
// unvisited voxel draw the next colour, grow depth-first through the six
// face neighbours of the same class (blue / 3), painting each voxel after
// its neighbours were tested.
struct Grown
{
    Bytes painted;
    // Voxels per region, in the order the scan first meets the regions; the tests compare it
    // element by element with regionSizes.
    std::vector<std::int64_t> sizes;
};

// The reference paints its own copy and leaves the source untouched, so the same volume can be
// handed to the analyser afterwards. Since colours are drawn in scan order, equal bytes prove
// equal numbering as well as equal shapes.
Grown growDirectly(const VolumeData& source)
{
    const int w = source.width, h = source.height, d = source.depth;
    Bytes v = bytesOf(source);
    std::vector<char> visited(std::size_t(w) * h * d, 0);
    // In memory x runs fastest, while the scan below runs z fastest. Region order therefore
    // follows the scan and not the byte order.
    auto at = [&](int x, int y, int z) { return (std::size_t(z) * h + y) * w + x; };
    // The cast truncates: blue 0, 1 and 2 share class 0, 3 starts class 1 and 255 gives 85, which
    // makes 86 classes.
    auto cls = [&](std::size_t i) { return int(float(v[3 * i + 2]) / 3.0f); };
    CellAnalyzer::ColourSequence colours;
    Grown out;
    const int faces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            for (int z = 0; z < d; ++z) {
                if (visited[at(x, y, z)])
                    continue;
                Vector c;
                EXPECT_TRUE(colours.next(c));
                std::vector<std::array<int, 3>> stack{{x, y, z}};
                std::int64_t size = 0;
                while (!stack.empty()) {
                    const auto u = stack.back();
                    stack.pop_back();
                    const std::size_t ui = at(u[0], u[1], u[2]);
                    // Only the seed needs this line, because neighbours are marked when pushed.
                    // Marking at the push keeps a voxel from entering the stack twice, so size
                    // counts it once.
                    visited[ui] = 1;
                    ++size;
                    for (const auto& f : faces) {
                        const int nx = u[0] + f[0], ny = u[1] + f[1], nz = u[2] + f[2];
                        if (nx < 0 || ny < 0 || nz < 0 || nx >= w || ny >= h || nz >= d)
                            continue;
                        const std::size_t ni = at(nx, ny, nz);
                        // The class is read from bytes that are being painted. That works because
                        // an unvisited voxel still has its source colour and u itself is painted
                        // only after this loop; a painted neighbour may give a wrong class but is
                        // already visited.
                        if (cls(ui) == cls(ni) && !visited[ni]) {
                            stack.push_back({nx, ny, nz});
                            visited[ni] = 1;
                        }
                    }
                    v[3 * ui] = static_cast<unsigned char>(c.x);
                    v[3 * ui + 1] = static_cast<unsigned char>(c.y);
                    v[3 * ui + 2] = static_cast<unsigned char>(c.z);
                }
                out.sizes.push_back(size);
            }
    out.painted = v;
    return out;
}

// Labels, thresholds and finds neighbours, as the "Label" button does.
void analyse(CellAnalyzer& a, VolumeData& v)
{
    // The analyser gets a pointer and works on v itself, so v must outlive its use and holds the
    // painted result afterwards.
    a.volume = &v;
    printedBy([&] {
        // A failed ASSERT returns from the lambda only: the later steps are skipped, but the
        // calling test goes on with its own checks.
        ASSERT_TRUE(a.labelRegions(SIMILAR_CLASS));
        a.regionThreshold();
        a.freeVisited();
        a.findNeighbours();
    });
}

QString read(const QString& path)
{
    QFile f(path);
    // EXPECT is used because ASSERT cannot return from a function with a result. If the open
    // fails, the text is empty and the caller's comparison sees that.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(f.readAll());
}

} // namespace

TEST(CellAnalyzer, LabellingEqualsRegionGrowingOnRandomVolumes)
{
    struct Row
    {
        int w, h, d;
        int foregroundPercent; // -1: any blue value (86 classes)
        unsigned seed;
    };
    // The sizes differ per axis so that swapped dimensions show up, and the 1 x 1 x 40 and 40 x 1
    // x 1 rows leave neighbours along a single axis.
    const Row rows[] = {
        {9, 7, 5, 50, 1}, {13, 11, 17, 30, 2}, {13, 11, 17, 70, 3}, {5, 19, 23, -1, 4}, {1, 1, 40, 50, 5},
        {40, 1, 1, 50, 6}, {16, 16, 9, 45, 7},
    };
    for (const Row& r : rows) {
        VolumeData v;
        std::mt19937 rng(r.seed);
        fillVolume(v, r.w, r.h, r.d, false, [&](int, int, int) {
            const unsigned char blue = r.foregroundPercent < 0
                                           ? static_cast<unsigned char>(rng() & 255)
                                           : static_cast<unsigned char>(int(rng() % 100) < r.foregroundPercent ? 255 : 0);
            // Red is random too although the class depends on blue alone, so a labelling that
            // looked at red would split regions the reference keeps whole.
            return Rgb{static_cast<unsigned char>(rng() & 255), 0, blue};
        });
        // The reference must be taken before labelRegions runs, since that call overwrites the
        // blue bytes the classes come from.
        const Grown want = growDirectly(v);
        CellAnalyzer a;
        a.volume = &v;
        printedBy([&] { ASSERT_TRUE(a.labelRegions(SIMILAR_CLASS)); });
        EXPECT_EQ(a.regionCount, int(want.sizes.size())) << r.w << "x" << r.h << "x" << r.d;
        EXPECT_EQ(a.regionSizes, want.sizes);
        EXPECT_EQ(bytesOf(v), want.painted) << r.w << "x" << r.h << "x" << r.d << " seed " << r.seed;
    }
}

TEST(CellAnalyzer, SerialLabellingAndReportEqualParallel)
{
    auto run = [](std::vector<Vector>& axes, Bytes& painted) {
        VolumeData v;
        std::mt19937 rng(9);
        std::vector<std::array<int, 4>> balls;
        // Radii run from 4 to 8. A whole ball of radius 6 has 925 voxels and one of radius 7 has
        // 1419, so single balls lie on both sides of the 1000-voxel limit tested below.
        // Overlapping balls merge into one region. Braces evaluate left to right, which fixes the
        // order of the draws.
        for (int i = 0; i < 40; ++i)
            balls.push_back({int(rng() % 96), int(rng() % 80), int(rng() % 70), 4 + int(rng() % 5)});
        classVolume(v, 96, 80, 70, [&](int x, int y, int z) {
            for (const auto& b : balls) {
                const int dx = x - b[0], dy = y - b[1], dz = z - b[2];
                if (dx * dx + dy * dy + dz * dz <= b[3] * b[3])
                    return true;
            }
            return false;
        });
        CellAnalyzer a;
        analyse(a, v);
        // Without several kept regions the comparison below could pass on empty or nearly empty
        // vectors.
        EXPECT_GT(a.keptColours.size(), 3u);
        axes = a.axes;
        axes.insert(axes.end(), a.centres.begin(), a.centres.end());
        painted = bytesOf(v);
    };
    std::vector<Vector> many, one;
    Bytes manyBytes, oneBytes;
    run(many, manyBytes);
    // limitThreads hands back the earlier limit, which is restored after the serial run; otherwise
    // later tests in the same process would stay on one thread.
    const int previous = Parallel::limitThreads(1);
    run(one, oneBytes);
    Parallel::limitThreads(previous);
    ASSERT_EQ(many.size(), one.size());
    for (std::size_t i = 0; i < many.size(); ++i) {
        // The floats must match exactly, not nearly: how the work is divided among threads may not
        // change even the rounding of a result.
        EXPECT_EQ(many[i].x, one[i].x);
        EXPECT_EQ(many[i].y, one[i].y);
        EXPECT_EQ(many[i].z, one[i].z);
        EXPECT_EQ(many[i].w, one[i].w);
    }
    EXPECT_TRUE(manyBytes == oneBytes);
}

TEST(CellAnalyzer, RegionsOf999VoxelsAreDroppedAndOf1000Kept)
{
    // 40^3: the limit is 8000; the background (the rest) is above it.
    VolumeData w;
    classVolume(w, 40, 40, 40, [](int x, int y, int z) {
        // 10 x 10 x 10 voxels less the corner (2, 2, 2) leaves 999. The corner touches the
        // background through faces and is counted there, hence 64000 - 999 - 1000 = 62001 for the
        // first region.
        const bool cube = x >= 2 && x < 12 && y >= 2 && y < 12 && z >= 2 && z < 12 && !(x == 2 && y == 2 && z == 2);
        const bool exact = x >= 20 && x < 30 && y >= 20 && y < 30 && z >= 20 && z < 30;
        return cube || exact;
    });
    CellAnalyzer b;
    b.volume = &w;
    printedBy([&] {
        ASSERT_TRUE(b.labelRegions(SIMILAR_CLASS));
        b.regionThreshold();
    });
    // The scan starts in the background at (0, 0, 0), meets the smaller cube at x = 2 and the full
    // one at x = 20. Region 2 is therefore the one with 1000 voxels, and colours uses the same
    // index.
    ASSERT_EQ(b.regionSizes, (std::vector<std::int64_t>{64000 - 1999, 999, 1000}));
    ASSERT_EQ(b.keptColours.size(), 1u);
    EXPECT_TRUE(b.keptColours[0] == b.colours[2]);
    const Bytes bytes = bytesOf(w);
    auto colourAt = [&](int x, int y, int z) {
        // index gives a voxel number, and each voxel takes three bytes, so the byte offset is
        // three times as large.
        const unsigned char* p = &bytes[std::size_t(w.index(x, y, z)) * 3];
        return Rgb{p[0], p[1], p[2]};
    };
    EXPECT_EQ(colourAt(5, 5, 5), (Rgb{0, 0, 0})) << "the 999 voxels are dropped";
    EXPECT_EQ(colourAt(0, 0, 0), (Rgb{0, 0, 0})) << "the background is dropped";
    const Vector& kept = b.colours[2];
    EXPECT_EQ(colourAt(25, 25, 25), (Rgb{static_cast<unsigned char>(kept.x), 0, static_cast<unsigned char>(kept.z)}));
    // One kept region yields three entries in axes and three in centres, so neither list is
    // indexed directly by cell number.
    EXPECT_EQ(b.axes.size(), 3u);
    EXPECT_EQ(b.centres.size(), 3u);
}

TEST(CellAnalyzer, ReportOfTwoBoxesHoldsTheirCentresAndHalfExtents)
{
    VolumeData v;
    // The boxes hold 10 x 10 x 10 = 1000 and 8 x 10 x 15 = 1200 voxels, so both pass the lower
    // limit. The first is met first by the scan and becomes cell 0.
    classVolume(v, 40, 40, 40, [](int x, int y, int z) {
        const bool a = x >= 2 && x < 12 && y >= 2 && y < 12 && z >= 2 && z < 12;
        const bool b = x >= 20 && x < 28 && y >= 20 && y < 30 && z >= 20 && z < 35;
        return a || b;
    });
    v.spacing = Float3{1.0f, 1.0f, 2.0f};
    CellAnalyzer a;
    analyse(a, v);
    ASSERT_EQ(a.keptColours.size(), 2u);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Cells.txt"));
    ASSERT_TRUE(a.writeReport(path)) << a.error.toStdString();
    // Positions are measured from the middle index 19.5 and scaled by half the spacing. The second
    // box spans x 20 to 27, centre 23.5: (23.5 - 19.5) * 0.5 = 2. In z it spans 20 to 34: (27 -
    // 19.5) * 1 = 7.5. Lengths run from first to last voxel index, so x gives (27 - 20) / 2 * 0.5
    // = 1.75 and z gives (34 - 20) / 2 * 1 = 7.
    const QString want = QStringLiteral(
        "TIMEPOINT: 0\n"
        "\tCELLID: 0\n\t\tMEAN:\n\t\t-6.5 -6.5 -13\n\t\tEIGENVECTORS:\n"
        "\t\t2.25 0 0\n\t\t0 2.25 0\n\t\t0 0 4.5\n\t\tLENGTHS:\n\t\t2.25 2.25 4.5\n"
        "\tCELLID: 1\n\t\tMEAN:\n\t\t2 2.5 7.5\n\t\tEIGENVECTORS:\n"
        "\t\t1.75 0 0\n\t\t0 2.25 0\n\t\t0 0 7\n\t\tLENGTHS:\n\t\t1.75 2.25 7\n");
    EXPECT_EQ(read(path).toStdString(), want.toStdString());
}

TEST(CellAnalyzer, ReportWithoutCellsHoldsOnlyTheTimepointAndAFailedWriteSaysSo)
{
    VolumeData v;
    classVolume(v, 20, 20, 20, [](int, int, int) { return false; });
    CellAnalyzer a;
    analyse(a, v);
    EXPECT_EQ(a.regionCount, 1);
    EXPECT_TRUE(a.keptColours.empty());
    // The single region has all 8000 voxels and is too large to keep; dropping it paints it black.
    EXPECT_EQ(bytesOf(v), Bytes(std::size_t(20 * 20 * 20 * 3), 0)) << "the whole volume is dropped";
    QTemporaryDir dir;
    ASSERT_TRUE(a.writeReport(dir.filePath(QStringLiteral("Cells.txt"))));
    EXPECT_EQ(read(dir.filePath(QStringLiteral("Cells.txt"))), QStringLiteral("TIMEPOINT: 0\n"));

    // A directory already holds this name, so it cannot be opened as a file for writing, whatever
    // the user's permissions are.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken")));
    EXPECT_FALSE(a.writeReport(dir.filePath(QStringLiteral("taken"))));
    EXPECT_FALSE(a.error.isEmpty());
}

TEST(CellAnalyzer, CellsTwoVoxelsApartAreNeighboursAndFiftyOneApartAreNot)
{
    struct Row
    {
        int gap;
        bool neighbours;
    };
    for (const Row row : {Row{2, true}, Row{51, false}}) {
        // The cubes take x 1 to 10 and 11 + gap to 20 + gap, with one background layer at either
        // end. For a gap of 2 the width is 24, the second cube takes 13 to 22, and x = 11 and 12
        // lie between.
        const int w = 20 + row.gap + 2;
        VolumeData v;
        classVolume(v, w, 30, 30, [&](int x, int y, int z) {
            const bool inYZ = y >= 1 && y < 11 && z >= 1 && z < 11;
            const bool first = x >= 1 && x < 11;
            const bool second = x >= 11 + row.gap && x < 21 + row.gap;
            return inYZ && (first || second);
        });
        CellAnalyzer a;
        analyse(a, v);
        ASSERT_EQ(a.keptColours.size(), 2u) << "gap " << row.gap;
        ASSERT_EQ(a.adjacency.size(), 1u);
        // The relation is checked in both directions, and below a cell must not count as its own
        // neighbour.
        EXPECT_EQ(a.adjacency[0][0][1], row.neighbours) << "gap " << row.gap;
        EXPECT_EQ(a.adjacency[0][1][0], row.neighbours) << "gap " << row.gap;
        EXPECT_FALSE(a.adjacency[0][0][0]);
        const Bytes bytes = bytesOf(v);
        bool yellow = false;
        // Yellow cannot be mistaken for a region colour: those have green 0 and red and blue of at
        // most 254.
        for (std::size_t i = 0; i < bytes.size(); i += 3)
            yellow = yellow || (bytes[i] == 255 && bytes[i + 1] == 255 && bytes[i + 2] == 0);
        EXPECT_EQ(yellow, row.neighbours) << "meeting voxels turn yellow";
    }
}

TEST(CellAnalyzer, MoreRegionsThanColoursStopsWithAnErrorAndChangesNothing)
{
    // A checkerboard is one region per voxel under six-connectivity.
    VolumeData v;
    // The 41 x 41 x 41 voxels make 68921 regions, more than the 65024 colours there are.
    classVolume(v, 41, 41, 41, [](int x, int y, int z) { return (x + y + z) % 2 == 0; });
    const Bytes before = bytesOf(v);
    CellAnalyzer a;
    a.volume = &v;
    std::string printed = printedBy([&] { EXPECT_FALSE(a.labelRegions(SIMILAR_CLASS)); });
    EXPECT_NE(printed.find("ERROR: "), std::string::npos);
    EXPECT_FALSE(a.error.isEmpty());
    // The overflow has to be noticed before the first voxel is painted, or a refused volume would
    // be left half labelled.
    EXPECT_EQ(bytesOf(v), before);

    static unsigned char lut[256][3] = {};
    lut[255][0] = 255;
    fillVolume(v, 41, 41, 41, false, [](int x, int y, int z) {
        const unsigned char c = (x + y + z) % 2 == 0 ? 255 : 0;
        return Rgb{c, c, c};
    });
    const Bytes grey = bytesOf(v);
    // The table route has the same limit. Value 255 is foreground and 0 is not, so this grey
    // checkerboard splits into single voxels as well.
    printedBy([&] { EXPECT_FALSE(a.labelThreshold(lut, 0)); });
    EXPECT_EQ(bytesOf(v), grey);

    // Exactly as many regions as colours: every colour used once, none black.
    classVolume(v, 256, 254, 1, [](int x, int y, int) { return (x + y) % 2 == 0; });
    // 256 x 254 = 65024 regions, and red and blue from 0 to 254 give 255 x 255 - 1 = 65024 colours
    // without black. The analyser that failed above is used again, so an earlier error must not
    // block a new run.
    printed = printedBy([&] { EXPECT_TRUE(a.labelRegions(SIMILAR_CLASS)); });
    EXPECT_EQ(a.regionCount, CellAnalyzer::maxRegions);
    std::set<std::pair<int, int>> seen;
    for (const Vector& c : a.colours) {
        EXPECT_EQ(c.y, 0.0f);
        // Black marks dropped regions, so a region coloured black would look as if it had been
        // removed.
        EXPECT_FALSE(c.x == 0.0f && c.z == 0.0f);
        EXPECT_LE(c.x, 254.0f);
        EXPECT_LE(c.z, 254.0f);
        seen.insert({int(c.x), int(c.z)});
    }
    EXPECT_EQ(int(seen.size()), CellAnalyzer::maxRegions);
}

TEST(CellAnalyzer, ThresholdLabellingTakesForegroundFromTheTable)
{
    // Red 200 passes a table whose red byte is 255 from 128 up, over a lower
    // threshold of 100; the labelling equals that of the class mask.
    static unsigned char lut[256][3] = {};
    for (int i = 128; i < 256; ++i)
        lut[i][0] = 255;
    auto inside = [](int x, int y, int z) { return x >= 3 && x < 14 && y >= 3 && y < 14 && z >= 3 && z < 14; };
    VolumeData byTable, byClass;
    fillVolume(byTable, 24, 24, 24, false, [&](int x, int y, int z) {
        // Green and blue are the same everywhere, so a labelling that took its classes from blue
        // would find one region here.
        return Rgb{static_cast<unsigned char>(inside(x, y, z) ? 200 : 90), 17, 33};
    });
    // The mask is inverted, with blue 255 outside the cube. This makes no difference, since
    // colours follow the order in which regions are met and not which class they belong to.
    classVolume(byClass, 24, 24, 24, [&](int x, int y, int z) { return !inside(x, y, z); });
    CellAnalyzer a, b;
    a.volume = &byTable;
    b.volume = &byClass;
    printedBy([&] {
        ASSERT_TRUE(a.labelThreshold(lut, 100));
        ASSERT_TRUE(b.labelRegions(SIMILAR_CLASS));
    });
    // The cube spans 3 to 13, so 11 x 11 x 11 = 1331 voxels, and the outside keeps 13824 - 1331 =
    // 12493.
    EXPECT_EQ(a.regionSizes, (std::vector<std::int64_t>{24 * 24 * 24 - 1331, 1331}));
    EXPECT_EQ(bytesOf(byTable), bytesOf(byClass));

    // Through a table of intermediate values the entry must exceed the
    // threshold: 200 over 199 is foreground, over 200 it is not.
    static unsigned char identity[256][3];
    for (int i = 0; i < 256; ++i)
        identity[i][0] = identity[i][1] = identity[i][2] = (unsigned char)i;
    for (const auto& [threshold, sizes] :
         {std::pair{199, std::vector<std::int64_t>{24 * 24 * 24 - 1331, 1331}},
          std::pair{200, std::vector<std::int64_t>{24 * 24 * 24}}}) {
        // The volume is filled anew for each threshold because the labelling before has painted
        // over the red values.
        fillVolume(byTable, 24, 24, 24, false, [&](int x, int y, int z) {
            return Rgb{static_cast<unsigned char>(inside(x, y, z) ? 200 : 90), 17, 33};
        });
        CellAnalyzer c;
        c.volume = &byTable;
        printedBy([&] { ASSERT_TRUE(c.labelThreshold(identity, threshold)); });
        EXPECT_EQ(c.regionSizes, sizes) << "threshold " << threshold;
    }
}

TEST(CellAnalyzer, EveryFaceConnectedPieceOfEitherClassIsARegion)
{
    // Foreground red 200 passes the table, background red 50 does not. The
    // background's pieces are regions too, joined through faces only like the
    // foreground: a count of the foreground alone is one less per piece.
    static unsigned char lut[256][3] = {};
    for (int i = 128; i < 256; ++i)
        lut[i][0] = 255;
    auto cube = [](int x, int y, int z) { return x >= 1 && x <= 3 && y >= 1 && y <= 3 && z >= 1 && z <= 3; };
    struct Row
    {
        const char* what;
        std::function<bool(int, int, int)> foreground;
        std::vector<std::int64_t> sizes; // in the order the scan meets them
    };
    // The volume has 125 voxels. The open corner (1, 1, 1) joins the outside through faces, 98 + 1
    // = 99, but touches the cavity (2, 2, 2) only diagonally, so the cavity stays a region of 1.
    // The columns have 2 x 2 x 5 = 20 voxels each; joined along their edge they would give one
    // region of 40.
    const Row rows[] = {
        {"no foreground", [](int, int, int) { return false; }, {125}},
        {"a solid cube", cube, {98, 27}},
        {"a hollow cube: the cavity", [&](int x, int y, int z) { return cube(x, y, z) && !(x == 2 && y == 2 && z == 2); },
         {98, 26, 1}},
        {"a cavity meeting the outside at a corner only",
         [&](int x, int y, int z) {
             return cube(x, y, z) && !(x == 2 && y == 2 && z == 2) && !(x == 1 && y == 1 && z == 1);
         },
         {99, 25, 1}},
        {"two columns meeting along an edge",
         [](int x, int y, int) { return (x <= 1 && y <= 1) || (x >= 2 && x <= 3 && y >= 2 && y <= 3); },
         {20, 85, 20}},
    };
    for (const Row& r : rows) {
        VolumeData v;
        fillVolume(v, 5, 5, 5, false, [&](int x, int y, int z) {
            return Rgb{static_cast<unsigned char>(r.foreground(x, y, z) ? 200 : 50), 0, 0};
        });
        CellAnalyzer a;
        a.volume = &v;
        printedBy([&] { ASSERT_TRUE(a.labelThreshold(lut, 100)); });
        EXPECT_EQ(a.regionCount, int(r.sizes.size())) << r.what;
        EXPECT_EQ(a.regionSizes, r.sizes) << r.what;
    }
}

TEST(CellAnalyzer, SimilarAndGrowFromFollowTheirModes)
{
    VolumeData v;
    fillVolume(v, 3, 1, 1, false, [](int x, int, int) {
        const Rgb c[3] = {{10, 0, 20}, {30, 0, 40}, {10, 0, 20}};
        return c[x];
    });
    CellAnalyzer a;
    a.volume = &v;
    // labelRegions is not run in this test, so the visited marks that growFrom relies on are set
    // up by hand.
    a.allocateVisited(3, 1, 1);
    EXPECT_FALSE(a.similar(0, 0, 0, 1, 0, 0, SIMILAR_CLASS)); // 20 / 3 = 6, 40 / 3 = 13
    EXPECT_TRUE(a.similar(0, 0, 0, 2, 0, 0, SIMILAR_CLASS));
    EXPECT_FALSE(a.similar(0, 0, 0, 2, 0, 0, SIMILAR_BOUNDARY)) << "same colour";
    // These two voxels differ in class and in colour, yet an unknown mode finds nothing similar.
    EXPECT_FALSE(a.similar(0, 0, 0, 1, 0, 0, 7));
    // Different colours, not kept: similar, nothing painted.
    EXPECT_TRUE(a.similar(0, 0, 0, 1, 0, 0, SIMILAR_BOUNDARY));
    EXPECT_EQ(v.voxels[0], 10);

    std::vector<CellAnalyzer::Voxel> stack;
    // The middle voxel differs in colour from both ends, so both are pushed; the y and z
    // neighbours lie outside the volume. A stack gives back the last entry first, so growth would
    // go on at x = 0.
    a.growFrom(1, 0, 0, stack, SIMILAR_BOUNDARY, 1);
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_EQ(stack[0].x, 2) << "+x is tested first";
    EXPECT_EQ(stack[1].x, 0);
    // Clearing the stack does not clear the visited marks, and those alone keep the second call
    // from pushing anything.
    stack.clear();
    a.growFrom(1, 0, 0, stack, SIMILAR_BOUNDARY, 1);
    EXPECT_TRUE(stack.empty()) << "visited neighbours are not pushed again";
}
