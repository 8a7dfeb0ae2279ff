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
// With --peer-frames=F it instead times each frame on its own for
// bench/peers/run_vtk_peer.sh (see peerMain). --slab-samples=K and
// --slab-samples-lit=K set the renderer's slabSamples and slabSamplesLit
// (1: one polygon per slice), --peer-rows=PREFIX
// keeps the rows whose name starts with it.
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

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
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

// The renderer set up for one kind of frame; slices 0 means the quality's own
// count. Ends with a warm-up frame (shader variants, table upload).
void prepare(VolumeRenderer& r, int mode, int blend, int lighting, bool lod, int slices = 0)
{
    r.renderMode = mode;
    r.blendMode = blend;
    std::fflush(stdout);
    if (r.lightingState != (lighting == LIGHTING_NONE ? 2 : 4))
        r.setLightingModel(lighting);
    buildTextures(r);
    // What the view does while dragging: the smaller target, fewer slices.
    r.setLOD(lod ? 1 : 0);
    r.updatePostprocess();
    r.numSlices = slices > 0 ? slices : lod ? r.numSlicesLod : r.numSlicesFull;
    r.render(0);
}

// Args: render mode, blend mode, lighting model, level of detail.
void BM_Frame(benchmark::State& state)
{
    VolumeRenderer& r = *scene->r;
    prepare(r, int(state.range(0)), int(state.range(1)), int(state.range(2)), state.range(3) != 0);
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

struct Row {
    int mode, blend, lighting;
};
const Row rows[] = {{RENDER_3D, BLEND_ALPHA, LIGHTING_NONE},       {RENDER_3D, BLEND_MIP, LIGHTING_NONE},
                    {RENDER_3D, BLEND_ALPHA, LIGHTING_BLINN_PHONG}, {RENDER_3D, BLEND_MIP, LIGHTING_BLINN_PHONG},
                    {RENDER_3D_SECTIONS, BLEND_ALPHA, LIGHTING_NONE}, {RENDER_3D_SECTIONS, BLEND_MIP, LIGHTING_NONE},
                    {RENDER_2D, BLEND_ALPHA, LIGHTING_NONE},       {RENDER_2D, BLEND_MIP, LIGHTING_NONE},
                    {RENDER_2D_TRILINEAR, BLEND_ALPHA, LIGHTING_NONE}, {RENDER_2D_TRILINEAR, BLEND_MIP, LIGHTING_NONE},
                    {RENDER_BRICKS, BLEND_ALPHA, LIGHTING_NONE},   {RENDER_BRICKS, BLEND_MIP, LIGHTING_NONE}};

std::string rowName(const Row& row)
{
    return std::string(modeNames[row.mode]) + (row.blend == BLEND_MIP ? "/MIP" : "/alpha")
        + (row.lighting == LIGHTING_NONE ? "/NOLIGHT" : "/BLING-PHONG");
}

// The frame in the target as a binary PPM, rows from the top.
bool writePicture(const std::string& path)
{
    scene->window->bind();
    std::vector<unsigned char> rgb(512 * 512 * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 512, 512, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fprintf(f, "P6\n512 512\n255\n") > 0;
    for (int y = 511; y >= 0 && ok; --y)
        ok = std::fwrite(rgb.data() + size_t(y) * 512 * 3, 1, 512 * 3, f) == 512 * 3;
    return std::fclose(f) == 0 && ok;
}

// For bench/peers/run_vtk_peer.sh: the 3D-texture and 2D-stack rows at 256
// and 512 slices (sample spacings of 1 and 0.5 voxels), the 3D rows also at
// level of detail, each frame timed on its own and printed as
// "frame ours NAME SPACING MS", spacing "lod" for level of detail. With a
// folder, each picture is written once after its frames as
// ours_NAME_SPACING.ppm ('/' as '-'), with the 3D-texture frame of four times
// the slices as its reference ours_ref_BLEND-LIGHTING_SPACING.ppm.
int peerMain(int frames, const std::string& shots, const std::string& only)
{
    VolumeRenderer& r = *scene->r;
    auto file = [&](std::string name) {
        for (char& c : name)
            if (c == '/')
                c = '-';
        return shots + "/" + name + ".ppm";
    };
    auto spacing = [](int slices) { return std::to_string(edge / double(slices)).substr(0, 4); };
    int failed = 0;
    for (const Row& row : rows) {
        if (row.mode != RENDER_3D && row.mode != RENDER_2D && row.mode != RENDER_2D_TRILINEAR)
            continue;
        if (row.blend == BLEND_MIP && row.lighting != LIGHTING_NONE)
            continue;
        const std::string name = rowName(row);
        if (name.rfind(only, 0) != 0)
            continue;
        for (int slices : {256, 512, 0}) {
            if (slices == 0 && row.mode != RENDER_3D)
                continue;
            prepare(r, row.mode, row.blend, row.lighting, slices == 0, slices);
            const std::string at = slices ? spacing(slices) : "lod";
            for (int i = 0; i < frames; ++i) {
                const auto t0 = std::chrono::steady_clock::now();
                r.render(0); // ends with glFinish
                const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - t0;
                std::printf("frame ours %s %s %.3f\n", name.c_str(), at.c_str(), ms.count());
            }
            std::fflush(stdout);
            if (!shots.empty() && slices) {
                failed += !writePicture(file("ours_" + name + "_" + at));
                if (row.mode == RENDER_3D) {
                    prepare(r, RENDER_3D, row.blend, row.lighting, false, 4 * slices);
                    const std::string kind = name.substr(name.find('/') + 1);
                    failed += !writePicture(file("ours_ref_" + kind + "_" + at));
                }
            }
            r.setLOD(0);
        }
    }
    if (failed)
        std::fprintf(stderr, "%d pictures could not be written to %s\n", failed, shots.c_str());
    return failed ? 1 : 0;
}

void registerAll()
{
    for (const Row& row : rows)
        for (int lod = 0; lod <= 1; ++lod) {
            std::string name = "Frame/" + rowName(row) + (lod ? "/lod" : "/full");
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
    int peerFrames = 0;
    std::string shots, only;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--peer-frames=", 0) == 0)
            peerFrames = std::atoi(a.c_str() + 14);
        else if (a.rfind("--shots=", 0) == 0)
            shots = a.substr(8);
        else if (a.rfind("--peer-rows=", 0) == 0)
            only = a.substr(12);
        else if (a.rfind("--slab-samples=", 0) == 0)
            s.r->slabSamples = std::atoi(a.c_str() + 15);
        else if (a.rfind("--slab-samples-lit=", 0) == 0)
            s.r->slabSamplesLit = std::atoi(a.c_str() + 19);
    }
    if (peerFrames > 0) {
        const int rc = peerMain(peerFrames, shots, only);
        scene = nullptr;
        return rc;
    }
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    scene = nullptr;
    return 0;
}
