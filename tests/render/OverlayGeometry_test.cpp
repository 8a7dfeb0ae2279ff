// The overlays' arithmetic without OpenGL: box loops and line sizes, section
// squares, measurement vertices and spheres, list walks that skip broken
// entries, the light cone and the scale bar.
#include "OverlayGeometry.h"

#include "MeasureDrawMode.h"
#include "VolumeData.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <utility>

using namespace OverlayGeometry;

namespace {

// A loaded-looking cube: unit spacing and scale, no resampling.
void makeCube(VolumeData& v, int edge)
{
    v.width = v.height = v.depth = edge;
    v.maxRes = edge;
    v.resizeFactor = Float3{1.0f, 1.0f, 1.0f};
}

// Compares component by component. The tolerance is absolute, and 0 demands equal values. A
// failure is reported at these lines, not at the caller's.
void expectVector(const Vector& v, float x, float y, float z, float tolerance = 1e-5f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

} // namespace

TEST(OverlayBox, TheFourLoopsDrawEachOfTheTwelveEdgesOnce)
{
    // The corner number encodes the position: bit 0 set means x = 1, bit 1 means y = -1, bit 2
    // means z = -1. Corner 5 is therefore (1, 1, -1).
    const float corners[8][3] = {{-1, 1, 1},  {1, 1, 1},  {-1, -1, 1},  {1, -1, 1},
                                 {-1, 1, -1}, {1, 1, -1}, {-1, -1, -1}, {1, -1, -1}};
    std::multiset<std::pair<int, int>> edges;
    for (const auto& loop : boxLoops)
        for (int i = 0; i < 4; ++i) {
            // The modulo adds the closing edge from the last corner back to the first, as a line
            // loop draws it.
            const int a = loop[i], b = loop[(i + 1) % 4];
            int differing = 0;
            // Two corners share an edge exactly when one coordinate differs; two differing would
            // be a face diagonal, three a space diagonal.
            for (int c = 0; c < 3; ++c)
                differing += corners[a][c] != corners[b][c];
            EXPECT_EQ(differing, 1) << a << "-" << b << " is not an edge of the box";
            // Sorting the two ends makes a-b and b-a the same edge, so direction does not matter
            // to the count.
            edges.insert({std::min(a, b), std::max(a, b)});
        }
    // Four loops of four edges draw 16 lines, but the box has 12 edges, so four of the lines
    // repeat an edge. The multiset counts the lines, the set below the edges.
    EXPECT_EQ(edges.size(), 16u);
    std::set<std::pair<int, int>> distinct(edges.begin(), edges.end());
    EXPECT_EQ(distinct.size(), 12u);
}

TEST(OverlayBox, LineWidthsFollowTheTargetEdgeAndLevelOfDetail)
{
    struct Case
    {
        int fbLod, lod, maxRes;
        double boxLine, boxPoint, clipLine, clipPoint;
    };
    // Box sizes scale with the edge over maxRes, clip sizes with the edge alone: going from
    // 256/256 to 512/128 makes the box line four times as wide (2 to 8) but the clip line only
    // twice (2 to 4). Level of detail 1 cuts each size to a quarter.
    const Case cases[] = {
        {256, 0, 256, 2.0, 1.0, 2.0, 4.0},
        {256, 1, 256, 0.5, 0.25, 0.5, 1.0},
        {512, 0, 128, 8.0, 4.0, 4.0, 8.0},
    };
    for (const Case& c : cases) {
        const double e = wireframeEdge(c.fbLod, c.lod);
        const LineSizes box = boxSizes(e, c.maxRes);
        const LineSizes clip = clipWireframeSizes(e);
        EXPECT_DOUBLE_EQ(box.line, c.boxLine);
        EXPECT_DOUBLE_EQ(box.point, c.boxPoint);
        EXPECT_DOUBLE_EQ(clip.line, c.clipLine);
        EXPECT_DOUBLE_EQ(clip.point, c.clipPoint);
    }
    // The measurement scale uses the full edge outside level of detail.
    EXPECT_DOUBLE_EQ(measureScale(512, 256, 0, 256), 2.0);
    // Level of detail lowers this value eightfold, from 2 to 0.25, where the box and clip sizes
    // above fall fourfold.
    EXPECT_DOUBLE_EQ(measureScale(512, 256, 1, 256), 0.25);
    // Before a volume is known maxRes is 0: nothing OpenGL may take.
    EXPECT_FALSE(usableSize(boxSizes(256, 0).line));
    // A zero maxRes as divisor yields infinity or not-a-number instead of stopping the program, so
    // usableSize has to be asked before a size goes to OpenGL.
    EXPECT_FALSE(usableSize(measureScale(256, 256, 0, 0)));
    EXPECT_FALSE(usableSize(std::nan("")));
    EXPECT_FALSE(usableSize(0.0));
    EXPECT_TRUE(usableSize(0.25));
}

TEST(OverlaySections, SquaresSitAtTheSlicePositionsAndSpanTheMaxResCube)
{
    // Three different dimensions, so that a slice divided by the wrong one lands in the wrong
    // place.
    VolumeData v;
    v.width = 128;
    v.height = 64;
    v.depth = 32;
    v.maxRes = 256;
    const auto squares = sectionSquares(v, 64, 16, 24);
    // x = (64/128 - 0.5) * 256 = 0; y = (16/64 - 0.5) * 256 = -64; z = (24/32 - 0.5) * 256 = 64.
    EXPECT_EQ(squares[0].texture, 20);
    // Texture numbers are fixed and follow the order x, y, z of the squares; reordering the array
    // would put the wrong section on a square.
    EXPECT_EQ(squares[1].texture, 21);
    EXPECT_EQ(squares[2].texture, 22);
    // Corners 0 and 2 are diagonally opposite, as are 1 and 3, so one such pair fixes the plane
    // and the extent of a square.
    expectVector(squares[0].corners[0], 0, -128, -128);
    expectVector(squares[0].corners[2], 0, 128, 128);
    expectVector(squares[1].corners[1], 128, -64, -128);
    expectVector(squares[1].corners[3], -128, -64, 128);
    expectVector(squares[2].corners[1], 128, -128, 64);
    expectVector(squares[2].corners[3], -128, 128, 64);
    // Blue through x, red through y, green through z.
    EXPECT_EQ(squares[0].colour[2], 1.0f);
    EXPECT_EQ(squares[1].colour[0], 1.0f);
    EXPECT_EQ(squares[2].colour[1], 1.0f);
    for (const SectionSquare& s : squares) {
        // Texture coordinates run round the square in the same order as the corners; a different
        // order would mirror or twist the section picture.
        expectVector(s.texCoords[0], 0, 0, 0);
        expectVector(s.texCoords[1], 1, 0, 0);
        expectVector(s.texCoords[2], 1, 1, 0);
        expectVector(s.texCoords[3], 0, 1, 0);
    }
}

TEST(OverlayMeasurements, VerticesStandOffTheirPlaneAndMissingNormalsCountAsZero)
{
    const std::vector<Vector> points = {Vector(1, 2, 3), Vector(4, 5, 6)};
    const std::vector<Vector> normals = {Vector(0, 0, 1)};
    // The vertex is the point minus 0.2 times its normal: 3 - 0.2 * 1 = 2.8 in z. Point 1 has no
    // normal in the list, so it stays where it is instead of reading past the end.
    expectVector(measureVertex(points, normals, 0), 1, 2, 2.8f);
    expectVector(measureVertex(points, normals, 1), 4, 5, 6);
    expectVector(measureVertex(points, {}, 0), 1, 2, 3);
}

TEST(OverlayMeasurements, ASphereNeedsExactlyTwoPointsAndTruncatesItsRadius)
{
    Vector centre, radii;
    // The centre is the midpoint moved by the same 0.2 along the normal, and the radius is half
    // the distance, 10 / 2 = 5.
    ASSERT_TRUE(measureSphere({Vector(0, 0, 0), Vector(10, 0, 0)}, {Vector(0, 0, 1), Vector(0, 0, 1)}, centre, radii));
    expectVector(centre, 5, 0, -0.2f);
    expectVector(radii, 5, 5, 5);

    // Truncation applies to the radius alone: half of 7 is 3.5, kept in the centre but cut to 3 in
    // the radii.
    ASSERT_TRUE(measureSphere({Vector(0, 0, 0), Vector(0, 7, 0)}, {}, centre, radii));
    expectVector(centre, 0, 3.5f, 0);
    expectVector(radii, 3, 3, 3); // int(3.5)

    // One or three points make the call return false and leave the centre as the caller had it, so
    // the return value must be checked before the centre is used.
    Vector untouched(9, 9, 9);
    EXPECT_FALSE(measureSphere({Vector(0, 0, 0)}, {}, untouched, radii));
    EXPECT_FALSE(measureSphere({Vector(), Vector(), Vector()}, {}, untouched, radii));
    expectVector(untouched, 9, 9, 9);
}

TEST(OverlayMeasurements, PrimitivesByKindForTheCurrentAndStoredMeasurements)
{
    struct Case
    {
        int kind;
        int outline, inner, storedOutline, storedInner;
    };
    // -1 stands for nothing to draw. It cannot be 0, because GL_POINTS is 0. Points swap passes:
    // the current measurement draws them as outline, a stored one as inner. Spheres and unknown
    // kinds get -1 in all four columns.
    const Case cases[] = {
        {MEASURE_POINTS, GL_POINTS, -1, -1, GL_POINTS},
        {MEASURE_LINE, GL_LINES, GL_LINES, GL_LINES, GL_LINES},
        {MEASURE_LINE_STRIP, GL_LINE_STRIP, GL_LINE_STRIP, GL_LINE_STRIP, GL_LINE_STRIP},
        {MEASURE_LINE_LOOP, GL_LINE_LOOP, GL_LINE_LOOP, GL_LINE_LOOP, GL_LINE_LOOP},
        {MEASURE_POLYGON, GL_LINE_LOOP, GL_LINE_LOOP, GL_LINE_LOOP, GL_LINE_LOOP},
        {MEASURE_SPHERE, -1, -1, -1, -1},
        {-1, -1, -1, -1, -1},
        {9, -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(measureOutlinePrimitive(c.kind, false), c.outline) << c.kind;
        EXPECT_EQ(measureInnerPrimitive(c.kind, false), c.inner) << c.kind;
        EXPECT_EQ(measureOutlinePrimitive(c.kind, true), c.storedOutline) << c.kind;
        EXPECT_EQ(measureInnerPrimitive(c.kind, true), c.storedInner) << c.kind;
    }
}

TEST(OverlayMeasurements, FillTrianglesNamingMissingVerticesAreSkippedWithALineEach)
{
    std::vector<std::string> skipped;
    // Indices are taken three at a time and must lie in 0 to 3, as there are four vertices.
    const auto ok = fillTriangles({0, 1, 2, 0, 2, 3}, 4, skipped);
    EXPECT_EQ(ok.size(), 2u);
    EXPECT_TRUE(skipped.empty());

    // Eleven indices make three whole triangles and a rest of two. A bad triangle is dropped by
    // itself, and the walk goes on with the next.
    const auto broken = fillTriangles({0, 1, 2, 0, 2, 4, -1, 1, 2, 0, 1}, 4, skipped);
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_EQ(broken[0], (std::array<int, 3>{0, 1, 2}));
    ASSERT_EQ(skipped.size(), 3u); // index 4, index -1, the incomplete last triangle
    for (const std::string& line : skipped) {
        EXPECT_EQ(line.rfind("ERROR: ", 0), 0u) << line;
        // Each line carries its own line break, so a caller can print it as it is.
        EXPECT_EQ(line.back(), '\n');
    }
}

TEST(OverlayMeasurements, StoredItemsSkipTheCurrentOneAndThoseWithMissingLists)
{
    const std::vector<int> modes = {0, 1, 4};
    const std::vector<std::vector<Vector>> points(3, {Vector(0, 0, 0)});
    const std::vector<std::vector<Vector>> normals(2, {Vector(0, 0, 1)}); // item 2 lacks its normals
    const std::vector<std::vector<int>> triangles(3);
    std::vector<std::string> skipped;
    // -1 means that no measurement is current, so both items with complete lists are returned;
    // item 2 is left out with one line.
    EXPECT_EQ(storedMeasurements(modes, points, normals, triangles, -1, skipped), (std::vector<size_t>{0, 1}));
    EXPECT_EQ(skipped.size(), 1u);
    skipped.clear();
    // The current item is left out silently: the one line still belongs to item 2, not to item 0.
    EXPECT_EQ(storedMeasurements(modes, points, normals, triangles, 0, skipped), (std::vector<size_t>{1}));
    EXPECT_EQ(skipped.size(), 1u);
}

TEST(OverlaySphere, EveryBandPointLiesOnTheEllipsoidAndBandsPassTwice)
{
    const Vector centre(5, 0, -0.2f);
    const Vector radii(5, 5, 5);
    for (int d = 0; d < 16; ++d) {
        const std::vector<Vector> band = sphereBand(centre, radii, 16, d);
        // 16 segments need 17 positions round the ring, the last closing it, and each position has
        // a point on both edges of the band: 2 * 17 = 34.
        ASSERT_EQ(band.size(), 34u);
        for (const Vector& p : band) {
            // Equal radii reduce the ellipsoid to a sphere, so the distance from the centre is
            // enough of a test.
            Vector r = p - centre;
            EXPECT_NEAR(r.length(), 5.0f, 1e-4f);
        }
    }
    // Band 0 starts at the south pole (phi0 = -pi/2) and band 8 at the north pole.
    expectVector(sphereBand(centre, radii, 16, 0)[1], 5, -5, -0.2f);
    // Each band spans 2 pi / 16, so eight of them climb from pole to pole along y and the other
    // eight come down the far side. That is why the surface is covered twice.
    expectVector(sphereBand(centre, radii, 16, 8)[1], 5, 5, -0.2f, 1e-4f);
    // Past the north pole the latitude keeps rising: band 12 lies at phi = pi, on the far side of x.
    expectVector(sphereBand(centre, radii, 16, 12)[1], 0, 0, -0.2f, 1e-4f);
    EXPECT_TRUE(sphereBand(centre, radii, 0, 0).empty());
}

TEST(OverlayLight, TheConeBaseIsARingOfElevenPointsTurnedByTheLightAngles)
{
    // 0.349066 radians is 20 degrees. The ring has radius 100 * sin 20 = 34.2 and lies 100 * cos
    // 20 = 94.0 down the negative z axis, so each ring point is 100 from the origin.
    const float a = sinf(0.349066f) * 100.0f, h = cosf(0.349066f) * 100.0f;
    const auto base = lightConeBase(0, 0);
    for (const Vector& b : base) {
        EXPECT_NEAR(std::hypot(b.x, b.y), a, 1e-3f);
        EXPECT_NEAR(b.z, -h, 1e-4f);
    }
    expectVector(base[0], a, 0, -h);
    // Zero tolerance: the eleventh point must equal the first exactly, or the cone would show a
    // crack where the ring closes.
    expectVector(base[10], base[0].x, base[0].y, base[0].z, 0.0f);
    // Azimuth 90 turns -z onto -x about the y axis.
    const auto turned = lightConeBase(0, 90);
    // After the quarter turn the ring's plane is perpendicular to x, so all its points share x =
    // -h. The wider tolerance allows for rounding in the rotation.
    for (const Vector& b : turned)
        EXPECT_NEAR(b.x, -h, 1e-2f);
}

TEST(OverlayCells, NeighbourBitsJoinTheFirstPositionsOfTheirCells)
{
    // Two cells (three positions each); cells 0 and 1 neighbour: bits [0][3] and [3][0].
    std::vector<std::vector<Vector>> positions = {
        {Vector(1, 1, 1), Vector(1, 1, 1), Vector(1, 1, 1), Vector(7, 7, 7), Vector(7, 7, 7), Vector(7, 7, 7)}};
    // Indexed by time point, row and column, with one row and one column per position: two cells
    // of three positions give 6 x 6.
    std::vector<std::vector<std::vector<bool>>> bits = {std::vector<std::vector<bool>>(6, std::vector<bool>(6))};
    // Each set bit yields its own segment, so a neighbourhood marked both ways is returned twice,
    // once in each direction.
    bits[0][0][3] = bits[0][3][0] = true;
    bits[0][1][4] = true; // never read: only every third row and bit
    std::vector<std::string> skipped;
    const auto segments = cellNeighbourSegments(positions, bits, skipped);
    ASSERT_EQ(segments.size(), 2u);
    expectVector(segments[0].from, 1, 1, 1);
    expectVector(segments[0].to, 7, 7, 7);
    expectVector(segments[1].from, 7, 7, 7);
    expectVector(segments[1].to, 1, 1, 1);
    EXPECT_TRUE(skipped.empty());

    // An empty run: one empty time point, a 0 x 0 matrix.
    EXPECT_TRUE(cellNeighbourSegments({{}}, {{}}, skipped).empty());
    EXPECT_TRUE(skipped.empty());
}

TEST(OverlayCells, BrokenEntriesAreSkippedWithALineEach)
{
    std::vector<std::string> skipped;
    std::vector<std::vector<std::vector<bool>>> bits = {std::vector<std::vector<bool>>(6, std::vector<bool>(6))};
    bits[0][0][3] = true;

    // Positions missing for the whole time point.
    EXPECT_TRUE(cellNeighbourSegments({}, bits, skipped).empty());
    // One line for the whole time point, not one for each row that could not be drawn.
    EXPECT_EQ(skipped.size(), 1u);

    // Positions shorter than the rows: the line to position 3 has no end.
    skipped.clear();
    // Bit [0][3] starts at position 0, which exists, but ends at position 3 of a list that holds 0
    // to 2.
    EXPECT_TRUE(cellNeighbourSegments({{Vector(), Vector(), Vector()}}, bits, skipped).empty());
    EXPECT_EQ(skipped.size(), 1u);

    // Row 3 shorter than row 1, its bound: read up to its end only.
    skipped.clear();
    // The row keeps a single bit, column 0, and it is set. The short row is reported, yet its
    // readable part still gives a segment.
    bits[0][3] = std::vector<bool>(1, true);
    const std::vector<std::vector<Vector>> positions = {std::vector<Vector>(6, Vector(2, 2, 2))};
    const auto segments = cellNeighbourSegments(positions, bits, skipped);
    EXPECT_EQ(segments.size(), 2u); // [0][3] and [3][0]
    EXPECT_EQ(skipped.size(), 1u);
}

TEST(OverlaySurfaces, AMeshWithoutItsColourOrClipFlagIsSkipped)
{
    std::vector<std::string> skipped;
    EXPECT_EQ(drawableSurfaces(3, 3, 3, skipped), (std::vector<size_t>{0, 1, 2}));
    EXPECT_TRUE(skipped.empty());
    // A mesh is drawable only if its index exists in all three lists, so the shortest list sets
    // the bound: mesh 2 has no colour here.
    EXPECT_EQ(drawableSurfaces(3, 2, 3, skipped), (std::vector<size_t>{0, 1}));
    EXPECT_EQ(drawableSurfaces(2, 2, 1, skipped), (std::vector<size_t>{0}));
    // One line came from each of the last two calls, for mesh 2 and then mesh 1: the function
    // appends to skipped and does not clear it.
    EXPECT_EQ(skipped.size(), 2u);
}

TEST(OverlayCaps, TextureScaleFollowsDimensionsAndRelativeSpacing)
{
    VolumeData v;
    v.width = 100;
    v.height = 50;
    v.depth = 20;
    v.spacing = Float3{1.0f, 1.0f, 2.0f};
    // Each component is half the dimension times the spacing: 100 / 2 = 50, 50 / 2 = 25 and 20 / 2
    // * 2 = 20.
    expectVector(capTextureScale(v), 50, 25, 20);
}

TEST(OverlayScaleBar, RoundLengthsAndLabels)
{
    // b is the bar's length in the scene and S the length it appears to have after zooming, S = b
    // * M / (M + zoom) with M the largest dimension: b = 80 at zoom 256 and M 256 gives S = 40.
    // The length is divided by ten until S is at most 0.2 M, then doubled while it is below 0.1 M.
    struct Case
    {
        int width, height, depth;
        float voxelScale, resizeFactor, zoom;
        float b, S;
        QString label;
    };
    // The micrometre label has a space before its unit, the millimetre label has none. The switch
    // comes at 1000 micrometres: 40 * 25 reads 1mm, 40 * 24.975 reads 999.
    const QString um = QStringLiteral(" \u00B5m");
    const Case cases[] = {
        // Decades 10000, 1000, 100 are above 51.2; 10 doubles to 40.
        {256, 256, 256, 1.0f, 1.0f, 0.0f, 40, 40, "40" + um},
        {256, 256, 256, 1.0f, 100.0f, 0.0f, 40, 40, "4mm"},
        {256, 256, 256, 1.0f, 25.0f, 0.0f, 40, 40, "1mm"},
        {256, 256, 256, 1.0f, 24.975f, 0.0f, 40, 40, "999" + um},
        // A quarter-micrometre voxel: 10000 / 0.25 = 40000 ... 40 is within 51.2.
        {256, 256, 256, 0.25f, 1.0f, 0.0f, 40, 40, "10" + um},
        // Zoomed out by M: everything appears half as long, 10 -> 80 (S = 40).
        {256, 256, 256, 1.0f, 1.0f, 256.0f, 80, 40, "80" + um},
        // Zoomed in: u = 256 / 64 = 4, S = 40 is in range at once.
        {256, 256, 256, 1.0f, 1.0f, -192.0f, 10, 40, "10" + um},
        // A narrow volume (width <= 0.2 M) keeps b = width: 40 appears as 40.
        {40, 256, 256, 1.0f, 1.0f, 0.0f, 40, 40, "40" + um},
        // A volume far longer in z: 0.2 M = 204.8; b = 100, S in 102.4 .. 307.2 doubles to 200.
        {256, 256, 1024, 1.0f, 1.0f, 0.0f, 200, 200, "200" + um},
    };
    for (const Case& c : cases) {
        VolumeData v;
        v.width = c.width;
        v.height = c.height;
        v.depth = c.depth;
        v.voxelScale = Float3{c.voxelScale, c.voxelScale, c.voxelScale};
        v.resizeFactor = Float3{c.resizeFactor, c.resizeFactor, c.resizeFactor};
        const ScaleBar bar = scaleBar(v, c.zoom, 256.0f, 800, 600);
        SCOPED_TRACE(c.label.toStdString());
        ASSERT_TRUE(bar.drawn);
        EXPECT_FLOAT_EQ(bar.b, c.b);
        EXPECT_FLOAT_EQ(bar.S, c.S);
        EXPECT_EQ(bar.label, c.label);
        EXPECT_FLOAT_EQ(bar.labelX, 20.0f);
        // The label keeps to the window, not the volume: 20 from the left and 6 above the lower
        // edge of a height of 600.
        EXPECT_FLOAT_EQ(bar.labelY, 594.0f);
    }
}

TEST(OverlayScaleBar, SpacingScalesTheUnitByTheLargestSpacing)
{
    VolumeData v;
        makeCube(v, 256);
    v.spacing = Float3{0.5f, 1.0f, 1.0f}; // q = 1 / 0.5 = 2 micrometres per scene unit
    const ScaleBar bar = scaleBar(v, 0.0f, 256.0f, 512, 512);
    ASSERT_TRUE(bar.drawn);
    // Decades 5000, 500, 50 (50 <= 51.2); S = 50 stays; value 100.
    EXPECT_FLOAT_EQ(bar.b, 50.0f);
    EXPECT_EQ(bar.label, QStringLiteral("100 \u00B5m"));
}

TEST(OverlayScaleBar, NoBarWithoutATextureOrForQuantitiesThatWouldNeverEnd)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        float voxelScale, spacingX, zoom, cubeSize, resizeFactor;
    };
    // Each row spoils one quantity and leaves the rest valid. Such values turn the search into one
    // on zero, infinity or not-a-number, where dividing by ten or doubling makes no progress. In
    // the last row 10000 / 1e-36 = 1e40 exceeds the largest float, about 3.4e38.
    const Case cases[] = {
        {"no texture built", 1, 1, 0, 1.0f, 1},
        {"voxel scale 0", 0, 1, 0, 256, 1},
        {"negative voxel scale", -1, 1, 0, 256, 1},
        {"voxel scale not a number", nan, 1, 0, 256, 1},
        {"infinite voxel scale", inf, 1, 0, 256, 1},
        {"spacing 0", 1, 0, 0, 256, 1},
        {"negative spacing", 1, -2, 0, 256, 1},
        {"zoom at -M", 1, 1, -256, 256, 1},
        {"zoom beyond -M", 1, 1, -300, 256, 1},
        {"infinite zoom", 1, 1, inf, 256, 1},
        {"resampling factor 0", 1, 1, 0, 256, 0},
        {"a scale so small that 10000 / q overflows", 1e-36f, 1, 0, 256, 1},
    };
    for (const Case& c : cases) {
        VolumeData v;
        // A fresh cube for each case, so a bad value from one row does not leak into the next.
        makeCube(v, 256);
        v.voxelScale.x = c.voxelScale;
        v.spacing.x = c.spacingX;
        v.resizeFactor.x = c.resizeFactor;
        const ScaleBar bar = scaleBar(v, c.zoom, c.cubeSize, 512, 512);
        EXPECT_FALSE(bar.drawn) << c.what;
        // A refused bar carries no text either, so nothing stale can be drawn beside it.
        EXPECT_TRUE(bar.label.isEmpty()) << c.what;
    }
}

TEST(OverlayScaleBar, ExtremeButValidQuantitiesEndWithARoundLength)
{
    struct Case
    {
        float voxelScale, zoom;
    };
    // These lie near the limits but stay finite: 10000 / 1e-30 = 1e34 still fits a float, and zoom
    // -255.999 leaves 0.001 of 256. They make the divisions or doublings run long, and the test
    // returns only if the search ends.
    const Case cases[] = {{1e-30f, 0}, {1e30f, 0}, {1, 1e30f}, {1, -255.999f}, {1e-20f, 1e20f}};
    for (const Case& c : cases) {
        VolumeData v;
        makeCube(v, 256);
        v.voxelScale.x = c.voxelScale;
        const ScaleBar bar = scaleBar(v, c.zoom, 256.0f, 512, 512);
        if (!bar.drawn)
            continue; // refusing is fine; hanging is not
        // The apparent length must fall between 0.1 and 0.3 of the edge, 25.6 to 76.8; the 0.1
        // percent margin absorbs float rounding over many steps.
        EXPECT_GE(bar.S, 0.1f * 256 * 0.999f) << c.voxelScale << " " << c.zoom;
        EXPECT_LE(bar.S, 0.3f * 256 * 1.001f) << c.voxelScale << " " << c.zoom;
        EXPECT_FALSE(bar.label.isEmpty());
    }
}
