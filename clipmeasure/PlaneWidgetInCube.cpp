#include "PlaneWidgetInCube.h"

#include "Feedback.h"
#include "InputFile.h"
#include "NumberText.h"
#include "SafeFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QOpenGLContext>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Box corners in units of half an edge.
const float kCornerSigns[8][3] = {
    {-1, +1, +1}, {+1, +1, +1}, {-1, -1, +1}, {+1, -1, +1},
    {-1, +1, -1}, {+1, +1, -1}, {-1, -1, -1}, {+1, -1, -1},
};

// Base corners of each face plane, in an order whose normal points inwards.
const int kFaceCorners[6][4] = {
    {0, 1, 3, 2}, {6, 7, 5, 4}, {1, 5, 7, 3}, {2, 6, 4, 0}, {4, 5, 1, 0}, {3, 7, 6, 2},
};

// Every plane is cut with the box edges in this order; the polygon starts at
// the first crossing found.
const int kEdges[12][2] = {
    {0, 2}, {0, 1}, {0, 4}, {2, 6}, {2, 3}, {3, 1},
    {3, 7}, {1, 5}, {4, 5}, {4, 6}, {7, 5}, {7, 6},
};

const Vector kX(1.0f, 0.0f, 0.0f);
const Vector kY(0.0f, 1.0f, 0.0f);
const Vector kZ(0.0f, 0.0f, 1.0f);

// Axes 1 and 2 span the face; the third is the face axis. The tilts of the
// view rely on this assignment.
void faceAxes(int plane, Vector& axis1, Vector& axis2, Vector& faceAxis)
{
    switch (plane / 2) {
    case 0: axis1 = kX; axis2 = kY; faceAxis = kZ; break;
    case 1: axis1 = kY; axis2 = kZ; faceAxis = kX; break;
    default: axis1 = kZ; axis2 = kX; faceAxis = kY; break;
    }
}

void setFaceBasis(CutPlane& p, int plane)
{
    Vector a1, a2, f;
    faceAxes(plane, a1, a2, f);
    p.basis[0] = a1;
    p.basis[1] = a2;
    p.basis[2] = a1;
    p.basis[3] = a2;
    p.basis[4] = f;
}

Vector unit(Vector v)
{
    v.normalize();
    return v;
}

Vector crossed(const Vector& a, const Vector& b)
{
    Vector c;
    c.cross(a, b);
    return c;
}

} // namespace

PlaneWidgetInCube::PlaneWidgetInCube()
{
    for (int& s : selected)
        s = -1;
}

PlaneWidgetInCube::~PlaneWidgetInCube() = default;

void PlaneWidgetInCube::init(float size)
{
    init_box(size, size, size);
}

void PlaneWidgetInCube::build_corners()
{
    for (int c = 0; c < 8; ++c)
        cubeCorners[c] = Vector(kCornerSigns[c][0] * boxSize[0] * 0.5f,
                                kCornerSigns[c][1] * boxSize[1] * 0.5f,
                                kCornerSigns[c][2] * boxSize[2] * 0.5f);
}

CutPlane PlaneWidgetInCube::face_plane(int i) const
{
    const int* c = kFaceCorners[i];
    CutPlane p(cubeCorners[c[0]], cubeCorners[c[1]], cubeCorners[c[2]], cubeCorners[c[3]], i + 1);
    setFaceBasis(p, i);
    return p;
}

void PlaneWidgetInCube::init_box(float sx, float sy, float sz)
{
    boxSize[0] = sx;
    boxSize[1] = sy;
    boxSize[2] = sz;
    build_corners();
    planes.clear();
    for (int i = 0; i < 6; ++i)
        planes.push_back(face_plane(i));
    polygons.assign(6, std::vector<Vector>());
    for (int& s : selected)
        s = -1;
    update_polygons();
}

void PlaneWidgetInCube::reset_all()
{
    init_box(boxSize[0], boxSize[1], boxSize[2]);
    for (CutPlane& p : planes) {
        p.angle1 = 0.0f;
        p.angle2 = 0.0f;
        p.slideDistance = 0.0f;
    }
}

void PlaneWidgetInCube::reset_selected()
{
    build_corners();
    if (planes.size() < 6) // before any init there are no faces to return to
        return;
    polygons.resize(6);
    for (int i = 0; i < 6; ++i) {
        if (selected[i] != 1)
            continue;
        planes[i] = face_plane(i);
        polygons[i].clear();
    }
    update_polygons();
}

void PlaneWidgetInCube::toggle_select(int i)
{
    if (i < 0 || i > 5)
        return;
    selected[i] = -selected[i];
    update_polygons();
}

void PlaneWidgetInCube::begin_drag(Vector point, int mode)
{
    for (size_t i = 0; i < planes.size() && i < 6; ++i)
        if (selected[i] == 1)
            planes[i].begin_drag(point, mode);
}

void PlaneWidgetInCube::drag(Vector point)
{
    for (size_t i = 0; i < planes.size() && i < 6; ++i) {
        if (selected[i] != 1)
            continue;
        planes[i].update(point);
        update_polygons();
    }
}

void PlaneWidgetInCube::end_drag()
{
    // Every plane, selected or not: a release ends whatever drag is under way.
    for (CutPlane& p : planes)
        p.end_drag();
}

void PlaneWidgetInCube::update_polygons()
{
    polygons.clear();
    for (size_t i = 0; i < planes.size() && i < 6; ++i) {
        const CutPlane& plane = planes[i];
        const Vector& n = plane.normal;
        const Vector& C = plane.centre;

        std::vector<Vector> hits;
        for (const auto& e : kEdges) {
            const Vector& P = cubeCorners[e[0]];
            const Vector& Q = cubeCorners[e[1]];
            const Vector PQ = Q - P;
            // Parallel edges give an infinite or undefined t and fail the test.
            const float t = n.dot(C - P) / n.dot(PQ);
            if (t >= 0.0f && t <= 1.0f)
                hits.push_back(P + t * PQ);
        }

        std::vector<Vector> polygon;
        if (hits.empty()) {
            // Outside the box: the plane's own quadrilateral.
            polygon.assign(plane.corners, plane.corners + 4);
            polygons.push_back(polygon);
            continue;
        }

        // Angular order about the normal, counterclockwise seen from the side
        // it points to, starting at the first crossing.
        Vector g(0.0f, 0.0f, 0.0f);
        for (const Vector& h : hits)
            g += h;
        g = g / float(hits.size());
        const Vector r = unit(hits[0] - g);
        const Vector m = unit(n);
        std::vector<float> angle(hits.size(), 0.0f);
        for (size_t j = 1; j < hits.size(); ++j) {
            const Vector d = unit(hits[j] - g);
            float a = float(std::atan2(m.dot(crossed(r, d)), r.dot(d)) * 57.29577950560105);
            if (a < 0.0f)
                a += 360.0f;
            angle[j] = a;
        }

        std::vector<bool> taken(hits.size(), false);
        taken[0] = true;
        polygon.push_back(hits[0]);
        for (size_t pass = 1; pass < hits.size(); ++pass) {
            float best = 999999.0f;
            size_t pick = 0;
            for (size_t j = 1; j < hits.size(); ++j) {
                if (!taken[j] && angle[j] < best) { // strict: equal angles keep found order
                    best = angle[j];
                    pick = j;
                }
            }
            if (pick == 0)
                break; // only points without a defined angle are left
            taken[pick] = true;
            polygon.push_back(hits[pick]);
        }
        // A crossing at the centroid itself has no angle; keep it rather than lose it.
        for (size_t j = 1; j < hits.size(); ++j)
            if (!taken[j])
                polygon.push_back(hits[j]);
        polygons.push_back(polygon);
    }
}

void PlaneWidgetInCube::sort_planes(Vector eye)
{
    order.clear();
    const size_t n = planes.size() < 6 ? planes.size() : 6;
    bool taken[6] = {false, false, false, false, false, false};
    int pick = 0;
    for (int pass = 0; pass < 6; ++pass) {
        float best = 1e14f;
        for (size_t i = 0; i < n; ++i) {
            if (taken[i])
                continue;
            Vector d = planes[i].centre - eye;
            const float dist = d.length();
            if (dist < best) { // strict: ties go to the lower index
                best = dist;
                pick = int(i);
            }
        }
        // No winner (distances all huge or not finite): the previous pick again.
        taken[pick] = true;
        order.push_back(pick);
    }
}

void PlaneWidgetInCube::render(float lineWidth, float pointSize, float, Vector colour, Vector eye)
{
    if (hidden == 1)
        return;
    sort_planes(eye);

    glDisable(GL_LIGHTING);
    glPointSize(pointSize * 0.5f);
    glLineWidth(lineWidth * 0.5f);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 2.0f);

    if (showAll == 1) {
        for (int c : order) {
            if (selected[c] == 1)
                continue;
            glColor3f(colour.x, colour.y, colour.z);
            draw_polygon(c, GL_LINE_LOOP);
        }
    }
    for (int i = 0; i < 6; ++i) {
        if (selected[i] != 1)
            continue;
        glPointSize(pointSize);
        glLineWidth(lineWidth);
        glColor3f(1.0f, 1.0f, 0.0f);
        draw_polygon(i, GL_LINE_LOOP);
    }
    glEnable(GL_LIGHTING);
}

void PlaneWidgetInCube::draw_polygon(int i, GLenum mode)
{
    if (hidden == 1 || i < 0 || size_t(i) >= polygons.size())
        return;
    glBegin(mode);
    for (const Vector& p : polygons[size_t(i)])
        glVertex3f(p.x, p.y, p.z);
    glEnd();
}

void PlaneWidgetInCube::apply()
{
    for (size_t i = 0; i < planes.size() && i < 6; ++i)
        glClipPlane(GLenum(GL_CLIP_PLANE0 + i), planes[i].equation);
}

void PlaneWidgetInCube::enable_all()
{
    for (int i = 0; i < 6; ++i)
        glEnable(GLenum(GL_CLIP_PLANE0 + i));
}

void PlaneWidgetInCube::disable_all()
{
    for (int i = 0; i < 6; ++i)
        glDisable(GLenum(GL_CLIP_PLANE0 + i));
}

void PlaneWidgetInCube::enable_plane(int i)
{
    if (i < 0 || i > 5)
        return;
    glEnable(GLenum(GL_CLIP_PLANE0 + i));
}

// ---------------------------------------------------------------------------
// Clip-plane files: "SIZE: n", then per plane "P: " and 69 numbers (centre,
// normal, corners, base corners, equation, orientation, trackball transform,
// last and current rotation).

namespace {

constexpr int kPlaneValues = 69;
constexpr int kOrientationField = 34;

// %g at six significant digits with a three-digit exponent (1.5e-007), the
// form files of this format have always held.
void appendNumber(std::string& out, float v)
{
    const std::string text = NumberText::format(double(v));
    const char* buf = text.c_str();
    const char* e = std::strchr(buf, 'e');
    if (!e) {
        out += text;
        return;
    }
    out.append(buf, size_t(e - buf) + 2); // mantissa, 'e' and the sign
    const char* digits = e + 2;
    for (size_t n = std::strlen(digits); n < 3; ++n)
        out += '0';
    out += digits;
}

void appendPlaneLine(std::string& out, const CutPlane& p)
{
    out += "P:";
    auto add = [&out](float v) {
        out += ' ';
        appendNumber(out, v);
    };
    add(p.centre.x); add(p.centre.y); add(p.centre.z);
    add(p.normal.x); add(p.normal.y); add(p.normal.z);
    for (const Vector& c : p.corners) { add(c.x); add(c.y); add(c.z); }
    for (const Vector& c : p.baseCorners) { add(c.x); add(c.y); add(c.z); }
    for (double e : p.equation)
        add(float(e));
    out += ' ';
    out += std::to_string(p.trackball.axisMode);
    for (float v : p.trackball.transform)
        add(v);
    for (float v : p.trackball.lastRotation)
        add(v);
    for (float v : p.trackball.thisRotation)
        add(v);
    out += '\n';
}

// The 69 values of a "P:" line; false unless all are there and finite.
bool parsePlaneLine(const char* s, float values[kPlaneValues], int& orientation)
{
    if (s[0] != 'P' || s[1] != ':')
        return false;
    s += 2;
    for (int k = 0; k < kPlaneValues; ++k) {
        if (k == kOrientationField) {
            long long v = 0;
            if (!NumberText::readInt(s, v, 10) || v < INT_MIN || v > INT_MAX)
                return false;
            orientation = int(v);
            values[k] = 0.0f;
        } else if (!NumberText::readReal(s, values[k]) || !std::isfinite(values[k])) {
            return false;
        }
    }
    return true;
}

void storePlaneValues(CutPlane& p, const float v[kPlaneValues], int orientation)
{
    int k = 0;
    auto vec = [&](Vector& out) {
        out = Vector(v[k], v[k + 1], v[k + 2]);
        k += 3;
    };
    vec(p.centre);
    vec(p.normal);
    for (Vector& c : p.corners) vec(c);
    for (Vector& c : p.baseCorners) vec(c);
    for (double& e : p.equation)
        e = double(v[k++]);
    p.trackball.axisMode = orientation;
    ++k;
    for (float& t : p.trackball.transform) t = v[k++];
    for (float& t : p.trackball.lastRotation) t = v[k++];
    for (float& t : p.trackball.thisRotation) t = v[k++];
}

// Axes for later tilts of a loaded plane: the rest frame of its face, and as
// current axes those rest axes carried by the motion that took the base
// quadrilateral onto the loaded one, so that a tilt continues from the loaded
// position instead of mirroring or shearing the plane.
void setLoadedBasis(CutPlane& p)
{
    const int o = p.trackball.axisMode;
    if (o >= 1 && o <= 6) {
        setFaceBasis(p, o - 1);
    } else {
        p.basis[2] = kX;
        p.basis[3] = kY;
        p.basis[4] = kZ;
        p.basis[0] = kX;
        p.basis[1] = kY;
    }

    // Express each rest axis in the two base edges from corner 0, then take
    // the same combination of the moved edges.
    const Vector e1 = p.baseCorners[1] - p.baseCorners[0];
    const Vector e2 = p.baseCorners[3] - p.baseCorners[0];
    const Vector f1 = p.corners[1] - p.corners[0];
    const Vector f2 = p.corners[3] - p.corners[0];
    const double g11 = e1.dot(e1), g12 = e1.dot(e2), g22 = e2.dot(e2);
    const double det = g11 * g22 - g12 * g12;
    if (!(det > 1e-9 * g11 * g22))
        return; // degenerate base: keep the rest axes

    auto carry = [&](const Vector& axis, Vector& out) {
        const double b1 = axis.dot(e1), b2 = axis.dot(e2);
        const float alpha = float((b1 * g22 - b2 * g12) / det);
        const float beta = float((b2 * g11 - b1 * g12) / det);
        Vector r = alpha * f1 + beta * f2;
        r.w = 1.0f;
        const float len = r.length();
        if (!(len > 0.0f) || !std::isfinite(len))
            return false;
        out = Vector(r.x / len, r.y / len, r.z / len);
        return true;
    };
    Vector a1, a2;
    if (!carry(p.basis[2], a1) || !carry(p.basis[3], a2))
        return;
    // Six-digit files are not exactly rigid: make axis 2 orthogonal to axis 1.
    a2 = a2 - a1.dot(a2) * a1;
    a2.w = 1.0f;
    const float len2 = a2.length();
    if (!(len2 > 0.0f) || !std::isfinite(len2))
        return;
    p.basis[0] = a1;
    p.basis[1] = Vector(a2.x / len2, a2.y / len2, a2.z / len2);
}

void reportBadFile(const QString& filename, int line, const char* why)
{
    std::printf("ERROR: READING FILE .CLP File! PlaneWidgetInCube::load() %s, line %d: %s\n",
                QFile::encodeName(filename).constData(), line, why);
    std::fflush(stdout);
    Feedback::showWarning(QStringLiteral("ERROR"), QStringLiteral("Not a clipping plane file; the planes stay as they were."),
                          QStringLiteral("%1, line %2: %3").arg(QDir::toNativeSeparators(filename)).arg(line).arg(QString::fromLatin1(why)));
}

} // namespace

bool PlaneWidgetInCube::save(QString filename)
{
    std::string text = "SIZE: " + std::to_string(planes.size()) + "\n";
    for (const CutPlane& p : planes)
        appendPlaneLine(text, p);

    QString failure;
    if (SafeFile::writeWhole(filename, QByteArray::fromStdString(text), &failure))
        return true;
    std::printf("ERROR: SAVING FILE .CLP File! PlaneWidgetInCube::save(QString filename)\n");
    std::fflush(stdout);
    Feedback::showWarning(QStringLiteral("ERROR"), QStringLiteral("Could not save the clipping planes."), failure);
    return false;
}

bool PlaneWidgetInCube::load_planes(const QString& filename)
{
    QByteArray text;
    QString cause;
    if (!InputFile::readText(filename, InputFile::kTextLimit, text, &cause)) {
        std::printf("ERROR: OPENING FILE .CLP File! PlaneWidgetInCube::load() /n");
        std::fflush(stdout);
        Feedback::showWarning(QStringLiteral("ERROR"), QStringLiteral("Could not read the clipping plane file."),
                              QDir::toNativeSeparators(filename) + QStringLiteral(": ") + cause);
        return false;
    }
    QBuffer file(&text);
    file.open(QIODevice::ReadOnly | QIODevice::Text);

    // Everything is read into a staging set; the planes change only when the
    // whole file is good.
    bool sawSize = false;
    int planeLines = 0;
    int lineNo = 0;
    float values[6][kPlaneValues];
    int orientations[6] = {0, 0, 0, 0, 0, 0};
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(); // whole line, any length
        ++lineNo;
        if (line.isEmpty())
            break;
        const char* s = line.constData();
        if (s[0] == 'S') {
            if (std::strncmp(s, "SIZE:", 5) != 0)
                continue;
            const char* num = s + 5;
            long long count = 0;
            if (!NumberText::readInt(num, count))
                continue; // no count: not a size line
            if (count != 6) {
                reportBadFile(filename, lineNo, "the plane count must be 6");
                return false;
            }
            if (planeLines > 0) {
                reportBadFile(filename, lineNo, "SIZE after plane lines");
                return false;
            }
            sawSize = true;
        } else if (s[0] == 'P') {
            if (planeLines == 6) {
                reportBadFile(filename, lineNo, "more than 6 planes");
                return false;
            }
            if (!parsePlaneLine(s, values[planeLines], orientations[planeLines])) {
                reportBadFile(filename, lineNo, "a plane needs 69 finite numbers");
                return false;
            }
            ++planeLines;
        }
    }
    // A size line starts from six fresh planes, so it needs all six; without
    // one the lines fill the planes there are, first to last, and the others
    // stay as they were.
    const bool fillExisting = !sawSize && planes.size() == 6;
    if (planeLines == 0 || (planeLines != 6 && !fillExisting)) {
        reportBadFile(filename, lineNo, "6 planes expected");
        return false;
    }

    std::vector<CutPlane> staged;
    if (fillExisting)
        staged = planes;
    else
        staged.assign(6, CutPlane());
    for (int k = 0; k < planeLines; ++k) {
        storePlaneValues(staged[size_t(k)], values[k], orientations[k]);
        setLoadedBasis(staged[size_t(k)]);
        staged[size_t(k)].slideDistance = 0.0f;
    }
    planes.swap(staged);
    update_polygons();
    return true;
}

void PlaneWidgetInCube::load(QString filename)
{
    if (!load_planes(filename))
        return;
    // The clip planes live in the GL context; without one the planes are
    // still loaded and the renderer applies them on its next frame.
    if (QOpenGLContext::currentContext()) {
        apply();
        enable_all();
    }
}
