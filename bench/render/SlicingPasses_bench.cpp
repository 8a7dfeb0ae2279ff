// Milliseconds per whole frame (render(), which ends with glFinish) of a
// 256^3 volume in a 512 x 512 view, per render mode, compositing, lighting
// and quality (full: numSlicesFull 512 into a 512 x 512 target; level of
// detail: numSlicesLod 128 into 256 x 256), post-processing on. The same volume and view are drawn by the peer script
// bench/peers/vtk_raycast.py for comparison.
//
// Run under Xvfb: xvfb-run -a -s "-screen 0 1280x1024x24" env
// LIBGL_ALWAYS_SOFTWARE=1 ./bench_render_SlicingPasses_bench (from the source
// folder, which holds Shaders/). The "probe" rows draw the same slices with
// a shader that only samples the volume once: the floor of slicing itself.
#include "GL_SurfaceFormat.h"
#include "VolumeRenderer.h"

#include "SliceGeometry.h"
#include "VolumeData.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QSurfaceFormat>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const int edge = 256;

// The benchmark volume: a soft ball with a banded texture, grey. The peer
// script builds the same values.
unsigned char voxelValue(int x, int y, int z)
{
    const double c = (edge - 1) * 0.5;
    const double r = std::sqrt((x - c) * (x - c) + (y - c) * (y - c) + (z - c) * (z - c));
    const double ball = std::fmax(0.0, 1.0 - r / 120.0);
    const double bands = 0.75 + 0.25 * std::sin(x / 7.0) * std::sin(y / 9.0) * std::sin(z / 11.0);
    return (unsigned char)std::lround(255.0 * ball * bands);
}

struct Scene {
    QOffscreenSurface surface;
    QOpenGLContext context;
    std::unique_ptr<QOpenGLFramebufferObject> window;
    VolumeData volume;
    std::unique_ptr<VolumeRenderer> r;
    bool ok = false;

    Scene()
    {
        surface.setFormat(QSurfaceFormat::defaultFormat());
        surface.create();
        context.setFormat(QSurfaceFormat::defaultFormat());
        if (!context.create() || !context.makeCurrent(&surface))
            return;
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::Depth);
        window = std::make_unique<QOpenGLFramebufferObject>(512, 512, format);
        window->bind();
        fill();
        r = std::make_unique<VolumeRenderer>();
        r->volume = &volume;
        std::fflush(stdout);
        r->initializeGL();
        r->userBackground = QColor(0, 0, 0);
        r->volumeVisible = 1;
        r->setRotation(20.0f, 30.0f, 0.0f);
        ok = true;
    }

    void fill()
    {
        volume.width = volume.height = volume.depth = edge;
        volume.sourceWidth = volume.sourceHeight = volume.sourceDepth = edge;
        volume.maxRes = edge;
        volume.greyscale = 1;
        volume.hasR = volume.hasG = volume.hasB = 1;
        unsigned char* v = VolumeData::allocateBuffer(VolumeData::voxelBytes(edge, edge, edge));
        for (int z = 0; z < edge; ++z)
            for (int y = 0; y < edge; ++y)
                for (int x = 0; x < edge; ++x) {
                    const unsigned char g = voxelValue(x, y, z);
                    unsigned char* p = v + size_t(volume.index(x, y, z)) * 3;
                    p[0] = p[1] = p[2] = g;
                }
        volume.replaceVoxels(v);
    }
};

Scene* scene = nullptr;

// Textures of the mode, built once per kind of texture outside the timing.
int builtFor = -1;

void buildTextures(VolumeRenderer& r)
{
    const int kind = (r.renderMode == RENDER_2D || r.renderMode == RENDER_2D_TRILINEAR) ? 1
        : r.renderMode == RENDER_BRICKS                                              ? 3
                                                                                      : 2;
    if (builtFor == kind)
        return;
    builtFor = kind;
    std::fflush(stdout);
    r.loadTextures();
    r.framebufferSize = 512;
    r.framebufferSizeLod = 256;
    r.createFramebufferTextures();
    r.resize(512, 512);
}

// Args: render mode, blend mode, lighting model, level of detail.
void BM_Frame(benchmark::State& state)
{
    VolumeRenderer& r = *scene->r;
    r.renderMode = int(state.range(0));
    r.blendMode = int(state.range(1));
    const int lighting = int(state.range(2));
    const bool lod = state.range(3) != 0;
    std::fflush(stdout);
    if (r.lightingState != (lighting == LIGHTING_NONE ? 2 : 4))
        r.setLightingModel(lighting);
    buildTextures(r);
    // What the view does while dragging: the smaller target, fewer slices.
    r.setLOD(lod ? 1 : 0);
    r.updatePostprocess();
    r.numSlices = lod ? r.numSlicesLod : r.numSlicesFull;
    r.render(0); // warm-up: shader variants, table upload
    for (auto _ : state)
        r.render(0); // ends with glFinish
    r.setLOD(0);
}

// The floor of the 3D pass: the same clipped slices, blended, with a program
// that samples the volume once (kind 1) or only writes a constant (kind 0).
void BM_Probe(benchmark::State& state)
{
    VolumeRenderer& r = *scene->r;
    const int kind = int(state.range(0));
    const bool lod = state.range(1) != 0;
    r.renderMode = RENDER_3D;
    buildTextures(r);
    static GL_ShaderObj programs[2];
    GL_ShaderObj& program = programs[kind];
    if (!program.program) {
        program.ext = &r.glExt;
        const char* vert = "#version 120\nvoid main(){gl_TexCoord[0]=gl_TextureMatrix[0]*gl_MultiTexCoord0;"
                           "gl_Position=ftransform();}";
        const char* frag[2] = {"#version 120\nvoid main(){gl_FragColor=vec4(0.5,0.5,0.5,0.02);}",
                               "#version 120\nuniform sampler3D v;void main(){float a=texture3D(v,"
                               "gl_TexCoord[0].stp).r;gl_FragColor=vec4(a,a,a,a*0.1);}"};
        program.install(vert, frag[kind]);
    }
    const int n = lod ? 128 : 512;
    const int size = lod ? 256 : 512;
    auto frame = [&] {
        glViewport(0, 0, size, size);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-edge, edge, -edge, edge, -1024, 1024);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        r.numSlices = n;
        r.setTextureMatrix3D();
        float t[16];
        glGetFloatv(GL_TEXTURE_MATRIX, t);
        glEnable(GL_BLEND);
        r.setBlendMode(BLEND_ALPHA);
        glBindTexture(GL_TEXTURE_3D, r.textureName(TEX_VOLUME_R));
        program.use();
        const SliceGeometry::SliceClipper clipper(t, edge);
        float poly[18];
        for (const auto& s : SliceGeometry::viewAlignedSlices(n, edge)) {
            const int k = clipper.clip(s.z, poly);
            if (!k)
                continue;
            glBegin(GL_POLYGON);
            for (int i = 0; i < k; ++i) {
                glTexCoord3f(0.5f + poly[3 * i] / edge, 0.5f + poly[3 * i + 1] / edge, s.r);
                glVertex3fv(poly + 3 * i);
            }
            glEnd();
        }
        program.unuse();
        glDisable(GL_BLEND);
        glFinish();
    };
    frame();
    for (auto _ : state)
        frame();
}

const char* const modeNames[] = {"", "2D", "3D", "3Dsingle", "bricks", "2Dtrilinear"};

void registerAll()
{
    struct Row {
        int mode, blend, lighting;
    } rows[] = {{RENDER_3D, BLEND_ALPHA, LIGHTING_NONE},       {RENDER_3D, BLEND_MIP, LIGHTING_NONE},
                {RENDER_3D, BLEND_ALPHA, LIGHTING_BLINN_PHONG}, {RENDER_3D, BLEND_MIP, LIGHTING_BLINN_PHONG},
                {RENDER_3D_SECTIONS, BLEND_ALPHA, LIGHTING_NONE}, {RENDER_3D_SECTIONS, BLEND_MIP, LIGHTING_NONE},
                {RENDER_2D, BLEND_ALPHA, LIGHTING_NONE},       {RENDER_2D, BLEND_MIP, LIGHTING_NONE},
                {RENDER_2D_TRILINEAR, BLEND_ALPHA, LIGHTING_NONE}, {RENDER_2D_TRILINEAR, BLEND_MIP, LIGHTING_NONE},
                {RENDER_BRICKS, BLEND_ALPHA, LIGHTING_NONE},   {RENDER_BRICKS, BLEND_MIP, LIGHTING_NONE}};
    for (const Row& row : rows)
        for (int lod = 0; lod <= 1; ++lod) {
            std::string name = std::string("Frame/") + modeNames[row.mode] + (row.blend == BLEND_MIP ? "/MIP" : "/alpha")
                + (row.lighting == LIGHTING_NONE ? "/NOLIGHT" : "/BLING-PHONG") + (lod ? "/lod" : "/full");
            benchmark::RegisterBenchmark(name.c_str(), BM_Frame)
                ->Args({row.mode, row.blend, row.lighting, lod})
                ->Unit(benchmark::kMillisecond)
                ->MinTime(1.0);
        }
    for (int kind = 0; kind <= 1; ++kind)
        for (int lod = 0; lod <= 1; ++lod)
            benchmark::RegisterBenchmark((std::string("Probe/3D/alpha/") + (kind ? "onesample" : "flat")
                                          + (lod ? "/lod" : "/full")).c_str(), BM_Probe)
                ->Args({kind, lod})
                ->Unit(benchmark::kMillisecond)
                ->MinTime(1.0);
}

} // namespace

int main(int argc, char** argv)
{
    GL_setDefaultSurfaceFormat();
    QGuiApplication app(argc, argv);
    Scene s;
    if (!s.ok) {
        std::fprintf(stderr, "no OpenGL context\n");
        return 1;
    }
    scene = &s;
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    scene = nullptr;
    return 0;
}
