// A view moved to another top-level window gets a new context from Qt: the
// renderer's targets, programs, textures and surface buffers must be
// released in the old context and made again in the new one, leaving Qt's
// own framebuffer alone.
#include "VolumeRenderer.h"

#include "ConsoleCapture.h"
#include "VolumeData.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Checks that the renderer's OpenGL objects follow the context they were made in. The first test
// reparents a live view between two windows, so that initializeGL and paintGL run again in a new
// context, and compares the two grabbed frames pixel by pixel. The second destroys a renderer
// while a different context is current, with objects of the same names in it, and asks each
// context which names survive. OpenGL names mean something only in the current context, so the
// order of makeCurrent, query and destruction calls matters throughout.
constexpr int ViewSize = 64;

// The target texture on the left half, a surface on the right half.
class View : public QOpenGLWidget
{
public:
    View()
    {
        volume.maxRes = 256;
        renderer.volume = &volume;
        renderer.framebufferSize = 32;
        renderer.framebufferSizeLod = 16;
        setFixedSize(ViewSize, ViewSize);
    }
    ~View() override
    {
        // The body runs before the members are destroyed, so the meshes are released here with the
        // view's own context current.
        makeCurrent();
        renderer.meshList.clear();
    }

    void initializeGL() override
    {
        // Qt calls this once for each context, so the output gathers the messages of both
        // initialisations for the final search for ERROR.
        output += printedBy([&] {
            renderer.initializeGL();
            // The mesh is added only the first time. After the move the same mesh is still listed,
            // and the frame shows it only if its buffers were made again.
            if (renderer.meshList.names.empty()) {
                Mesh& m = renderer.meshList.new_mesh();
                // The triangle lies in the plane y = 0, and the test expects it at pixel (36, 60),
                // about (0.14, -0.89) in window coordinates from -1 to 1. That point is covered
                // when mesh z is drawn as window y.
                m.set_data({Vector(0.1f, 0, -0.9f), Vector(0.9f, 0, -0.9f), Vector(0.1f, 0, 0.9f)}, {{0, 1, 2}});
                m.vertex_normals();
                renderer.meshList.add("surface", Vector(1, 1, 1), 100, 50, 1, 1, 0);
            }
        });
        // A QPointer turns null when its object is destroyed, which lets the test see that the old
        // context is gone.
        contexts.push_back(context());
        qtFramebuffers.push_back(defaultFramebufferObject());
    }

    void paintGL() override
    {
        // A QOpenGLWidget draws into a framebuffer object of its own, not framebuffer 0, so
        // unbinding the target has to return to this name.
        const GLuint qtFramebuffer = defaultFramebufferObject();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_LIGHTING);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();

        renderer.fboFull.bind();
        renderer.fboFull.attachTexture(renderer.textureName(TEX_TARGET_FULL));
        glViewport(0, 0, renderer.framebufferSize, renderer.framebufferSize);
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        renderer.fboFull.unbind();
        GLint bound = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        boundAfterTarget = GLuint(bound) == qtFramebuffer;

        // The target pass left a 32 pixel viewport, which would squeeze the rest of the picture
        // into a corner.
        glViewport(0, 0, ViewSize, ViewSize);
        glClearColor(0.0f, 0.0f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, renderer.textureName(TEX_TARGET_FULL));
        // With the default texture environment the colour multiplies the texels, so white keeps
        // the target's green exact.
        glColor3f(1, 1, 1);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(-0.9f, -0.9f);
        glTexCoord2f(1, 0);
        glVertex2f(-0.1f, -0.9f);
        glTexCoord2f(1, 1);
        glVertex2f(-0.1f, 0.9f);
        glTexCoord2f(0, 1);
        glVertex2f(-0.9f, 0.9f);
        glEnd();
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);

        renderer.surfaceProgram.use();
        renderer.meshList.meshes[0].render();
        renderer.surfaceProgram.unuse();
        // Adds at most one per frame, over the frames of both contexts.
        errors += glGetError() != GL_NO_ERROR;
    }

    VolumeData volume;
    VolumeRenderer renderer;
    std::string output;
    std::vector<QPointer<QOpenGLContext>> contexts;
    std::vector<GLuint> qtFramebuffers;
    bool boundAfterTarget = false;
    int errors = 0;
};

QRgb at(const QImage& image, int x, int y)
{
    // Drops the alpha byte so that colours compare as plain 0xRRGGBB.
    return image.pixel(x, y) & 0xffffff;
}

// Shows the window and returns the view's frame once it has one.
QImage frameIn(QWidget& window, View& view)
{
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    return view.grabFramebuffer();
}

} // namespace

TEST(RendererContextChange, AViewMovedToAnotherWindowDrawsTheSamePixelsInItsNewContext)
{
    auto first = std::make_unique<QWidget>();
    first->resize(ViewSize + 20, ViewSize + 20);
    auto* view = new View;
    view->setParent(first.get());
    const QImage before = frameIn(*first, *view);
    ASSERT_EQ(view->contexts.size(), 1u);
    ASSERT_EQ(before.size(), QSize(ViewSize, ViewSize));
    EXPECT_EQ(at(before, 16, 32), 0x00ff00u) << "the target texture";
    EXPECT_EQ(at(before, 60, 8), 0x000080u) << "the background";
    EXPECT_NE(at(before, 32 + 4, 60), 0x000080u) << "the surface";
    const GLuint oldTarget = view->renderer.fboFull.framebuffer;
    EXPECT_NE(oldTarget, 0u);

    QWidget second;
    second.resize(ViewSize + 20, ViewSize + 20);
    // The view must leave the first window before that window is reset, since a QWidget deletes
    // its children.
    view->setParent(&second);
    first.reset();
    const QImage after = frameIn(second, *view);

    ASSERT_EQ(view->contexts.size(), 2u) << "Qt made a new context";
    EXPECT_TRUE(view->contexts[0].isNull()) << "and destroyed the old one";
    EXPECT_EQ(view->errors, 0);
    EXPECT_TRUE(view->boundAfterTarget) << "the target returns to Qt's framebuffer";
    EXPECT_EQ(after, before);

    // Qt's framebuffer and every name of ours exist in the new context.
    view->makeCurrent();
    QOpenGLFunctions* f = view->context()->functions();
    EXPECT_TRUE(f->glIsFramebuffer(view->defaultFramebufferObject()));
    EXPECT_TRUE(f->glIsFramebuffer(view->renderer.fboFull.framebuffer));
    EXPECT_TRUE(f->glIsFramebuffer(view->renderer.fboLod.framebuffer));
    EXPECT_TRUE(f->glIsProgram(view->renderer.volumeProgram.program));
    for (int id : {int(TEX_TARGET_FULL), TEX_TARGET_FULL + 1, int(TEX_TARGET_LOD), TEX_TARGET_LOD + 1})
        EXPECT_TRUE(f->glIsTexture(view->renderer.textureName(id))) << id;
    EXPECT_TRUE(f->glIsBuffer(view->renderer.meshList.meshes[0].vertexBuffer));
    view->doneCurrent();
    EXPECT_EQ(view->output.find("ERROR"), std::string::npos) << view->output;
}

// Destroying the renderer while another context is current must not delete
// that context's names, and deletes its own in its own context.
TEST(RendererContextChange, DestructionDeletesNamesOnlyInTheirOwnContext)
{
    auto makeContext = [](QOpenGLContext& c, QOffscreenSurface& s) {
        s.setFormat(QSurfaceFormat::defaultFormat());
        s.create();
        c.setFormat(QSurfaceFormat::defaultFormat());
        return c.create() && c.makeCurrent(&s);
    };
    // Declared before the contexts, the surfaces are destroyed after them.
    QOffscreenSurface ownSurface, otherSurface;
    QOpenGLContext own, other;
    ASSERT_TRUE(makeContext(own, ownSurface));
    auto r = std::make_unique<VolumeRenderer>();
    printedBy([&] {
        r->initializeGL();
        Mesh& m = r->meshList.new_mesh();
        m.set_data({Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 0, 1)}, {{0, 1, 2}});
        r->meshList.add("surface", Vector(1, 1, 1), 100, 50, 1, 1, 0);
    });
    // The names are copied now because the renderer is gone when they are checked.
    const GLuint target = r->fboFull.framebuffer;
    const GLuint texture = r->textureName(TEX_TARGET_FULL);
    const GLuint program = r->surfaceProgram.program;
    const GLuint buffer = r->meshList.meshes[0].vertexBuffer;
    QOpenGLFunctions* ownGl = own.functions();
    ASSERT_TRUE(ownGl->glIsTexture(texture));
    ASSERT_TRUE(ownGl->glIsProgram(program));
    own.doneCurrent();

    // The other context holds objects of the same names.
    ASSERT_TRUE(makeContext(other, otherSurface));
    QOpenGLFunctions* f = other.functions();
    // Each vector's length is the name itself: for texture 7, seven names are generated, and 1 to
    // 7 include it if the context counts up from 1. The assertions below confirm that the names
    // really coincide.
    std::vector<GLuint> textures(texture), framebuffers(target), buffers(buffer), programs;
    f->glGenTextures(GLsizei(textures.size()), textures.data());
    // A generated name becomes an object only when first bound; until then glIsTexture returns
    // false. Framebuffers and buffers behave alike.
    for (GLuint t : textures)
        f->glBindTexture(GL_TEXTURE_2D, t);
    f->glBindTexture(GL_TEXTURE_2D, 0);
    f->glGenFramebuffers(GLsizei(framebuffers.size()), framebuffers.data());
    for (GLuint fb : framebuffers)
        f->glBindFramebuffer(GL_FRAMEBUFFER, fb);
    f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    f->glGenBuffers(GLsizei(buffers.size()), buffers.data());
    for (GLuint b : buffers)
        f->glBindBuffer(GL_ARRAY_BUFFER, b);
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Programs exist as soon as they are created, so none needs binding; the loop stops once the
    // newest name reaches the renderer's.
    while (programs.empty() || programs.back() < program)
        programs.push_back(f->glCreateProgram());
    ASSERT_TRUE(f->glIsTexture(texture));
    ASSERT_TRUE(f->glIsFramebuffer(target));
    ASSERT_TRUE(f->glIsBuffer(buffer));
    ASSERT_TRUE(f->glIsProgram(program));

    // The other context is current here, so a delete issued without switching would hit its
    // objects of the same names.
    r.reset();

    EXPECT_EQ(QOpenGLContext::currentContext(), &other) << "the current context is restored";
    EXPECT_TRUE(f->glIsTexture(texture));
    EXPECT_TRUE(f->glIsFramebuffer(target));
    EXPECT_TRUE(f->glIsBuffer(buffer));
    EXPECT_TRUE(f->glIsProgram(program));
    other.doneCurrent();

    // The old names can be queried only with their own context current again.
    ASSERT_TRUE(own.makeCurrent(&ownSurface));
    EXPECT_FALSE(ownGl->glIsTexture(texture)) << "deleted in their own context";
    EXPECT_FALSE(ownGl->glIsFramebuffer(target));
    EXPECT_FALSE(ownGl->glIsBuffer(buffer));
    EXPECT_FALSE(ownGl->glIsProgram(program));
    own.doneCurrent();
}
