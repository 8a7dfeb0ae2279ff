// Picking and measuring in the rendered 3D view under Xvfb: a click with all
// planes shown chooses the plane nearest the viewer, clicks on the selected
// plane record a line or a polygon, and presses and drags while editing
// select and move vertices. The box is 32 x 24 x 16 (planes 0/1 at z = +-8,
// 2/3 at x = +-16, 4/5 at y = +-12); the view is 200 x 160, its square
// 200 x 200 showing +-32 units (3.125 pixels per unit).
#include "QtGLWidget.h"

#include "MeasureDrawMode.h"
#include "ShownView.h"
#include "ViewTestUtil.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace ViewTest;

namespace {

class Measure : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerVectorMetaTypes();
        ASSERT_TRUE(showView(view, 200, 160));
        waitFor([] { return false; }, 100);
        ASSERT_EQ(r().viewportWidth, 200);
        ASSERT_EQ(r().viewportHeight, 160);
        fillTestVolume(view->volumeData, 32, 24, 16);
        r().renderMode = RENDER_3D;
        view->makeCurrent();
        r().loadTextures();
        r().zoom = 0.0f;
        r().panX = r().panY = 0.0f;
        r().setRotation(0.0f, 0.0f, 0.0f);
        for (int i = 0; i < 6; ++i)
            r().clipDrawMode[i] = 1 + i % 3;
        view->redraw_event(); // stores the pick matrices
    }

    VolumeRenderer& r() { return view->renderer; }

    // The box point under window position (x, y) on the plane z = zPlane of
    // the unrotated view.
    static Vector boxPoint(int x, int y, float zPlane)
    {
        const float row = 200.0f - (float(y) + 20.0f);
        return Vector(-32.0f + 64.0f * float(x) / 200.0f, -32.0f + 64.0f * row / 200.0f, zPlane);
    }

    void click(int x, int y)
    {
        press(view.get(), Qt::LeftButton, QPointF(x, y));
        release(view.get(), Qt::LeftButton, QPointF(x, y));
    }

    std::unique_ptr<QtGLWidget> view;
};

void expectNear(const Vector& v, const Vector& e, const std::string& what)
{
    EXPECT_NEAR(v.x, e.x, 1e-3f) << what;
    EXPECT_NEAR(v.y, e.y, 1e-3f) << what;
    EXPECT_NEAR(v.z, e.z, 1e-3f) << what;
}

} // namespace

TEST_F(Measure, AClickWithAllPlanesShownChoosesTheNearestPlane)
{
    QSignalSpy selected(view.get(), &QtGLWidget::cutplane_selected_signal);
    QSignalSpy panel(view.get(), &QtGLWidget::cutplane_enableplanepanel_signal);
    r().clipPlanes.showAll = 1;
    const float rotations[][3] = {{0, 0, 0}, {0, 180, 0}, {90, 0, 0}, {-90, 0, 0}, {0, 90, 0}, {0, -90, 0}};
    for (const auto& rot : rotations) {
        SCOPED_TRACE(std::to_string(rot[0]) + " " + std::to_string(rot[1]));
        r().setRotation(rot[0], rot[1], rot[2]);
        view->redraw_event();
        // The nearest face: its centre comes out highest in eye z.
        const float* m = r().trackball.transform;
        int expected = -1;
        float best = -1e9f;
        for (int k = 0; k < 6; ++k) {
            const Vector& c = r().clipPlanes.planes[size_t(k)].centre;
            const float eyeZ = m[2] * c.x + m[6] * c.y + m[10] * c.z + m[14];
            if (eyeZ > best + 1e-3f) {
                best = eyeZ;
                expected = k;
            }
        }
        selected.clear();
        panel.clear();
        view->mouseMode = MOUSE_NONE;
        click(106, 84);
        ASSERT_EQ(selected.count(), 1);
        EXPECT_EQ(selected[0][0].toInt(), expected);
        EXPECT_EQ(selected[0][1].toInt(), 1 + expected % 3) << "with the plane's draw mode";
        EXPECT_EQ(panel.count(), 1);
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(r().clipPlanes.selected[k], k == expected ? 1 : -1);
    }

    // Beside the box: no plane, nothing selected, and the press ends there.
    r().setRotation(0, 0, 0);
    view->redraw_event();
    selected.clear();
    view->mouseMode = MOUSE_NONE;
    press(view.get(), Qt::LeftButton, QPointF(5, 5));
    EXPECT_EQ(view->mouseMode, MOUSE_NONE) << "no rotation starts";
    release(view.get(), Qt::LeftButton, QPointF(5, 5));
    EXPECT_EQ(selected.count(), 0) << "a miss of every plane reports nothing";
}

TEST_F(Measure, ALineIsRecordedOnPlaneZero)
{
    QSignalSpy points(view.get(), &QtGLWidget::measure_point_signal);
    QSignalSpy panel(view.get(), &QtGLWidget::cutplane_enableplanepanel_signal);
    QSignalSpy saved(view.get(), &QtGLWidget::measure_savecutplane_signal);
    QSignalSpy closed(view.get(), &QtGLWidget::measure_close_signal);

    view->measure_update_current_drawmode_slot(MEASURE_LINE);
    view->measure_start_slot();
    EXPECT_EQ(closed.count(), 1) << "no plane selected: the editor is told to stop";
    EXPECT_EQ(r().measuringOn, 0);

    r().clipPlanes.toggle_select(0);
    view->measure_start_slot();
    EXPECT_EQ(r().measuringOn, 1);
    EXPECT_EQ(r().editingOn, 0);

    click(60, 50);
    click(150, 110);
    ASSERT_EQ(points.count(), 2);
    expectNear(points[0][0].value<Vector>(), boxPoint(60, 50, 8.0f), "first vertex");
    expectNear(points[1][0].value<Vector>(), boxPoint(150, 110, 8.0f), "second vertex");
    ASSERT_EQ(r().measurePoints.size(), 2u);
    ASSERT_EQ(r().measureNormals.size(), 2u);
    EXPECT_NEAR(std::fabs(r().measureNormals[0].z), 1.0f, 1e-5f);
    EXPECT_EQ(panel.count(), 2);

    click(100, 80);
    EXPECT_EQ(points.count(), 2) << "a line has two vertices";
    EXPECT_EQ(r().measurePoints.size(), 2u);

    // Beside the plane the press is an ordinary one.
    press(view.get(), Qt::LeftButton, QPointF(2, 2));
    EXPECT_EQ(view->mouseMode, MOUSE_ROTATE);
    release(view.get(), Qt::LeftButton, QPointF(2, 2));

    // The editor stores the line; the plane is recorded with it.
    view->measure_add_item_slot(r().measurePoints, MEASURE_LINE);
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved[0][0].toInt(), 0);
    EXPECT_EQ(saved[0][1].toFloat(), 0.0f);
    EXPECT_TRUE(r().measureNormals.empty());
    ASSERT_EQ(r().measureItemPoints.size(), 1u);
    EXPECT_EQ(r().measureItemModes[0], MEASURE_LINE);
    view->measure_stop_slot();
    EXPECT_TRUE(r().measurePoints.empty());
    EXPECT_EQ(r().measuringOn, 0);
    EXPECT_EQ(r().measureSelectedVertex, -1);
    EXPECT_EQ(r().measureCurrentItem, -1);
}

TEST_F(Measure, APolygonIsFilledAsItIsRecordedAndItsVerticesAreEdited)
{
    QSignalSpy select(view.get(), &QtGLWidget::measure_editpoint_select_signal);
    QSignalSpy edited(view.get(), &QtGLWidget::measure_editpoint_signal);
    r().clipPlanes.toggle_select(0);
    view->measure_update_current_drawmode_slot(MEASURE_POLYGON);
    view->measure_start_slot();
    const int corners[][2] = {{70, 60}, {130, 60}, {140, 100}, {65, 105}};
    for (size_t i = 0; i < 4; ++i) {
        click(corners[i][0], corners[i][1]);
        EXPECT_EQ(r().measureTriangles.size(), i >= 2 ? 3 * (i - 1) : 0u) << i + 1 << " vertices";
    }

    view->measure_edit_slot();
    EXPECT_EQ(r().editingOn, 1);
    EXPECT_EQ(r().measuringOn, 0);
    // 3 pixels from vertex 2: within 5 units.
    click(143, 100);
    ASSERT_EQ(select.count(), 1);
    EXPECT_EQ(select[0][0].toInt(), 2);
    EXPECT_EQ(edited.count(), 0);

    // Nothing selected yet: a press far from the vertices moves nothing.
    click(100, 80);
    EXPECT_EQ(edited.count(), 0);
    expectNear(r().measurePoints[2], boxPoint(140, 100, 8.0f), "vertex 2 unmoved");

    view->measure_selected_vertindex_slot(2);
    click(100, 80);
    ASSERT_EQ(edited.count(), 1);
    expectNear(r().measurePoints[2], boxPoint(100, 80, 8.0f), "moved by the press");

    // A drag moves it on every step, also next to other vertices.
    press(view.get(), Qt::LeftButton, QPointF(100, 80));
    move(view.get(), QPointF(131, 61), Qt::LeftButton);
    expectNear(r().measurePoints[2], boxPoint(131, 61, 8.0f), "dragged next to vertex 1");
    move(view.get(), QPointF(125, 90), Qt::LeftButton);
    release(view.get(), Qt::LeftButton, QPointF(125, 90));
    expectNear(r().measurePoints[2], boxPoint(125, 90, 8.0f), "dragged");
    EXPECT_EQ(r().measureTriangles.size(), 6u) << "the fill follows";
    EXPECT_EQ(r().measurePoints.size(), 4u);
}
