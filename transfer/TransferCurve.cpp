/*
 * Turns mouse positions into edits of the control points and keeps the spline's samples in step.
 * An edit changes the points, then runs constrain, keepSelectedOrdered and spline.compute in that
 * order, because constrain may lift or return a point and so change the index the next step works
 * on. The calls share selected, an index into the current order, and pendingFlag with pending,
 * which take over while a point is lifted.
 */
#include "TransferCurve.h"

#include <algorithm>
#include <utility>

namespace {
float clampTo(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
} // namespace

TransferCurve::TransferCurve() : pending(0.0f, 0.0f, 0.0f, 1.0f) {}

TransferCurve::~TransferCurve() = default;

// The fields are stored first because setDefaultPoints reads size and curveMargin.
void TransferCurve::init(float size_, int margin, int radius_)
{
    size = size_;
    curveMargin = float(margin);
    radius = float(radius_);
    setDefaultPoints();
}

void TransferCurve::reset()
{
    setDefaultPoints();
}

// With margin 10 and size 256 the points are (10, 266), (74, 202), (202, 74) and (266, 10); y
// grows downwards, so the output rises from left to right.
void TransferCurve::setDefaultPoints()
{
    const double b = curveMargin;
    const double s = size;
    spline.setup(4, int(size), 2);
    std::vector<Vector>& p = spline.controlPoints;
    p[0] = Vector(curveMargin, float(b + s), curveMargin, 1.0f);
    p[1] = Vector(float(b + 0.25 * s), float(b + 0.75 * s), 0.0f, 1.0f);
    p[2] = Vector(float(b + 0.75 * s), float(b + 0.25 * s), 0.0f, 1.0f);
    p[3] = Vector(float(b + s), curveMargin, 0.0f, 1.0f);
    spline.compute();
}

// The bounds are inclusive, and the lowest index wins where pick squares overlap. A miss leaves
// selected as it was, so only the result tells a hit.
bool TransferCurve::pick(int x, int y)
{
    const float fx = float(x);
    const float fy = float(y);
    const std::vector<Vector>& p = spline.controlPoints;
    for (int i = 0; i < count(); ++i) {
        if (p[i].x - radius <= fx && fx <= p[i].x + radius && p[i].y - radius <= fy && fy <= p[i].y + radius) {
            selected = i;
            return true;
        }
    }
    return false;
}

void TransferCurve::insertPoint(int x, int y)
{
    const float fx = float(x);
    const float fy = float(y);
    const float lo = curveMargin;
    const float hi = curveMargin + size;
    if (!(lo <= fx && fx <= hi && lo <= fy && fy <= hi))
        return;
    spline.controlPoints.emplace_back(fx, fy, 0.0f, 1.0f);
    spline.n = count() - 1;
    sortByX(0, count() - 1);
    constrain();
    keepSelectedOrdered();
    spline.compute();
    // After a release selected is -1, so the calls above leave the new point's x at fx and the
    // exact comparison finds it in the sorted list.
    selected = lastIndexAtX(fx);
}

// The end points are only deselected, not erased, and a curve of four points loses none.
void TransferCurve::removeSelected()
{
    if (count() < 5) {
        selected = -1;
        return;
    }
    if (selected > 0 && selected < count() - 1) {
        spline.controlPoints.erase(spline.controlPoints.begin() + selected);
        spline.n = count() - 1;
    }
    // The index now names the point that followed the removed one; constrain
    // must not apply the drag rules to that neighbour.
    selected = -1;
    constrain();
    keepSelectedOrdered();
    spline.compute();
    selected = -1;
}

// A lifted point stays between its former neighbours: with radius 5 and neighbours at 100 and 140,
// x 90 becomes 105 and x 150 becomes 135. Its y is left free, because constrain uses it to decide
// when the point returns.
void TransferCurve::moveSelected(int x, int y)
{
    if (pendingFlag == 1) {
        if (float(x) < pendingLeftX)
            x = int(pendingLeftX + radius);
        if (float(x) > pendingRightX)
            x = int(pendingRightX - radius);
        pending.x = float(x);
        pending.y = float(y);
    } else if (selected >= 0 && selected < count()) {
        spline.controlPoints[selected].x = float(x);
        spline.controlPoints[selected].y = float(y);
    } else {
        return;
    }
    constrain();
    keepSelectedOrdered();
    spline.compute();
}

void TransferCurve::press(PressAction action, int x, int y)
{
    switch (action) {
    case PICK:
        pick(x, y);
        break;
    case DELETE:
        if (pick(x, y))
            removeSelected();
        break;
    case INSERT:
        insertPoint(x, y);
        break;
    }
}

void TransferCurve::drag(int x, int y)
{
    if (selected != -1 || pendingFlag == 1)
        moveSelected(x, y);
}

void TransferCurve::release()
{
    selected = -1;
    pendingFlag = 0;
}

// The y limits have a tolerance of half the margin. With margin 10 and size 256 the graph spans 10
// to 266 and the band 5 to 271, ends excluded: given five or more points, an inner point at y 7 is
// clamped to 10, while one at y 3 is lifted out.
void TransferCurve::constrain()
{
    std::vector<Vector>& p = spline.controlPoints;
    const float lo = curveMargin;
    const float hi = curveMargin + size;
    const float h = curveMargin * 0.5f;
    const int c = count();
    const int s = selected;
    if (s >= 0 && s < c) {
        p[0].x = lo;
        p[c - 1].x = hi;
        Vector& q = p[s];
        if (c <= 4) {
            // removeSelected keeps at least four points, so a curve this short
            // could not give the point up: hold it inside the square instead.
            q.x = clampTo(q.x, lo, hi);
            q.y = clampTo(q.y, lo, hi);
        } else if (h < q.y && q.y < hi + h) {
            q.y = clampTo(q.y, lo, hi);
        } else if (s == 0 || s == c - 1) {
            q.y = clampTo(q.y, lo, hi);
            return;
        } else {
            // The copy and both neighbour x values must be taken before removeSelected, whose
            // erase shifts the elements that q and s refer to. It calls constrain again, but with
            // selected at -1, so this branch is not entered twice.
            pending = q;
            pendingLeftX = p[s - 1].x;
            pendingRightX = p[s + 1].x;
            removeSelected();
            pendingFlag = 1;
            selected = -1;
        }
    }
    if (pendingFlag == 1 && h < pending.y && pending.y < hi + h) {
        p.push_back(pending);
        spline.n = count() - 1;
        sortByX(0, count() - 1);
        selected = lastIndexAtX(pending.x);
        spline.compute();
        pendingFlag = 0;
    }
}

// With radius 5, a point dragged to 90, past a left neighbour at 100, is first put at 105. End
// points are skipped, as constrain pins their x.
void TransferCurve::keepSelectedOrdered()
{
    const int s = selected;
    if (s <= 0 || s >= count() - 1)
        return;
    std::vector<Vector>& p = spline.controlPoints;
    if (p[s - 1].x > p[s].x)
        p[s].x = p[s - 1].x + radius;
    if (p[s].x > p[s + 1].x)
        p[s].x = p[s + 1].x - radius;
}

void TransferCurve::sortByX(int left, int right)
{
    std::vector<Vector>& p = spline.controlPoints;
    while (right > left) {
        const float pivot = p[left].x;
        int i = left;
        int j = right;
        // Both scans stop at values equal to the pivot, so the pivot or an already swapped point
        // keeps them inside the range.
        do {
            while (p[i].x < pivot)
                ++i;
            while (p[j].x > pivot)
                --j;
            if (i <= j) {
                std::swap(p[i], p[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        // The two ranges are sorted independently, so recursing into the
        // shorter one and looping on the longer gives the same order while a
        // long presorted list from a file cannot exhaust the stack.
        if (j - left < right - i) {
            sortByX(left, j);
            left = i;
        } else {
            sortByX(i, right);
            right = j;
        }
    }
}

int TransferCurve::lastIndexAtX(float x) const
{
    for (int i = count() - 1; i >= 0; --i)
        if (spline.controlPoints[i].x == x)
            return i;
    return -1;
}
