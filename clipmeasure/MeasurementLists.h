#pragma once
// The 3D view's drawing copy of the measurements: the finished items (kind,
// vertices, per-vertex normals, fill triangles; item i is row i of the
// measuring editor's list) and the current measurement being recorded or
// edited. The renderer owns the containers because it draws them; this
// binds to them by reference, so the view's slots and headless tests run the
// same operations. Nothing here draws, prints or signals: the view does that
// around these calls. Lists are small; a polygon triangulation costs what
// triangulateMeasurement costs.
#include "Vector.h"

#include <vector>

struct MeasurementLists
{
    int& drawMode;    // MeasureDrawMode of the current measurement
    int& currentItem; // item being edited (drawn from the current lists), -1 none
    std::vector<Vector>& currentPoints;
    std::vector<Vector>& currentNormals; // entry i belongs to point i; missing = zero vector
    std::vector<int>& currentIndices;    // fill triangles of the current polygon
    std::vector<int>& itemDrawModes;
    std::vector<std::vector<Vector>>& itemPoints;
    std::vector<std::vector<Vector>>& itemNormals;
    std::vector<std::vector<int>>& itemIndices; // read only for polygons

    bool hasItem(int index) const;

    // Only for a polygon with points: the current indices become the
    // triangulation of the current points (their w := their index). Returns
    // whether it ran; lastProjected receives the last vertex's coordinates
    // in the polygon's plane.
    bool evalCurrentTriangles(Vector* lastProjected = nullptr);
    // Only for a current polygon kind and an item with points: the current
    // indices become the triangulation of that item's points.
    bool evalItemTriangles(int index);

    // Appends an item: zero normals (also left as the current normals), the
    // kind becomes the current kind before a polygon is triangulated, and
    // the item takes a copy of the current indices.
    void addItem(const std::vector<Vector>& points, int kind);
    // Rewrites an item from the current measurement: points as given,
    // normals from the current ones (zero where they end), the current
    // indices as they stand. False (nothing changed) for a missing item.
    bool updateItem(int index, const std::vector<Vector>& points, int kind);
    bool deleteItem(int index);
    // The current lists become copies of the item's; the kind is kept.
    bool loadCurrent(int index);
    // Normals cut or filled up with zero vectors to the new length; the
    // caller triangulates afterwards (evalCurrentTriangles).
    void setCurrentPoints(const std::vector<Vector>& points);
    // The current lists and all item lists emptied; flags and indices kept.
    void clearAll();
};
