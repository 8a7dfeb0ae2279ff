/*
 * Builds surface lists in memory or from files written into temporary folders, then checks what is
 * saved, loaded, looked up, updated and removed. Entries come from addTriangle, which goes through
 * new_mesh and then add, or from load. Save and load are tied together by cell1File, the text that
 * one must produce and the other must understand. Calls that print run inside printedBy, so their
 * console text can be compared or dropped. Tests that look at progress or messages create a
 * RecordingFeedback before the call they observe and read its records afterwards.
 */
#include "ConsoleCapture.h"
#include "FailingDisk.h"
#include "MeshListObject.h"
#include "RecordingFeedback.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// A file that cannot be opened gives a marker text instead of an empty string, so a comparison
// tells a missing file from an empty one.
std::string readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll().toStdString();
}

// Opening with WriteOnly truncates, so loops can reuse one name for case after case. The QFile is
// local and closes on return, which puts the whole text on disk before the caller loads it.
QString writeFile(const QTemporaryDir& dir, const QString& name, const std::string& text)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), qint64(text.size()));
    return path;
}

// An entry as an extraction leaves it: one triangle in the z = 0 plane.
void addTriangle(MeshListObject& list, const QString& name, const Vector& colour = Vector(1.0f, 0.5f, 0.25f),
                 int value = 128)
{
    // The mesh has to be in the list before add supplies its name and settings. The console text
    // is dropped here, so it does not mix with what a test captures later.
    printedBy([&] {
        Mesh& m = list.new_mesh();
        m.set_data({Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0)}, {{0, 1, 2}});
        m.vertex_normals();
        // Smoothing size 3 comes before sigma 1.5 in this call, while the saved file lists sigma
        // first. The last argument is the clip flag, 0.
        list.add(name, colour, 80, value, 3.0f, 1.5f, 0);
    });
}

// The entry colour is repeated as one vc line per vertex, and face indices count from 1, so the
// stored face 0 1 2 appears as 1 2 3. The clip flag has no line in the format.
const char* const cell1File = "Name \"Cell1\"\n"
                              "Colours 1 0.5 0.25\n"
                              "ISOQuality 80\n"
                              "ISOValue 128\n"
                              "SMOOTHSigma 1.5\n"
                              "SMOOTHSize 3\n"
                              "NumbV 3\n"
                              "NumbF 1\n"
                              "v 0 0 0\n"
                              "v 1 0 0\n"
                              "v 0 1 0\n"
                              "vc 1 0.5 0.25\n"
                              "vc 1 0.5 0.25\n"
                              "vc 1 0.5 0.25\n"
                              "vn 0 0 1\n"
                              "vn 0 0 1\n"
                              "vn 0 0 1\n"
                              "f 1 2 3\n";

// The list keeps parallel vectors in which one index describes one entry. Equal lengths are the
// invariant once no mesh is waiting for its add; between new_mesh and add, names is shorter than
// meshes.
void expectListSizes(const MeshListObject& l, std::size_t n)
{
    EXPECT_EQ(l.names.size(), n);
    EXPECT_EQ(l.colours.size(), n);
    EXPECT_EQ(l.meshes.size(), n);
    EXPECT_EQ(l.quality.size(), n);
    EXPECT_EQ(l.values.size(), n);
    EXPECT_EQ(l.smoothSize.size(), n);
    EXPECT_EQ(l.smoothSigma.size(), n);
    EXPECT_EQ(l.clip.size(), n);
}

} // namespace

// Ten digits are counted from the first non-zero one, so leading zeros cost nothing:
// -1.234567891e-7 keeps all its digits. Larger numbers are rounded and padded with zeros:
// 12345678912345 keeps 1234567891 and gets four zeros. Rounding may carry into a new digit, as
// 9.9999999996 becomes 10, and trailing zeros and a bare point are dropped. NaN and infinity are
// written as 0, which keeps the text readable as a number.
TEST(MeshListObject, RealsAreWrittenInFixedNotationWithTenSignificantDigits)
{
    const struct
    {
        double value;
        const char* text;
    } cases[] = {
        {0.5, "0.5"},
        {100, "100"},
        {0.1234567891234, "0.1234567891"},
        {-2.5, "-2.5"},
        {0, "0"},
        {1.5e-5, "0.000015"},
        {-1.234567891e-7, "-0.0000001234567891"},
        {1e10, "10000000000"},
        {12345678912345.0, "12345678910000"},
        {0.99999999999, "1"},
        {9.9999999996, "10"},
        {std::nan(""), "0"},
        {HUGE_VAL, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MeshListObject::formatReal(c.value), c.text) << c.value;
}

TEST(MeshListObject, SaveWritesTheSmallExampleByteForByteIntoDirPlusNameDotObj)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    RecordingFeedback feedback;
    MeshListObject list;
    addTriangle(list, "Cell1");
    // Starting at -1 means the later check for 0 passes only if save really returned a value.
    int failures = -1;
    const std::string out = printedBy([&] { failures = list.save(dir.path() + "/"); });
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(readAll(dir.filePath("Cell1.obj")), cell1File);
    EXPECT_NE(out.find(QFile::encodeName(dir.filePath("Cell1.obj")).toStdString() + "\n"), std::string::npos);

    ASSERT_EQ(feedback.operations.size(), 1u);
    const auto& op = *feedback.operations[0];
    EXPECT_EQ(op.options.label, "Saving OBJ Files...");
    // The three vertices count twice and the single face once, which gives 7 steps. The reported
    // values run from 0 to 7, so there are eight of them.
    EXPECT_EQ(op.options.steps, 2 * 3 + 1);
    EXPECT_EQ(op.values, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(op.finished);
    // The operation ends with the save, so the list must not keep a pointer to it.
    EXPECT_EQ(list.progress, nullptr);
}

TEST(MeshListObject, OwnDialectReadsBackWithOneBasedFacesMadeZeroBasedAndNormalsAccumulated)
{
    QTemporaryDir dir;
    MeshListObject list;
    const QString path = writeFile(dir, "Cell1.obj", cell1File);
    bool ok = false;
    printedBy([&] { ok = list.load(path); });
    ASSERT_TRUE(ok);
    expectListSizes(list, 1);
    EXPECT_EQ(list.names[0], "Cell1");
    EXPECT_EQ(list.colours[0], Vector(1.0f, 0.5f, 0.25f));
    EXPECT_EQ(list.quality[0], 80);
    EXPECT_EQ(list.values[0], 128);
    EXPECT_FLOAT_EQ(list.smoothSigma[0], 1.5f);
    EXPECT_FLOAT_EQ(list.smoothSize[0], 3.0f);
    // A loaded entry gets clip 1, since the file says nothing about it; the entry that addTriangle
    // makes has 0.
    EXPECT_EQ(list.clip[0], 1);
    const Mesh& m = list.meshes[0];
    ASSERT_EQ(m.numverts, 3);
    ASSERT_EQ(m.numfaces, 1);
    EXPECT_EQ(m.vertices[1], Vector(1, 0, 0));
    EXPECT_EQ(m.faces[0].index0, 0);
    EXPECT_EQ(m.faces[0].index1, 1);
    EXPECT_EQ(m.faces[0].index2, 2);
    // stored (0, 0, 1) plus the face normal (0, 0, 1), normalised
    EXPECT_EQ(m.normals[0], Vector(0, 0, 1));
}

TEST(MeshListObject, SaveThenLoadRestoresSmallNegativeAndLargeValuesExactly)
{
    QTemporaryDir dir;
    RecordingFeedback feedback;
    MeshListObject list;
    // Nine significant digits are enough to identify a float, so ten written digits bring back the
    // same value and the vertices can be compared exactly. In fixed notation -1e-30 needs about
    // thirty decimals, which shows that small values are not cut to zero.
    const Vector a(1.5e-5f, -2.75f, 123456.789f), b(-7.0e-9f, 1e11f, 0.1f), c(3.0f, 4.0f, -1e-30f);
    printedBy([&] {
        Mesh& m = list.new_mesh();
        m.set_data({a, b, c}, {{2, 0, 1}});
        // The name holds a character outside ASCII, so it has to survive both as a file name and
        // in the Name line. The face starts at vertex 2 to show that the corner order is kept.
        list.add(QString::fromLatin1("Zelle \xe4"), Vector(0.1f, 0.2f, 0.3f), 55, 200, 3.0f, 2.5f, 0);
        list.save(dir.path() + "/");
    });
    const std::string text = readAll(dir.filePath(QString::fromLatin1("Zelle \xe4.obj")));
    // The search for an exponent starts at the end of the NumbF line, because header words and the
    // name itself contain the letter e. If NumbF were absent, the inner find would give npos, the
    // outer one too, and the assertion below would stop the test.
    const std::size_t body = text.find('\n', text.find("NumbF"));
    ASSERT_NE(body, std::string::npos);
    EXPECT_EQ(text.find_first_of("eE", body), std::string::npos) << "no exponent in the body";

    MeshListObject back;
    bool ok = false;
    printedBy([&] { ok = back.load(dir.filePath(QString::fromLatin1("Zelle \xe4.obj"))); });
    ASSERT_TRUE(ok);
    EXPECT_EQ(back.names[0], QString::fromLatin1("Zelle \xe4"));
    EXPECT_EQ(back.colours[0], Vector(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(back.quality[0], 55);
    EXPECT_EQ(back.values[0], 200);
    EXPECT_FLOAT_EQ(back.smoothSigma[0], 2.5f);
    const Mesh& m = back.meshes[0];
    ASSERT_EQ(m.numverts, 3);
    EXPECT_EQ(m.vertices[0], a);
    EXPECT_EQ(m.vertices[1], b);
    EXPECT_EQ(m.vertices[2], c);
    ASSERT_EQ(m.numfaces, 1);
    EXPECT_EQ(m.faces[0].index0, 2);
}

TEST(MeshListObject, FilesHoldingTheSplitExponentStillReadAsTheirNumbers)
{
    QTemporaryDir dir;
    // Both letter cases, signed and unsigned exponents and padded ones such as e-05 occur here, in
    // the header as well as in the vertices. -2.5E+02 has to come out as -250 and 2E2 as 200. A
    // file with no vc lines and no faces still loads.
    const QString path = writeFile(dir, "old.obj",
                                   "Name \"old\"\nColours 1 1 1\nISOQuality 100\nISOValue 50\n"
                                   "SMOOTHSigma 1e+10\nSMOOTHSize 3\nNumbV 2\nNumbF 0\n"
                                   "v 1.5e-05 -2.5E+02 3\nv 1e-5 2E2 -4.25e-3\n"
                                   "vn 0 0 1\nvn 0 0 1\n");
    MeshListObject list;
    bool ok = false;
    printedBy([&] { ok = list.load(path); });
    ASSERT_TRUE(ok);
    EXPECT_FLOAT_EQ(list.smoothSigma[0], 1e10f);
    const Mesh& m = list.meshes[0];
    EXPECT_FLOAT_EQ(m.vertices[0].x, 1.5e-5f);
    EXPECT_FLOAT_EQ(m.vertices[0].y, -250.0f);
    EXPECT_FLOAT_EQ(m.vertices[0].z, 3.0f);
    EXPECT_FLOAT_EQ(m.vertices[1].x, 1e-5f);
    EXPECT_FLOAT_EQ(m.vertices[1].y, 200.0f);
    EXPECT_FLOAT_EQ(m.vertices[1].z, -4.25e-3f);
}

TEST(MeshListObject, PlainObjBecomesAWhiteCentredSurfaceNamedByItsPath)
{
    QTemporaryDir dir;
    // The bounding box runs from (2, 0, 0) to (4, 2, 6), so its midpoint (3, 1, 3) is subtracted
    // and the first vertex becomes (-1, -1, -3). The average of the vertices would give a
    // different centre, which is how the expected values tell the two apart.
    const QString path = writeFile(dir, "plain.obj", "# exported\nv 2 0 0\nv 4 2 0\nv 2 2 6\nf 1 2 3\n");
    MeshListObject list;
    bool ok = false;
    const std::string out = printedBy([&] { ok = list.load(path); });
    ASSERT_TRUE(ok);
    EXPECT_NE(out.find("Settting up MeshListObject from external OBJ\n"), std::string::npos);
    expectListSizes(list, 1);
    // The whole path is the name, so a caller needs that same path to find or remove the entry
    // later.
    EXPECT_EQ(list.names[0], path);
    EXPECT_EQ(list.colours[0], Vector(1, 1, 1));
    EXPECT_EQ(list.quality[0], 100);
    EXPECT_EQ(list.values[0], 50);
    EXPECT_FLOAT_EQ(list.smoothSize[0], 50.0f);
    EXPECT_FLOAT_EQ(list.smoothSigma[0], 50.0f);
    EXPECT_EQ(list.clip[0], 1);
    const Mesh& m = list.meshes[0];
    ASSERT_EQ(m.numverts, 3);
    EXPECT_EQ(m.vertices[0], Vector(-1, -1, -3));
    EXPECT_EQ(m.vertices[1], Vector(1, 1, -3));
    EXPECT_EQ(m.vertices[2], Vector(-1, 1, 3));
    // The file has no vn lines, so the normals are computed from the face and must have unit
    // length.
    EXPECT_NEAR(std::sqrt(m.normals[0].dot(m.normals[0])), 1.0f, 1e-6);
}

// A failed load must leave no half-added entry. Each case starts with one good entry and checks
// that it is still the sole one, with its name and vertices intact.
TEST(MeshListObject, HostileFilesAreRejectedAndTheListStaysAsItWas)
{
    const std::string head = "Name \"bad\"\nColours 1 1 1\nISOQuality 100\nISOValue 50\n"
                             "SMOOTHSigma 1\nSMOOTHSize 1\n";
    // Some values do not fit their type: 1e39 is above the float limit of about 3.4e38, and 1e20
    // is above the int limit. Others fit an int, such as 1000000000 vertices, and are refused
    // because a file this short cannot hold them. The bad ISOQuality line stands before a good
    // one, so a later valid value does not rescue the file. The last case has no Name header, so
    // counts are checked in plain files as well.
    const struct
    {
        const char* what;
        std::string text;
    } cases[] = {
        {"negative vertex count", head + "NumbV -1\nNumbF 0\n"},
        {"vertex count beyond the file", head + "NumbV 1000000000\nNumbF 0\n"},
        {"face count beyond the file", head + "NumbV 3\nNumbF 99999999999\n"},
        {"face count overflowing a double", head + "NumbV 0\nNumbF " + std::string(400, '9') + "\n"},
        {"count with a huge exponent", head + "NumbV 1e400\nNumbF 0\n"},
        {"negative face count", head + "NumbV 0\nNumbF -5\n"},
        {"vertex beyond float range", head + "NumbV 1\nNumbF 0\nv 1e39 0 0\n"},
        {"normal beyond float range", head + "NumbV 1\nNumbF 0\nvn 0 -" + std::string(50, '9') + " 0\n"},
        {"quality beyond int range", "ISOQuality 1e20\n" + head + "NumbV 0\nNumbF 0\n"},
        {"colour beyond float range", "Colours 1e300 0 0\nNumbV 0\nNumbF 0\n"},
        {"count in a plain file beyond it", "v 0 0 0\nNumbV 2000000000\n"},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MeshListObject list;
        addTriangle(list, "kept");
        const QString path = writeFile(dir, "bad.obj", c.text);
        // Starting from true makes the check depend on load returning false.
        bool ok = true;
        const std::string out = printedBy([&] { ok = list.load(path); });
        EXPECT_FALSE(ok);
        EXPECT_NE(out.find("ERROR: "), std::string::npos) << out;
        expectListSizes(list, 1);
        EXPECT_EQ(list.names[0], "kept");
        EXPECT_EQ(list.meshes[0].numverts, 3);
    }
}

TEST(MeshListObject, UnreadableFilesAddNothing)
{
    QTemporaryDir dir;
    // The second path is an existing directory, which covers a path that is there but cannot be
    // read as a file.
    for (const QString& path : {dir.filePath("missing.obj"), dir.path()}) {
        RecordingFeedback feedback;
        MeshListObject list;
        bool ok = true;
        const std::string out = printedBy([&] { ok = list.load(path); });
        EXPECT_FALSE(ok);
        // Searching backwards from position 0 can match only at the start, so this is a test for a
        // prefix.
        EXPECT_EQ(out.rfind("ERROR!!!\n", 0), 0u) << out;
        expectListSizes(list, 0);
        ASSERT_EQ(feedback.messages.size(), 1u);
        // The message starts with the path in the platform's own notation, followed by a colon and
        // the reason.
        EXPECT_TRUE(feedback.messages[0].informative.startsWith(QDir::toNativeSeparators(path) + ": "));
    }
}

TEST(MeshListObject, OwnDialectBodiesAreCutToTheirCountsAndBadFacesDropped)
{
    // The head stops right after NumbF, so each case appends its own face count.
    const std::string head = "Name \"s\"\nColours 1 1 1\nISOQuality 100\nISOValue 50\n"
                             "SMOOTHSigma 1\nSMOOTHSize 1\nNumbV 3\nNumbF ";
    const std::string verts = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    // Faces that are read but invalid reduce the count: of the four in the first case only 3 1 2
    // is left, stored as 2 0 1. Faces that are announced but never written keep their place and
    // stay 0 0 0, so the interrupted save still has two. Missing vertices are likewise kept up to
    // NumbV, and lines beyond the announced counts are ignored.
    const struct
    {
        const char* what;
        std::string text;
        int faces;
        int firstFace[3];
    } cases[] = {
        {"faces naming vertices outside 1..NumbV",
         head + "4\n" + verts + "f 1 2 4\nf 0 1 2\nf -1 1 2\nf 3 1 2\n", 1, {2, 0, 1}},
        {"more vertices and faces than announced", head + "1\n" + verts + "v 9 9 9\nf 1 2 3\nf 3 2 1\n", 1, {0, 1, 2}},
        {"no final newline", head + "1\n" + verts + "f 2 3 1", 1, {1, 2, 0}},
        {"interrupted save: announced faces not written", head + "2\n" + "v 0 0 0\n", 2, {0, 0, 0}},
        {"a face index beyond int range", head + "2\n" + verts + "f 1 2 3\nf 1 2 99999999999999\n", 1, {0, 1, 2}},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = writeFile(dir, "s.obj", c.text);
        MeshListObject list;
        bool ok = false;
        printedBy([&] { ok = list.load(path); });
        ASSERT_TRUE(ok);
        expectListSizes(list, 1);
        const Mesh& m = list.meshes[0];
        EXPECT_EQ(m.numverts, 3);
        ASSERT_EQ(m.numfaces, c.faces);
        ASSERT_EQ(int(m.faces.size()), c.faces);
        EXPECT_EQ(m.faces[0].index0, c.firstFace[0]);
        EXPECT_EQ(m.faces[0].index1, c.firstFace[1]);
        EXPECT_EQ(m.faces[0].index2, c.firstFace[2]);
        // A face such as 0 0 0 has no area and so a face normal of length zero. Dividing by that
        // length would give NaN, so the normals must stay finite for these faces too.
        for (const Vector& n : m.normals)
            EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z));
    }
}

TEST(MeshListObject, GetWritesTheFirstMatchAndLeavesOutputsForAnUnknownName)
{
    MeshListObject list;
    addTriangle(list, "a");
    addTriangle(list, "b", Vector(0, 1, 0), 77);
    int q = -1, v = -1, nv = -1, nf = -1, c = -1;
    float size = -1, sigma = -1;
    Vector col(9, 9, 9);
    const std::string out = printedBy([&] { list.get("b", &q, &v, &size, &sigma, &col, &nv, &nf, &c); });
    // One line is printed for each entry compared, with the stored name first and the wanted name
    // second.
    EXPECT_EQ(out, "a, b \nb, b \n");
    EXPECT_EQ(q, 80);
    EXPECT_EQ(v, 77);
    EXPECT_FLOAT_EQ(size, 3.0f);
    EXPECT_FLOAT_EQ(sigma, 1.5f);
    EXPECT_EQ(col, Vector(0, 1, 0));
    EXPECT_EQ(nv, 3);
    EXPECT_EQ(nf, 1);
    EXPECT_EQ(c, 0);

    int untouched = 42;
    // Sharing one variable among several outputs is fine here, because an unknown name must write
    // to none of them.
    printedBy([&] { list.get("zz", &untouched, &untouched, &size, &sigma, &col, &untouched, &untouched, &untouched); });
    EXPECT_EQ(untouched, 42);
}

// The result is the position of the entry to extract again, or -1 when the existing mesh can stay.
// Colour, name and clip do not affect the geometry; iso value, quality and smoothing do. Position
// 1 is expected since b is the second entry.
TEST(MeshListObject, UpdateReportsAPositionOnlyWhenTheSurfaceMustBeExtractedAgain)
{
    const struct
    {
        const char* what;
        QString name;
        int quality, value;
        float size, sigma;
        Vector colour;
        int clip;
        int expected;
    } cases[] = {
        {"nothing", "b", 80, 128, 3.0f, 1.5f, Vector(1.0f, 0.5f, 0.25f), 0, -1},
        {"colour only", "b", 80, 128, 3.0f, 1.5f, Vector(0, 0, 1), 0, -1},
        {"name and clip only", "renamed", 80, 128, 3.0f, 1.5f, Vector(1.0f, 0.5f, 0.25f), 1, -1},
        {"iso value", "b", 80, 129, 3.0f, 1.5f, Vector(1.0f, 0.5f, 0.25f), 0, 1},
        {"quality", "b", 50, 128, 3.0f, 1.5f, Vector(1.0f, 0.5f, 0.25f), 0, 1},
        {"smoothing size", "b", 80, 128, 1.0f, 1.5f, Vector(1.0f, 0.5f, 0.25f), 0, 1},
        {"smoothing sigma", "b", 80, 128, 3.0f, 2.5f, Vector(1.0f, 0.5f, 0.25f), 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MeshListObject list;
        addTriangle(list, "a");
        addTriangle(list, "b");
        // The start value 0 is neither of the two expected results, so an update that returned
        // nothing useful would show.
        int got = 0;
        const std::string out = printedBy([&] {
            got = list.update("b", c.name, c.quality, c.value, c.size, c.sigma, c.colour, c.clip);
        });
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(out, "uh oh\n");
        // The new settings are stored whatever the result, so -1 does not mean that nothing
        // changed.
        EXPECT_EQ(list.names[1], c.name);
        EXPECT_EQ(list.values[1], c.value);
        EXPECT_EQ(list.colours[1], c.colour);
        EXPECT_EQ(list.clip[1], c.clip);
    }

    MeshListObject list;
    addTriangle(list, "a");
    int got = 0;
    printedBy([&] { got = list.update("zz", "x", 1, 2, 3, 4, Vector(0, 0, 0), 1); });
    // An unknown name gives -1 as well, so the result alone does not tell a caller whether the
    // entry was found.
    EXPECT_EQ(got, -1);
    EXPECT_EQ(list.names[0], "a");
    EXPECT_EQ(list.values[0], 128);
}

TEST(MeshListObject, DuplicateNamesReachOnlyTheFirstAndRemoveKeepsTheOthersInOrder)
{
    MeshListObject list;
    addTriangle(list, "a", Vector(1, 0, 0), 10);
    addTriangle(list, "b", Vector(0, 1, 0), 20);
    addTriangle(list, "c", Vector(0, 0, 1), 30);
    // The values are now 10, 20 and 30 under the names a, b and a. Removing a must take the entry
    // with 10 and leave 20 and 30 in that order, with colours and meshes still matching.
    printedBy([&] { list.update("c", "a", 80, 30, 3.0f, 1.5f, Vector(0, 0, 1), 0); }); // two entries named a

    list.remove("a");
    expectListSizes(list, 2);
    EXPECT_EQ(list.names[0], "b");
    EXPECT_EQ(list.values[0], 20);
    EXPECT_EQ(list.names[1], "a");
    EXPECT_EQ(list.values[1], 30);
    EXPECT_EQ(list.colours[1], Vector(0, 0, 1));
    EXPECT_EQ(list.meshes[1].numverts, 3);

    // Removing an unknown name changes nothing.
    list.remove("zz");
    expectListSizes(list, 2);
    list.remove("b");
    expectListSizes(list, 1);
    EXPECT_EQ(list.values[0], 30);
}

TEST(MeshListObject, AnEntryLoadedDuringAnExtractionGoesBeforeTheWaitingMesh)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "Cell1.obj", cell1File);
    MeshListObject list;
    Mesh* waiting = &list.new_mesh();
    // new_mesh extends colours and clip together with meshes, while the name comes later with add.
    // Drawing code that walks the meshes can thus index those two vectors.
    EXPECT_EQ(list.colours.size(), list.meshes.size());
    EXPECT_EQ(list.clip.size(), list.meshes.size());
    printedBy([&] { list.load(path); });
    ASSERT_EQ(list.meshes.size(), 2u);
    EXPECT_EQ(list.names.size(), 1u);
    EXPECT_EQ(list.meshes[0].numverts, 3);
    EXPECT_EQ(list.colours[0], Vector(1.0f, 0.5f, 0.25f));
    // The load put its mesh at index 0 and moved the waiting one to index 1. The reference taken
    // earlier no longer leads to it, so it has to be fetched again before data is set.
    waiting = &list.meshes[1];
    printedBy([&] {
        waiting->set_data({Vector(0, 0, 0)}, {});
        list.add("extracted", Vector(0, 1, 0), 100, 10, 1.0f, 1.0f, 0);
    });
    expectListSizes(list, 2);
    // add completes the last mesh in the list, so the extracted name lands on the waiting mesh and
    // not on the loaded one.
    EXPECT_EQ(list.names[1], "extracted");
    EXPECT_EQ(list.meshes[1].numverts, 1);
    EXPECT_EQ(list.colours[1], Vector(0, 1, 0));
    EXPECT_EQ(list.clip[1], 0);
}

TEST(MeshListObject, SaveKeepsEveryFileInsideTheDirectoryAndGoesOnAfterAFailure)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    RecordingFeedback feedback;
    MeshListObject list;
    // The names cover a blocked target, an absolute path, a climb out of the folder and a path
    // ending in a slash. Just the last path component is used: ../escape becomes escape.obj, a
    // name already ending in .obj gets no second suffix, and an empty component falls back to
    // surface.obj.
    addTriangle(list, "blocked");
    addTriangle(list, outside.filePath("plain.obj"));
    addTriangle(list, "../escape");
    addTriangle(list, "sub/../../x/");
    addTriangle(list, "last");
    ASSERT_TRUE(QDir(dir.path()).mkdir("blocked.obj")); // a directory where the file would go

    int failures = 0;
    const std::string out = printedBy([&] { failures = list.save(dir.path()); }); // no trailing separator
    // Only the blocked entry counts as failed, and the surfaces after it are still written.
    EXPECT_EQ(failures, 1);
    EXPECT_NE(out.find("ERROR!!!\n"), std::string::npos);
    for (const char* name : {"plain.obj", "escape.obj", "surface.obj", "last.obj"})
        EXPECT_TRUE(QFile::exists(dir.filePath(name))) << name;
    EXPECT_FALSE(QFile::exists(dir.filePath("..") + "/escape.obj"));
    EXPECT_FALSE(QFile::exists(outside.filePath("plain.obj.obj")));
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);
    // The name inside the file stays the entry's own.
    EXPECT_EQ(readAll(dir.filePath("escape.obj")).rfind("Name \"../escape\"\n", 0), 0u);
}

TEST(MeshListObject, CancelledSaveKeepsThatSurfacesOldFileAndTheNextOneFollows)
{
    QTemporaryDir dir;
    RecordingFeedback feedback;
    // The cancel request has to be set up before save runs.
    feedback.cancelAt(1); // during the v lines of the first surface, after the first one
    MeshListObject list;
    addTriangle(list, "Cell1");
    addTriangle(list, "Cell2");
    writeBytes(dir.filePath("Cell1.obj"), "the old surface");
    int failures = -1;
    printedBy([&] { failures = list.save(dir.path() + "/"); });
    // Cancelling is the user's choice, so it is not counted as a failure and no message is raised
    // for it.
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(readAll(dir.filePath("Cell1.obj")), "the old surface");
    EXPECT_EQ(readAll(dir.filePath("Cell2.obj")).rfind("Name \"Cell2\"\n", 0), 0u);
    // Two entries in the folder mean that the cancelled save left no partial or temporary file
    // next to the old one.
    EXPECT_EQ(folderContents(dir.path()).size(), 2);
    ASSERT_EQ(feedback.operations.size(), 2u);
    EXPECT_TRUE(feedback.operations[0]->finished);
    // Each surface has an operation of its own, so the cancel ends the first and the second still
    // runs to its full 7 steps.
    EXPECT_EQ(feedback.operations[0]->values.back(), 7);
    EXPECT_TRUE(feedback.messages.empty());
}

TEST(MeshListObject, ANameWithADoubleQuoteIsWrittenUnchangedAndDoesNotReadBackTheSame)
{
    QTemporaryDir dir;
    RecordingFeedback feedback;
    MeshListObject list;
    addTriangle(list, "say \"hi\"");
    printedBy([&] { list.save(dir.path() + "/"); });
    const QString path = dir.filePath("say \"hi\".obj");
    // Quotes inside the name are not escaped, so the Name line holds four of them and a reader
    // cannot tell which one closes the name.
    EXPECT_EQ(readAll(path).rfind("Name \"say \"hi\"\"\n", 0), 0u);
    MeshListObject back;
    printedBy([&] { back.load(path); });
    ASSERT_EQ(back.names.size(), 1u);
    // The check fixes only that the name differs after reading, not what it turns into.
    EXPECT_NE(back.names[0], "say \"hi\"");
}
