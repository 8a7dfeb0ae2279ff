// Measuring in the 3D view: picking on the clipping planes (choosing a plane,
// adding and moving the vertices of the current measurement) and the slots
// through which the measuring editor mirrors its list into the renderer's
// drawing copy. The geometry and list logic live in clipmeasure/
// (PlanePicking, MeasurementLists); this file reads the renderer's state,
// signals the editors and redraws.
#include "QtGLWidget.h"

#include "MeasureDrawMode.h"
#include "MeasurementLists.h"
#include "PlanePicking.h"

#include <algorithm>
#include <cstdio>

// Bundles nine renderer members into one short-lived MeasurementLists. The slots below use it as a
// temporary and expect its edits to land in the renderer itself. The order must match the struct's
// fields: measurePoints and measureNormals have the same type, so swapping the two would still
// compile.
MeasurementLists QtGLWidget::measureLists()
{
    VolumeRenderer& r = renderer;
    return MeasurementLists{r.measureDrawMode,     r.measureCurrentItem, r.measurePoints,
                            r.measureNormals,      r.measureTriangles,   r.measureItemModes,
                            r.measureItemPoints,   r.measureItemNormals, r.measureItemTriangles};
}

// --- picking ---

bool QtGLWidget::pickRay(int x, int y, Vector& nearPoint, Vector& farPoint) const
{
    const VolumeRenderer& r = renderer;
    return PlanePicking::mouseRay(x, y, r.viewportWidth, r.viewportHeight, r.pickModelview, r.pickProjection,
                                  r.pickViewport, nearPoint, farPoint);
}

// Starts from a hit whose plane is -1 and returns it unchanged when there is no ray or nothing is
// struck, which is what the callers test for. The same hit is handed to nearestOnPlane for each
// candidate, so one plane's result competes with the next. An only of -1 tries the planes in turn,
// another value just that index.
PlanePicking::Hit QtGLWidget::pickCutplanes(int x, int y, int only) const
{
    PlanePicking::Hit best;
    Vector p0, p1;
    if (!pickRay(x, y, p0, p1))
        return best;
    const PlaneWidgetInCube& planes = renderer.clipPlanes;
    // The shorter list sets the limit because k indexes both. With six polygons but four planes,
    // only indices 0 to 3 are tried.
    const int count = int(std::min(planes.polygons.size(), planes.planes.size()));
    for (int k = 0; k < count && k < 6; ++k)
        if (only == -1 || k == only)
            PlanePicking::nearestOnPlane(planes.polygons[size_t(k)], planes.planes[size_t(k)].centre, k, p0, p1,
                                         best);
    return best;
}

bool QtGLWidget::pick_selected_cutplane(int x, int y)
{
    const int selected = selectedCutplane();
    // The test for -1 has to come first, since pickCutplanes reads -1 as a request to try every
    // plane. A selected plane counts as hit even where another lies in front of it.
    return selected != -1 && pickCutplanes(x, y, selected).plane != -1;
}

bool QtGLWidget::pick_any_cutplane(int x, int y) { return pickCutplanes(x, y, -1).plane != -1; }

// Works in two stages. Without a selected plane the click chooses one and ends there. With one,
// the click is intersected with that plane alone and then adds a vertex, selects a vertex or moves
// one, depending on measuringOn and editingOn.
void QtGLWidget::pick_measure_point(int x, int y, int edit)
{
    VolumeRenderer& r = renderer;
    PlaneWidgetInCube& planes = r.clipPlanes;
    // Outside measuring and editing the old selection is dropped first, so each click chooses a
    // plane afresh or, on a miss, leaves none selected.
    if (r.measuringOn == 0 && r.editingOn == 0)
        for (int i = 0; i < 6; ++i)
            planes.selected[i] = -1;

    const int selected = selectedCutplane();
    if (selected == -1) {
        const PlanePicking::Hit hit = pickCutplanes(x, y, -1);
        if (hit.plane != -1) {
            // Marks exactly one plane: a hit on plane 2 gives -1, -1, 1, -1, -1, -1.
            for (int i = 0; i < 6; ++i)
                planes.selected[i] = i == hit.plane ? 1 : -1;
            emit cutplane_selected_signal(hit.plane, r.clipDrawMode[hit.plane]);
            emit cutplane_enableplanepanel_signal();
        } else {
            // A miss sends draw mode 0, because clipDrawMode has no entry for plane -1.
            emit cutplane_selected_signal(-1, 0);
        }
        redraw_event();
        return;
    }

    emit cutplane_enableplanepanel_signal();
    const PlanePicking::Hit hit = pickCutplanes(x, y, selected);
    if (hit.plane != -1) {
        std::vector<Vector>& points = r.measurePoints;
        std::vector<Vector>& normals = r.measureNormals;
        const int kind = r.measureDrawMode;
        if (r.measuringOn == 1) {
            // Two points complete a line or a sphere. A third click leaves here without storing,
            // signalling or redrawing.
            if ((kind == MEASURE_LINE || kind == MEASURE_SPHERE) && points.size() >= 2)
                return;
            // Keeps normal i beside point i when the normals list fell short.
            normals.resize(points.size(), Vector());
            normals.push_back(hit.normal);
            points.push_back(hit.point);
            // Runs after both lists have grown, so the triangles include the new vertex.
            if (kind == MEASURE_POLYGON)
                measure_evalcurrent_triangles_slot();
            emit measure_point_signal(hit.point);
        }
        if (r.editingOn == 1) {
            // Only an edit of 0 looks for an existing vertex near the hit and selects it. Other
            // values go straight on to moving the vertex selected before.
            const int near = edit == 0 ? PlanePicking::nearVertex(points, hit.point) : -1;
            if (near != -1) {
                if (kind == MEASURE_POLYGON)
                    measure_evalcurrent_triangles_slot();
                emit measure_editpoint_select_signal(near);
                return;
            }
            const int v = r.measureSelectedVertex;
            // The index was set by the editor through measure_selected_vertindex_slot and can be
            // -1 or lie past the end of a list that has since changed.
            if (v >= 0 && size_t(v) < points.size()) {
                points[size_t(v)] = hit.point;
                // Normals may be shorter than points, as the add and update slots empty them.
                // Moving vertex 3 with two normals present grows the list to four and leaves a
                // default Vector at index 2.
                if (normals.size() <= size_t(v))
                    normals.resize(size_t(v) + 1, Vector());
                normals[size_t(v)] = hit.normal;
                if (kind == MEASURE_POLYGON)
                    measure_evalcurrent_triangles_slot();
                emit measure_editpoint_signal(hit.point);
            }
        }
    }
    redraw_event();
}

// --- recording states ---

void QtGLWidget::measure_start_slot()
{
    // Without a selected plane pick_measure_point would use the clicks to choose one, so recording
    // is refused and the editor is told to close.
    if (selectedCutplane() == -1) {
        emit measure_close_signal();
        return;
    }
    // At most one of the two flags may be on. pick_measure_point tests them one after the other,
    // so with both set a single click would add a vertex and then edit.
    renderer.measuringOn = 1;
    renderer.editingOn = 0;
    redraw_event();
}

void QtGLWidget::measure_pause_slot()
{
    renderer.measuringOn = 0;
    renderer.editingOn = 0;
    redraw_event();
}

void QtGLWidget::measure_edit_slot()
{
    renderer.editingOn = 1;
    renderer.measuringOn = 0;
    redraw_event();
}

void QtGLWidget::measure_stop_slot()
{
    // Unlike a pause, a stop also discards the unfinished points and normals. The value -1 stands
    // for no current item and no selected vertex.
    renderer.measuringOn = 0;
    renderer.editingOn = 0;
    renderer.measurePoints.clear();
    renderer.measureNormals.clear();
    renderer.measureCurrentItem = -1;
    renderer.measureSelectedVertex = -1;
    redraw_event();
}

void QtGLWidget::measure_selected_vertindex_slot(int index)
{
    renderer.measureSelectedVertex = index;
    redraw_event();
}

// --- the drawing copy of the measurement list ---

void QtGLWidget::measure_add_item_slot(const std::vector<Vector>& pnts, int draw_mode)
{
    // Done before the plane is looked up, so the item is stored even when no plane is selected.
    measureLists().addItem(pnts, draw_mode);
    const int selected = selectedCutplane();
    if (selected == -1)
        return;
    const CutPlane& plane = renderer.clipPlanes.planes[size_t(selected)];
    std::printf("ADD ITEM: %d %f %f %f \n", selected, double(plane.slideDistance), double(plane.angle1),
                double(plane.angle2));
    emit measure_savecutplane_signal(selected, plane.slideDistance, plane.angle1, plane.angle2);
    redraw_event();
    // Cleared after the redraw, so the frame just drawn still had the normals.
    renderer.measureNormals.clear();
}

void QtGLWidget::measure_update_item_slot(int index, const std::vector<Vector>& pnts, int draw_mode)
{
    std::printf("measure_update_item_slot\n");
    if (!measureLists().updateItem(index, pnts, draw_mode))
        return;
    redraw_event();
    renderer.measureNormals.clear();
}

void QtGLWidget::measure_delete_item_slot(int index)
{
    if (measureLists().deleteItem(index))
        redraw_event();
}

void QtGLWidget::measure_update_current_slot(int index)
{
    if (measureLists().loadCurrent(index))
        redraw_event();
}

void QtGLWidget::measure_update_current_drawmode_slot(int drawmode)
{
    // Stored first, since measureLists() and the redraw both take the mode from the renderer.
    renderer.measureDrawMode = drawmode;
    if (drawmode == MEASURE_POLYGON)
        measure_evalcurrent_triangles_slot();
    redraw_event();
}

void QtGLWidget::measure_update_current_verts_slot(const std::vector<Vector>& pnts)
{
    measureLists().setCurrentPoints(pnts);
    measure_evalcurrent_triangles_slot();
    redraw_event();
}

void QtGLWidget::measure_eval_triangles_slot(int index) { measureLists().evalItemTriangles(index); }

void QtGLWidget::measure_evalcurrent_triangles_slot()
{
    Vector last;
    if (!measureLists().evalCurrentTriangles(&last))
        return;
    std::printf("(x:%f, y:%f, z:%f)\n", double(last.x), double(last.y), double(last.z));
    const std::vector<int>& t = renderer.measureTriangles;
    // Each triangle is three consecutive indices. Comparing i + 2 with the size copes with an
    // empty list and skips an incomplete triple: seven entries print two triangles.
    for (size_t i = 0; i + 2 < t.size(); i += 3)
        std::printf("indices: %d %d %d \n", t[i], t[i + 1], t[i + 2]);
}

void QtGLWidget::measure_clearall_slot()
{
    std::printf("CLEARING\n");
    measureLists().clearAll();
}
