// The 3D view under Xvfb: press, move, release, wheel and key tables against
// mouseMode, slice counts, level of detail and zoom; drops; the overlay text;
// the setting slots' table against the renderer's members and the renderer
// operations they call (recorded), and GL work asked for before OpenGL exists.
#include "QtGLWidget.h"

#include "RecordingRendererCalls.h"
#include "ShownView.h"
#include "ViewTestUtil.h"

#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace ViewTest;

namespace {

// Joins recorded operations in the form the tables expect, such as "setLOD 1 | uploadLUTs"; an
// empty list gives "".
std::string str(const QStringList& l) { return l.join(QStringLiteral(" | ")).toStdString(); }

// Each number is followed by a space, the last one too, so a single frame with flag 1 reads "1 "
// and no frame at all reads "". Expected strings must carry that trailing space.
std::string str(const QList<int>& l)
{
    std::string s;
    for (int v : l)
        s += std::to_string(v) + " ";
    return s;
}

// Each test gets a shown 200 x 160 view whose renderer calls are recorded, with the record emptied
// once the window has settled. No volume is loaded, so tests that need voxels fill them in
// themselves.
class View : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(showView(view, 200, 160, &rec));
        // The condition is never true, so this simply processes events for 100 ms. Without it a
        // late first frame could end up among a test's recorded frames.
        waitFor([] { return false; }, 100); // the toolkit's own first frames
        // Fixes the zoom limit that the tests below count on: 2 - 256 = -254.
        view->volumeData.maxRes = 256;
        rec.reset();
    }
    void TearDown() override
    {
        // Destroys the view while the recorder it points to still exists.
        view.reset();
    }

    RecordingRendererCalls rec;
    std::unique_ptr<QtGLWidget> view;
};

} // namespace

// A press lowers the detail and the release restores it, but only for the parts that are switched
// on, and the operations differ by button. The table fixes both lists, including their order.
TEST_F(View, PressMoveReleaseSwitchTheLevelOfDetailAndTheMouseMode)
{
    struct Case
    {
        Qt::MouseButton button;
        int framebufferLod, sliceLod;
        int mode;
        const char* pressOps;
        const char* releaseOps;
        int dragSlices;
    };
    // With both switches on, a left press drops from 300 to 128 slices and updates postprocessing
    // and tables. With both off it calls no operation and keeps 300. The right button with only
    // the framebuffer switch on keeps 300 slices too, so it uploads no tables, but it adds a
    // resize.
    const Case cases[] = {
        {Qt::LeftButton, 1, 1, MOUSE_ROTATE, "setLOD 1 | updatePostprocess | uploadLUTs",
         "setLOD 0 | updatePostprocess | uploadLUTs", 128},
        {Qt::LeftButton, 0, 0, MOUSE_ROTATE, "", "", 300},
        {Qt::LeftButton, 0, 1, MOUSE_ROTATE, "uploadLUTs", "uploadLUTs", 128},
        {Qt::MiddleButton, 1, 1, MOUSE_PAN, "setLOD 1 | uploadLUTs", "setLOD 0 | updatePostprocess | uploadLUTs", 128},
        {Qt::RightButton, 1, 0, MOUSE_ZOOM, "setLOD 1 | resize 512 512", "setLOD 0 | updatePostprocess", 300},
    };
    VolumeRenderer& r = view->renderer;
    for (const Case& c : cases) {
        // Puts the case into one number: the left button is 1 in Qt, so with both switches on the
        // trace reads 111.
        SCOPED_TRACE(int(c.button) * 100 + c.framebufferLod * 10 + c.sliceLod);
        r.framebufferLodOn = c.framebufferLod;
        r.sliceLodOn = c.sliceLod;
        // The current count starts at the full one; the release is expected to bring it back to
        // 300 after the drag used numSlicesLod.
        r.numSlicesFull = r.numSlices = 300;
        r.numSlicesLod = 128;
        view->mouseMode = MOUSE_NONE;
        // Reset after the members are set, so that only the press is recorded.
        rec.reset();
        // The fractions are there on purpose: 50.7 must become 50, where rounding would give 51.
        press(view.get(), c.button, QPointF(50.7, 60.2));
        EXPECT_EQ(view->mouseMode, c.mode);
        EXPECT_EQ(view->currentMouse.x, 50.0f);
        EXPECT_EQ(view->currentMouse.y, 60.0f);
        EXPECT_EQ(str(rec.operations()), c.pressOps);
        EXPECT_EQ(str(rec.frames()), "1 ") << "the press is handled once more as a move";
        EXPECT_EQ(r.numSlices, c.dragSlices);
        rec.reset();
        release(view.get(), c.button, QPointF(50, 60));
        EXPECT_EQ(view->mouseMode, MOUSE_NONE);
        EXPECT_FALSE(r.trackball.rotating);
        EXPECT_EQ(str(rec.operations()), c.releaseOps);
        EXPECT_EQ(str(rec.frames()), "1 ");
        EXPECT_EQ(r.numSlices, 300);
        rec.reset();
        move(view.get(), QPointF(90, 90));
        EXPECT_TRUE(rec.calls.isEmpty()) << "moves after a release do nothing";
    }
}

// Only a change of the matrix is checked, not its values, so the test does not depend on the
// trackball's formula.
TEST_F(View, LeftDragRotatesTheTrackball)
{
    VolumeRenderer& r = view->renderer;
    float before[16];
    // The matrix is changed in place, so its 16 floats are copied before the press.
    std::copy(r.trackball.transform, r.trackball.transform + 16, before);
    press(view.get(), Qt::LeftButton, QPointF(100, 80));
    EXPECT_TRUE(r.trackball.rotating);
    move(view.get(), QPointF(140, 80), Qt::LeftButton);
    EXPECT_FALSE(std::equal(before, before + 16, r.trackball.transform));
    EXPECT_EQ(view->lastMouse.x, 140.0f);
    release(view.get(), Qt::LeftButton, QPointF(140, 80));
}

// Dragging and the key treat the lower limit differently: the drag is clamped at -254, while the
// key keeps subtracting 5 beyond it.
TEST_F(View, ZoomDragStopsAtTwoMinusMaxResAndTheXKeyDoesNot)
{
    VolumeRenderer& r = view->renderer;
    r.zoom = -250.0f;
    press(view.get(), Qt::RightButton, QPointF(50, 50));
    // Ten pixels down would take the zoom from -250 to -260, so the limit cuts in at -254.
    move(view.get(), QPointF(50, 60), Qt::RightButton);
    EXPECT_EQ(r.zoom, -254.0f);
    // From y = 60 to y = 40 is 20 pixels up, so -254 + 20 = -234. Counting from the press at y =
    // 50 would add only 10.
    move(view.get(), QPointF(50, 40), Qt::RightButton);
    EXPECT_EQ(r.zoom, -234.0f) << "each move counts from the previous one";
    release(view.get(), Qt::RightButton, QPointF(50, 40));
    // Starts exactly at the drag's limit, so the first key press already goes past it. Lower and
    // upper case must act alike.
    r.zoom = -254.0f;
    key(view.get(), Qt::Key_X, QStringLiteral("x"));
    EXPECT_EQ(r.zoom, -259.0f);
    key(view.get(), Qt::Key_X, QStringLiteral("X"));
    EXPECT_EQ(r.zoom, -264.0f);
}

// The pan is the start value plus the distance from the press, with y reversed because window
// coordinates grow downwards.
TEST_F(View, MiddleDragPansFromTheTruncatedStartByTheWholeMovement)
{
    VolumeRenderer& r = view->renderer;
    r.panX = 3.7f;
    r.panY = -2.2f;
    press(view.get(), Qt::MiddleButton, QPointF(50, 50));
    // The start is kept as whole numbers cut towards zero: 3.7 becomes 3 and -2.2 becomes -2,
    // where rounding down would give -3.
    EXPECT_EQ(view->panStartX, 3);
    EXPECT_EQ(view->panStartY, -2);
    EXPECT_EQ(r.panX, 3.0f) << "the press snaps the pan to whole units";
    // The pointer is 10 to the right and 5 up from the press, so x is 3 + 10 = 13 and y is -2 + 5
    // = 3.
    move(view.get(), QPointF(60, 45), Qt::MiddleButton);
    EXPECT_EQ(r.panX, 13.0f);
    EXPECT_EQ(r.panY, 3.0f);
    // Now 20 to the right and 20 down from the press: 3 + 20 = 23 and -2 - 20 = -22.
    move(view.get(), QPointF(70, 70), Qt::MiddleButton);
    EXPECT_EQ(r.panX, 23.0f);
    EXPECT_EQ(r.panY, -22.0f);
    release(view.get(), Qt::MiddleButton, QPointF(70, 70));
}

TEST_F(View, WheelZoomsByWholeNotchesAndIgnoresHorizontalWheels)
{
    struct Case { QPoint delta; float zoom; const char* frames; const char* ops; };
    // A notch is 120 units in Qt and changes the zoom by one. Half a notch, 60, changes nothing
    // but still resizes and redraws; -240 is two notches back, so +2. A purely horizontal turn is
    // dropped before any drawing.
    const Case cases[] = {
        {QPoint(0, 120), -1.0f, "1 ", "resize 512 512"},
        {QPoint(0, 60), 0.0f, "1 ", "resize 512 512"},
        {QPoint(0, -240), 2.0f, "1 ", "resize 512 512"},
        {QPoint(120, 0), 0.0f, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta.x() * 1000 + c.delta.y());
        // Each row starts from zero, so the expected zoom is the change made by that one turn.
        view->renderer.zoom = 0.0f;
        rec.reset();
        wheel(view.get(), c.delta);
        EXPECT_EQ(view->renderer.zoom, c.zoom);
        EXPECT_EQ(str(rec.frames()), c.frames);
        EXPECT_EQ(str(rec.operations()), c.ops);
    }
    // The start is already below the limit. One notch would give -256.5, and the clamp lifts the
    // result to -254.
    view->renderer.zoom = -255.5f;
    wheel(view.get(), QPoint(0, 120));
    EXPECT_EQ(view->renderer.zoom, -254.0f);
}

// A selected clip plane takes the wheel away from the zoom. The wheel also resets the mouse mode
// in the middle of a left drag, so later moves with the button still held are ignored.
TEST_F(View, WheelOverASelectedPlaneMovesItInsteadOfZoomingAndEndsADrag)
{
    VolumeRenderer& r = view->renderer;
    r.clipPlanes.selected[2] = 1;
    view->mouseWheelSensitivity = 0.0f; // ignored: no endless plane move
    press(view.get(), Qt::LeftButton, QPointF(50, 50));
    ASSERT_EQ(view->mouseMode, MOUSE_ROTATE);
    wheel(view.get(), QPoint(0, 120));
    EXPECT_EQ(view->mouseMode, MOUSE_NONE);
    EXPECT_EQ(r.zoom, 0.0f);
    // Clears what the press and the wheel recorded, so the empty list below speaks for the move
    // alone.
    rec.reset();
    move(view.get(), QPointF(90, 50), Qt::LeftButton);
    EXPECT_TRUE(rec.calls.isEmpty()) << "the rotation has no effect until the next press";
    release(view.get(), Qt::LeftButton, QPointF(90, 50));
}

// With showAll on, a left press only picks: the mode stays as it was, the trackball is not started
// and nothing is drawn. With measuring on, a press that hits nothing falls through to an ordinary
// rotation.
TEST_F(View, LeftPressWithShowAllPicksOnlyAndAMeasuringMissRotates)
{
    VolumeRenderer& r = view->renderer;
    r.clipPlanes.showAll = 1;
    view->mouseMode = MOUSE_NONE;
    press(view.get(), Qt::LeftButton, QPointF(50, 50));
    EXPECT_EQ(view->mouseMode, MOUSE_NONE);
    EXPECT_FALSE(r.trackball.rotating);
    EXPECT_EQ(r.measurePicked, 1);
    EXPECT_TRUE(rec.calls.isEmpty());
    // The two settings are tried one at a time, because showAll would stop the press before it
    // could become a rotation.
    r.clipPlanes.showAll = 0;
    r.measuringOn = 1;
    press(view.get(), Qt::LeftButton, QPointF(50, 50));
    EXPECT_EQ(view->mouseMode, MOUSE_ROTATE);
    // The flag read 1 after the press that only picked; 0 here tells that the measuring press
    // found no point.
    EXPECT_EQ(r.measurePicked, 0);
    release(view.get(), Qt::LeftButton, QPointF(50, 50));
}

// Each row sets a start value, sends the same key many times and checks where the member ends.
// Press counts above the limit show that it stops there and does not wrap around.
TEST_F(View, KeysStepTheirMembersWithinTheirLimitsAndDrawTwice)
{
    VolumeRenderer& r = view->renderer;
    struct Case
    {
        int code;
        const char* text;
        int presses;
        std::function<void()> before;
        std::function<void()> check;
        const char* ops;
    };
    // The slice offset runs from minus half the slice count to one and a half times it, with
    // whole-number halving: 512 gives -256 to 768, and 7 gives -3 to 7 + 3 = 10. The brick number
    // stops at 0 and at 2 x 2 x 2 = 8, the upper end included. The zoom has no stop here: 100
    // presses of 5 give -500. Only the field-of-view keys need a resize, with the window's own 200
    // x 160.
    const Case cases[] = {
        {Qt::Key_A, "a", 1000, [&] { r.numSlices = 512; r.sliceOffset = 0; }, [&] { EXPECT_EQ(r.sliceOffset, 768); }, ""},
        {Qt::Key_Z, "z", 1000, [&] { r.numSlices = 512; r.sliceOffset = 0; }, [&] { EXPECT_EQ(r.sliceOffset, -256); }, ""},
        {Qt::Key_A, "A", 20, [&] { r.numSlices = 7; r.sliceOffset = 0; }, [&] { EXPECT_EQ(r.sliceOffset, 10); }, ""},
        {Qt::Key_Z, "z", 20, [&] { r.numSlices = 7; r.sliceOffset = 0; }, [&] { EXPECT_EQ(r.sliceOffset, -3); }, ""},
        {Qt::Key_G, "g", 20, [&] { r.bricksPerAxis = 2; r.currentBrick = 0; }, [&] { EXPECT_EQ(r.currentBrick, 8); }, ""},
        {Qt::Key_B, "b", 20, [&] { r.currentBrick = 5; }, [&] { EXPECT_EQ(r.currentBrick, 0); }, ""},
        {Qt::Key_D, "d", 1, [&] { r.panX = 0; }, [&] { EXPECT_EQ(r.panX, -5.0f); }, ""},
        {Qt::Key_W, "w", 1, [&] { r.panY = 0; }, [&] { EXPECT_EQ(r.panY, 5.0f); }, ""},
        {Qt::Key_S, "s", 1, [&] { r.panY = 0; }, [&] { EXPECT_EQ(r.panY, -5.0f); }, ""},
        {Qt::Key_X, "x", 100, [&] { r.zoom = 0; }, [&] { EXPECT_EQ(r.zoom, -500.0f); }, ""},
        {Qt::Key_Q, "q", 1, [&] { r.camera.fovY = 45; }, [&] { EXPECT_EQ(r.camera.fovY, 46.0f); }, "resize 200 160"},
        {Qt::Key_E, "e", 1, [&] { r.camera.fovY = 45; }, [&] { EXPECT_EQ(r.camera.fovY, 44.0f); }, "resize 200 160"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        c.before();
        for (int i = 0; i < c.presses; ++i) {
            // Reset before each press, so the frame check is for that press alone and the
            // operations compared after the loop are those of the last one.
            rec.reset();
            key(view.get(), c.code, QString::fromLatin1(c.text));
            ASSERT_EQ(str(rec.frames()), "1 0 ") << "a redraw, then a frame with the flag down";
        }
        c.check();
        EXPECT_EQ(str(rec.operations()), c.ops);
    }
}

// Arrow keys and the like arrive with an empty text, which the key handling must cope with. The
// members start at values other than zero, so a reset to zero would show as well.
TEST_F(View, AKeyWithoutACharacterChangesNothingButDrawsTwice)
{
    VolumeRenderer& r = view->renderer;
    r.zoom = 3.0f;
    r.panX = 1.0f;
    r.sliceOffset = 2;
    key(view.get(), Qt::Key_Left, QString());
    EXPECT_EQ(str(rec.frames()), "1 0 ");
    EXPECT_TRUE(rec.operations().isEmpty());
    EXPECT_EQ(r.zoom, 3.0f);
    EXPECT_EQ(r.panX, 1.0f);
    EXPECT_EQ(r.sliceOffset, 2);
}

// Covers both halves of a drop: whether the drag is accepted on entry, and which path is sent on
// afterwards. The space in the first name shows that the signal carries a plain local path and not
// an encoded URL.
TEST_F(View, ADropOfThreeFilesEmitsOneSignalWithTheFirst)
{
    QStringList dropped;
    QObject::connect(view.get(), &QtGLWidget::dragndrop_signal, [&](QString f) { dropped << f; });
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a b.dat")), QUrl::fromLocalFile(QStringLiteral("/tmp/b.raw")),
                  QUrl::fromLocalFile(QStringLiteral("/tmp/c.tif"))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &drop);
    EXPECT_EQ(dropped, QStringList{QStringLiteral("/tmp/a b.dat")});

    // A drop without any URLs must neither fail nor emit, so the list keeps its single entry.
    QMimeData empty;
    QDropEvent nothing(QPointF(5, 5), Qt::CopyAction, &empty, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &nothing);
    EXPECT_EQ(dropped.size(), 1);
    QMimeData image;
    image.setData(QStringLiteral("image/png"), QByteArray("x"));
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &image, Qt::LeftButton, Qt::NoModifier);
    // Lowered by hand so that the check below tells whether the view accepted the event, whatever
    // state it was created in.
    refused.setAccepted(false);
    QCoreApplication::sendEvent(view.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());
}

// The position is checked by counting bright pixels in bands of rows, which does not depend on the
// font's exact shapes.
TEST_F(View, FpsTextIsDrawnOnItsBaselineInTheTextColour)
{
    VolumeRenderer& r = view->renderer;
    r.textColour = QColor(255, 255, 255);
    r.frameTimer.fps = 60.0;
    // Counts the pixels brighter than mid grey in the left 120 columns, from row y0 up to but not
    // including y1. Grabbing the framebuffer draws a new frame, so a setting changed just before
    // is already in the picture.
    auto brightPixels = [&](int y0, int y1) {
        QImage frame = view->grabFramebuffer();
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < 120; ++x)
                if (qGray(frame.pixel(x, y)) > 128)
                    ++n;
        return n;
    };
    r.fpsVisible = 0;
    // The control: with the text off the area has no bright pixel, so what is counted below can
    // only come from the text.
    EXPECT_EQ(brightPixels(0, 60), 0);
    r.fpsVisible = 1;
    // Rows 8 to 28 hold the text with its baseline row; rows 29 and 30 are left out of both bands
    // as a margin for smoothed edges.
    EXPECT_GT(brightPixels(8, 29), 30) << "the text stands on y = 28";
    EXPECT_EQ(brightPixels(31, 60), 0) << "nothing below the baseline";
}

// One row per slot: the call, the members it must have set, the renderer operations in order, and
// the frames drawn. A new slot only needs a new row.
TEST_F(View, SettingSlotsReachTheRenderer)
{
    VolumeRenderer& r = view->renderer;
    VolumeData& v = view->volumeData;
    QtGLWidget& w = *view;
    std::vector<Vector> curve(256, Vector(1.0f, 2.0f, 0.0f));
    struct Case
    {
        const char* name;
        std::function<void()> call;
        std::function<void()> check;
        const char* ops;
        const char* frames; // "1 " a redraw, "0 " updateGL alone, "" no frame
    };
    // The rows share one view and depend on their order: 333 slices set by "numbslices" are
    // expected again in "numbsliceslod", and 384 from "renderquality" again in "renderqualitylod".
    // A size of 0 is stored but creates no textures. Percentages become fractions, 37 to 0.37.
    // Quality scales the width: 512 x 1.5 = 768 for the framebuffer and half of that, 384, for the
    // slices. For invert, 3 inverts the table once, while 0 and 1 only set flags.
    const Case cases[] = {
        {"framebuffer", [&] { w.rendersettings_framebuffer_slot(300); }, [&] { EXPECT_EQ(r.framebufferSize, 300); },
         "createFramebufferTextures", "1 "},
        {"framebuffer 0", [&] { w.rendersettings_framebuffer_slot(0); }, [&] { EXPECT_EQ(r.framebufferSize, 0); }, "", ""},
        {"framebuffer lod", [&] { w.rendersettings_framebuffer_lod_slot(200); },
         [&] { EXPECT_EQ(r.framebufferSizeLod, 200); }, "createFramebufferTextures", "1 "},
        {"framebuffer lod 0", [&] { w.rendersettings_framebuffer_lod_slot(0); },
         [&] { EXPECT_EQ(r.framebufferSizeLod, 0); }, "", ""},
        {"postprocess", [&] { w.rendersettings_postprocess_slot(37); },
         [&] { EXPECT_EQ(r.postprocessAmount, 0.37f); }, "updatePostprocess", "0 "},
        {"silhouettes", [&] { w.rendersettings_silhouettes_slot(25); },
         [&] { EXPECT_EQ(r.silhouetteAmount, 0.25f); }, "", "0 "},
        {"numbslices", [&] { w.rendersettings_numbslices_slot(333); },
         [&] { EXPECT_EQ(r.numSlices, 333); EXPECT_EQ(r.numSlicesFull, 333); }, "uploadLUTs", "1 "},
        {"numbsliceslod", [&] { w.rendersettings_numbsliceslod_slot(99); },
         [&] { EXPECT_EQ(r.numSlicesLod, 99); EXPECT_EQ(r.numSlices, 333); }, "uploadLUTs", "1 "},
        {"numbsliceslodtoggle", [&] { w.rendersettings_numbsliceslodtoggle_slot(0); },
         [&] { EXPECT_EQ(r.sliceLodOn, 0); }, "uploadLUTs", "1 "},
        {"framebuffertoggle", [&] { w.rendersettings_framebuffertoggle_slot(1); },
         [&] { EXPECT_EQ(r.framebufferLodOn, 1); }, "", "1 "},
        {"postprocesstoggle", [&] { w.rendersettings_postprocesstoggle_slot(0); },
         [&] { EXPECT_EQ(r.postprocessOn, 0); }, "", "1 "},
        {"maxtexturesize", [&] { w.rendersettings_maxtexturesize_slot(128); },
         [&] { EXPECT_EQ(v.maxDims.x, 128); EXPECT_EQ(v.maxDims.y, 128); EXPECT_EQ(v.maxDims.z, 128); }, "", ""},
        {"renderquality",
         [&] { v.width = 512; v.height = 512; v.depth = 64; w.rendersettings_renderquality_slot(1.5f); },
         [&] { EXPECT_EQ(r.numSlicesFull, 384); EXPECT_EQ(r.numSlices, 384); EXPECT_EQ(r.framebufferSize, 768); },
         "createFramebufferTextures | uploadLUTs | updatePostprocess", "1 "},
        {"renderqualitylod",
         [&] { v.width = 256; v.height = 256; v.depth = 100; w.rendersettings_renderqualitylod_slot(0.5f); },
         [&] { EXPECT_EQ(r.numSlicesLod, 64); EXPECT_EQ(r.framebufferSizeLod, 128); EXPECT_EQ(r.numSlices, 384); },
         "createFramebufferTextures | uploadLUTs | updatePostprocess", "1 "},
        {"channelmode", [&] { w.rendersettings_channelmode_slot(1, 0, 1, 7); },
         [&] { EXPECT_EQ(r.channelR, 1); EXPECT_EQ(r.channelG, 0); EXPECT_EQ(r.channelB, 1); }, "", "1 "},
        {"light altitude", [&] { w.light_altitude_slot(30.0f); }, [&] { EXPECT_EQ(r.lightAltitude, 30.0f); }, "", "1 "},
        {"light azimuth", [&] { w.light_azimuth_slot(-45.0f); }, [&] { EXPECT_EQ(r.lightAzimuth, -45.0f); }, "", "1 "},
        {"light colour",
         [&] { w.light_colour_slot(Vector(0.1f, 0, 0), Vector(0, 0.2f, 0), Vector(0, 0, 0.3f)); }, [] {},
         "setLightColours 0.1 0.2 0.3", "1 "},
        {"light volshader", [&] { w.light_volshader_slot(3); }, [] {}, "setLightingModel 3", "1 "},
        {"light gooch", [&] { w.light_gooch_lighting_slot(Vector(0.5f, 0, 0), Vector(0, 0, 0.25f), 1, 2, 3, 4); },
         [] {}, "setGooch 0.5 0.25 1 2 3 4", "1 "},
        {"stereo onoff", [&] { w.stereo_onoff_slot(1); }, [&] { EXPECT_EQ(r.stereoOn, 1); }, "", "1 "},
        {"stereo mode", [&] { w.stereo_rendermode_slot(2); }, [&] { EXPECT_EQ(r.stereoMode, 2); }, "", "1 "},
        {"stereo separation", [&] { w.stereo_seperation_slot(2.5f); },
         [&] { EXPECT_EQ(r.stereoSeparation, 2.5f); }, "", "1 "},
        {"hist tfunc", [&] { w.hist_tfunc_slot(curve, 255.0f, 0.0f, 2, 1); }, [] {}, "setCurveLUT 256 255 0 2", "1 "},
        {"hist all", [&] { w.hist_transfer_function_all_slot(curve, curve, curve, curve, curve, curve, 255.0f, 0.0f); },
         [] {}, "setCurvesLUT 256 256 256 256 256 256 255 0", "1 "},
        {"hist reset parameters",
         [&] {
             // The 24 numbers are all different, so two swapped arguments would show in the
             // recorded text. The flags are recorded as 1 and 0.
             w.hist_reset_transfer_function_parameters_slot(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
                                                            18, 19, 20, 21, 22, 23, 24, true, false, true, false,
                                                            false, true);
         },
         [] {},
         "setTransferParameters 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 1 0 1 0 0 1", "1 "},
        {"brightcontrast", [&] { w.tfunc_brightcontrast_shader_slot(1, 150, 80); }, [] {},
         "setBrightContrast 1 150 80", "1 "},
        {"threshold", [&] { w.tfunc_threshold_shader_slot(2, 10, 200); }, [] {}, "setThreshold 2 10 200", "1 "},
        {"invert once", [&] { w.tfunc_invert_slot(1, 3); }, [] {}, "invertLUT 1", "1 "},
        {"invert flags", [&] { w.tfunc_invert_slot(1, 0); }, [] {}, "setInvertFlags 1 0", "1 "},
        {"invert flags on", [&] { w.tfunc_invert_slot(2, 1); }, [] {}, "setInvertFlags 2 1", "1 "},
        {"histoupdate", [&] { w.tfunc_histoupdate_slot(0); }, [&] { EXPECT_EQ(r.lutHistogram, 0); },
         "updateHistogram", ""},
        {"rebuild histogram without a volume", [&] { w.tfunc_rebuild_histogram_slot(); }, [] {}, "", ""},
        {"slider released", [&] { w.tfunc_slider_released_slot(); }, [] {}, "", ""},
        {"working dir", [&] { w.setcurrentworkingdir_slot(QStringLiteral("/tmp/x/")); },
         [&] { EXPECT_EQ(w.currentWorkingDir, QStringLiteral("/tmp/x/")); }, "", ""},
        {"cursor without a volume", [&] { w.sliceframe_pixelXZ_slot(5, 7, 9, 1, 2, 3, 10, 20, 100, 100); },
         [&] { EXPECT_EQ(r.cursorVoxel.x, 0.0f); EXPECT_EQ(r.cursorPosition.x, -128.0f); }, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each row; otherwise the operations and frames of earlier slots would be
        // counted again.
        rec.reset();
        c.call();
        c.check();
        EXPECT_EQ(str(rec.operations()), c.ops);
        EXPECT_EQ(str(rec.frames()), c.frames);
    }
}

// Each slice view knows two coordinates from the clicked pixel and takes the third from the slice
// position passed along. The cursor is kept twice, as a voxel and as a position measured from the
// middle of the volume.
TEST_F(View, SliceViewClicksPlaceTheCursorCentredOnTheVolume)
{
    fillTestVolume(view->volumeData, 64, 32, 16);
    VolumeRenderer& r = view->renderer;
    struct Case { int slot; float vx, vy, vz; };
    // The same arguments go to the three slots. For XY the pixel 10, 20 gives x and y, and z is
    // the slice 9. For XZ it gives x and z, with y = 7; for YZ it gives y and z, with x = 5.
    for (Case c : {Case{0, 10, 20, 9}, {1, 10, 7, 20}, {2, 5, 10, 20}}) {
        SCOPED_TRACE(c.slot);
        rec.reset();
        if (c.slot == 0)
            view->sliceframe_pixelXY_slot(5, 7, 9, 1, 2, 3, 10, 20, 100, 100);
        else if (c.slot == 1)
            view->sliceframe_pixelXZ_slot(5, 7, 9, 1, 2, 3, 10, 20, 100, 100);
        else
            view->sliceframe_pixelYZ_slot(5, 7, 9, 1, 2, 3, 10, 20, 100, 100);
        EXPECT_EQ(r.cursorVoxel.x, c.vx);
        EXPECT_EQ(r.cursorVoxel.y, c.vy);
        EXPECT_EQ(r.cursorVoxel.z, c.vz);
        // Half of 64 x 32 x 16 is taken off, so the XY click at 10, 20, 9 lands at -22, 4, 1.
        EXPECT_EQ(r.cursorPosition.x, c.vx - 32.0f);
        EXPECT_EQ(r.cursorPosition.y, c.vy - 16.0f);
        EXPECT_EQ(r.cursorPosition.z, c.vz - 8.0f);
        EXPECT_EQ(str(rec.frames()), "1 ");
    }
    // With voxels present the slot does update the histogram; the settings table above covers the
    // case without a volume, where it does nothing.
    rec.reset();
    view->tfunc_rebuild_histogram_slot();
    EXPECT_EQ(str(rec.operations()), "updateHistogram");
}

// GL work asked for before the first show waits for the initialisation and
// runs after the renderer's own, so it is neither lost nor overwritten.
TEST(ViewBeforeOpenGL, QueuedWorkRunsAfterTheRendererIsInitialised)
{
    // Declared before the view so that it is destroyed after it.
    RecordingRendererCalls rec;
    QtGLWidget view;
    // Attached before the first slot is called, so that anything the slots ran too early would be
    // recorded.
    view.setRendererCalls(&rec);
    view.rendersettings_framebuffer_slot(300);
    view.light_volshader_slot(1);
    // The view has not been shown, so there is no OpenGL context yet, and the two requests may
    // only be stored.
    EXPECT_FALSE(view.glReady());
    EXPECT_TRUE(rec.operations().isEmpty());
    EXPECT_TRUE(rec.frames().isEmpty());
    view.resize(120, 100);
    view.show();
    // Initialisation follows from showing the window and needs the event loop, so the test waits
    // for it; reading the operations straight after show() could be too soon.
    ASSERT_TRUE(waitFor([&] { return view.glReady(); }));
    QStringList ops = rec.operations();
    ASSERT_GE(ops.size(), 2);
    // Positions 0 and 1 show that the stored requests run in the order in which they were made.
    EXPECT_EQ(ops.indexOf(QStringLiteral("createFramebufferTextures")), 0) << str(ops);
    EXPECT_EQ(ops.indexOf(QStringLiteral("setLightingModel 1")), 1) << str(ops);
}

// The initialisation sets up lighting of its own, so colours chosen earlier have to be applied
// after it. This is read back from OpenGL itself, with no recorder in between.
TEST(ViewBeforeOpenGL, LightColoursSetBeforeTheFirstShowSurviveTheInitialisation)
{
    QtGLWidget view;
    view.mouseWheelSensitivity = 4.0f;
    view.light_colour_slot(Vector(0.1f, 0.2f, 0.3f, 1.0f), Vector(0.7f, 0.6f, 0.5f, 1.0f),
                           Vector(0.2f, 0.2f, 0.2f, 1.0f));
    view.resize(120, 100);
    view.show();
    ASSERT_TRUE(waitFor([&] { return view.glReady(); }));
    EXPECT_EQ(view.mouseWheelSensitivity, 4.0f) << "settings written before the initialisation stay";
    // glGetLightfv reads the current context, so the view's own must be made current first.
    view.makeCurrent();
    float diffuse[4] = {};
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    // The second vector passed to the slot is the diffuse colour; its values differ from the other
    // two, so a mix-up would be seen.
    EXPECT_FLOAT_EQ(diffuse[0], 0.7f);
    EXPECT_FLOAT_EQ(diffuse[1], 0.6f);
    EXPECT_FLOAT_EQ(diffuse[2], 0.5f);
}

// The transfer-function slots with the real renderer behind them.
TEST(ViewWithRenderer, TransferSlotsRebuildAndInvertTheTables)
{
    QtGLWidget view;
    fillTestVolume(view.volumeData, 64, 32, 16);
    view.resize(120, 100);
    view.show();
    ASSERT_TRUE(waitFor([&] { return view.glReady(); }));
    VolumeRenderer& r = view.renderer;

    // A red curve whose sample i reads as the value i / 2.
    std::vector<Vector> curve(256);
    // The curve is given in drawing coordinates, where y grows downwards: sample 200 has y = 255 -
    // 100 = 155 and reads as 255 - 155 = 100. The halving is done in whole numbers.
    for (int i = 0; i < 256; ++i)
        curve[i] = Vector(float(i), 255.0f - float(i / 2), 0.0f);
    view.hist_tfunc_slot(curve, 256.0f, 32.0f, 3, 0);
    // The curve's own table and the final colour table both have to carry the new value; a change
    // to the first alone would not reach the picture.
    EXPECT_EQ(r.colourCurveLUT[200][0], 100);
    EXPECT_EQ(r.colourLUT[200][0], 100);
    EXPECT_EQ(r.colourLUT[200][1], 200) << "the green channel keeps its curve";

    unsigned char before[256][3];
    // The table is 256 entries of three bytes lying one after another, so 768 bytes are copied in
    // one go.
    std::copy(&r.colourLUT[0][0], &r.colourLUT[0][0] + 768, &before[0][0]);
    // The value 3 inverts the stored table once: red at 200 goes from 100 to 155. Blue at entry 7
    // is checked as well, to show that the inversion is not limited to red. The flags stay at 0.
    view.tfunc_invert_slot(1, 3);
    EXPECT_EQ(r.colourLUT[200][0], 255 - before[200][0]) << "inverted once";
    EXPECT_EQ(r.colourLUT[7][2], 255 - before[7][2]);
    for (unsigned char flag : r.invert)
        EXPECT_EQ(flag, 0);
    // A new snapshot is needed, since the inversion has just changed the table.
    std::copy(&r.colourLUT[0][0], &r.colourLUT[0][0] + 768, &before[0][0]);
    // The value 1 raises the flags and 0 lowers them again, in both cases without rewriting the
    // table.
    view.tfunc_invert_slot(1, 1);
    for (unsigned char flag : r.invert)
        EXPECT_EQ(flag, 1);
    EXPECT_TRUE(std::equal(&before[0][0], &before[0][0] + 768, &r.colourLUT[0][0])) << "flags only";
    view.tfunc_invert_slot(1, 0);
    for (unsigned char flag : r.invert)
        EXPECT_EQ(flag, 0);

    view.tfunc_threshold_shader_slot(2, 10, 20);
    // A threshold set for curve 2 is also given to curves 6, 7 and 8. The curve number is one more
    // than the array index.
    for (int mode : {2, 6, 7, 8}) {
        EXPECT_EQ(r.thresholdMin[mode - 1], 10) << mode;
        EXPECT_EQ(r.thresholdMax[mode - 1], 20) << mode;
    }
    // Entry 21 lies just above the upper threshold of 20, so it must have become transparent in
    // the rebuilt table.
    EXPECT_EQ(r.alphaLUT[21][0], 0);
    view.tfunc_brightcontrast_shader_slot(4, 150, 90);
    EXPECT_EQ(r.brightness[3], 150);
    EXPECT_EQ(r.contrast[3], 90);
    // The numbers fill curves 3 to 8, which are indices 2 to 7: 1 to 12 are thresholds, 13 to 24
    // brightness and contrast. The first and last of each half are checked, so a shift by one
    // place would be noticed: 1 and 12, then 13 and 24. The six flags go to the same curves in
    // order.
    view.hist_reset_transfer_function_parameters_slot(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18,
                                                      19, 20, 21, 22, 23, 24, true, false, false, false, false, true);
    EXPECT_EQ(r.thresholdMin[2], 1);
    EXPECT_EQ(r.thresholdMax[7], 12);
    EXPECT_EQ(r.brightness[2], 13);
    EXPECT_EQ(r.contrast[7], 24);
    EXPECT_EQ(r.invert[2], 1);
    EXPECT_EQ(r.invert[3], 0);
    EXPECT_EQ(r.invert[7], 1);
}
