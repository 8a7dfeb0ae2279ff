#pragma once
// Ear clipping of a simple polygon given as a 2D outline, for the filled
// polygon measurements of the 3D view (see MeasurePolygon.h, which projects
// the measured vertices into their own plane first). Only x and y of the
// outline are read; z and w ride along into the result, so a caller that
// stores each point's index in w reads the triangles' indices back from it.
// Cost: each attempt tests every remaining vertex, at most of the order n^3
// for n points; it runs on every mouse move while a polygon is edited.
#include "Vector.h"

#include <vector>

// Appends each triangle as three copies of outline points, counter-clockwise
// (x right, y up). True when the whole polygon was cut (n - 2 triangles);
// false for fewer than 3 points (nothing appended) or when no clippable
// corner was left (collinear or self-crossing outlines): the triangles found
// until then stay appended.
bool triangulatePolygon(const std::vector<Vector>& outline, std::vector<Vector>& result);

// Signed area in single precision; positive for a counter-clockwise outline.
float polygonArea(const std::vector<Vector>& outline);

// Whether the corner at position v of the working order (between positions u
// and w; nv positions live) is strictly convex and holds no other live vertex.
bool isEar(const std::vector<Vector>& outline, int u, int v, int w, int nv, const int* order);

// P in the counter-clockwise triangle A, B, C; edges and corners count as inside.
bool pointInTriangle(float ax, float ay, float bx, float by, float cx, float cy, float px, float py);
