/*
 * Keeps the finished items and the current measurement in step across parallel lists that it
 * reaches by reference. A finished item is edited by copying it to the current lists with
 * loadCurrent, changing those, and storing the result with updateItem. Triangulation always writes
 * to currentIndices, and addItem and updateItem copy from there into the item.
 */
#include "MeasurementLists.h"

#include "MeasureDrawMode.h"
#include "MeasurePolygon.h"

// The item lists are separate containers, so the index must fit each of them. The sign is tested
// before the cast, which would turn -1 into a huge value.
bool MeasurementLists::hasItem(int index) const
{
    return index >= 0 && size_t(index) < itemPoints.size() && size_t(index) < itemDrawModes.size()
        && size_t(index) < itemNormals.size() && size_t(index) < itemIndices.size();
}

bool MeasurementLists::evalCurrentTriangles(Vector* lastProjected)
{
    if (drawMode != MEASURE_POLYGON || currentPoints.empty())
        return false;
    currentIndices = triangulateMeasurement(currentPoints, lastProjected);
    return true;
}

bool MeasurementLists::evalItemTriangles(int index)
{
    // Only the points are read: addItem triangulates before the item's
    // index list exists.
    if (drawMode != MEASURE_POLYGON || index < 0 || size_t(index) >= itemPoints.size()
        || itemPoints[size_t(index)].empty())
        return false;
    currentIndices = triangulateMeasurement(itemPoints[size_t(index)]);
    return true;
}

void MeasurementLists::addItem(const std::vector<Vector>& points, int kind)
{
    currentItem = -1;
    itemPoints.push_back(points);
    itemDrawModes.push_back(kind);
    currentNormals.assign(points.size(), Vector());
    itemNormals.push_back(currentNormals);
    // evalItemTriangles looks at drawMode and at the stored points, so both must be set before the
    // call.
    drawMode = kind;
    if (kind == MEASURE_POLYGON)
        evalItemTriangles(int(itemPoints.size()) - 1);
    // Other kinds store whatever indices the current lists last held; this only keeps the lists
    // equally long.
    itemIndices.push_back(currentIndices);
}

bool MeasurementLists::updateItem(int index, const std::vector<Vector>& points, int kind)
{
    if (!hasItem(index))
        return false;
    const size_t i = size_t(index);
    currentItem = -1;
    itemDrawModes[i] = kind;
    itemPoints[i] = points;
    std::vector<Vector> normals(points.size(), Vector());
    // With 5 points and 3 current normals, the first 3 are copied and the last 2 stay zero.
    for (size_t k = 0; k < normals.size() && k < currentNormals.size(); ++k)
        normals[k] = currentNormals[k];
    itemNormals[i] = normals;
    itemIndices[i] = currentIndices;
    return true;
}

bool MeasurementLists::deleteItem(int index)
{
    if (!hasItem(index))
        return false;
    // Erasing moves the later items down by one, so an index held for editing could point at a
    // different item afterwards.
    currentItem = -1;
    itemPoints.erase(itemPoints.begin() + index);
    itemNormals.erase(itemNormals.begin() + index);
    itemIndices.erase(itemIndices.begin() + index);
    itemDrawModes.erase(itemDrawModes.begin() + index);
    return true;
}

bool MeasurementLists::loadCurrent(int index)
{
    if (!hasItem(index))
        return false;
    const size_t i = size_t(index);
    currentItem = index;
    currentPoints = itemPoints[i];
    currentNormals = itemNormals[i];
    currentIndices = itemIndices[i];
    return true;
}

void MeasurementLists::setCurrentPoints(const std::vector<Vector>& points)
{
    currentPoints = points;
    // Existing normals stay with their points by position; only the tail is cut or filled.
    currentNormals.resize(points.size(), Vector());
}

void MeasurementLists::clearAll()
{
    // drawMode and currentItem are left alone, so a caller that wants them reset has to do so
    // itself.
    currentPoints.clear();
    currentNormals.clear();
    currentIndices.clear();
    itemDrawModes.clear();
    itemPoints.clear();
    itemNormals.clear();
    itemIndices.clear();
}
