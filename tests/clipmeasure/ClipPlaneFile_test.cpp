// Clip-plane files: the writer's exact text, round trips, what the reader
// accepts, and hostile files that must leave the planes as they were.
#include "PlaneWidgetInCube.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Plane 0 of a fresh 10 x 6 x 4 box as one line of 69 values: centre, normal, four corners, four
// base corners, equation, orientation, a 4 x 4 transform and two 3 x 3 rotations. The equation 0 0
// -60 120 is not normalised: 60 is the face's area 10 * 6, and -60 * z + 120 is 0 at z = 2. Tests
// skip the "P: " by adding 3 to the pointer.
const char* const kExamplePlane0 =
    "P: 0 0 2 0 0 -1 -5 3 2 5 3 2 5 -3 2 -5 -3 2 -5 3 2 5 3 2 5 -3 2 -5 -3 2 0 0 -60 120 1 "
    "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 1 0 0 0 1 0 0 0 1 1 0 0 0 1 0 0 0 1";

class ClipPlaneFile : public ::testing::Test
{
protected:
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    QByteArray readAll(const QString& fn) const
    {
        QFile f(fn);
        // EXPECT and not ASSERT, because a fatal check returns without a value and so does not
        // compile in a function that returns one.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    void write(const QString& fn, const QByteArray& bytes) const
    {
        QFile f(fn);
        // Truncation matters as tests write under the same name several times: the tail of a
        // longer earlier text would otherwise be read as further lines.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    // The text save writes for a set, as a fingerprint of its planes.
    QByteArray fingerprint(PlaneWidgetInCube& set)
    {
        const QString fn = path("fingerprint.slc");
        set.save(fn);
        return readAll(fn);
    }

    // Created anew for each test and deleted with its content when the test ends.
    QTemporaryDir dir;
};

// A set whose planes have been slid and tilted through their trackballs.
void moveSomePlanes(PlaneWidgetInCube& set)
{
    set.init_box(40, 30, 20);
    CutPlane& top = set.planes[0];
    top.begin_drag(Vector(0, 399.5f), 1);
    top.update(Vector(0, 300));
    top.end_drag();
    CutPlane& front = set.planes[3];
    front.begin_drag(Vector(399.5f, 0), 2);
    front.update(Vector(520, 0));
    front.end_drag();
    CutPlane& left = set.planes[4];
    left.begin_drag(Vector(0, 100), 3);
    left.update(Vector(0, 107.25f));
    left.end_drag();
    // The drags above act on the planes themselves; the outlines cut from them have to be
    // recomputed before they can be compared with those of a loaded set.
    set.update_polygons();
}

void expectClose(float a, float b, const std::string& what)
{
    // Relative above 1 and absolute below it. Rounding to six significant digits is off by at most
    // 5e-6 of the value, so 1e-5 lets one trip through the file pass and little more.
    EXPECT_NEAR(a, b, 1e-5f * std::max(1.0f, std::fabs(b))) << what;
}

void expectSameVec(const Vector& a, const Vector& b, const std::string& what)
{
    expectClose(a.x, b.x, what + ".x");
    expectClose(a.y, b.y, what + ".y");
    expectClose(a.z, b.z, what + ".z");
}

QByteArray planeLine(const std::string& values)
{
    return QByteArray("P: ") + QByteArray::fromStdString(values) + "\n";
}

// Six copies of the example's plane 0, as a body that parses.
QByteArray sixPlaneLines()
{
    QByteArray body;
    for (int i = 0; i < 6; ++i)
        body += QByteArray(kExamplePlane0) + "\n";
    return body;
}

} // namespace

TEST_F(ClipPlaneFile, FreshSetIsWrittenAsTheReferenceText)
{
    PlaneWidgetInCube set;
    set.init_box(10, 6, 4);
    const QString fn = path("planes.slc");
    set.save(fn);
    const QList<QByteArray> lines = readAll(fn).split('\n');
    ASSERT_EQ(lines.size(), 8); // six planes, the size line and the empty rest after the last newline
    EXPECT_EQ(lines[0], QByteArray("SIZE: 6"));
    EXPECT_EQ(lines[1], QByteArray(kExamplePlane0));
    EXPECT_TRUE(lines[7].isEmpty());
    for (int i = 1; i <= 6; ++i) {
        EXPECT_TRUE(lines[i].startsWith("P: ")) << i;
        EXPECT_FALSE(lines[i].endsWith(' ')) << i;
        // One space after "P:" and 68 between the 69 values. The count fails if a value is added
        // or dropped, or if a separator is doubled.
        EXPECT_EQ(lines[i].count(' '), 69) << i;
    }
}

TEST_F(ClipPlaneFile, NumbersUseSixDigitsAndAThreeDigitExponent)
{
    struct Case { float value; const char* text; };
    // Six significant digits round 1234567 to 1.23457e+006, while 123456 still fits without an
    // exponent. C's own formatting stops at two exponent digits for such values, so the third has
    // to come from the writer.
    const Case cases[] = {
        {1.5e-7f, "1.5e-007"}, {123456.0f, "123456"}, {1234567.0f, "1.23457e+006"},
        {-0.0001f, "-0.0001"}, {0.00001f, "1e-005"}, {0.333333333f, "0.333333"},
        {-2.5e20f, "-2.5e+020"}, {0.0f, "0"},
    };
    for (const Case& c : cases) {
        PlaneWidgetInCube set;
        set.init(10);
        // The centre's x is the first value on the plane's line, so its text follows "P: "
        // directly. Saving writes the field as it stands, which allows values no real plane would
        // have.
        set.planes[0].centre.x = c.value;
        const QByteArray line = fingerprint(set).split('\n')[1];
        EXPECT_TRUE(line.startsWith(QByteArray("P: ") + c.text + " ")) << c.text << " got " << line.left(24).data();
    }
}

// Qt's application object puts the C library in the user's locale; the file
// must still hold "127.5" (not "127,5") and read back.
TEST_F(ClipPlaneFile, HalvesAreWrittenWithAPointAndReadBackInEveryLocale)
{
    PlaneWidgetInCube set;
    // An odd size puts the faces at 255 / 2 = 127.5, so a locale with a decimal comma would show
    // in the file.
    set.init(255);
    const QByteArray text = fingerprint(set);
    EXPECT_TRUE(text.startsWith("SIZE: 6\nP: 0 0 127.5 0 0 -1 -127.5 127.5 127.5 ")) << text.left(60).data();
    EXPECT_FALSE(text.contains(',')) << text.data();

    PlaneWidgetInCube loaded;
    // Output is captured so that the reader's message can be shown when the load fails. The
    // capture has to be closed before the check, since a failed ASSERT leaves the test at once.
    testing::internal::CaptureStdout();
    const bool ok = loaded.load_planes(path("fingerprint.slc"));
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ok) << out;
    EXPECT_EQ(loaded.planes[0].centre.z, 127.5f);
    EXPECT_EQ(loaded.planes[3].corners[2].y, set.planes[3].corners[2].y);
    EXPECT_EQ(fingerprint(loaded), text);
}

TEST_F(ClipPlaneFile, WrittenPlanesReadBackToTheWrittenPrecision)
{
    PlaneWidgetInCube saved;
    moveSomePlanes(saved);
    const QString fn = path("moved.slc");
    saved.save(fn);

    PlaneWidgetInCube loaded;
    loaded.init_box(40, 30, 20);
    // Set to something other than 0 so that the check further down proves the load resets it; the
    // value itself is not in the file.
    loaded.planes[2].slideDistance = 3.0f;
    ASSERT_TRUE(loaded.load_planes(fn));
    ASSERT_EQ(loaded.planes.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        const CutPlane& a = saved.planes[i];
        const CutPlane& b = loaded.planes[i];
        const std::string p = "plane " + std::to_string(i) + " ";
        expectSameVec(b.centre, a.centre, p + "centre");
        expectSameVec(b.normal, a.normal, p + "normal");
        for (int k = 0; k < 4; ++k) {
            expectSameVec(b.corners[k], a.corners[k], p + "corner");
            expectSameVec(b.baseCorners[k], a.baseCorners[k], p + "base corner");
        }
        for (int k = 0; k < 4; ++k)
            expectClose(float(b.equation[k]), float(a.equation[k]), p + "equation");
        EXPECT_EQ(b.orientation(), a.orientation());
        for (int k = 0; k < 16; ++k)
            expectClose(b.trackball.transform[k], a.trackball.transform[k], p + "transform");
        for (int k = 0; k < 9; ++k) {
            expectClose(b.trackball.lastRotation[k], a.trackball.lastRotation[k], p + "last rotation");
            expectClose(b.trackball.thisRotation[k], a.trackball.thisRotation[k], p + "rotation");
        }
        EXPECT_EQ(b.slideDistance, 0.0f);
        // A fatal check, because the loop after it indexes both outlines by the saved one's
        // length.
        ASSERT_EQ(loaded.polygons[i].size(), saved.polygons[i].size()) << p;
        for (size_t k = 0; k < saved.polygons[i].size(); ++k)
            expectSameVec(loaded.polygons[i][k], saved.polygons[i][k], p + "polygon");
    }
    // A second write of what was read gives the same text.
    EXPECT_EQ(fingerprint(loaded), readAll(fn));
}

TEST_F(ClipPlaneFile, LoadedPlaneAxesCarryTheRestFrameOntoTheLoadedPlane)
{
    // A tilt by zero from the loaded axes (the rest frame turned onto the
    // current frame, applied to the base corners about the centre) must
    // reproduce the loaded corners: tilts go on from where the plane is.
    PlaneWidgetInCube saved;
    moveSomePlanes(saved);
    const QString fn = path("axes.slc");
    saved.save(fn);
    PlaneWidgetInCube loaded;
    loaded.init_box(40, 30, 20);
    ASSERT_TRUE(loaded.load_planes(fn));
    // An untouched set of the same size supplies the rest axes that each loaded plane should still
    // carry in basis 2 to 4. Entries 0 and 1 are the plane's current in-plane axes.
    PlaneWidgetInCube faces;
    faces.init_box(40, 30, 20);
    for (size_t i = 0; i < 6; ++i) {
        CutPlane& p = loaded.planes[i];
        const std::string label = "plane " + std::to_string(i);
        for (int k = 2; k < 5; ++k)
            EXPECT_EQ(p.basis[k], faces.planes[i].basis[k]) << label;
        EXPECT_NEAR(p.basis[0].dot(p.basis[1]), 0.0f, 1e-5f) << label;
        Vector h;
        // Completes the current frame with a third axis. The order of the factors sets its sign
        // and must match the rest frame's; swapped, the matrix would mirror the plane instead of
        // turning it.
        h.cross(p.basis[1], p.basis[0]);
        float r[16];
        matrix4_basis_change(r, p.basis[0], p.basis[1], h, p.basis[2], p.basis[3], p.basis[4]);
        Vector m = p.baseCorners[0] + p.baseCorners[1] + p.baseCorners[2] + p.baseCorners[3];
        // The mean of the base corners is the point the rest plane turns about. The corners are
        // taken relative to it, turned, and then put at the loaded centre, which carries the
        // slide.
        m = m / 4.0f;
        for (int k = 0; k < 4; ++k) {
            Vector rel = p.baseCorners[k] - m;
            // Made a homogeneous point for the product with the 4 x 4 matrix, in which the vector
            // stands on the left as a row.
            rel.w = 1.0f;
            Vector moved = rel * r;
            moved = moved + p.centre;
            // Looser than the comparison of single values, because rounding in the stored axes,
            // corners and centre adds up over the product.
            EXPECT_NEAR(moved.x, p.corners[k].x, 1e-3f) << label << " corner " << k;
            EXPECT_NEAR(moved.y, p.corners[k].y, 1e-3f) << label << " corner " << k;
            EXPECT_NEAR(moved.z, p.corners[k].z, 1e-3f) << label << " corner " << k;
        }
    }
}

TEST_F(ClipPlaneFile, ReaderAcceptsTheFormsOfAGoodFile)
{
    // Plane 0 of the reference text moved to z = 1 so that a read is visible.
    const std::string moved =
        "0 0 1 0 0 -1 -5 3 1 5 3 1 5 -3 1 -5 -3 1 -5 3 2 5 3 2 5 -3 2 -5 -3 2 0 0 -60 60 1 "
        "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 1 0 0 0 1 0 0 0 1 1 0 0 0 1 0 0 0 1";
    PlaneWidgetInCube ref;
    ref.init_box(10, 6, 4);
    QByteArray rest = fingerprint(ref);
    // Cuts after the first plane line, so that the size line and plane 0 are dropped and each case
    // can put its own in front.
    rest = rest.mid(rest.indexOf('\n', rest.indexOf("P:")) + 1); // planes 1-5 as written

    // Six significant digits with a sign, leading zeros and long mantissas:
    // a line of several hundred characters whose values must all arrive.
    std::string longForm;
    // Spells the centre 0 0 1 with signs and full exponents. The next lines add the normal 0 0 -1
    // with long runs of zeros, then the unchanged values from the first corner on.
    for (const char* v : {"+0.00000e+000", "-0.00000e+000", "+1.00000e+000"})
        longForm += std::string(v) + " ";
    longForm += "0000000.0000000000000000000000000000000 0 -1.00000000000000000000000000000000000000000";
    longForm += moved.substr(moved.find(" -5 3 1"));

    struct Case { const char* name; QByteArray text; };
    // The size line is optional and so is the last newline. Lines that start neither a size nor a
    // plane are passed over, and "Sx" shows that a leading S does not make a size line.
    const Case cases[] = {
        {"as written", "SIZE: 6\n" + planeLine(moved) + rest},
        {"without a size line", planeLine(moved) + rest},
        {"last line without a newline", "SIZE: 6\n" + planeLine(moved) + rest.chopped(1)},
        {"carriage returns", QByteArray("SIZE: 6\n" + planeLine(moved) + rest).replace("\n", "\r\n")},
        {"a very long line", "SIZE: 6\n" + planeLine(moved.substr(0, 2) + std::string(100000, ' ') + moved.substr(2)) + rest},
        {"other lines between", "# planes\nSIZE: 6\n\nsome note\n" + planeLine(moved) + "Sx\n" + rest},
        {"long values with signs", "SIZE: 6\n" + planeLine(longForm) + rest},
    };
    for (const Case& c : cases) {
        PlaneWidgetInCube set;
        set.init_box(10, 6, 4);
        const QString fn = path("good.slc");
        write(fn, c.text);
        ASSERT_TRUE(set.load_planes(fn)) << c.name;
        // A fresh box has this centre at z = 2, so 1 can only come from the file. The base corners
        // keep 2 in the text as well, which tells them apart from the moved corners.
        EXPECT_NEAR(set.planes[0].centre.z, 1.0f, 1e-6f) << c.name;
        EXPECT_NEAR(set.planes[0].corners[2].z, 1.0f, 1e-6f) << c.name;
        EXPECT_NEAR(set.planes[0].baseCorners[2].z, 2.0f, 1e-6f) << c.name;
        EXPECT_EQ(set.planes[0].equation[3], 60.0) << c.name;
        EXPECT_FLOAT_EQ(set.planes[0].trackball.thisRotation[8], 1.0f) << c.name;
        EXPECT_EQ(set.planes[5].orientation(), 6) << c.name;
        // Outlines are not stored in the file, so a correct z here shows that loading recomputes
        // them.
        EXPECT_NEAR(set.polygons[0][0].z, 1.0f, 1e-6f) << c.name;
    }
}

TEST_F(ClipPlaneFile, SplitExponentsOfOlderFilesReadAsTheirValues)
{
    std::string values = kExamplePlane0 + 3;
    values.replace(0, 1, "1.5e-007"); // centre x
    const QString fn = path("exp.slc");
    // Drops the first of the six lines, its text plus one newline, so that the altered line and
    // the other five make up the six announced.
    write(fn, "SIZE: 6\n" + planeLine(values) + sixPlaneLines().mid(int(std::strlen(kExamplePlane0)) + 1));
    PlaneWidgetInCube set;
    set.init_box(10, 6, 4);
    ASSERT_TRUE(set.load_planes(fn));
    EXPECT_FLOAT_EQ(set.planes[0].centre.x, 1.5e-7f);
}

TEST_F(ClipPlaneFile, FileWithoutSizeKeepsWhatTheFileDoesNotCarry)
{
    PlaneWidgetInCube set;
    set.init_box(10, 6, 4);
    // The angle is not in the file and survives the load together with the selection. The slide
    // distance is not in the file either, but is set to 0, since the loaded position becomes the
    // new start.
    set.planes[1].angle1 = 0.5f;
    set.planes[1].slideDistance = 2.0f;
    set.toggle_select(1);
    const QString fn = path("nosize.slc");
    write(fn, sixPlaneLines());
    ASSERT_TRUE(set.load_planes(fn));
    EXPECT_FLOAT_EQ(set.planes[1].angle1, 0.5f);
    EXPECT_EQ(set.planes[1].slideDistance, 0.0f);
    EXPECT_EQ(set.selected[1], 1);
    EXPECT_EQ(set.planes[1].orientation(), 1); // every line was plane 0's
}

TEST_F(ClipPlaneFile, FewerPlaneLinesWithoutSizeFillTheFirstPlanesAndKeepTheRest)
{
    PlaneWidgetInCube set;
    moveSomePlanes(set);
    const std::vector<CutPlane> before = set.planes;
    const QString fn = path("two.slc");
    const QByteArray six = sixPlaneLines();
    // The first line with its newline, then a second copy without one: two planes in all, and no
    // size line to contradict them.
    write(fn, six.left(six.indexOf('\n') + 1) + QByteArray(kExamplePlane0)); // the last without a line end
    ASSERT_TRUE(set.load_planes(fn));
    ASSERT_EQ(set.planes.size(), 6u);
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        if (k < 2) {
            EXPECT_EQ(set.planes[size_t(k)].centre, Vector(0, 0, 2)); // the example plane
        } else {
            // Without a size line a short file replaces planes from the front, and those beyond
            // its lines keep their dragged state.
            EXPECT_EQ(set.planes[size_t(k)].centre, before[size_t(k)].centre);
            EXPECT_EQ(set.planes[size_t(k)].normal, before[size_t(k)].normal);
        }
    }
}

TEST_F(ClipPlaneFile, LoadBeforeAnyInitGivesSixPlanes)
{
    // The set has no planes yet, so the load has to create all six along with their outlines, not
    // just fill existing ones.
    PlaneWidgetInCube set;
    const QString fn = path("early.slc");
    write(fn, sixPlaneLines());
    ASSERT_TRUE(set.load_planes(fn));
    EXPECT_EQ(set.planes.size(), 6u);
    EXPECT_EQ(set.polygons.size(), 6u);
}

TEST_F(ClipPlaneFile, BadFilesLeaveThePlanesAsTheyWere)
{
    const QByteArray good = sixPlaneLines();
    // The six lines are equally long, so five sixths of the bytes end exactly at a line end.
    const QByteArray five = good.left(int(good.size() / 6 * 5));
    // Builds the example line with one of its values, numbered from 0, replaced by the given text.
    // Index 3 is the normal's x, 7 the first corner's y, 20 a base corner's z, 34 the orientation,
    // and 40 lies in the transform.
    auto withValue = [](int index, const std::string& value) {
        std::vector<std::string> v;
        std::string s = kExamplePlane0 + 3;
        size_t pos = 0;
        for (size_t next; (next = s.find(' ', pos)) != std::string::npos; pos = next + 1)
            v.push_back(s.substr(pos, next - pos));
        v.push_back(s.substr(pos));
        v[size_t(index)] = value;
        std::string out;
        for (size_t k = 0; k < v.size(); ++k)
            out += (k ? " " : "") + v[k];
        return planeLine(out);
    };
    // Leaves off the last two characters, a space and a digit, which makes 68 values of the 69.
    const QByteArray shortLine = planeLine(std::string(kExamplePlane0 + 3, std::strlen(kExamplePlane0) - 5));
    QByteArray junk;
    // 131 is odd, so the sequence passes through all 256 byte values, zero and newlines among
    // them, and repeats them 16 times. The junk is the same in each run.
    for (int i = 0; i < 4096; ++i)
        junk += char((i * 131 + 7) & 0xff);

    struct Case { const char* name; QByteArray text; };
    // A size line binds the count: with SIZE: 6 five or seven planes are refused, although a file
    // without the line may hold fewer. 1e39 is a valid number but above the float limit of about
    // 3.4e38, and the bad value comes first with good lines after it.
    const Case cases[] = {
        {"empty", ""},
        {"size only", "SIZE: 6\n"},
        {"five planes", "SIZE: 6\n" + five},
        {"seven planes", "SIZE: 6\n" + good + good.left(good.indexOf('\n') + 1)},
        {"size 7", "SIZE: 7\n" + good},
        {"size 0", "SIZE: 0\n" + good},
        {"negative size", "SIZE: -1\n" + good},
        {"huge size", "SIZE: 99999999999999999999\n" + good},
        {"size after planes", good.left(good.indexOf('\n') + 1) + "SIZE: 6\n" + good.mid(good.indexOf('\n') + 1)},
        {"68 values", "SIZE: 6\n" + shortLine + five},
        {"a word for a number", "SIZE: 6\n" + withValue(7, "abc") + five},
        {"not a number", "SIZE: 6\n" + withValue(3, "nan") + five},
        {"infinite", "SIZE: 6\n" + withValue(40, "-inf") + five},
        {"beyond float range", "SIZE: 6\n" + withValue(20, "1e39") + five},
        {"orientation beyond int", "SIZE: 6\n" + withValue(34, "99999999999") + five},
        {"orientation missing", "SIZE: 6\n" + withValue(34, "x") + five},
        {"no colon", "SIZE: 6\nP 0 0 2\n" + five},
        {"binary junk", junk},
    };
    for (const Case& c : cases) {
        PlaneWidgetInCube set;
        // The planes are away from their defaults, so a reader that applied the good lines before
        // meeting the bad one, or reset the set on failure, would change the fingerprint.
        moveSomePlanes(set);
        // The selection and the slide distance are not in the fingerprint, hence their own checks
        // after the load.
        set.toggle_select(2);
        set.planes[2].slideDistance = 4.0f;
        const QByteArray before = fingerprint(set);
        const QString fn = path("bad.slc");
        write(fn, c.text);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(set.load_planes(fn)) << c.name;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("ERROR: READING FILE .CLP File!"), std::string::npos) << c.name;
        EXPECT_EQ(fingerprint(set), before) << c.name;
        EXPECT_EQ(set.selected[2], 1) << c.name;
        EXPECT_EQ(set.planes[2].slideDistance, 4.0f) << c.name;
    }
}

TEST_F(ClipPlaneFile, MissingFileIsReportedAndChangesNothing)
{
    PlaneWidgetInCube set;
    moveSomePlanes(set);
    const QByteArray before = fingerprint(set);
    testing::internal::CaptureStdout();
    set.load(path("absent.slc"));
    // The message is compared in full, so output before or after it fails the test as well.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR: OPENING FILE .CLP File! PlaneWidgetInCube::load() /n");
    EXPECT_EQ(fingerprint(set), before);
}

TEST_F(ClipPlaneFile, UnwritableNameIsReportedAndNothingIsWritten)
{
    PlaneWidgetInCube set;
    set.init(10);
    // The folders do not exist, and opening a file for writing does not create them, so the save
    // fails at the open.
    const QString fn = path("no/such/dir/planes.slc");
    testing::internal::CaptureStdout();
    set.save(fn);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR: SAVING FILE .CLP File! PlaneWidgetInCube::save(QString filename)\n");
    EXPECT_FALSE(QFile::exists(fn));
}

TEST_F(ClipPlaneFile, SaveUsesTheNameAsGivenAndReplacesOldContent)
{
    PlaneWidgetInCube set;
    set.init_box(10, 6, 4);
    const QString fn = path("planes");
    // Longer than the text of six planes, so a save that overwrote without truncating would leave
    // some of the x behind.
    write(fn, QByteArray(10000, 'x'));
    set.save(fn);
    // The name carries no extension and must be used as it is, with none added.
    EXPECT_FALSE(QFile::exists(fn + ".slc"));
    const QByteArray text = readAll(fn);
    EXPECT_TRUE(text.startsWith("SIZE: 6\n"));
    EXPECT_FALSE(text.contains('x'));
}
