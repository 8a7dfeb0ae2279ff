#pragma once
// The six clipping planes on the faces of an axis-aligned box centred on the
// origin, in the order 0 z = +Z/2, 1 z = -Z/2, 2 x = +X/2, 3 x = -X/2,
// 4 y = +Y/2, 5 y = -Y/2, every normal pointing into the box so that the six
// GL clip planes together keep its inside. The set builds and resets the
// planes, keeps the selection, drags the selected planes, cuts each plane
// with the box into a convex polygon (for drawing and picking), orders the
// planes by distance to the eye, draws the outlines and loads the equations
// into GL_CLIP_PLANE0..5. It also reads and writes clip-plane files.
//
// The renderer holds several of these by value: the user's planes, the
// fixed box planes used while the user's set is inverted, and a few more.
// Geometry, selection, drags and files need no OpenGL context; render,
// draw_polygon, apply and the enables draw or set state in the current one.
// update_polygons runs after every move: 12 edge tests per plane.
#include "CutPlane.h"
#include "Vector.h"

#include <GL/gl.h>
#include <QString>
#include <vector>

class PlaneWidgetInCube
{
public:
    PlaneWidgetInCube();
    ~PlaneWidgetInCube();

    // Set-up: six face planes, none selected. The flags stay as they are.
    void init(float size);
    void init_box(float sx, float sy, float sz);
    void reset_all();      // init_box on the stored box, tilt and slide records cleared
    void reset_selected(); // only the selected planes back onto their faces

    // Selection and drag. toggle_select ignores indices outside 0-5.
    void toggle_select(int i);
    void begin_drag(Vector point, int mode);
    void drag(Vector point);
    void end_drag();

    // Geometry.
    void update_polygons();
    void sort_planes(Vector eye);

    // Drawing and clipping in the current GL context.
    void render(float lineWidth, float pointSize, float ignored, Vector colour, Vector eye);
    void draw_polygon(int i, GLenum mode);
    void apply();
    void enable_all();
    void disable_all();
    void enable_plane(int i);

    // Clip-plane files. load also loads and enables the clip planes when a
    // GL context is current; load_planes is its context-free part and tells
    // whether the file was taken. A file is taken whole or not at all; a save
    // replaces the old file only when written whole, and false (with an
    // "ERROR" box) keeps it.
    bool save(QString filename);
    void load(QString filename);
    bool load_planes(const QString& filename);

    int interactionMode = 0; // ClipInteraction: 0 slide, 1 tilt axis 1, 2 tilt axis 2
    int invert = 0;          // 1: the renderer clips with its box planes instead
    std::vector<std::vector<Vector>> polygons; // cut of each plane with the box, drawing order
    std::vector<int> order;  // plane indices, nearest centre first
    int showAll = 0;         // 1: unselected outlines drawn and pickable
    int hidden = 0;          // 1: nothing drawn
    float boxSize[3] = {0.0f, 0.0f, 0.0f};
    Vector cubeCorners[8];
    int selected[6];         // 1 selected, -1 not
    std::vector<CutPlane> planes;

private:
    void build_corners();
    CutPlane face_plane(int i) const;
};
