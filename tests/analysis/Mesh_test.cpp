/*
 * Checks a mesh through its public fields: each test fills one from literal data or from a small
 * OBJ text written to a temporary directory, runs an operation and compares vertices, normals,
 * faces or buffer names with values worked out by hand. The loader takes 1-based corner numbers
 * while faces store 0-based ones, so expected triples are one lower than the text. Mesh calls
 * print progress, so tests capture standard output, either to check it exactly or to keep it out
 * of the log. No test makes a graphics context, so buffer names here are plain numbers or zero.
 */
#include "Mesh.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <type_traits>

namespace {

// The file is opened without the text flag, so "\r\n" and "\n" in a case reach the disk unchanged
// on every platform. The local QFile closes on return, which flushes the text before the caller
// loads it. The path comes back in the file system's encoding because load_obj takes plain chars.
std::string writeFile(const QTemporaryDir& dir, const char* name, const std::string& text)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), qint64(text.size()));
    return QFile::encodeName(path).toStdString();
}

// Reduces a stored face to its three indices, leaving out the plane it also carries, so it can be
// compared with an expected triple.
Mesh::FaceIndices faceOf(const Mesh& m, int i)
{
    return {m.faces[i].index0, m.faces[i].index1, m.faces[i].index2};
}

// Nine vertices, enough for every index in the face cases.
const std::string nineVertices = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nv 1 1 0\n"
                                 "v 1 0 1\nv 0 1 1\nv 1 1 1\nv 2 2 2\n";

// Takes its argument by value because normalize works in place; the caller's vector keeps its
// length.
Vector unit(Vector v)
{
    v.normalize();
    return v;
}

// A triangle in the plane whose unit normal is n, with corner 0 at p.
void addFaceWithNormal(std::vector<Vector>& pos, std::vector<Mesh::FaceIndices>& faces, const Vector& p,
                       const Vector& n)
{
    // Two directions orthogonal to n, ordered so that (e1 x e2) points along n.
    Vector helper = std::fabs(n.x) < 0.9f ? Vector(1, 0, 0) : Vector(0, 1, 0);
    // With e1 = n x helper and e2 = n x e1, the product e1 x e2 is n times the squared length of
    // e1, so the winding gives +n. For n = (1,0,0) the helper is (0,1,0), e1 = (0,0,1), e2 =
    // (0,-1,0) and e1 x e2 = (1,0,0). A helper nearly parallel to n would make e1 almost zero,
    // hence the 0.9 switch.
    Vector e1;
    e1.cross(n, helper);
    Vector e2;
    e2.cross(n, e1);
    const int base = int(pos.size());
    pos.push_back(p);
    pos.push_back(p + e1);
    pos.push_back(p + e2);
    // The first corner is vertex 0, not base, so all faces made this way meet in one vertex; calls
    // must therefore pass the same p. Three calls give the triples 0 1 2, 0 4 5 and 0 7 8, and
    // vertices 3 and 6 belong to no face.
    faces.push_back({0, base + 1, base + 2});
}

} // namespace

TEST(Mesh, IsMoveOnlySoNoTwoMeshesOwnOneBuffer)
{
    static_assert(!std::is_copy_constructible_v<Mesh>);
    static_assert(!std::is_copy_assignable_v<Mesh>);
    static_assert(std::is_nothrow_move_constructible_v<Mesh>);

    Mesh a;
    a.set_data({Vector(1, 2, 3), Vector(4, 5, 6), Vector(7, 8, 9)}, {{0, 1, 2}});
    a.vertexBuffer = 7; // as if built: the names travel with the data
    a.indexBuffer = 8;
    a.buffersBuilt = 1;
    // The source is read after the move on purpose: it must be left with zero counts and zero
    // buffer names, or two meshes would claim the names 7 and 8.
    Mesh b(std::move(a));
    EXPECT_EQ(b.numverts, 3);
    EXPECT_EQ(b.numfaces, 1);
    EXPECT_EQ(b.vertexBuffer, 7u);
    EXPECT_EQ(b.indexBuffer, 8u);
    EXPECT_EQ(a.numverts, 0);
    EXPECT_EQ(a.vertexBuffer, 0u);
    EXPECT_EQ(a.indexBuffer, 0u);
    EXPECT_EQ(a.buffersBuilt, 0);
    EXPECT_TRUE(a.vertices.empty());
}

TEST(Mesh, SetDataGivesWhiteVerticesDefaultNormalsAndTheIndexTriples)
{
    Mesh m;
    testing::internal::CaptureStdout();
    // The first position carries w = 9 and is read back with w = 1, so x, y and z are what is
    // taken from the input. The second face runs backwards to show that corner order is stored as
    // given.
    m.set_data({Vector(1, 2, 3, 9), Vector(4, 5, 6), Vector(7, 8, 9)}, {{0, 1, 2}, {2, 1, 0}});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "nv: 3 nf: 2 \n");
    ASSERT_EQ(m.numverts, 3);
    ASSERT_EQ(m.numfaces, 2);
    EXPECT_EQ(m.vertices[0], Vector(1, 2, 3));
    EXPECT_FLOAT_EQ(m.vertices[0].w, 1.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m.colours[i], Vector(1, 1, 1));
        EXPECT_EQ(m.normals[i], Vector(0, 0, 0));
    }
    EXPECT_EQ(faceOf(m, 1), (Mesh::FaceIndices{2, 1, 0}));

    // A negative count acts as zero and empties the arrays, so a bad count never becomes a huge
    // unsigned size.
    m.set_numverts(-4);
    m.set_numfaces(-1);
    EXPECT_EQ(m.numverts, 0);
    EXPECT_EQ(m.numfaces, 0);
    EXPECT_TRUE(m.vertices.empty());
    EXPECT_TRUE(m.faces.empty());
}

TEST(Mesh, PlainObjReaderTakesPositionsAndTheFirstVertexIndexOfEachFaceCorner)
{
    // One OBJ text with the vertex count and the 0-based faces it must load as; what names the
    // case in a failure message.
    struct Case
    {
        const char* what;
        std::string text;
        int vertices;
        std::vector<Mesh::FaceIndices> faces;
    };
    // The "#" and 78 fillers take up exactly 79 characters, so "v 9 9 9" starts at the 80th. A
    // reader that takes long lines in 79-character pieces would see that tail as a fresh vertex
    // line unless it skips the rest.
    const std::string longComment = "#" + std::string(78, 'x') + "v 9 9 9"; // rest past 79 chars
    const std::string longFace = "#" + std::string(78, 'x') + "f 1 2 3";
    // Six characters and 70 spaces put "3.7" on characters 77 to 79 and the "5" on the 80th, so
    // the vertex loads with 3.7. In the next string the third number sits on character 82, which
    // leaves two numbers and no vertex.
    const std::string cutThird = "v 1 2 " + std::string(70, ' ') + "3.75"; // "3.7" ends at char 79
    const std::string thirdPast = "v 1 2" + std::string(76, ' ') + "3";     // third number past char 79
    // Several cases hold edge rules: a vertex needs three numbers, a face of four corners keeps
    // the first three, and the index range is checked against the final vertex count, since faces
    // may come first. With three vertices, corner numbers 4, 0, -1 and one too large for an int
    // all drop their face, while "1 3 2" stays as 0 2 1.
    const Case cases[] = {
        {"vertex/texture/normal", nineVertices + "f 1/2/3 4/5/6 7/8/9\n", 9, {{0, 3, 6}}},
        {"vertex//normal", nineVertices + "f 1//4 2//5 3//6\n", 9, {{0, 1, 2}}},
        {"vertex/texture/", nineVertices + "f 1/2/ 3/4/ 5/6/\n", 9, {{0, 2, 4}}},
        {"vertex//", nineVertices + "f 2// 3// 4//\n", 9, {{1, 2, 3}}},
        {"quadrilateral keeps its first triangle", nineVertices + "f 1 2 3 4\n", 9, {{0, 1, 2}}},
        {"two-number vertex, normal, texture lines", "v 1 2\nvn 0 0 1\nvt 0.5 0.5\nv 1 2 3\n", 1, {}},
        {"comments, groups, materials, blank lines",
         "# c\no obj\ng grp\ns 1\nusemtl m\n\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", 3, {{0, 1, 2}}},
        {"last line without a newline", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 3 2 1", 3, {{2, 1, 0}}},
        {"CRLF line ends", "v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nf 1 2 3\r\n", 3, {{0, 1, 2}}},
        {"rest of a long comment is no vertex", longComment + "\nv 1 1 1\n", 1, {}},
        {"rest of a long comment is no face", nineVertices + longFace + "\n", 9, {}},
        {"third number past the 79th character", thirdPast + "\n", 0, {}},
        {"indices outside 1..count are dropped",
         "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\nf 0 1 2\nf -1 -2 -3\nf 99999999999999999999 1 2\nf 1 3 2\n", 3,
         {{0, 2, 1}}},
        {"a face may come before its vertices", "f 1 2 3\nv 0 0 0\nv 1 0 0\nv 0 1 0\n", 3, {{0, 1, 2}}},
        {"empty file", "", 0, {}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same file is rewritten for each case; opening it write-only truncates it, so a short
        // text keeps no tail of a longer one.
        const std::string path = writeFile(dir, "case.obj", c.text);
        Mesh m;
        testing::internal::CaptureStdout();
        const bool ok = m.load_obj(path.c_str());
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ok);
        EXPECT_EQ(m.numverts, c.vertices);
        // Stops the test on a wrong count, because the loop below indexes the expected list by the
        // mesh's own face count.
        ASSERT_EQ(m.numfaces, int(c.faces.size()));
        for (int i = 0; i < m.numfaces; ++i)
            EXPECT_EQ(faceOf(m, i), c.faces[i]) << i;
    }

    // The cut number keeps what the first 79 characters say.
    const std::string path = writeFile(dir, "cut.obj", cutThird + "\n");
    Mesh m;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(m.load_obj(path.c_str()));
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(m.numverts, 1);
    EXPECT_EQ(m.vertices[0], Vector(1, 2, 3.7f));
}

// Qt's application object puts the C library in the user's locale; a decimal
// comma there must not split "0.5" into two numbers.
TEST(Mesh, PlainObjFractionsReadWholeInEveryLocale)
{
    QTemporaryDir dir;
    // 0.5 and -0.125 are exact in binary, so the comparisons need no allowance for rounding. The
    // third line also covers a sign and an exponent.
    const std::string path = writeFile(dir, "half.obj", "v 0.5 0 0\nv 0 0.5 0\nv 0 0 -1.25e-1\nf 1 2 3\n");
    Mesh m;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(m.load_obj(path.c_str()));
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(m.numverts, 3);
    EXPECT_EQ(m.vertices[0], Vector(0.5f, 0, 0));
    EXPECT_EQ(m.vertices[1], Vector(0, 0.5f, 0));
    EXPECT_EQ(m.vertices[2], Vector(0, 0, -0.125f));
    ASSERT_EQ(m.numfaces, 1);
    EXPECT_EQ(faceOf(m, 0), (Mesh::FaceIndices{0, 1, 2}));
}

TEST(Mesh, PlainObjReaderWarnsAboutDroppedFaces)
{
    QTemporaryDir dir;
    // With one vertex the valid range is 1..1: "1 1 2" is dropped and counted, while "1 1 1"
    // stays, since repeated corners are no reason to drop a face.
    const std::string path = writeFile(dir, "bad.obj", "v 0 0 0\nf 1 1 2\nf 1 1 1\n");
    Mesh m;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(m.load_obj(path.c_str()));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("WARNING: 1 faces with vertex indices outside 1..1 dropped"), std::string::npos) << out;
    EXPECT_EQ(m.numfaces, 1);
}

TEST(Mesh, UnreadableObjFileLeavesTheMeshUnchanged)
{
    QTemporaryDir dir;
    Mesh m;
    m.set_data({Vector(1, 2, 3)}, {});
    // A directory is tried beside the missing file because some systems let it be opened and fail
    // at the first read. Both must give the same message and leave the earlier vertex alone.
    for (const std::string& path : {QFile::encodeName(dir.filePath("missing.obj")).toStdString(),
                                    QFile::encodeName(dir.path()).toStdString()}) {
        SCOPED_TRACE(path);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(m.load_obj(path.c_str()));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: Opening File: " + path + "\n");
        ASSERT_EQ(m.numverts, 1);
        EXPECT_EQ(m.vertices[0], Vector(1, 2, 3));
    }
}

TEST(Mesh, CentreMovesEachAxisOntoItsOwnMidpoint)
{
    Mesh m;
    // The midpoints are of the extents, not averages: (2+4)/2 = 3, (-1+5)/2 = 2 and (10+20)/2 =
    // 15, whereas the mean z would be 14. The third vertex thus goes from (3,0,12) to (0,-2,-3).
    m.set_data({Vector(2, -1, 10), Vector(4, 5, 20), Vector(3, 0, 12)}, {});
    m.centre();
    EXPECT_EQ(m.vertices[0], Vector(-1, -3, -5));
    EXPECT_EQ(m.vertices[1], Vector(1, 3, 5));
    EXPECT_EQ(m.vertices[2], Vector(0, -2, -3));

    Mesh empty;
    empty.centre(); // nothing to do, nothing read
    EXPECT_EQ(empty.numverts, 0);
}

TEST(Mesh, ScaleMultipliesEachAxisByItsOwnFactor)
{
    Mesh m;
    m.set_data({Vector(2, 4, 8)}, {});
    m.scale(Vector(0.5f, 0.25f, 0.25f));
    EXPECT_EQ(m.vertices[0], Vector(1, 1, 2));
}

TEST(Mesh, VertexNormalsNormaliseAfterEveryFaceSoLaterFacesWeighMore)
{
    const Vector p = unit(Vector(0, 0, 1)), q = unit(Vector(1, 0, 0)), r = unit(Vector(0, 1, 1));
    std::vector<Vector> pos;
    std::vector<Mesh::FaceIndices> faces;
    for (const Vector& n : {p, q, r})
        addFaceWithNormal(pos, faces, Vector(0, 0, 0), n);
    Mesh m;
    m.set_data(pos, faces);
    m.process({MESH_VERTEX_NORMALS});

    for (int f = 0; f < 3; ++f) {
        const Vector expected = f == 0 ? p : (f == 1 ? q : r);
        EXPECT_NEAR(m.faces[f].plane.x, expected.x, 1e-6);
        EXPECT_NEAR(m.faces[f].plane.y, expected.y, 1e-6);
        EXPECT_NEAR(m.faces[f].plane.z, expected.z, 1e-6);
    }
    // The running normal returns to unit length after each face, so p and q together weigh as much
    // as r alone. This gives about (0.41, 0.41, 0.82) against (0.48, 0.34, 0.81) for the plain
    // sum, a total difference near 0.14, which the 0.05 check below tells apart.
    const Vector rule = unit(unit(p + q) + r);
    const Vector plainSum = unit(p + q + r);
    const Vector& got = m.normals[0];
    EXPECT_NEAR(got.x, rule.x, 1e-6);
    EXPECT_NEAR(got.y, rule.y, 1e-6);
    EXPECT_NEAR(got.z, rule.z, 1e-6);
    EXPECT_GT(std::fabs(got.x - plainSum.x) + std::fabs(got.y - plainSum.y) + std::fabs(got.z - plainSum.z), 0.05f);
    // A vertex of one face only carries that face's normal.
    EXPECT_NEAR(m.normals[1].z, 1.0f, 1e-6);
}

TEST(Mesh, VertexNormalsStartFromTheNormalsAlreadyThere)
{
    Mesh m;
    m.set_data({Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0)}, {{0, 1, 2}});
    // The face normal (0,0,1) is added to the (1,0,0) already stored, giving (1,0,1) before
    // normalising. Normals must therefore be zero, as set_data leaves them, when a result from the
    // faces alone is wanted.
    m.normals[0] = Vector(1, 0, 0);
    m.vertex_normals();
    const Vector expected = unit(Vector(1, 0, 1));
    EXPECT_NEAR(m.normals[0].x, expected.x, 1e-6);
    EXPECT_NEAR(m.normals[0].z, expected.z, 1e-6);
}

TEST(Mesh, FacesWithoutAreaOrOppositeNormalsLeaveFiniteNormals)
{
    Mesh m;
    // Face 0 is a sliver of zero area; faces 1 and 2 are the same triangle
    // wound both ways, so their normals cancel on the shared vertices.
    m.set_data({Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0), Vector(0, 1, 0)},
               {{0, 1, 2}, {0, 1, 3}, {0, 3, 1}});
    // Zero-length sums arise here in two ways, and dividing by that length would give NaN. The
    // expected result is a zero vector for the sliver's plane and for the vertex it alone uses.
    m.process({MESH_FACE_NORMALS});
    for (const Vector& n : m.normals) {
        EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z));
    }
    EXPECT_EQ(m.normals[2], Vector(0, 0, 0)); // only on the sliver
    EXPECT_EQ(m.faces[0].plane, Vector(0, 0, 0));
}

TEST(Mesh, TexcoordsSpanZeroToTwoOverTheXyExtentAndUnknownFlagsAreSkipped)
{
    Mesh m;
    m.set_data({Vector(1, 10, 0), Vector(3, 20, 0), Vector(2, 15, 5)}, {});
    testing::internal::CaptureStdout();
    // Flags 0 and 99 print nothing and do not stop the list. Each coordinate is 2 * (value - min)
    // / extent: the third vertex gives 2 * (2-1)/2 = 1 and 2 * (15-10)/10 = 1, and its z of 5
    // plays no part.
    m.process({0, 99, MESH_TEXCOORDS});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "MESH_TEXCOORDS\n");
    ASSERT_EQ(m.texcoords.size(), 3u);
    EXPECT_EQ(m.texcoords[0], Vector(0, 0));
    EXPECT_EQ(m.texcoords[1], Vector(2, 2));
    EXPECT_EQ(m.texcoords[2], Vector(1, 1));
}

TEST(Mesh, WithoutALoaderOrContextBuildingMakesNothingDrawable)
{
    Mesh m;
    m.set_data({Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0)}, {{0, 1, 2}});
    testing::internal::CaptureStdout();
    // Building without a context must return normally with the flag and the buffer name still
    // zero, and render is then called in that same state.
    m.build_buffers();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(m.buffersBuilt, 0);
    EXPECT_EQ(m.vertexBuffer, 0u);
    m.render(); // no context: must not touch GL
}
