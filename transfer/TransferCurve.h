#pragma once
// The editable curve of every transfer-function editor: a degree-2 B-spline
// whose control points the mouse picks, drags, inserts and deletes, kept a
// function of x over the editor's square graph. The first and last points
// stay on the left and right edges, points stay in x order, and with five or
// more points an inner point dragged onto or past the top or bottom edge is
// lifted out of the curve (`pending`) until it is dragged back.
//
// Coordinates are graph units: x from curveMargin to curveMargin + size, y
// downwards from curveMargin (highest output) to curveMargin + size (output 0).
// Every edit recomputes the spline's int(size) samples: 256 for the 8-bit
// editor, 65,536 for the 16-bit one.
#include "BSplineCurve.h"
#include "Vector.h"

class TransferCurve
{
public:
    TransferCurve();
    ~TransferCurve();

    // Stores the graph's size, margin and pick radius, then the default ramp.
    void init(float size, int margin, int radius);
    // The default four-point ramp again; `selected` and a lifted point stay.
    void reset();

    // Selects the first control point within `radius` of (x, y) in both axes.
    bool pick(int x, int y);
    // Adds a point inside the graph and selects it.
    void insertPoint(int x, int y);
    // Deletes the selected inner point when at least five points exist.
    void removeSelected();
    // Drags the selected (or lifted) point to (x, y) under the curve's rules.
    void moveSelected(int x, int y);

    // The mouse edits of both editors, in graph units: a press picks
    // (PICK), picks and deletes (DELETE) or inserts (INSERT); a drag moves the
    // selected or lifted point, if there is one; the release ends the edit
    // and a point still lifted at that moment is gone.
    enum PressAction { PICK, DELETE, INSERT };
    void press(PressAction action, int x, int y);
    void drag(int x, int y);
    void release();

    void constrain();
    void keepSelectedOrdered();
    void sortByX(int left, int right);

    Vector pending;             // the lifted point, following the mouse
    float pendingLeftX = 0.0f;  // x of its former neighbours
    float pendingRightX = 0.0f;
    float size = 0.0f;          // graph edge; also the sample count
    int pendingFlag = 0;        // 1 while a point is lifted
    int selected = -1;
    float curveMargin = 0.0f;
    float radius = 0.0f;        // pick tolerance and the gap kept to a neighbour
    BSplineCurve spline;

private:
    void setDefaultPoints();
    // The last index whose x equals x (the one sortByX left last among equals).
    int lastIndexAtX(float x) const;
    int count() const { return int(spline.controlPoints.size()); }
};
