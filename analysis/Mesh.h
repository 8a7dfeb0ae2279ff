#pragma once
// The triangle mesh of one surface, from the marching-cubes extractor or an
// OBJ file. Geometry lives in main memory (reading, processing and normals
// need no OpenGL context); build_buffers copies positions and normals into
// two buffer objects that render draws with one indexed call.
//
// Stored (x, y, z) is drawn as (x, z, y): extractor surfaces hold y along
// the volume's slices and z along its rows. Drawing and saving use numverts
// and numfaces, not the list sizes.
//
// A mesh owns its buffer objects, so it moves but never copies. Buffers are
// deleted in the context that made them, on clear, rebuild and destruction,
// and when Qt destroys that context; then buffersBuilt reads 0 until
// build_buffers runs in the next context. Once their context is gone they
// are only forgotten.
#include "DeferrableAllocator.h"
#include "GL_ContextBound.h"
#include "GL_Ext_Loader.h"
#include "Triangle.h"
#include "Vector.h"

#include <QByteArray>

#include <array>
#include <initializer_list>
#include <vector>

// Steps of Mesh::process; each prints its name before it runs.
enum MeshProcessFlag {
    MESH_CENTRE = 2,
    MESH_VERTEX_NORMALS = 3,
    MESH_FACE_NORMALS = 4, // the same computation as MESH_VERTEX_NORMALS
    MESH_TEXCOORDS = 5,
};

class Mesh
{
public:
    using FaceIndices = std::array<int, 3>; // 0-based
    // The extractor fills lists of tens of MiB on every core (see
    // DeferConstruction); to everyone else they are plain vectors.
    template <class T>
    using List = std::vector<T, DeferrableAllocator<T>>;

    // Only the first 79 characters of an OBJ line are read.
    static constexpr int ObjLineLength = 79;

    Mesh();
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;
    Mesh(Mesh&& other) noexcept;
    Mesh& operator=(Mesh&& other) noexcept;

    // Releases the buffers, drops glLoader, empties every list.
    void clear();
    // Resets the vertex lists to n default entries (0, 0, 0, 1); on an
    // allocation failure the count becomes 0.
    void set_numverts(int n);
    // Resets faces to n default faces (indices 0).
    void set_numfaces(int n);
    // Vertices at the positions, all white; faces from the index triples.
    void set_data(const std::vector<Vector>& positions, const std::vector<FaceIndices>& faceIndices);
    // Plain Wavefront OBJ: "v" positions and the first three vertex indices
    // of each "f" line. Faces naming a vertex outside the file are dropped
    // with a warning. False (mesh unchanged) when the file cannot be read.
    bool load_obj(const char* path);
    // The same from the file's text, already read (path names it in messages).
    bool load_obj(const QByteArray& text, const char* path);

    void process(std::initializer_list<int> flags);
    void centre();
    void scale(const Vector& s);
    void vertex_normals();
    // Planar coordinates u, v in 0..2 over the x and y extent.
    void build_texcoords();

    // Needs glLoader and a current context. Faces whose indices fall outside
    // the vertex count are left out of the index buffer.
    void build_buffers();
    // Draws the triangles with their normals; leaves both vertex arrays
    // disabled and no buffer bound.
    void render();

    GL_Ext_Loader* glLoader = nullptr;
    int buffersBuilt = 0;
    GLuint vertexBuffer = 0; // positions, then normals
    GLuint indexBuffer = 0;
    int numverts = 0;
    int numfaces = 0;
    List<Vector> vertices;
    List<Vector> normals;
    List<Vector> colours;          // r, g, b, a in 0..1; kept, not drawn
    List<Vector> texcoords;        // made only on request, not drawn
    List<Triangle> faces;          // index0..2 into vertices, plane = unit normal

private:
    void release_buffers();
    // Deletes the buffers; their context is current.
    void delete_buffers();
    void forget_buffers();
    void move_from(Mesh& other) noexcept;
    bool faceInRange(const Triangle& t, int count) const
    {
        return t.index0 >= 0 && t.index0 < count && t.index1 >= 0 && t.index1 < count && t.index2 >= 0 &&
               t.index2 < count;
    }

    // What the buffers hold, so a later change of the counts cannot make
    // render read past them.
    int builtVerts = 0;
    int builtIndices = 0;
    // Kept from build_buffers: the loader may be gone before the mesh.
    PFNGLDELETEBUFFERSARBPROC deleteBuffers = nullptr;
    GL_ContextBound bufferContext;
};
