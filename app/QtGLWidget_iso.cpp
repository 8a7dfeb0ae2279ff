// The 3D view's iso-surface slots: extraction into the renderer's surface
// list, queries and changes by name for the iso-surface editor, the surface
// files, and the crop of the volume against a surface. The arithmetic is
// IsoSurface's and SurfaceCrop's; here the smoothing levels, the surface
// scale, the dialogues and the redraws.
#include "QtGLWidget.h"

#include "Feedback.h"
#include "FileDialogue.h"
#include "SurfaceCrop.h"

#include <algorithm>
#include <cstdio>

namespace {

struct Smoothing
{
    float size, sigma;
};

// The editor's smoothing levels as kernel size and sigma.
Smoothing smoothingOf(int level)
{
    // Level 0 and unlisted levels share {1, 1}. For level 0 extractSurface() never uses the pair,
    // but it is still stored with the surface, and its size of 1 is what tells
    // isosurface_get_slot() that none of the four listed levels was chosen.
    switch (level) {
    case 25: return {3.0f, 0.5f};
    case 50: return {3.0f, 1.5f};
    case 75: return {3.0f, 2.5f};
    case 100: return {3.0f, 3.5f};
    default: return {1.0f, 1.0f};
    }
}

// The scale that gives an extracted mesh (equal ranges on all axes) the
// volume's proportions: columns, slices, rows.
Vector surfaceScale(const VolumeData& v)
{
    const float w = float(v.width), h = float(v.height), d = float(v.depth);
    // Dividing by the largest dimension and the largest spacing keeps each factor at 1 or below.
    // For 512 x 512 x 100 voxels with spacing 1, 1, 2 the result is (0.5, 0.195, 0.5): 512/512 *
    // 1/2 for columns and rows, 100/512 * 2/2 for slices.
    const float big = std::max({w, h, d});
    const float m = std::max({v.spacing.x, v.spacing.y, v.spacing.z});
    return Vector(w / big * v.spacing.x / m, d / big * v.spacing.z / m, h / big * v.spacing.y / m);
}

} // namespace

// Fills the mesh through the shared isoSurface member, which keeps pointing at the mesh and the
// volume afterwards. Both callers therefore call isoSurface.reset() once they are done with the
// result.
void QtGLWidget::extractSurface(Mesh& mesh, int quality, int value, int smooth, bool* channels)
{
    const Smoothing s = smoothingOf(smooth);
    isoSurface.mesh = &mesh;
    isoSurface.volume = &volumeData;
    const unsigned char* lut = &renderer.alphaLUT[0][0];
    // The test is on the level, not on the kernel: an unlisted non-zero level still goes through
    // computeSmoothed(), with size 1 and sigma 1.
    if (smooth == 0)
        isoSurface.compute(channels, quality, value, lut);
    else
        isoSurface.computeSmoothed(channels, quality, value, lut, s.size, s.sigma);
    mesh.scale(surfaceScale(volumeData));
}

void QtGLWidget::isosurface_new_slot(QString name, int quality, int value, int smooth, Vector col, bool* channels,
                                     int clpstate)
{
    const Smoothing s = smoothingOf(smooth);
    std::printf("smooth: %f\n", double(smooth));
    std::printf("size: %f\n", double(s.size));
    std::printf("sigma: %f\n", double(s.sigma));
    std::fflush(stdout);
    // The list hands out the mesh first and it is extracted and scaled in place; add() then
    // supplies the name, colour and settings.
    extractSurface(renderer.meshList.new_mesh(), quality, value, smooth, channels);
    // Event processing under the dialogue may have made another context
    // current; the buffers belong to the view's.
    if (glReady())
        makeCurrent();
    renderer.meshList.add(name, col, quality, value, s.size, s.sigma, clpstate);
    isoSurface.reset();
    redraw_event();
}

void QtGLWidget::isosurface_get_slot(QString name, int* quality, int* value, int* smooth, Vector* col, int* nv,
                                     int* nf, int* clpstate)
{
    // The list stores kernel size and sigma rather than the editor's level, so the level is worked
    // back from them: size 3 with sigma 1.5 gives 50. The exact float comparisons hold because
    // these values have exact binary forms. With any other pair *smooth is left untouched, so the
    // caller's initial value stands.
    float size = 0.0f, sigma = 0.0f;
    renderer.meshList.get(name, quality, value, &size, &sigma, col, nv, nf, clpstate);
    if (size == 3.0f && smooth) {
        if (sigma == 0.5f)
            *smooth = 25;
        else if (sigma == 1.5f)
            *smooth = 50;
        else if (sigma == 2.5f)
            *smooth = 75;
        else if (sigma == 3.5f)
            *smooth = 100;
    }
    redraw_event();
}

void QtGLWidget::isosurface_del_slot(QString name)
{
    if (glReady())
        makeCurrent();
    renderer.meshList.remove(name);
    redraw_event();
}

void QtGLWidget::isosurface_update_slot(QString oldname, QString name, int quality, int value, int smooth,
                                        Vector col, bool* channels, int clpst)
{
    const Smoothing s = smoothingOf(smooth);
    // An index other than -1 selects the mesh to extract again; on -1 the slot only redraws.
    const int i = renderer.meshList.update(oldname, name, quality, value, s.size, s.sigma, col, clpst);
    if (i != -1) {
        std::printf("update2!!\n");
        std::fflush(stdout);
        if (glReady())
            makeCurrent();
        Mesh& mesh = renderer.meshList.meshes[std::size_t(i)];
        mesh.clear();
        extractSurface(mesh, quality, value, smooth, channels);
        // Made current a second time because the extraction ran in between, and build_buffers()
        // below needs the view's context.
        if (glReady())
            makeCurrent();
        // The mesh takes the list's loader before its buffers are built; without a loader it keeps
        // only the extracted geometry.
        mesh.glLoader = renderer.meshList.glLoader;
        if (mesh.glLoader)
            mesh.build_buffers();
        isoSurface.reset();
    }
    redraw_event();
}

void QtGLWidget::isosurface_load_slot(QString fn)
{
    std::printf("isosurface_load_slot\n");
    std::fflush(stdout);
    auto progress = Feedback::startProgress(QStringLiteral("Loading OBJ file..."), 2, -1, this);
    progress->setValue(1);
    if (glReady())
        makeCurrent();
    // Growth of the name list is the sign that a surface was loaded. The editor is told about the
    // last entry only in that case, while the progress reaches its end either way.
    const std::size_t before = renderer.meshList.names.size();
    renderer.meshList.load(fn);
    if (renderer.meshList.names.size() > before) {
        const std::size_t i = renderer.meshList.names.size() - 1;
        emit isosurface_addnew_signal(renderer.meshList.names[i], renderer.meshList.colours[i]);
    }
    progress->setValue(2);
}

void QtGLWidget::isosurface_save_slot()
{
    std::printf("isosurface_save_slot\n");
    std::fflush(stdout);
    QString dir = FileDialogue::getExistingDirectory(this, QStringLiteral("Please pick a save directory."),
                                                     currentWorkingDir);
    if (dir.isEmpty())
        return;
    dir += QLatin1Char('/');
    const int failures = renderer.meshList.save(dir); // each failure was shown
    if (failures > 0) {
        std::printf("%d surface(s) not saved [isosurface_save_slot(), QtGLWidget_iso.cpp]\n", failures);
        std::fflush(stdout);
    }
}

void QtGLWidget::isosurface_crop_slot(int selected)
{
    std::printf("selected: %d\n", selected);
    std::fflush(stdout);
    MeshListObject& list = renderer.meshList;
    // The index comes from the editor and is checked against both lists, since names and meshes
    // are separate containers.
    if (!volumeData.voxels || selected < 0 || std::size_t(selected) >= list.names.size() ||
        std::size_t(selected) >= list.meshes.size())
        return;
    Mesh& mesh = list.meshes[std::size_t(selected)];
    // Face planes are recomputed from the current vertices before the crop uses the mesh. The
    // counts are capped by the real container sizes, and a face with an index out of range keeps
    // the plane it had.
    for (int t = 0; t < std::min<int>(mesh.numfaces, int(mesh.faces.size())); ++t) {
        Triangle& f = mesh.faces[std::size_t(t)];
        const int n = std::min<int>(mesh.numverts, int(mesh.vertices.size()));
        if (f.index0 >= 0 && f.index0 < n && f.index1 >= 0 && f.index1 < n && f.index2 >= 0 && f.index2 < n)
            f.plane.planeNormal(mesh.vertices[std::size_t(f.index0)], mesh.vertices[std::size_t(f.index1)],
                                mesh.vertices[std::size_t(f.index2)]);
    }
    {
        auto progress =
            Feedback::startProgress(QStringLiteral("Cropping the Volume Data..."), volumeData.depth, 10, this);
        // The frame is built from the same surfaceScale() that extractSurface() applied to the
        // mesh, so voxels and surface are compared in the same proportions. The callback reports
        // the slice and returns false once the user cancels.
        SurfaceCrop::crop(volumeData, mesh, SurfaceCrop::frameOf(volumeData, surfaceScale(volumeData)),
                          renderer.clipRed == 1, renderer.clipGreen == 1, renderer.clipBlue == 1, [&](int z) {
                              progress->setValue(z);
                              return !progress->wasCanceled();
                          });
        progress->setValue(volumeData.depth);
    }
    // Runs after a cancel too, so the textures and slice views are reloaded from whatever the
    // voxels now hold.
    afterVoxelEdit();
}
