// The 3D view's clip-plane slots without a display: what a slide, a tilt and
// a wheel step move, which plane the slots act on, the draw-mode answers to
// the clipping editor, plane files and the restoring of a measurement's
// plane, and the four volume edits' dialogues, signals and plane boxes.
#include "ClipEdit.h"
#include "ConsoleCapture.h"
#include "PlaneMotion.h"
#include "QtGLWidget.h"
#include "RecordingFeedback.h"
#include "ViewTestUtil.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// Drives a view that is built but not shown by calling its slots directly, then reads the outcome
// from the renderer's clip planes, from recorded signals and from captured console text. Planes,
// selection and draw modes do not carry over between tests, because the view is rebuilt around
// each one. Within a test the order of calls matters: a plane has to be selected before a slide or
// a draw mode has a target, and a spy must exist before the slot whose answer it records. Expected
// positions come from a second set of planes of the same size or from copies taken earlier.
QVector<QPair<int, int>> updates(const QSignalSpy& spy)
{
    QVector<QPair<int, int>> out;
    for (const QList<QVariant>& args : spy)
        out.push_back({args.at(0).toInt(), args.at(1).toInt()});
    return out;
}

// Compares axis by axis with a strict limit, not by distance. A NaN coordinate makes its
// comparison false, so such a point counts as not near.
bool near(const Vector& a, const Vector& b, float eps = 1e-3f)
{
    return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps;
}

// Counts only entries equal to 1; any other value in the selection array is treated as unselected.
int selectedCount(const PlaneWidgetInCube& p)
{
    int n = 0;
    for (int s : p.selected)
        n += s == 1;
    return n;
}

} // namespace

class TestQtGLWidgetClip : public QObject
{
    Q_OBJECT

    std::unique_ptr<QtGLWidget> view;
    // Returns a reference into the live renderer, so tests can set modes and boxes directly
    // without going through a slot.
    PlaneWidgetInCube& planes() { return view->renderer.clipPlanes; }
    // The index is not checked here; callers keep it within 0 to 5, the planes the widget has.
    CutPlane& plane(int i) { return planes().planes[std::size_t(i)]; }

private slots:
    void init()
    {
        view = std::make_unique<QtGLWidget>();
        // The slide step is scaled by maxRes: with 256, one unit of interaction moves a plane 256
        // / 200 = 1.28. The reference planes in the reset tests are initialised with the same 256,
        // so the two values have to change together.
        view->volumeData.maxRes = 256;
    }
    void cleanup() { view.reset(); }

    void slideAndTiltMoveByTheStatedAmounts()
    {
        view->cutplane_selected_slot(3); // x = -128, normal +x
        const Vector c0 = plane(3).centre;
        // Mode 0 makes cutplane_interact slide the plane, mode 1 makes it tilt about the first
        // axis.
        planes().interactionMode = 0;
        view->cutplane_interact(1.0f);
        QCOMPARE(plane(3).centre.x, c0.x + 256.0f / 200.0f);
        QCOMPARE(plane(3).slideDistance, 1.28f);

        planes().interactionMode = 1;
        const Vector n0 = plane(3).normal;
        view->cutplane_interact(1.0f);
        // Repeats the arithmetic in the same mixed precision: 1.8 is rounded to float, widened to
        // double for the product and rounded again. The result is about 0.0314 radians for one
        // unit.
        const float expected = float(double(float(1.8)) * 0.017453293005625408);
        QCOMPARE(plane(3).angle1, expected);
        // Rounding can lift the dot product of two unit normals slightly above 1, where acos
        // yields NaN, hence the clamp. The angle is turned into degrees to be compared with 1.8.
        const double turned = std::acos(std::min(1.0f, plane(3).normal.dot(n0))) * 180.0 / M_PI;
        QVERIFY2(std::fabs(turned - 1.8) < 1e-3, qPrintable(QString::number(turned)));

        // A mode number outside the known ones must leave the plane alone, even with a large step.
        planes().interactionMode = 7;
        const Vector c1 = plane(3).centre;
        view->cutplane_interact(5.0f);
        QVERIFY(plane(3).centre == c1);
    }

    void slideDistanceIsALengthWithoutSign()
    {
        view->cutplane_selected_slot(0);
        view->cutplane_planeslider_slot(5.0f);
        // The two slides cancel, so the stored distance is 0. The next -5 then leaves 5, not -5:
        // opposite moves are summed with their signs, and only the stored total drops its sign.
        view->cutplane_planeslider_slot(-5.0f);
        QCOMPARE(plane(0).slideDistance, 0.0f);
        view->cutplane_planeslider_slot(-5.0f);
        QCOMPARE(plane(0).slideDistance, 5.0f);
    }

    void aTiltAndItsOppositeReturnThePlane()
    {
        view->cutplane_selected_slot(5);
        // Moves the plane off its face first, so the tilts are tried on a plane that is not in its
        // initial position.
        view->cutplane_planeslider_slot(10.0f);
        Vector before[4];
        for (int k = 0; k < 4; ++k)
            before[k] = plane(5).corners[k];
        for (int axis = 1; axis <= 2; ++axis) {
            auto tilt = [&](float a) {
                axis == 1 ? view->cutplane_planerot1_slot(a) : view->cutplane_planerot2_slot(a);
            };
            tilt(0.4f);
            // Without this check a tilt slot that did nothing would pass, since the corners would
            // trivially match afterwards.
            QVERIFY(!near(plane(5).corners[0], before[0]));
            tilt(-0.4f);
            for (int k = 0; k < 4; ++k)
                QVERIFY2(near(plane(5).corners[k], before[k]), qPrintable(QString("axis %1 corner %2").arg(axis).arg(k)));
        }
        // Unlike the slide distance, the angles keep their sign, so 0.4 and -0.4 add up to zero. A
        // comparison with 0.0f leaves practically no tolerance.
        QCOMPARE(plane(5).angle1, 0.0f);
        QCOMPARE(plane(5).angle2, 0.0f);
    }

    void theHighestSelectedPlaneIsTheOneMoved()
    {
        view->cutplane_select_slot(1);
        view->cutplane_select_slot(4);
        // Both centres are copied before the moves. The slide and the tilt must land on plane 4
        // alone, which also shows in angle2 staying 0 on plane 1.
        const Vector c1 = plane(1).centre, c4 = plane(4).centre;
        view->cutplane_planeslider_slot(3.0f);
        view->cutplane_planerot2_slot(0.2f);
        QVERIFY(plane(1).centre == c1);
        QVERIFY(!(plane(4).centre == c4));
        QCOMPARE(plane(1).angle2, 0.0f);
        QCOMPARE(plane(4).angle2, 0.2f);
    }

    void withoutASelectedPlaneNothingMoves()
    {
        const Vector c = plane(2).centre;
        view->cutplane_planeslider_slot(3.0f);
        view->cutplane_planerot1_slot(0.5f);
        view->cutplane_interact(4.0f);
        for (int& m : view->renderer.clipDrawMode)
            m = 1;
        // Gives one plane a value that differs from the rest, so that applying one plane's mode to
        // all would show up. The mode 2 sent afterwards differs from both values and would be
        // noticed too.
        view->renderer.clipDrawMode[2] = 3;
        view->cutplane_applyall_drawmode_slot();
        view->cutplane_rendermode_slot(2);
        QVERIFY(plane(2).centre == c);
        QCOMPARE(view->renderer.clipDrawMode[0], 1);
        QCOMPARE(view->renderer.clipDrawMode[2], 3);
    }

    void drawModesGoToTheSelectedPlaneAndFromItToAll()
    {
        for (int& m : view->renderer.clipDrawMode)
            m = 0;
        view->cutplane_selected_slot(1);
        // Only entry 1 may change here; the copy to all planes happens when
        // cutplane_applyall_drawmode_slot runs.
        view->cutplane_rendermode_slot(3);
        QCOMPARE(view->renderer.clipDrawMode[1], 3);
        QCOMPARE(view->renderer.clipDrawMode[0], 0);
        view->cutplane_applyall_drawmode_slot();
        for (int m : view->renderer.clipDrawMode)
            QCOMPARE(m, 3);
    }

    void selectingAnswersWithThePlanesDrawMode()
    {
        view->renderer.clipDrawMode[2] = 3;
        QSignalSpy spy(view.get(), &QtGLWidget::cutplane_selectedupdate_signal);
        // cutplane_select_slot sends no update, so the list below starts with plane 2.
        // cutplane_selected_slot also drops the selection of plane 4, which is why the count is 1.
        view->cutplane_select_slot(4);
        view->cutplane_selected_slot(2);
        QCOMPARE(view->selectedCutplane(), 2);
        QCOMPARE(selectedCount(planes()), 1);
        // The editor's "no plane": nothing selected, answered with "off".
        view->cutplane_selected_slot(-1);
        QCOMPARE(view->selectedCutplane(), -1);
        // One past the last plane: the number is echoed with draw mode 0, and nothing is selected.
        view->cutplane_selected_slot(6);
        QCOMPARE(view->selectedCutplane(), -1);
        QCOMPARE(updates(spy), (QVector<QPair<int, int>>{{2, 3}, {-1, 0}, {6, 0}}));

        view->cutplane_select_slot(0);
        view->cutplane_unselect_slot();
        QCOMPARE(selectedCount(planes()), 0);
    }

    void flagsAndModes()
    {
        // Inverting with 1 turns showAll on as a side effect and 0 turns it off again, while 2
        // must not clear a showAll that is already set.
        view->cutplane_invert_slot(1);
        QCOMPARE(planes().invert, 1);
        QCOMPARE(planes().showAll, 1);
        view->cutplane_invert_slot(0);
        QCOMPARE(planes().showAll, 0);
        planes().showAll = 1;
        view->cutplane_invert_slot(2);
        QCOMPARE(planes().invert, 2);
        QCOMPARE(planes().showAll, 1);
        view->cutplane_showall_slot(0);
        QCOMPARE(planes().showAll, 0);

        // Each clip toggle alone flips its own flag and no other.
        VolumeRenderer& r = view->renderer;
        // The order of these slots has to match the order of the flags array below, because the
        // index t stands for both.
        void (QtGLWidget::*toggles[4])() = {&QtGLWidget::cutplane_redclip_slot, &QtGLWidget::cutplane_greenclip_slot,
                                            &QtGLWidget::cutplane_blueclip_slot, &QtGLWidget::cutplane_isoclip_slot};
        for (int t = 0; t < 4; ++t) {
            r.clipRed = r.clipGreen = r.clipBlue = r.clipIso = 1;
            (view.get()->*toggles[t])();
            const int flags[4] = {r.clipRed, r.clipGreen, r.clipBlue, r.clipIso};
            for (int f = 0; f < 4; ++f)
                QVERIFY2(flags[f] == (f == t ? 0 : 1), qPrintable(QStringLiteral("toggle %1 flag %2").arg(t).arg(f)));
            (view.get()->*toggles[t])();
            // With all four flags back at 1 the sum is 4, so a second call undoes the first.
            QCOMPARE(r.clipRed + r.clipGreen + r.clipBlue + r.clipIso, 4);
        }

        view->cutplane_interact_clicked_slot(2);
        QCOMPARE(planes().interactionMode, 2);
    }

    void oneWheelStepForwardSlidesBackOneUnit()
    {
        view->cutplane_selected_slot(0);
        const Vector c = plane(0).centre;
        // An angle delta of 120 is one wheel notch in Qt. With a plane selected the wheel moves
        // that plane, and the zoom must stay at 0.
        ViewTest::wheel(view.get(), QPoint(0, 120));
        // Projecting the shift onto the normal gives the signed travel, here -1.28, whichever way
        // the plane faces.
        const Vector d = plane(0).centre - c;
        QVERIFY2(std::fabs(d.dot(plane(0).normal) + 1.28f) < 1e-4f, "dy = -1: back by maxRes / 200");
        QCOMPARE(view->renderer.zoom, 0.0f);
    }

    void resetsPutPlanesBackOnTheirFaces()
    {
        PlaneWidgetInCube fresh;
        fresh.init(256.0f);
        view->cutplane_select_slot(0);
        view->cutplane_planeslider_slot(9.0f);
        view->cutplane_select_slot(0);
        view->cutplane_select_slot(2);
        // Plane 2 is now the highest selected one, so this slide and the following reset of the
        // current plane act on it. Plane 0 keeps its offset of 9 until everything is reset.
        view->cutplane_planeslider_slot(9.0f);
        view->cutplane_resetcurrent_slot();
        QVERIFY(plane(2).centre == fresh.planes[2].centre);
        QVERIFY(!(plane(0).centre == fresh.planes[0].centre));
        view->cutplane_resetall_slot();
        QVERIFY(plane(0).centre == fresh.planes[0].centre);
        QCOMPARE(selectedCount(planes()), 0);
    }

    void restoringAMeasurementsPlaneSlidesThenTilts()
    {
        // What the slots do one by one: reset, select, slide, tilt 1, tilt 2.
        view->cutplane_resetall_slot();
        view->cutplane_select_slot(2);
        view->cutplane_planeslider_slot(12.0f);
        view->cutplane_planerot1_slot(0.3f);
        view->cutplane_planerot2_slot(-0.2f);
        // A copy is needed because the restore below resets and moves the same plane object.
        CutPlane manual = plane(2);

        view->cutplane_select_slot(5);
        // Plane 5 is displaced on purpose, so that the restore has something to reset besides
        // plane 2.
        view->cutplane_planeslider_slot(30.0f);
        // The slide has to come before the tilts: it runs along the normal, which a tilt turns, so
        // another order would end in other corners.
        const std::string printed = printedBy([&] { view->measure_setcutplane_slot(2, 12.0f, 0.3f, -0.2f); });
        QCOMPARE(printed, std::string("SET ITEM: 2 12.000000 0.300000 -0.200000 \n"));
        QCOMPARE(view->selectedCutplane(), 2);
        QCOMPARE(selectedCount(planes()), 1);
        for (int k = 0; k < 4; ++k)
            QVERIFY(near(plane(2).corners[k], manual.corners[k], 1e-4f));
        QCOMPARE(plane(2).slideDistance, 12.0f);
        QCOMPARE(plane(2).angle1, 0.3f);
        QCOMPARE(plane(2).angle2, -0.2f);
        PlaneWidgetInCube fresh;
        fresh.init(256.0f);
        QVERIFY2(plane(5).centre == fresh.planes[5].centre, "the other planes were reset");
    }

    void restoringWithoutAValidPlaneChangesNothing()
    {
        view->cutplane_select_slot(1);
        view->cutplane_planeslider_slot(7.0f);
        const Vector c = plane(1).centre;
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // Covers an index below the range, one above it, a NaN distance and an infinite angle.
        // Each call still prints its line, so the echo does not depend on the values being
        // accepted.
        const std::string printed = printedBy([&] {
            view->measure_setcutplane_slot(-1, 1.0f, 0.0f, 0.0f);
            view->measure_setcutplane_slot(7, 1.0f, 0.0f, 0.0f);
            view->measure_setcutplane_slot(2, nan, 0.0f, 0.0f);
            view->measure_setcutplane_slot(2, 1.0f, std::numeric_limits<float>::infinity(), 0.0f);
        });
        QCOMPARE(QString::fromStdString(printed).count("SET ITEM: "), 4);
        QVERIFY(QString::fromStdString(printed).startsWith("SET ITEM: -1 1.000000 0.000000 0.000000 \n"));
        // Plane 1 keeps both its offset and its selection, so a refused call must not get as far
        // as the reset.
        QVERIFY(plane(1).centre == c);
        QCOMPARE(view->selectedCutplane(), 1);
    }

    void loadingAFileTellsTheEditorEveryPlanesDrawMode()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("planes.slc");
        view->cutplane_select_slot(0);
        view->cutplane_planeslider_slot(20.0f);
        view->cutplane_planerot1_slot(0.25f);
        view->cutplane_save_slot(file);
        // Taken before the reset, as the reference for the loaded corners and later for the
        // continued tilt.
        CutPlane saved = plane(0);

        view->cutplane_resetall_slot();
        view->cutplane_select_slot(3);
        // Gives modes 0, 1, 2, 3, 0, 1, so that an update sent with the wrong plane's mode is
        // noticed.
        for (int i = 0; i < 6; ++i)
            view->renderer.clipDrawMode[i] = i % 4;
        QSignalSpy spy(view.get(), &QtGLWidget::cutplane_selectedupdate_signal);
        printedBy([&] { view->cutplane_load_slot(file); });
        QCOMPARE(updates(spy), (QVector<QPair<int, int>>{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {5, 1}}));
        QCOMPARE(selectedCount(planes()), 0);
        for (int k = 0; k < 4; ++k)
            QVERIFY(near(plane(0).corners[k], saved.corners[k], 1e-2f));
        // Loading restores the position but starts the counters afresh: the plane was saved after
        // a slide of 20 and a tilt of 0.25, yet both read 0.
        QCOMPARE(plane(0).angle1, 0.0f);
        QCOMPARE(plane(0).slideDistance, 0.0f);

        // A tilt continues from the loaded position: the same as tilting the
        // saved plane further.
        view->cutplane_select_slot(0);
        view->cutplane_planerot1_slot(0.1f);
        PlaneMotion::tilt(saved, 1, 0.1f);
        for (int k = 0; k < 4; ++k)
            QVERIFY(near(plane(0).corners[k], saved.corners[k], 1e-2f));
    }

    void aMissingOrBadFileKeepsThePlanesAndSaysSo()
    {
        RecordingFeedback feedback;
        QTemporaryDir dir;
        QFile bad(dir.filePath("bad.slc"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // This file can be opened but ends after a single P line, so the load fails while reading,
        // not while opening.
        bad.write("SIZE: 6\nP: 1 2 3\n");
        bad.close();
        view->cutplane_select_slot(4);
        view->cutplane_planeslider_slot(11.0f);
        const Vector c = plane(4).centre;
        QSignalSpy spy(view.get(), &QtGLWidget::cutplane_selectedupdate_signal);
        for (const QString& name : {dir.filePath("missing.slc"), bad.fileName()}) {
            printedBy([&] { view->cutplane_load_slot(name); });
            QVERIFY(plane(4).centre == c);
            QCOMPARE(view->selectedCutplane(), 4);
        }
        // A failed load sends no draw-mode updates and leaves the selection in place; each of the
        // two attempts reports one message.
        QCOMPARE(spy.count(), 0);
        QCOMPARE(feedback.messages.size(), std::size_t(2));
        QCOMPARE(feedback.messages[0].title, QStringLiteral("ERROR"));
    }

    void volumeEditsRunUnderTheirDialogueAndTellTheSliceViews()
    {
        RecordingFeedback feedback;
        QSignalSpy frames(view.get(), &QtGLWidget::frames_redraw_signal);
        // No voxels: nothing at all.
        view->cutplane_crop_slot();
        view->cutplane_invcrop_slot();
        view->cutplane_recentre_slot();
        view->cutplane_realign_slot();
        QCOMPARE(feedback.operations.size(), std::size_t(0));
        QCOMPARE(frames.count(), 0);

        ViewTest::fillTestVolume(view->volumeData, 8, 6, 5);
        view->cutplane_crop_slot();
        view->cutplane_invcrop_slot();
        printedBy([&] {
            view->cutplane_recentre_slot();
            view->cutplane_realign_slot();
        });
        QCOMPARE(feedback.labels(), (QStringList{"Cropping the Volume Data...", "Cropping the Volume Data...",
                                                 "Recomputing Centre of the Volume Data...",
                                                 "Recomputing Centre of the Volume Data..."}));
        // Listed in the order the slots were called: crop, inverse crop, recentre, realign.
        const int steps[] = {5, 5, 10, 10};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(feedback.operations[std::size_t(i)]->options.steps, steps[i]);
            QCOMPARE(feedback.operations[std::size_t(i)]->options.minimumDuration, 10);
            QVERIFY(feedback.operations[std::size_t(i)]->finished);
        }
        // The spy has been counting since before the calls on the empty volume, so this means
        // exactly one redraw per edit.
        QCOMPARE(frames.count(), 4);
    }

    void cropSlotsClearOnlyTheChannelsWhoseClipFlagIsOn()
    {
        RecordingFeedback feedback;
        VolumeData& v = view->volumeData;
        view->renderer.renderMode = RENDER_3D;
        for (int flags = 0; flags < 8; ++flags)
            for (bool inverse : {false, true}) {
                const QByteArray what = QByteArray::number(flags) + (inverse ? " inverse" : "");
                // Cropping overwrites voxels, so the volume and the planes are rebuilt for each
                // combination.
                ViewTest::fillTestVolume(v, 8, 6, 5); // voxel (x, y, z) holds (4x, 8y, 16z)
                planes().init_box(8, 6, 5);
                // In a box 8 wide, plane 3 starts at x = -4; sliding it by 4 brings it to the
                // middle, which is voxel 4.
                PlaneMotion::slideCorners(plane(3), 4.0f); // keeps x >= 4
                view->renderer.clipRed = flags & 1;
                view->renderer.clipGreen = (flags >> 1) & 1;
                view->renderer.clipBlue = (flags >> 2) & 1;
                if (inverse)
                    view->cutplane_invcrop_slot();
                else
                    view->cutplane_crop_slot();
                // (3, 2, 2) lies outside the slid plane, (5, 2, 2) strictly inside all six.
                const int x = inverse ? 5 : 3;
                const unsigned char* hit = v.voxels + std::size_t(v.index(x, 2, 2)) * 3;
                // With flags = 5 and no inversion, voxel (3, 2, 2) goes from (12, 16, 32) to (0,
                // 16, 0): red and blue are cleared, green stays.
                QVERIFY2(hit[0] == (flags & 1 ? 0 : 4 * x), what.constData());
                QVERIFY2(hit[1] == (flags & 2 ? 0 : 16), what.constData());
                QVERIFY2(hit[2] == (flags & 4 ? 0 : 32), what.constData());
                // 8 - x swaps 3 and 5, giving the voxel on the side that is kept. It must hold its
                // values whatever the flags are.
                const unsigned char* missed = v.voxels + std::size_t(v.index(8 - x, 2, 2)) * 3;
                QVERIFY2(missed[0] == 4 * (8 - x) && missed[1] == 16 && missed[2] == 32, what.constData());
            }
    }

    void recentreFitsThePlanesAroundTheContentUnlessItHasNoExtent()
    {
        RecordingFeedback feedback;
        VolumeData& v = view->volumeData;
        // Content in red, green or blue alone counts alike.
        for (int c = 0; c < 3; ++c) {
            ViewTest::fillTestVolume(v, 16, 16, 16);
            std::memset(v.voxels, 0, VolumeData::voxelBytes(16, 16, 16));
            for (int z = 4; z <= 8; ++z)
                for (int y = 2; y <= 10; ++y)
                    for (int x = 3; x <= 9; ++x)
                        v.voxels[std::size_t(v.index(x, y, z)) * 3 + std::size_t(c)] = 200;
            v.spacing = Float3{1.0f, 2.0f, 4.0f};
            view->renderer.renderMode = RENDER_3D;
            printedBy([&] { view->cutplane_recentre_slot(); });
            // Extents 6, 8, 4 voxels, scaled by spacing / 4 and by 1.25.
            QCOMPARE(planes().boxSize[0], 6.0f * 0.25f * 1.25f);
            QCOMPARE(planes().boxSize[1], 8.0f * 0.5f * 1.25f);
            QCOMPARE(planes().boxSize[2], 4.0f * 1.0f * 1.25f);
            // Moved by (8 - 6, 8 - 6, 8 - 6): the corner voxel (3, 2, 4) now at (5, 4, 6).
            QCOMPARE(int(v.voxels[std::size_t(v.index(5, 4, 6)) * 3 + std::size_t(c)]), 200);
            // The content now starts at x = 5, so its old corner must be empty: the voxels are
            // moved, not copied.
            QCOMPARE(int(v.voxels[std::size_t(v.index(3, 2, 4)) * 3 + std::size_t(c)]), 0);
        }

        // One voxel: the box stays as it was.
        std::memset(v.voxels, 0, VolumeData::voxelBytes(16, 16, 16));
        v.voxels[std::size_t(v.index(5, 5, 5)) * 3] = 9;
        // Sets a known size, since the loop left a fitted box. A single voxel has extent 0 on each
        // axis, and fitting to it would collapse the box.
        planes().init_box(16, 16, 16);
        printedBy([&] { view->cutplane_recentre_slot(); });
        QCOMPARE(planes().boxSize[0], 16.0f);
        QCOMPARE(planes().boxSize[2], 16.0f);
    }

    void cropFramesFollowTheRenderMode()
    {
        QCOMPARE(QtGLWidget::cropFrameKind(RENDER_3D), int(ClipEdit::FRAME_TEXTURE_3D));
        QCOMPARE(QtGLWidget::cropFrameKind(RENDER_3D_SECTIONS), int(ClipEdit::FRAME_TEXTURE_3D));
        QCOMPARE(QtGLWidget::cropFrameKind(RENDER_2D), int(ClipEdit::FRAME_STACKS_2D));
        QCOMPARE(QtGLWidget::cropFrameKind(RENDER_2D_TRILINEAR), int(ClipEdit::FRAME_STACKS_2D));
        QCOMPARE(QtGLWidget::cropFrameKind(RENDER_BRICKS), int(ClipEdit::FRAME_BRICKS));
    }
};

// Creates the QApplication that widgets need before any test runs. The moc include after it is
// required because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestQtGLWidgetClip)
#include "tst_QtGLWidget_clip.moc"
