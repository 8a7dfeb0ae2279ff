/*
 * Holds a triangle mesh in memory, fills it from lists or from OBJ text, derives normals and
 * texture coordinates, and draws it from OpenGL buffer objects. Data goes one way: set_data() or
 * load_obj() sizes and fills the lists, process() works on them in place, build_buffers() copies
 * the result to the driver, and render() draws that copy. A change to the lists therefore shows
 * only after the next build_buffers(). The buffer names belong to one mesh at a time and are given
 * up through bufferContext, whose callback points at the owning object.
 */
#include "Mesh.h"

#include "InputFile.h"
#include "NumberText.h"

#include <QFileInfo>
#include <QOpenGLContext>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <new>
#include <sstream>
#include <string>

namespace {

// Looks at x, y and z only; the fourth component of a plane is not tested.
bool finite3(const Vector& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Lists may briefly be shorter than the counts (a failed allocation); never
// walk past either.
int usable(int count, std::size_t size)
{
    // With a count of 10 and a list of 4 this gives 4; a negative count gives 0 before the cast to
    // size_t could turn it into a huge number.
    return count <= 0 ? 0 : int(std::min<std::size_t>(std::size_t(count), size));
}

} // namespace

Mesh::Mesh() = default;

// clear() gives up the buffers while the members that delete_buffers() reads still exist.
Mesh::~Mesh()
{
    clear();
}

Mesh::Mesh(Mesh&& other) noexcept
{
    move_from(other);
}

// This mesh's own buffers must go first, because move_from() overwrites their names and nothing
// could delete them afterwards. The self test keeps a mesh from emptying itself.
Mesh& Mesh::operator=(Mesh&& other) noexcept
{
    if (this != &other) {
        release_buffers();
        move_from(other);
    }
    return *this;
}

// Takes over lists and buffer names without touching the driver's data. The caller must hold no
// buffers of its own. The source ends up empty but usable and keeps its glLoader.
void Mesh::move_from(Mesh& other) noexcept
{
    glLoader = other.glLoader;
    buffersBuilt = other.buffersBuilt;
    vertexBuffer = other.vertexBuffer;
    indexBuffer = other.indexBuffer;
    numverts = other.numverts;
    numfaces = other.numfaces;
    vertices = std::move(other.vertices);
    normals = std::move(other.normals);
    colours = std::move(other.colours);
    texcoords = std::move(other.texcoords);
    faces = std::move(other.faces);
    builtVerts = other.builtVerts;
    builtIndices = other.builtIndices;
    deleteBuffers = other.deleteBuffers;
    // The callback captures this, so the one registered by the source cannot be carried over; it
    // would act on the old object. A new one is registered here for the same context.
    if (QOpenGLContext* context = other.bufferContext.context())
        bufferContext.attach(context, [this] { delete_buffers(); });

    // The source lets go of the context and forgets the names without deleting them, since they
    // now belong to this mesh. Otherwise its destructor would delete buffers still in use here.
    other.bufferContext.detach();
    other.forget_buffers();
    other.numverts = 0;
    other.numfaces = 0;
    // A moved-from vector has an unspecified content, so each is cleared to agree with the zero
    // counts.
    other.vertices.clear();
    other.normals.clear();
    other.colours.clear();
    other.texcoords.clear();
    other.faces.clear();
}

// Runs as the bufferContext callback. It uses the function pointer kept by build_buffers(), not
// glLoader, so it does not depend on the loader still being set. Without that pointer the names
// are only forgotten.
void Mesh::delete_buffers()
{
    if (deleteBuffers) {
        if (vertexBuffer)
            deleteBuffers(1, &vertexBuffer);
        if (indexBuffer)
            deleteBuffers(1, &indexBuffer);
    }
    forget_buffers();
}

// Drops the record of the buffers without any OpenGL call. With names and counts at zero, a second
// delete does nothing and render() returns early.
void Mesh::forget_buffers()
{
    vertexBuffer = 0;
    indexBuffer = 0;
    buffersBuilt = 0;
    builtVerts = 0;
    builtIndices = 0;
}

// The names are forgotten again after the release, so the mesh ends without buffers whether or not
// the callback ran.
void Mesh::release_buffers()
{
    bufferContext.release([this] { delete_buffers(); });
    forget_buffers();
}

void Mesh::clear()
{
    release_buffers();
    glLoader = nullptr;
    numverts = 0;
    numfaces = 0;
    vertices.clear();
    normals.clear();
    colours.clear();
    texcoords.clear();
    faces.clear();
}

// Discards the old vertex data and gives all four lists n default entries; a negative n counts as
// 0. It is all or nothing: if one list cannot be allocated, all are emptied and numverts becomes
// 0, so callers must loop to numverts and not to the n they passed.
void Mesh::set_numverts(int n)
{
    numverts = std::max(n, 0);
    vertices.clear();
    normals.clear();
    colours.clear();
    texcoords.clear();
    if (numverts == 0)
        return;
    bool failed = false;
    for (auto* list : {&vertices, &normals, &colours, &texcoords}) {
        try {
            list->assign(std::size_t(numverts), Vector());
        } catch (const std::bad_alloc&) {
            std::printf("ERROR: ALLOCATING MEMORY, Mesh::set_numverts()\n");
            list->clear();
            failed = true;
        }
    }
    if (failed) {
        numverts = 0;
        vertices.clear();
        normals.clear();
        colours.clear();
        texcoords.clear();
    }
}

// Replaces the face list by n fresh entries, with the same rule as for vertices: when the
// allocation fails, numfaces is 0 and the list is empty.
void Mesh::set_numfaces(int n)
{
    numfaces = std::max(n, 0);
    faces.clear();
    if (numfaces == 0)
        return;
    Triangle face;
    face.plane = Vector();
    try {
        faces.assign(std::size_t(numfaces), face);
    } catch (const std::bad_alloc&) {
        std::printf("ERROR: ALLOCATING MEMORY, Mesh::set_numfaces()\n");
        faces.clear();
        numfaces = 0;
    }
}

// Replaces the whole mesh content. Colours become opaque white; normals and texcoords stay at
// their defaults until process() fills them. Indices are copied unchecked and must be 0-based; the
// later steps test them with faceInRange().
void Mesh::set_data(const std::vector<Vector>& positions, const std::vector<FaceIndices>& faceIndices)
{
    // The counts are ints, so longer lists are cut at the largest int.
    const int nv = int(std::min<std::size_t>(positions.size(), std::numeric_limits<int>::max()));
    const int nf = int(std::min<std::size_t>(faceIndices.size(), std::numeric_limits<int>::max()));
    std::printf("nv: %d nf: %d \n", nv, nf);
    set_numverts(nv);
    // Loops to numverts, which is 0 when the allocation failed, so nothing is written to an empty
    // list.
    for (int i = 0; i < numverts; ++i) {
        vertices[i].x = positions[i].x;
        vertices[i].y = positions[i].y;
        vertices[i].z = positions[i].z;
        colours[i] = Vector(1.0f, 1.0f, 1.0f, 1.0f);
    }
    set_numfaces(nf);
    for (int i = 0; i < numfaces; ++i) {
        faces[i].index0 = faceIndices[i][0];
        faces[i].index1 = faceIndices[i][1];
        faces[i].index2 = faceIndices[i][2];
    }
}

// A file that cannot be read returns false before the mesh is touched, so its earlier content
// stays.
bool Mesh::load_obj(const char* path)
{
    QByteArray bytes;
    QString cause;
    if (!InputFile::readText(QFile::decodeName(path), InputFile::kSurfaceLimit, bytes, &cause)) {
        std::fprintf(stderr, "ERROR: Opening File: %s\n", path);
        std::printf("%s: %s\n", path, cause.toLocal8Bit().constData());
        return false;
    }
    return load_obj(bytes, path);
}

// Collects all positions and faces first and hands them over at the end, so faces may come before
// their vertices in the text. Text without vertices still succeeds and leaves an empty mesh. Only
// the position index of each face corner is used.
bool Mesh::load_obj(const QByteArray& text, const char* path)
{
    std::printf("Opening: %s\n", path);
    std::istringstream in(text.toStdString());

    std::vector<Vector> positions;
    // 64-bit and 1-based as read; checked against the vertex count at the end,
    // since an index may be negative (relative) or name a vertex that never comes.
    std::vector<std::array<long long, 3>> rawFaces;

    static const char* const faceFormats[] = {
        "f %lli %lli %lli",
        "f %lli/%lli/%lli %lli/%lli/%lli %lli/%lli/%lli",
        "f %lli//%lli %lli//%lli %lli//%lli",
        "f %lli/%lli/ %lli/%lli/ %lli/%lli/",
        "f %lli// %lli// %lli//",
    };
    // Number of values each format yields when it matches in full; a lower count means the line
    // has another form and the next format is tried.
    static const int faceFields[] = {3, 9, 6, 6, 3};
    // Position in the scanned values of the first index of vertices 1, 2, 3.
    static const int faceStride[] = {1, 3, 2, 2, 1};

    std::string line;
    while (std::getline(in, line)) {
        // The rest of an overlong line is dropped, not read as a line of its own.
        if (line.size() > std::size_t(ObjLineLength))
            line.resize(ObjLineLength);
        const char* piece = line.c_str();
        if (piece[0] == 'f') {
            long long v[9];
            for (int f = 0; f < 5; ++f) {
                const int got = NumberText::scan(piece, faceFormats[f],
                                                 {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]});
                // Example: "f 1/2/3 4/5/6 7/8/9" stops the first format at the slash after one
                // value, then the second yields nine. Its stride of 3 picks v[0], v[3] and v[6],
                // so the face is 1, 4, 7. A line that fits no format adds no face.
                if (got == faceFields[f]) {
                    const int s = faceStride[f];
                    rawFaces.push_back({v[0], v[s], v[2 * s]});
                    break;
                }
            }
        } else if (piece[0] == 'v') {
            // Lines starting with vn or vt come here too; the letter after the v stops the scan
            // before three numbers are read, so they add no position.
            float x, y, z;
            if (NumberText::scan(piece, "v %f %f %f", {&x, &y, &z}) == 3)
                positions.emplace_back(x, y, z);
        }
    }
    if (in.bad()) {
        std::fprintf(stderr, "ERROR: Reading File: %s\n", path);
        return false;
    }

    const long long count = std::min<long long>((long long)positions.size(), std::numeric_limits<int>::max());
    std::vector<FaceIndices> faceList;
    faceList.reserve(rawFaces.size());
    std::size_t dropped = 0;
    for (const auto& f : rawFaces) {
        // With 3 vertices, "f 1 2 3" passes and is stored as 0, 1, 2, while "f 0 1 2" and "f 2 3
        // 4" are dropped. The test runs on the 64-bit values, so the casts to int below cannot
        // overflow.
        if (f[0] < 1 || f[0] > count || f[1] < 1 || f[1] > count || f[2] < 1 || f[2] > count) {
            ++dropped;
            continue;
        }
        faceList.push_back({int(f[0] - 1), int(f[1] - 1), int(f[2] - 1)});
    }
    if (dropped)
        std::printf("WARNING: %zu faces with vertex indices outside 1..%lld dropped: %s\n", dropped, count, path);

    set_data(positions, faceList);
    return true;
}

// Runs the steps in the order given, each on the result of the one before; an unknown flag is
// skipped.
void Mesh::process(std::initializer_list<int> flags)
{
    for (int flag : flags) {
        switch (flag) {
        case MESH_CENTRE:
            std::printf("MESH_CENTRE\n");
            centre();
            break;
        case MESH_VERTEX_NORMALS:
            std::printf("MESH_VERTEX_NORMALS\n");
            vertex_normals();
            break;
        case MESH_FACE_NORMALS:
            std::printf("MESH_FACE_NORMALS\n");
            vertex_normals();
            break;
        case MESH_TEXCOORDS:
            std::printf("MESH_TEXCOORDS\n");
            build_texcoords();
            break;
        default:
            break;
        }
    }
}

// Moves the middle of the bounding box to the origin, not the mean of the vertices, so dense
// regions do not pull it. Example: x from 2 to 6 gives cx = 4 and a new range of -2 to 2.
void Mesh::centre()
{
    const int n = usable(numverts, vertices.size());
    if (n == 0)
        return;
    Vector lo = vertices[0], hi = vertices[0];
    for (int i = 1; i < n; ++i) {
        const Vector& v = vertices[i];
        lo.x = std::min(lo.x, v.x);
        lo.y = std::min(lo.y, v.y);
        lo.z = std::min(lo.z, v.z);
        hi.x = std::max(hi.x, v.x);
        hi.y = std::max(hi.y, v.y);
        hi.z = std::max(hi.z, v.z);
    }
    const float cx = (lo.x + hi.x) * 0.5f, cy = (lo.y + hi.y) * 0.5f, cz = (lo.z + hi.z) * 0.5f;
    for (int i = 0; i < n; ++i) {
        vertices[i].x -= cx;
        vertices[i].y -= cy;
        vertices[i].z -= cz;
    }
}

// Changes positions only; normals, face planes and texcoords keep their values, so scaling belongs
// before the steps that derive them.
void Mesh::scale(const Vector& s)
{
    const int n = usable(numverts, vertices.size());
    for (int i = 0; i < n; ++i) {
        vertices[i].x *= s.x;
        vertices[i].y *= s.y;
        vertices[i].z *= s.z;
    }
}

// Sets each face's plane and adds its normal to its three corners. The corner normal is brought
// back to unit length after each face, so the result depends on face order: the last face weighs
// as much as all earlier ones together. The sums start from what normals already holds.
void Mesh::vertex_normals()
{
    const int nv = std::min(usable(numverts, vertices.size()), usable(numverts, normals.size()));
    const int nf = usable(numfaces, faces.size());
    for (int f = 0; f < nf; ++f) {
        Triangle& t = faces[f];
        if (!faceInRange(t, nv))
            continue;
        // planeNormal() fills t.plane and returns the length that the next test uses. Writing that
        // test as a negation also catches a NaN length.
        const float len = t.plane.planeNormal(vertices[t.index0], vertices[t.index1], vertices[t.index2]);
        // A face without area has no normal; it adds nothing rather than NaN.
        if (!(len > 0.0f) || !finite3(t.plane)) {
            t.plane = Vector(0.0f, 0.0f, 0.0f, 0.0f);
            continue;
        }
        for (int idx : {t.index0, t.index1, t.index2}) {
            Vector sum = normals[idx] + t.plane;
            // normalize() changes sum in place, so the plain sum is saved first. Example: (0, 0,
            // 1) plus (0, 0, -1) has length 0, and the saved zero vector is stored.
            Vector keep = sum;
            const float l = sum.normalize();
            // Opposite normals cancel; keep the zero sum instead of 0/0.
            normals[idx] = (l > 0.0f && std::isfinite(l)) ? sum : keep;
        }
    }
}

// Projects the mesh along z and stretches its x and y extents to 0..2 each. Example: with x from
// -1 to 3, a vertex at x = 0 gets u = 1 / 4 * 2 = 0.5. An axis without extent gets 0 instead of a
// division by zero.
void Mesh::build_texcoords()
{
    const int n = usable(numverts, vertices.size());
    texcoords.clear();
    if (n == 0)
        return;
    float minX = vertices[0].x, maxX = minX, minY = vertices[0].y, maxY = minY;
    for (int i = 1; i < n; ++i) {
        minX = std::min(minX, vertices[i].x);
        maxX = std::max(maxX, vertices[i].x);
        minY = std::min(minY, vertices[i].y);
        maxY = std::max(maxY, vertices[i].y);
    }
    const float rx = maxX - minX, ry = maxY - minY;
    texcoords.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        const float u = rx > 0.0f ? (vertices[i].x - minX) / rx * 2.0f : 0.0f;
        const float v = ry > 0.0f ? (vertices[i].y - minY) / ry * 2.0f : 0.0f;
        texcoords.emplace_back(u, v);
    }
}

// Copies the lists into one vertex buffer and one index buffer. It needs glLoader set and a
// current OpenGL context. Old buffers go first, even if the new build then fails, so a failed
// build leaves nothing to draw.
void Mesh::build_buffers()
{
    release_buffers();
    GL_Ext_Loader* gl = glLoader;
    if (!gl || !gl->glGenBuffersARB || !gl->glBindBufferARB || !gl->glBufferDataARB || !gl->glBufferSubDataARB ||
        !gl->glGetBufferParameterivARB || !QOpenGLContext::currentContext()) {
        std::printf("ERROR: no buffer-object support, Mesh::build_buffers()\n");
        return;
    }

    // Positions and normals share one vertex count, so the shorter list decides.
    const int nv = std::min(usable(numverts, vertices.size()), usable(numverts, normals.size()));
    const int nf = usable(numfaces, faces.size());

    std::vector<float> positions, normalData;
    std::vector<std::uint32_t> indices;
    try {
        positions.reserve(std::size_t(nv) * 3);
        normalData.reserve(std::size_t(nv) * 3);
        indices.reserve(std::size_t(nf) * 3);
    } catch (const std::bad_alloc&) {
        std::printf("ERROR: ALLOCATING MEMORY, Mesh::build_buffers()\n");
        return;
    }
    for (int i = 0; i < nv; ++i) {
        // y and z change places in positions and normals alike, so both stay in the same axes.
        // Swapping two axes mirrors the mesh, which reverses the winding of its triangles in the
        // buffers.
        positions.insert(positions.end(), {vertices[i].x, vertices[i].z, vertices[i].y});
        normalData.insert(normalData.end(), {normals[i].x, normals[i].z, normals[i].y});
    }
    std::size_t skipped = 0;
    for (int f = 0; f < nf; ++f) {
        const Triangle& t = faces[f];
        // An index beyond nv would make the driver read past the vertex data, so such a face is
        // left out here.
        if (!faceInRange(t, nv)) {
            ++skipped;
            continue;
        }
        indices.insert(indices.end(), {std::uint32_t(t.index0), std::uint32_t(t.index1), std::uint32_t(t.index2)});
    }
    if (skipped)
        std::printf("WARNING: %zu faces outside the vertex list not drawn, Mesh::build_buffers()\n", skipped);

    const GLsizeiptrARB positionBytes = GLsizeiptrARB(positions.size() * sizeof(float));
    // All positions come first, then all normals. For 4 vertices the positions fill bytes 0 to 47,
    // the normals start at byte 48, and the buffer has 96 bytes.
    const GLsizeiptrARB vertexBytes = positionBytes * 2;
    const GLsizeiptrARB indexBytes = GLsizeiptrARB(indices.size() * sizeof(std::uint32_t));

    // Ownership is recorded before the first name is generated, so the buffers can be released
    // even when the size checks below fail.
    buffersBuilt = 1;
    deleteBuffers = gl->glDeleteBuffersARB;
    bufferContext.attach([this] { delete_buffers(); });
    gl->glGenBuffersARB(1, &vertexBuffer);
    gl->glBindBufferARB(GL_ARRAY_BUFFER_ARB, vertexBuffer);
    gl->glBufferDataARB(GL_ARRAY_BUFFER_ARB, vertexBytes, nullptr, GL_STATIC_DRAW_ARB);
    GLint vertexSize = 0;
    // The size is read back because a failed glBufferDataARB returns no error value; a size other
    // than the one asked for means there is no storage to upload into.
    gl->glGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &vertexSize);
    if (vertexSize == GLint(vertexBytes) && vertexBytes > 0) {
        gl->glBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, positionBytes, positions.data());
        gl->glBufferSubDataARB(GL_ARRAY_BUFFER_ARB, positionBytes, positionBytes, normalData.data());
    }

    gl->glGenBuffersARB(1, &indexBuffer);
    gl->glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, indexBuffer);
    gl->glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, indexBytes, indices.data(), GL_STATIC_DRAW_ARB);
    GLint indexSize = 0;
    gl->glGetBufferParameterivARB(GL_ELEMENT_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &indexSize);

    // Unbound so that later vertex pointers and index lists elsewhere are read as memory addresses
    // again, not as offsets into these buffers.
    gl->glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    gl->glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);

    // A buffer the driver could not allocate must never be drawn from.
    if (vertexSize != GLint(vertexBytes) || indexSize != GLint(indexBytes)) {
        // An empty mesh also has nothing to draw, but that is no allocation failure and gets no
        // message.
        if (vertexBytes > 0 && indexBytes > 0)
            std::printf("ERROR: ALLOCATING BUFFERS, Mesh::build_buffers()\n");
        // The names stay owned for a later release; the zero counts are what keep render() from
        // drawing.
        builtVerts = 0;
        builtIndices = 0;
        return;
    }
    builtVerts = nv;
    builtIndices = int(indices.size());
}

// Draws what the last build_buffers() stored, with the context of those buffers current. It does
// nothing when the mesh or the build is empty.
void Mesh::render()
{
    if (numverts <= 0 || numfaces <= 0 || !buffersBuilt || builtVerts <= 0 || builtIndices <= 0 || !glLoader ||
        !glLoader->glBindBufferARB)
        return;
    GL_Ext_Loader* gl = glLoader;

    glEnableClientState(GL_NORMAL_ARRAY);
    gl->glBindBufferARB(GL_ARRAY_BUFFER_ARB, vertexBuffer);
    // The offset of the normals comes from builtVerts, not numverts, because the lists may have
    // changed size since the build.
    const std::uintptr_t normalOffset = std::uintptr_t(builtVerts) * 3 * sizeof(float);
    // With a buffer bound, the pointer argument is a byte offset into it, and the call remembers
    // the buffer bound at that moment. The vertex buffer must therefore be bound before both
    // pointer calls.
    glNormalPointer(GL_FLOAT, 0, reinterpret_cast<const void*>(normalOffset));
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    gl->glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, indexBuffer);
    glDrawElements(GL_TRIANGLES, builtIndices, GL_UNSIGNED_INT, nullptr);

    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    gl->glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    gl->glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
}
