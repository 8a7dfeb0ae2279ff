// ".msr" files: the writer's exact lines, round trips of every name and of
// tiny numbers, and files the reader must refuse or repair.
#include "MeasurementFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Tests the text form of a MeasurementList in both directions. The writer is held to exact text,
// its output is read back and compared, and literal texts then show what the reader accepts, mends
// or rejects. A list is a set of parallel vectors: entry i of the names, vertices and kinds
// belongs to one measurement, while the planes may be fewer. The single line built here spans 3 in
// x and 4 in y, which is where the length 5 passed to the writer comes from. It also serves as the
// old content that a refused read must leave in place.
MeasurementList lineObject()
{
    MeasurementList l;
    l.names.push_back(QStringLiteral("object1"));
    l.vertices.push_back({Vector(0, 0, 0, 0), Vector(3, 4, 0, 0)});
    l.kinds.push_back(1);
    l.planes.push_back(Vector(2, 0.5f, 0, 0));
    return l;
}

// Compares a, the expected list, with b. The sizes are asserted first because the loops index both
// lists by the sizes of a. A failed ASSERT leaves this helper only; the calling test carries on.
void expectSame(const MeasurementList& a, const MeasurementList& b)
{
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    ASSERT_EQ(a.kinds.size(), b.kinds.size());
    ASSERT_EQ(a.planes.size(), b.planes.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a.names[i], b.names[i]);
        EXPECT_EQ(a.kinds[i], b.kinds[i]);
        ASSERT_EQ(a.vertices[i].size(), b.vertices[i].size()) << i;
        for (std::size_t j = 0; j < a.vertices[i].size(); ++j) {
            EXPECT_FLOAT_EQ(a.vertices[i][j].x, b.vertices[i][j].x) << i << "," << j;
            EXPECT_FLOAT_EQ(a.vertices[i][j].y, b.vertices[i][j].y) << i << "," << j;
            EXPECT_FLOAT_EQ(a.vertices[i][j].z, b.vertices[i][j].z) << i << "," << j;
            // Checked against 0 rather than against a, since a VERT line carries three numbers and
            // has no place for w.
            EXPECT_EQ(b.vertices[i][j].w, 0.0f);
        }
    }
    // Planes get a loop of their own because their number need not match the number of names.
    for (std::size_t i = 0; i < a.planes.size(); ++i) {
        EXPECT_FLOAT_EQ(a.planes[i].x, b.planes[i].x);
        EXPECT_FLOAT_EQ(a.planes[i].y, b.planes[i].y);
        EXPECT_FLOAT_EQ(a.planes[i].z, b.planes[i].z);
        EXPECT_FLOAT_EQ(a.planes[i].w, b.planes[i].w);
    }
}

// The text must end in a zero byte, as a literal does, because QByteArray takes its length from
// there.
bool readText(const char* text, MeasurementList& out, QString& error)
{
    return MeasurementFile::read(QByteArray(text), out, error);
}

} // namespace

TEST(MeasurementFile, WritesTheLinesOfEachMeasurement)
{
    // With no measurements the count is the whole output, and even the file name passed in is left
    // out.
    EXPECT_EQ(MeasurementFile::write(MeasurementList(), QStringLiteral("cells.tif"), {}).toStdString(),
              "OBJECTCOUNT = 0\n");
    // The lengths are passed in by the caller, one per measurement. The expected text also fixes
    // the blank that ends a PLANE line, which VERT lines do not have.
    EXPECT_EQ(MeasurementFile::write(lineObject(), QStringLiteral("/data/cells.tif"), {5.0f}).toStdString(),
              "OBJECTCOUNT = 1\n"
              "ORIGINALFILENAME = '/data/cells.tif'\n"
              "OBJECTNAME = 'object1'\n"
              "OBJECTVERTCOUNT = 2\n"
              "OBJECTLENGTH = 5\n"
              "OBJECTAREA = 0.0\n"
              "OBJECTTYPE = 'GL_LINES'\n"
              "PLANE = 2 0.5 0 0 \n"
              "VERT = 0 0 0\n"
              "VERT = 3 4 0\n");
}

TEST(MeasurementFile, WritesEveryKindWordAndNoExponents)
{
    MeasurementList l;
    for (int k = 0; k < 6; ++k) {
        // No planes are added in this loop, which sets up the check of the default PLANE line at
        // the end.
        l.names.push_back(QStringLiteral("m%1").arg(k));
        l.vertices.push_back({Vector(1e-5f, -2.5e-7f, 1.25e7f, 0)});
        l.kinds.push_back(k);
    }
    // Lengths of 3e-6 are small enough that default number formatting would switch to an exponent,
    // so they test that rule along with the vertices.
    const std::string text = MeasurementFile::write(l, QString(), std::vector<float>(6, 3e-6f)).toStdString();
    for (const char* word : {"'GL_POINTS'", "'GL_LINES'", "'GL_LINE_STRIP'", "'GL_LINE_LOOP'", "'GL_POLYGON'",
                             "'GL_SPHERE'"})
        EXPECT_NE(text.find(std::string("OBJECTTYPE = ") + word + "\n"), std::string::npos) << word;
    // Keys and type words are upper case, the names are m0 to m5 and the file name is empty, so a
    // lower case e could come only from an exponent. A new name containing that letter would break
    // this check.
    EXPECT_EQ(text.find('e'), std::string::npos) << text;
    EXPECT_NE(text.find("VERT = 0.00001 -0.00000025 12500000\n"), std::string::npos) << text;
    // Measurements added without a selected plane get the index the view ignores.
    EXPECT_NE(text.find("PLANE = -1 0 0 0 \n"), std::string::npos);
}

TEST(MeasurementFile, ReadsBackWhatItWrote)
{
    MeasurementList l = lineObject();
    // Apostrophes inside the name collide with the quotes around it, and the two letters outside
    // ASCII test the text encoding.
    l.names.push_back(QString::fromLatin1("it's a 'cell' \xb5m \xe9t\xe9"));
    l.vertices.push_back({Vector(1e-5f, -0.25f, 300, 0), Vector(-7, 0.001f, 2, 0), Vector(5, 5, 5, 0)});
    l.kinds.push_back(4);
    l.planes.push_back(Vector(5, -12.5f, 30, -60));
    // A name that is nothing but the quote character, on a measurement with no vertices: both must
    // survive as an entry, or the later vectors would fall out of step.
    l.names.push_back(QStringLiteral("'"));
    l.vertices.push_back({});
    l.kinds.push_back(0);
    l.planes.push_back(Vector(0, 0, 0, 0));

    const QByteArray text = MeasurementFile::write(l, QStringLiteral("x.raw"), {5, 1, 0});
    MeasurementList back;
    QString error;
    ASSERT_TRUE(MeasurementFile::read(text, back, error)) << error.toStdString();
    expectSame(l, back);
    // Names without an apostrophe keep their old written form.
    EXPECT_TRUE(text.contains("OBJECTNAME = 'object1'\n"));
}

TEST(MeasurementFile, ReadsOldFiles)
{
    // Exponents split by the tokenizer, CR LF line ends, unknown keys and a
    // count that promises more than the file holds.
    MeasurementList l;
    // The wanted size is 1 although the count says 2000000000, so the list has to grow from the
    // OBJECTNAME lines and not from the promised count. The unknown OBJECTCOLOUR line must be
    // passed over together with its three numbers.
    QString error;
    ASSERT_TRUE(readText("OBJECTCOUNT = 2000000000\r\n"
                         "ORIGINALFILENAME = 'a.tif'\r\n"
                         "OBJECTNAME = 'object1'\r\n"
                         "OBJECTCOLOUR = 1 0 0\r\n"
                         "OBJECTVERTCOUNT = 2\r\n"
                         "OBJECTLENGTH = 1e+007\r\n"
                         "OBJECTTYPE = 'GL_LINE_STRIP'\r\n"
                         "PLANE = 1 1e-005 2.5E+002 -3 \r\n"
                         "VERT = 1e-005 2 3\r\n"
                         "VERT = 4 5e+002 -6e-1\r\n",
                         l, error))
        << error.toStdString();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l.names[0], QStringLiteral("object1"));
    EXPECT_EQ(l.kinds[0], 2);
    ASSERT_EQ(l.vertices[0].size(), 2u);
    // The exponent forms cover both signs, both letter cases and padded digits: 1e-005 is 0.00001,
    // 5e+002 is 500 and -6e-1 is -0.6. If the mantissa were taken alone, 5e+002 would read as 5
    // and its leftovers would shift the numbers after it.
    EXPECT_FLOAT_EQ(l.vertices[0][0].x, 1e-5f);
    EXPECT_FLOAT_EQ(l.vertices[0][0].y, 2.0f);
    EXPECT_FLOAT_EQ(l.vertices[0][1].y, 500.0f);
    EXPECT_FLOAT_EQ(l.vertices[0][1].z, -0.6f);
    ASSERT_EQ(l.planes.size(), 1u);
    EXPECT_FLOAT_EQ(l.planes[0].y, 1e-5f);
    EXPECT_FLOAT_EQ(l.planes[0].z, 250.0f);
    EXPECT_FLOAT_EQ(l.planes[0].w, -3.0f);
}

TEST(MeasurementFile, RepairsWhatHasAPlainMeaning)
{
    MeasurementList l;
    QString error;
    // Plane indices outside -1..5 are clamped; plane lines beyond the
    // measurements are dropped; a value that is no number keeps the one
    // before it.
    ASSERT_TRUE(readText("OBJECTNAME = 'a'\nOBJECTTYPE = 'GL_POINTS'\nPLANE = 9 1 2 3 \n"
                         "OBJECTNAME = 'b'\nOBJECTTYPE = 'GL_SPHERE'\nPLANE = -7 x 4 5 \n"
                         "PLANE = 2 0 0 0 \nVERT = 1 2 3\nVERT = 4 y 6\n",
                         l, error))
        << error.toStdString();
    ASSERT_EQ(l.planes.size(), 2u);
    // Index 9 comes down to 5 and -7 comes up to -1, the value that stands for no selected plane.
    EXPECT_EQ(l.planes[0].x, 5.0f);
    EXPECT_EQ(l.planes[1].x, -1.0f);
    // The value kept is the one at the same position in the previous line of that key, even across
    // measurements: x in the plane of b gives way to the 1 from the plane of a.
    EXPECT_EQ(l.planes[1].y, 1.0f);
    ASSERT_EQ(l.vertices[1].size(), 2u);
    // Likewise y takes the 2 of the vertex above, not the 4 beside it.
    EXPECT_EQ(l.vertices[1][1].y, 2.0f);
    // Both VERT lines follow the name b, so they belong to b and a stays without vertices.
    EXPECT_TRUE(l.vertices[0].empty());
}

TEST(MeasurementFile, RefusesFilesThatDoNotMatchThemselves)
{
    // Each text breaks one rule. Type words must match in quotes and in case, each name needs its
    // own type, and VERT or OBJECTTYPE needs a name before it. A measurement may not hold more
    // vertices than its OBJECTVERTCOUNT.
    const struct
    {
        const char* what;
        const char* text;
    } cases[] = {
        {"unknown type", "OBJECTNAME = 'a'\nOBJECTTYPE = 'GL_TRIANGLES'\n"},
        {"type not quoted", "OBJECTNAME = 'a'\nOBJECTTYPE = GL_LINES\n"},
        {"type in lower case", "OBJECTNAME = 'a'\nOBJECTTYPE = 'gl_lines'\n"},
        {"no type", "OBJECTNAME = 'a'\nOBJECTTYPE = 'GL_LINES'\nOBJECTNAME = 'b'\nVERT = 1 2 3\n"},
        {"vertex before any name", "OBJECTCOUNT = 1\nVERT = 1 2 3\nOBJECTNAME = 'a'\nOBJECTTYPE = 'GL_POINTS'\n"},
        {"type before any name", "OBJECTTYPE = 'GL_POINTS'\nOBJECTNAME = 'a'\n"},
        {"more vertices than counted",
         "OBJECTNAME = 'a'\nOBJECTVERTCOUNT = 1\nOBJECTTYPE = 'GL_LINES'\nVERT = 1 2 3\nVERT = 4 5 6\n"},
        {"name without quotes", "OBJECTNAME = a\nOBJECTTYPE = 'GL_POINTS'\n"},
    };
    for (const auto& c : cases) {
        MeasurementList l;
        QString error;
        EXPECT_FALSE(readText(c.text, l, error)) << c.what;
        // A refusal has to come with a message as well as the false result.
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
}

TEST(MeasurementFile, RefusesRecordsCutShort)
{
    // A file cut off inside a record, or a record that lost a number: no
    // value is borrowed from the line before, and the list given stays.
    const struct
    {
        const char* what;
        const char* text;
    } cases[] = {
        {"last vertex without z, no line end", "OBJECTNAME = 'a'\nOBJECTTYPE = 'GL_LINES'\nVERT = 1 2 3\nVERT = 11 11"},
        {"last vertex without z", "OBJECTNAME = 'a'\nOBJECTTYPE = 'GL_LINES'\nVERT = 1 2 3\nVERT = 11 11\n"},
        {"last vertex without z, CR LF",
         "OBJECTNAME = 'a'\r\nOBJECTTYPE = 'GL_LINES'\r\nVERT = 1 2 3\r\nVERT = 11 11\r\n"},
        {"vertex with one number, then a key",
         "OBJECTNAME = 'a'\nOBJECTTYPE = 'GL_POINTS'\nVERT = 11\nOBJECTNAME = 'b'\nOBJECTTYPE = 'GL_POINTS'\n"},
        {"vertex without numbers", "OBJECTNAME = 'a'\nOBJECTTYPE = 'GL_POINTS'\nVERT =\n"},
        {"vertex without '='", "OBJECTNAME = 'a'\nOBJECTTYPE = 'GL_POINTS'\nVERT 1 2 3\n"},
        {"plane with three numbers", "OBJECTNAME = 'a'\nOBJECTTYPE = 'GL_POINTS'\nPLANE = 1 2 3 \nVERT = 1 2 3\n"},
        {"last plane with one number", "OBJECTNAME = 'a'\nOBJECTTYPE = 'GL_POINTS'\nPLANE = 1"},
        {"vertex count without a number", "OBJECTNAME = 'a'\nOBJECTVERTCOUNT =\nOBJECTTYPE = 'GL_POINTS'\n"},
    };
    for (const auto& c : cases) {
        // Failures inside expectSame are reported at lines of the helper, so the trace is what
        // tells which case was running.
        SCOPED_TRACE(c.what);
        // The list starts out filled, because an empty one could not show whether a refused read
        // had touched it.
        MeasurementList l = lineObject();
        QString error;
        EXPECT_FALSE(readText(c.text, l, error));
        EXPECT_FALSE(error.isEmpty());
        expectSame(lineObject(), l);
    }
}

TEST(MeasurementFile, EmptyTextIsAnEmptyList)
{
    // Reading an empty text succeeds, so unlike a refused read it must clear the old measurement
    // out of all four vectors.
    MeasurementList l = lineObject();
    QString error;
    ASSERT_TRUE(readText("", l, error));
    EXPECT_EQ(l.size(), 0u);
    EXPECT_TRUE(l.vertices.empty() && l.kinds.empty() && l.planes.empty());
}
