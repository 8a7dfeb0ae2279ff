// Buffer building and drawing of meshes in a real context.
#include "ConsoleCapture.h"
#include "GL_Ext_Loader.h"
#include "GlTestContext.h"
#include "PixelCapture.h"
#include "Mesh.h"
#include "MeshListObject.h"

#include <QFile>
#include <QOpenGLFramebufferObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// With a square target of 16 pixels, one unit of clip space covers 8 pixels in each direction.
constexpr int Size = 16;

// Gives each test a current context, loaded buffer functions and a cleared off-screen target.
// Meshes in the tests are locals, so they are destroyed while the context is still there to delete
// their buffers.
class MeshGl : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so no test draws without a context.
        ASSERT_TRUE(gl.ok) << "no OpenGL context";
        printedBy([&] { ext.load_GLextension(); });
        ASSERT_EQ(ext.vertexBufferSupported, 1);
        // Fetched straight from the context, so the tests can ask whether a buffer exists without
        // going through the loader that the meshes use.
        isBuffer = reinterpret_cast<PFNGLISBUFFERARBPROC>(gl.context.getProcAddress("glIsBufferARB"));
        ASSERT_NE(isBuffer, nullptr);

        fbo = std::make_unique<QOpenGLFramebufferObject>(Size, Size);
        ASSERT_TRUE(fbo->bind());
        glViewport(0, 0, Size, Size);
        glMatrixMode(GL_PROJECTION);
        // Identity matrices make the drawn vertex positions clip coordinates, so pixel positions
        // follow directly from the mesh data.
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Without lighting the red set below reaches the pixels unchanged, and the normals have no
        // influence on it.
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor3f(1, 0, 0);
    }
    void TearDown() override
    {
        // TearDown also runs after SetUp has failed, when the framebuffer may not have been
        // created.
        if (fbo)
            fbo->release();
    }

    // Red of the pixel at (x, y), y from the bottom.
    int redAt(int x, int y) { return pixelAt(x, y)[0]; }
    int litPixels()
    {
        const GlPixels px = readPixels(0, 0, Size, Size);
        int n = 0;
        // Counting red above the middle of the range separates drawn pixels from the black
        // background without needing an exact colour.
        for (int y = 0; y < Size; ++y)
            for (int x = 0; x < Size; ++x)
                n += px.at(x, y)[0] > 128;
        return n;
    }

    // The lower-left triangle of clip space, stored with drawn y in z: it
    // draws only when build_buffers exchanges the second and third axes.
    void fillLowerLeft(Mesh& m)
    {
        printedBy([&] {
            m.set_data({Vector(-1, 0, -1), Vector(0.9f, 0, -1), Vector(-1, 0, 0.9f)}, {{0, 1, 2}});
            m.vertex_normals();
        });
        // The mesh reaches the buffer functions through this pointer, so it is set before
        // build_buffers is called.
        m.glLoader = &ext;
    }

    // Members are destroyed in reverse order, so the framebuffer goes first and the context last.
    // Moving gl further down would destroy the context while objects that belong to it still
    // exist.
    GlTestContext gl;
    GL_Ext_Loader ext;
    PFNGLISBUFFERARBPROC isBuffer = nullptr;
    std::unique_ptr<QOpenGLFramebufferObject> fbo;
};

} // namespace

TEST_F(MeshGl, RenderDrawsTheTriangleAndLeavesNoClientStateOrBufferBound)
{
    Mesh m;
    fillLowerLeft(m);
    printedBy([&] { m.build_buffers(); });
    ASSERT_EQ(m.buffersBuilt, 1);
    m.render();

    // The centre of pixel (2, 2) lies at about -0.69 in both directions, well inside the triangle.
    // Pixel (14, 14) lies at about 0.81, beyond the slanted edge.
    EXPECT_GT(redAt(2, 2), 200);          // inside, near the lower-left corner
    EXPECT_EQ(redAt(Size - 2, Size - 2), 0); // outside, upper right
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    // The start value -1 keeps a query that wrote nothing from passing as an unbound buffer.
    GLint binding = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &binding);
    EXPECT_EQ(binding, 0);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB, &binding);
    EXPECT_EQ(binding, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(MeshGl, BuffersHoldPositionsThenNormalsWithTheSecondAndThirdAxesExchanged)
{
    Mesh m;
    printedBy([&] { m.set_data({Vector(1, 2, 3), Vector(4, 5, 6), Vector(7, 8, 9)}, {{0, 1, 2}, {2, 1, 0}}); });
    // Set by hand with three different components, so an exchange of axes shows in the normals
    // too.
    m.normals[0] = Vector(0.1f, 0.2f, 0.3f);
    m.glLoader = &ext;
    printedBy([&] { m.build_buffers(); });

    GLint size = 0;
    ext.glBindBufferARB(GL_ARRAY_BUFFER_ARB, m.vertexBuffer);
    ext.glGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &size);
    // A vertex takes six floats of 4 bytes, three for the position and three for the normal: 24
    // bytes, or 72 for three vertices.
    EXPECT_EQ(size, 3 * 24);
    float data[18];
    const void* mapped = ext.glMapBufferARB(GL_ARRAY_BUFFER_ARB, GL_READ_ONLY_ARB);
    ASSERT_NE(mapped, nullptr);
    // The data is copied out before unmapping, because the mapped pointer is not valid afterwards.
    std::memcpy(data, mapped, sizeof data);
    ext.glUnmapBufferARB(GL_ARRAY_BUFFER_ARB);
    EXPECT_EQ(data[0], 1.0f);
    // The position (1, 2, 3) is stored as 1, 3, 2.
    EXPECT_EQ(data[1], 3.0f);
    EXPECT_EQ(data[2], 2.0f);
    EXPECT_EQ(data[9], 0.1f); // first normal, after the 3 x 3 positions
    EXPECT_EQ(data[10], 0.3f);
    EXPECT_EQ(data[11], 0.2f);

    ext.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, m.indexBuffer);
    ext.glGetBufferParameterivARB(GL_ELEMENT_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &size);
    // A face takes three unsigned indices of 4 bytes, so two faces need 24 bytes.
    EXPECT_EQ(size, 2 * 12);
    unsigned indices[6];
    mapped = ext.glMapBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, GL_READ_ONLY_ARB);
    ASSERT_NE(mapped, nullptr);
    std::memcpy(indices, mapped, sizeof indices);
    ext.glUnmapBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB);
    // The second face, 2 1 0, starts at index 3.
    EXPECT_EQ(indices[3], 2u);
    EXPECT_EQ(indices[5], 0u);
    ext.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    ext.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(MeshGl, MeshesWithoutFacesOrBuffersDrawNothing)
{
    Mesh unbuilt;
    fillLowerLeft(unbuilt);
    // The mesh has valid data and a loader, but build_buffers was never called, so render has
    // nothing to draw from.
    unbuilt.render();

    Mesh noFaces;
    printedBy([&] { noFaces.set_data({Vector(-1, 0, -1), Vector(1, 0, -1), Vector(-1, 0, 1)}, {}); });
    noFaces.glLoader = &ext;
    printedBy([&] { noFaces.build_buffers(); });
    noFaces.render();

    // Faces naming missing vertices are left out of the index buffer.
    Mesh badFace;
    fillLowerLeft(badFace);
    // The mesh has three vertices, so index 7 names none of them. Its sole face is left out and
    // the index buffer has nothing to draw.
    badFace.faces[0].index2 = 7;
    printedBy([&] { badFace.build_buffers(); });
    badFace.render();

    // The target was cleared once in SetUp, so a single count at the end covers all three meshes.
    EXPECT_EQ(litPixels(), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(MeshGl, RebuildClearAndDestructionDeleteTheBuffersTheMeshOwns)
{
    // The names are kept outside the inner block so that they can be checked after the meshes are
    // destroyed.
    GLuint firstVertex = 0, firstIndex = 0, secondVertex = 0;
    {
        Mesh m;
        fillLowerLeft(m);
        printedBy([&] { m.build_buffers(); });
        firstVertex = m.vertexBuffer;
        firstIndex = m.indexBuffer;
        ASSERT_TRUE(isBuffer(firstVertex));
        printedBy([&] { m.build_buffers(); });
        // This also relies on the rebuild getting new names, since a deleted name that was handed
        // out again would count as a buffer once more.
        EXPECT_FALSE(isBuffer(firstVertex));
        EXPECT_FALSE(isBuffer(firstIndex));
        secondVertex = m.vertexBuffer;
        ASSERT_TRUE(isBuffer(secondVertex));

        // A move hands the buffers over; the emptied source deletes nothing.
        Mesh moved(std::move(m));
        // If the source still held the names after the move, this call would delete buffers that
        // the new mesh draws from.
        m.clear();
        EXPECT_TRUE(isBuffer(secondVertex));
        moved.render();
        EXPECT_GT(redAt(2, 2), 200);
    }
    // The end of the block destroyed the moved mesh, which deletes the buffers it took over.
    EXPECT_FALSE(isBuffer(secondVertex));
}

TEST_F(MeshGl, SurfaceListBuildsLoadedAndAddedMeshesAndDeletesThemOnRemove)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tri.obj");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("v -1 -1 0\nv 0.9 -1 0\nv -1 0.9 0\nf 1 2 3\n");
    // Closing flushes the text to disk, so load sees the complete file.
    f.close();

    MeshListObject list;
    // Set before load and add, because both build the buffers of their mesh through it.
    list.glLoader = &ext;
    printedBy([&] {
        // A failed assertion here leaves just the lambda. The size check after it stops the test
        // before missing meshes are indexed.
        ASSERT_TRUE(list.load(path));
        Mesh& m = list.new_mesh();
        m.set_data({Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 0, 1)}, {{0, 1, 2}});
        list.add("added", Vector(0, 1, 0), 100, 50, 1.0f, 1.0f, 1);
    });
    ASSERT_EQ(list.meshes.size(), 2u);
    // The names are noted now, because removing the first entry shifts the second to index 0.
    const GLuint loaded = list.meshes[0].vertexBuffer;
    const GLuint added = list.meshes[1].vertexBuffer;
    EXPECT_EQ(list.meshes[0].buffersBuilt, 1);
    EXPECT_EQ(list.meshes[1].buffersBuilt, 1);
    EXPECT_TRUE(isBuffer(loaded));
    EXPECT_TRUE(isBuffer(added));

    // A plain OBJ is listed under its path, so the path is the name to remove.
    list.remove(path);
    EXPECT_FALSE(isBuffer(loaded));
    EXPECT_TRUE(isBuffer(list.meshes[0].vertexBuffer)); // moved up, still drawable
    EXPECT_EQ(list.meshes[0].vertexBuffer, added);
    list.clear();
    EXPECT_FALSE(isBuffer(added));
}
