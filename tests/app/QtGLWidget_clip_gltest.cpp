// How often the clip-plane slots redraw a shown view: a slide by the mouse
// or wheel draws twice, a tilt once, restoring a measurement's plane twice,
// loading a plane file once per step of its sequence. Frames are counted by
// the recording stand-in for the renderer.
#include "QtGLWidget.h"

#include "ConsoleCapture.h"
#include "RecordingRendererCalls.h"
#include "ShownView.h"
#include "ViewTestUtil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace ViewTest;

namespace {

class ClipRedraws : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(showView(view, 120, 100, &rec));
        view->volumeData.maxRes = 256;
    }
    int framesOf(const std::function<void()>& f)
    {
        rec.reset();
        f();
        return int(rec.calls.filter(QStringLiteral("render")).size());
    }

    RecordingRendererCalls rec;
    std::unique_ptr<QtGLWidget> view;
};

} // namespace

TEST_F(ClipRedraws, EachSlotDrawsAsOftenAsItsSequenceSays)
{
    view->cutplane_selected_slot(2);
    PlaneWidgetInCube& planes = view->renderer.clipPlanes;
    planes.interactionMode = 0;
    EXPECT_EQ(framesOf([&] { view->cutplane_interact(1.0f); }), 2) << "slide";
    planes.interactionMode = 1;
    EXPECT_EQ(framesOf([&] { view->cutplane_interact(1.0f); }), 1) << "tilt 1";
    planes.interactionMode = 2;
    EXPECT_EQ(framesOf([&] { view->cutplane_interact(1.0f); }), 1) << "tilt 2";
    EXPECT_EQ(framesOf([&] { view->cutplane_planerot1_slot(0.1f); }), 0) << "a tilt alone does not draw";
    EXPECT_EQ(framesOf([&] { view->cutplane_interact_clicked_slot(0); }), 0);
    EXPECT_EQ(framesOf([&] { printedBy([&] { view->measure_setcutplane_slot(1, 3.0f, 0.1f, 0.0f); }); }), 2);
    EXPECT_EQ(framesOf([&] { printedBy([&] { view->measure_setcutplane_slot(-1, 3.0f, 0.1f, 0.0f); }); }), 0);
    view->cutplane_unselect_slot();
    EXPECT_EQ(framesOf([&] { view->cutplane_applyall_drawmode_slot(); }), 0);
    EXPECT_EQ(framesOf([&] { view->cutplane_rendermode_slot(2); }), 0);

    QTemporaryDir dir;
    const QString file = dir.filePath("p.slc");
    view->cutplane_save_slot(file);
    // Reset, then per plane: selected, slid by 0, unselected; then once more.
    EXPECT_EQ(framesOf([&] { printedBy([&] { view->cutplane_load_slot(file); }); }), 1 + 6 * 3 + 1);
}
