// The plane set in a real GL context: the six clip planes keep exactly the
// inside of the box, and the outline drawing leaves the state it promises.
#include "GlTestContext.h"
#include "PixelCapture.h"
#include "PlaneWidgetInCube.h"

#include <QOpenGLFramebufferObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <cmath>
#include <memory>
#include <string>

namespace {

// 64 x 64 pixels, one unit each, pixel (i, j) centred on (i - 31.5, j - 31.5).
constexpr int kSize = 64;

class PlaneGl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.ok) << "no OpenGL context";
        fbo = std::make_unique<QOpenGLFramebufferObject>(kSize, kSize);
        ASSERT_TRUE(fbo->bind());
        glViewport(0, 0, kSize, kSize);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-32, 32, -32, 32, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    void TearDown() override
    {
        if (fbo)
            fbo->release();
    }

    std::vector<unsigned char> pixels() { return readPixels(0, 0, kSize, kSize).bytes; }

    static float centreOf(int i) { return float(i) - 31.5f; }

    GlTestContext gl;
    std::unique_ptr<QOpenGLFramebufferObject> fbo;
};

// A white square of side 60 centred on the origin, in the plane of the
// first two of the given object axes.
void drawSquare(int axisA, int axisB)
{
    glColor3f(1, 1, 1);
    glBegin(GL_QUADS);
    const float s[4][2] = {{-30, -30}, {30, -30}, {30, 30}, {-30, 30}};
    for (const auto& c : s) {
        float v[3] = {0, 0, 0};
        v[axisA] = c[0];
        v[axisB] = c[1];
        glVertex3fv(v);
    }
    glEnd();
}

} // namespace

TEST_F(PlaneGl, ApplyAndEnableAllKeepExactlyTheInsideOfTheBox)
{
    // The drawn square spans the screen; the box cuts it to 40 x 20 pixels.
    // The second case lays the square in the box's xz plane and turns it to
    // face the viewer, so that the z planes do the cutting through the
    // modelview current at apply().
    struct Case {
        const char* name;
        float box[3];
        float turnAboutX;
        int axisA, axisB;
    };
    const Case cases[] = {
        {"xy square", {40, 20, 100}, 0.0f, 0, 1},
        {"xz square turned up", {40, 100, 20}, -90.0f, 0, 2},
    };
    for (const Case& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT);
        PlaneWidgetInCube set;
        set.init_box(c.box[0], c.box[1], c.box[2]);
        glLoadIdentity();
        glRotatef(c.turnAboutX, 1, 0, 0);
        set.apply();
        set.enable_all();
        drawSquare(c.axisA, c.axisB);
        set.disable_all();
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.name;

        const std::vector<unsigned char> px = pixels();
        int wrong = 0;
        for (int j = 0; j < kSize; ++j) {
            for (int i = 0; i < kSize; ++i) {
                const bool inside = std::abs(centreOf(i)) < 20.0f && std::abs(centreOf(j)) < 10.0f;
                const bool lit = px[size_t((j * kSize + i) * 4)] > 127;
                if (lit != inside && wrong++ < 5)
                    ADD_FAILURE() << c.name << ": pixel " << i << "," << j << (lit ? " lit" : " dark");
            }
        }
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

TEST_F(PlaneGl, EachPlaneClipsOnlyItsOwnSide)
{
    // Plane 2 lies on x = +20 facing -x: alone it cuts away x > 20 only.
    PlaneWidgetInCube set;
    set.init_box(40, 20, 100);
    set.apply();
    set.enable_plane(2);
    set.enable_plane(6);  // ignored
    set.enable_plane(-1); // ignored
    EXPECT_TRUE(glIsEnabled(GL_CLIP_PLANE2));
    EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0));
    drawSquare(0, 1);
    set.disable_all();
    EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE2));
    const std::vector<unsigned char> px = pixels();
    auto lit = [&](int i, int j) { return px[size_t((j * kSize + i) * 4)] > 127; };
    EXPECT_TRUE(lit(51, 32));  // x = 19.5
    EXPECT_FALSE(lit(52, 32)); // x = 20.5
    EXPECT_TRUE(lit(2, 60));   // far left and top: no other plane on
}

TEST_F(PlaneGl, LoadedFileIsAppliedAndEnabled)
{
    QTemporaryDir dir;
    PlaneWidgetInCube saved;
    saved.init_box(40, 20, 100);
    const QString fn = dir.filePath("box.slc");
    saved.save(fn);

    PlaneWidgetInCube set;
    set.init(256);
    set.load(fn);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(glIsEnabled(GLenum(GL_CLIP_PLANE0 + i))) << i;
    drawSquare(0, 1);
    set.disable_all();
    const std::vector<unsigned char> px = pixels();
    EXPECT_TRUE(px[size_t((32 * kSize + 51) * 4)] > 127);
    EXPECT_FALSE(px[size_t((32 * kSize + 52) * 4)] > 127);
}

TEST_F(PlaneGl, RenderDrawsSelectedOutlinesYellowAndOthersOnlyWithShowAll)
{
    // Box edges on pixel centres (x = +-20.5, y = +-10.5), seen down the z axis.
    auto colourAt = [&](const std::vector<unsigned char>& px, int i, int j) {
        const unsigned char* p = &px[size_t((j * kSize + i) * 4)];
        return std::to_string(p[0] > 127) + std::to_string(p[1] > 127) + std::to_string(p[2] > 127);
    };
    // Any lit pixel of an edge's column near the middle row: the right edge
    // lies on column 52, the left one on column 11.
    auto edgeColour = [&](const std::vector<unsigned char>& px, int column = 52) {
        for (int i = column - 1; i <= column + 1; ++i)
            for (int j = 30; j <= 33; ++j)
                if (colourAt(px, i, j) != "000")
                    return colourAt(px, i, j);
        return std::string("000");
    };

    PlaneWidgetInCube set;
    set.init_box(41, 21, 10);
    const Vector cyan(0, 1, 1);
    const Vector eye(0, 0, 500);

    set.render(2.0f, 2.0f, 0.0f, cyan, eye);
    EXPECT_EQ(edgeColour(pixels()), "000") << "nothing selected, showAll off";
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    EXPECT_EQ(set.order.front(), 0);

    glDisable(GL_LIGHTING);
    glClear(GL_COLOR_BUFFER_BIT);
    set.showAll = 1;
    set.render(2.0f, 2.0f, 0.0f, cyan, eye);
    EXPECT_EQ(edgeColour(pixels()), "011") << "showAll: outlines in the given colour";

    glDisable(GL_LIGHTING);
    glClear(GL_COLOR_BUFFER_BIT);
    set.showAll = 0;
    set.toggle_select(2); // the x = +X/2 plane, seen edge-on as the right edge
    set.render(2.0f, 2.0f, 0.0f, cyan, eye);
    EXPECT_EQ(edgeColour(pixels()), "110") << "selected: yellow";
    EXPECT_EQ(edgeColour(pixels(), 11), "000") << "the left edge belongs to no drawn plane";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(PlaneGl, HiddenSetDrawsNothingAndTouchesNoState)
{
    PlaneWidgetInCube set;
    set.init_box(41, 21, 10);
    set.showAll = 1;
    set.toggle_select(0);
    set.hidden = 1;
    glDisable(GL_LIGHTING);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glLineWidth(3.0f);
    set.render(2.0f, 2.0f, 0.0f, Vector(1, 1, 1), Vector(0, 0, 500));
    set.draw_polygon(0, GL_POLYGON);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 3.0f);
    EXPECT_TRUE(set.order.empty()); // not even sorted
    const std::vector<unsigned char> px = pixels();
    for (size_t k = 0; k < px.size(); k += 4)
        ASSERT_EQ(px[k], 0) << k;
}
