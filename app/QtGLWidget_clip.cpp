// The 3D view's clip-plane slots: selection, draw modes, which channels the
// planes clip, the slide and the two tilts of the selected plane (from the
// clipping editor, the mouse drag and the wheel), plane files and the
// restoring of a plane saved with a measurement. All act on the renderer's
// user plane set; the plane arithmetic is PlaneMotion's. The selected plane
// is always the highest index whose state is 1 (selectedCutplane).
// Picking on the planes is in QtGLWidget_measure.cpp.
#include "QtGLWidget.h"

#include "PlaneMotion.h"

#include <cmath>
#include <cstdio>

// --- selection and flags ---

void QtGLWidget::cutplane_select_slot(int selected)
{
    renderer.clipPlanes.toggle_select(selected);
    redraw_event();
}

void QtGLWidget::cutplane_invert_slot(int selected)
{
    PlaneWidgetInCube& planes = renderer.clipPlanes;
    planes.invert = selected;
    if (selected == 1)
        planes.showAll = 1;
    else if (selected == 0)
        planes.showAll = 0;
    redraw_event();
}

void QtGLWidget::cutplane_showall_slot(int selected)
{
    renderer.clipPlanes.showAll = selected;
    renderer.clipPlanes.update_polygons();
    redraw_event();
}

void QtGLWidget::cutplane_resetall_slot()
{
    renderer.clipPlanes.reset_all();
    redraw_event();
}

void QtGLWidget::cutplane_resetcurrent_slot()
{
    renderer.clipPlanes.reset_selected();
    redraw_event();
}

void QtGLWidget::cutplane_redclip_slot()
{
    renderer.clipRed = renderer.clipRed == 0 ? 1 : 0;
    redraw_event();
}

void QtGLWidget::cutplane_greenclip_slot()
{
    renderer.clipGreen = renderer.clipGreen == 0 ? 1 : 0;
    redraw_event();
}

void QtGLWidget::cutplane_blueclip_slot()
{
    renderer.clipBlue = renderer.clipBlue == 0 ? 1 : 0;
    redraw_event();
}

void QtGLWidget::cutplane_isoclip_slot()
{
    renderer.clipIso = renderer.clipIso == 0 ? 1 : 0;
    redraw_event();
}

void QtGLWidget::cutplane_applyall_drawmode_slot()
{
    const int s = selectedCutplane();
    if (s < 0)
        return;
    const int mode = renderer.clipDrawMode[s];
    for (int& m : renderer.clipDrawMode)
        m = mode;
    redraw_event();
}

void QtGLWidget::cutplane_interact_clicked_slot(int mode)
{
    renderer.clipPlanes.interactionMode = mode;
}

void QtGLWidget::cutplane_unselect_slot()
{
    for (int& s : renderer.clipPlanes.selected)
        s = -1;
    redraw_event();
}

void QtGLWidget::cutplane_selected_slot(int index)
{
    for (int& s : renderer.clipPlanes.selected)
        s = -1;
    renderer.clipPlanes.toggle_select(index);
    // The editor's "no plane" (-1) has no draw mode: it gets "off", which it
    // only shows and sends back while nothing is selected.
    const int mode = index >= 0 && index < 6 ? renderer.clipDrawMode[index] : 0;
    emit cutplane_selectedupdate_signal(index, mode);
    redraw_event();
}

void QtGLWidget::cutplane_rendermode_slot(int mode)
{
    const int s = selectedCutplane();
    if (s < 0)
        return;
    renderer.clipDrawMode[s] = mode;
    redraw_event();
}

// --- moving the selected plane ---

void QtGLWidget::cutplane_planeslider_slot(float dist)
{
    const int s = selectedCutplane();
    if (s < 0 || std::size_t(s) >= renderer.clipPlanes.planes.size())
        return;
    CutPlane& plane = renderer.clipPlanes.planes[std::size_t(s)];
    PlaneMotion::slideCorners(plane, dist);
    renderer.clipPlanes.update_polygons();
    plane.slideDistance = PlaneMotion::slideLength(plane);
    redraw_event();
}

void QtGLWidget::tiltSelectedPlane(int axis, float ang)
{
    const int s = selectedCutplane();
    if (s < 0 || std::size_t(s) >= renderer.clipPlanes.planes.size())
        return;
    CutPlane& plane = renderer.clipPlanes.planes[std::size_t(s)];
    if (axis == 1)
        plane.angle1 += ang;
    else
        plane.angle2 += ang;
    PlaneMotion::tilt(plane, axis, ang);
    renderer.clipPlanes.update_polygons();
}

void QtGLWidget::cutplane_planerot1_slot(float ang) { tiltSelectedPlane(1, ang); }

void QtGLWidget::cutplane_planerot2_slot(float ang) { tiltSelectedPlane(2, ang); }

void QtGLWidget::cutplane_interact(float dy)
{
    if (selectedCutplane() < 0)
        return;
    switch (renderer.clipPlanes.interactionMode) {
    case 0:
        cutplane_planeslider_slot(float(volumeData.maxRes) / 200.0f * dy);
        redraw_event();
        break;
    case 1:
    case 2: {
        // 1.8 degrees per unit of dy, in radians.
        const float degrees = float(double(dy) * 1.8);
        const float ang = float(double(degrees) * 0.017453293005625408);
        if (renderer.clipPlanes.interactionMode == 1)
            cutplane_planerot1_slot(ang);
        else
            cutplane_planerot2_slot(ang);
        redraw_event();
        break;
    }
    default:
        break;
    }
}

// --- files and the plane of a measurement ---

void QtGLWidget::cutplane_save_slot(QString fn)
{
    renderer.clipPlanes.save(fn);
    redraw_event();
}

void QtGLWidget::cutplane_load_slot(QString fn)
{
    PlaneWidgetInCube& planes = renderer.clipPlanes;
    // The file is read whole before the planes change: a missing or bad file
    // leaves the user's planes where they are.
    PlaneWidgetInCube staged = planes;
    staged.reset_all();
    if (!staged.load_planes(fn))
        return; // the reader has shown why
    planes.reset_all();
    redraw_event();
    planes.planes = staged.planes;
    planes.update_polygons();

    // The loaded planes' axes for later tilts were set by the reader.
    for (int i = 0; i < 6 && std::size_t(i) < planes.planes.size(); ++i) {
        for (int& s : planes.selected)
            s = -1;
        planes.toggle_select(i);
        emit cutplane_selectedupdate_signal(i, renderer.clipDrawMode[i]);
        redraw_event();
        cutplane_planeslider_slot(0.0f);
        for (int& s : planes.selected)
            s = -1;
        redraw_event();
        CutPlane& p = planes.planes[std::size_t(i)];
        p.angle1 = 0.0f;
        p.angle2 = 0.0f;
        p.slideDistance = 0.0f;
    }
    redraw_event();
}

void QtGLWidget::measure_setcutplane_slot(int selected, float translate, float rotang1, float rotang2)
{
    std::printf("SET ITEM: %d %f %f %f \n", selected, double(translate), double(rotang1), double(rotang2));
    std::fflush(stdout);
    // A measurement file may carry any plane number and any numbers: only a
    // plane that exists, moved by finite amounts, is restored.
    if (selected < 0 || selected > 5 || !std::isfinite(translate) || !std::isfinite(rotang1) ||
        !std::isfinite(rotang2))
        return;
    PlaneWidgetInCube& planes = renderer.clipPlanes;
    planes.reset_all();
    redraw_event();
    cutplane_select_slot(selected);
    if (std::size_t(selected) >= planes.planes.size())
        return;
    CutPlane& p = planes.planes[std::size_t(selected)];
    p.slideDistance = translate;
    p.angle1 = rotang1;
    p.angle2 = rotang2;
    PlaneMotion::slideCorners(p, translate);
    PlaneMotion::tilt(p, 1, p.angle1);
    PlaneMotion::tilt(p, 2, p.angle2);
    planes.update_polygons();
}
