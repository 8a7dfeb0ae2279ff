// The 3D view's iso-surface slots under Xvfb: new, get, update, delete,
// save and load through the view, the surface scale, and the crop against
// a ball, which keeps exactly the voxels inside the surface.
#include "QtGLWidget.h"

#include "ConsoleCapture.h"
#include "FileDialogue.h"
#include "RecordingFeedback.h"
#include "RecordingRendererCalls.h"
#include "ShownView.h"
#include "SyntheticVolume.h"
#include "ViewTestUtil.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace ViewTest;

namespace {

// The tests run on a shown view that holds a synthetic ball, call the view's iso-surface slots
// directly and then read the results from the renderer's mesh list, the voxels and the recorders.
// SetUp has to succeed first, because view is empty until showView fills it. newSurface adds a
// surface through the real slot, so that later get, update, save and crop calls find one in
// list(). The recorders are reset or cleared before a step whose own calls matter.
class IsoSlots : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The load test reads a Vector out of a QSignalSpy, which needs the type registered with
        // Qt's meta-type system.
        registerVectorMetaTypes();
        ASSERT_TRUE(showView(view, 120, 100, &rec));
        // An identity table: sample s maps to s in each channel, so an iso value can be compared
        // with the raw samples.
        for (int v = 0; v < 256; ++v)
            for (int c = 0; c < 3; ++c)
                view->renderer.alphaLUT[v][c] = (unsigned char)v;
        ball(40, 36, 32, 11.0);
        // Drops the calls made while the view was being shown, so frames recorded later come from
        // the test itself.
        rec.reset();
    }
    // The save test installs a lambda that refers to its local variables. Those are gone once the
    // test body ends, so the provider is replaced here.
    void TearDown() override { FileDialogue::install({}); }

    // A ball in the red channel (even samples, 128 + 16 per voxel inside
    // radius r) in a volume whose green and blue are full, so no voxel is
    // empty.
    void ball(int w, int h, int d, double r)
    {
        fillVolume(view->volumeData, w, h, d, false, [&](int x, int y, int z) {
            const double dx = x - w * 0.5, dy = y - h * 0.5, dz = z - d * 0.5;
            // Worked for r = 11: at distance 11 v is 64 and the sample 128; at distance 10 v is 72
            // and the sample 144; at the centre 64 + 88 = 152 is clamped to 127, giving 254.
            // Doubling a value of at most 127 keeps the sample even and within a byte.
            const int v = std::clamp(int(std::lround(64.0 + 8.0 * (r - std::sqrt(dx * dx + dy * dy + dz * dz)))), 0, 127);
            return std::array<unsigned char, 3>{(unsigned char)(2 * v), 255, 255};
        });
    }
    MeshListObject& list() { return view->renderer.meshList; }
    // The default iso value 129 is odd while the ball's samples are even, so no sample equals it
    // and a voxel is plainly inside or outside.
    void newSurface(const QString& name, int smooth, int value = 129, int quality = 100)
    {
        printedBy([&] { view->isosurface_new_slot(name, quality, value, smooth, colour, red, 1); });
    }

    // Selects the channel that holds the ball; the other two are constant and have no surface to
    // extract.
    bool red[3] = {true, false, false};
    // These components are exact in binary floating point, so the tests may compare colours with
    // ==.
    Vector colour{0.25f, 0.5f, 0.75f, 1.0f};
    RecordingFeedback feedback;
    // Declared before view and so destroyed after it, because the view is shown with a pointer to
    // this recorder.
    RecordingRendererCalls rec;
    std::unique_ptr<QtGLWidget> view;
};

} // namespace

TEST_F(IsoSlots, NewGetUpdateAndDeleteWorkOnTheSurfaceList)
{
    // Called directly rather than through newSurface because the printed text is checked: level 50
    // stands for a filter size of 3 and a sigma of 1.5.
    const std::string out = printedBy([&] { view->isosurface_new_slot("Cell1", 100, 129, 50, colour, red, 1); });
    EXPECT_NE(out.find("smooth: 50.000000\nsize: 3.000000\nsigma: 1.500000\n"), std::string::npos) << out;
    ASSERT_EQ(list().names.size(), 1u);
    ASSERT_EQ(list().meshes.size(), 1u);
    EXPECT_EQ(list().smoothSize[0], 3.0f);
    EXPECT_EQ(list().smoothSigma[0], 1.5f);
    EXPECT_GT(list().meshes[0].numfaces, 0);
    EXPECT_EQ(list().meshes[0].buffersBuilt, 1);
    // The working pointers to the mesh, the volume and the table must not stay set once the
    // extraction is over.
    EXPECT_EQ(view->isoSurface.mesh, nullptr);
    EXPECT_EQ(view->isoSurface.volume, nullptr);
    EXPECT_EQ(view->isoSurface.lut, nullptr);
    EXPECT_FALSE(rec.frames().isEmpty()); // redrawn

    // smooth starts at -1, which is none of the levels used here, so a value that get leaves alone
    // can be recognised.
    int quality = 0, value = 0, smooth = -1, nv = 0, nf = 0, clip = 0;
    Vector col;
    printedBy([&] { view->isosurface_get_slot("Cell1", &quality, &value, &smooth, &col, &nv, &nf, &clip); });
    EXPECT_EQ(quality, 100);
    EXPECT_EQ(value, 129);
    EXPECT_EQ(smooth, 50);
    EXPECT_TRUE(col == colour);
    EXPECT_EQ(nv, list().meshes[0].numverts);
    EXPECT_EQ(nf, list().meshes[0].numfaces);
    EXPECT_EQ(clip, 1);

    // Level 0 and levels off the table store no smoothing; get then leaves
    // the caller's level alone.
    for (int level : {0, 10}) {
        const QString name = QStringLiteral("Plain%1").arg(level);
        newSurface(name, level);
        smooth = -1;
        printedBy([&] { view->isosurface_get_slot(name, &quality, &value, &smooth, &col, &nv, &nf, &clip); });
        EXPECT_EQ(smooth, -1) << level;
        EXPECT_EQ(list().smoothSize.back(), 1.0f);
        EXPECT_EQ(list().smoothSigma.back(), 1.0f);
    }
    EXPECT_EQ(list().meshes[1].numfaces, list().meshes[2].numfaces); // both unsmoothed

    // A new colour re-extracts nothing; a new iso value re-extracts in place.
    const int facesBefore = list().meshes[0].numfaces;
    // Just the colour and the clip flag differ from the stored surface. The text update2!! is
    // printed on the path that extracts again, so its absence shows that the mesh was kept.
    std::string updated =
        printedBy([&] { view->isosurface_update_slot("Cell1", "Cell1", 100, 129, 50, Vector(1.0f, 0, 0), red, 0); });
    EXPECT_EQ(updated.find("update2!!"), std::string::npos);
    EXPECT_TRUE(list().colours[0] == Vector(1.0f, 0, 0));
    EXPECT_EQ(list().clip[0], 0);
    // Renames the surface and lowers its iso value in one call. Samples fall by 16 per voxel, so
    // before smoothing the surface moves from radius 10.9 at 129 to about 12.7 at 101.
    updated = printedBy([&] { view->isosurface_update_slot("Cell1", "Big", 100, 101, 50, colour, red, 1); });
    EXPECT_NE(updated.find("update2!!"), std::string::npos);
    EXPECT_EQ(list().names[0], QStringLiteral("Big"));
    EXPECT_GT(list().meshes[0].numfaces, facesBefore); // a lower iso value: a larger ball
    EXPECT_EQ(list().meshes[0].buffersBuilt, 1);

    // Deletes from the middle of the list; the entries on either side keep their order.
    view->isosurface_del_slot("Plain0");
    ASSERT_EQ(list().names.size(), 2u);
    EXPECT_EQ(list().names[0], QStringLiteral("Big"));
    EXPECT_EQ(list().names[1], QStringLiteral("Plain10"));
}

TEST_F(IsoSlots, ExtractedSurfacesTakeTheVolumesProportions)
{
    VolumeData& v = view->volumeData;
    ball(32, 16, 8, 5.0);
    // The dimensions differ too, and so do the resulting factors 0.4, 0.25 and 0.3, so a mix-up of
    // axes cannot pass.
    v.spacing = Float3{2.0f, 3.0f, 5.0f}; // three different components
    newSurface("Scaled", 0);
    ASSERT_EQ(list().meshes.size(), 1u);
    const Mesh& scaled = list().meshes[0];

    // The reference mesh: the same volume, channel, quality, iso value and table go straight
    // through IsoSurface, without the slot's scaling.
    Mesh raw;
    IsoSurface s;
    s.volume = &v;
    s.mesh = &raw;
    s.compute(red, 100, 129, &view->renderer.alphaLUT[0][0]);
    // The comparison by index relies on both runs giving the same vertices in the same order.
    // Being fatal, this check also keeps the loop from reading past the shorter array.
    ASSERT_EQ(raw.numverts, scaled.numverts);
    ASSERT_GT(raw.numverts, 0);
    for (int i = 0; i < raw.numverts; ++i) {
        // Columns 32 / 32 * 2 / 5, slices 8 / 32 * 5 / 5, rows 16 / 32 * 3 / 5.
        EXPECT_FLOAT_EQ(scaled.vertices[i].x, raw.vertices[i].x * 0.4f);
        EXPECT_FLOAT_EQ(scaled.vertices[i].y, raw.vertices[i].y * 0.25f);
        EXPECT_FLOAT_EQ(scaled.vertices[i].z, raw.vertices[i].z * 0.3f);
    }
}

TEST_F(IsoSlots, SaveAndLoadGoThroughTheFilesWithUniqueNames)
{
    newSurface("Cell1", 0);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString asked;
    FileDialogue::install([&](FileDialogue::Kind kind, QWidget*, const QString& caption, const QString& start,
                              const QString&) {
        EXPECT_EQ(kind, FileDialogue::DIRECTORY);
        asked = caption + "|" + start;
        return dir.path();
    });
    view->currentWorkingDir = QStringLiteral("/start/here");
    printedBy([&] { view->isosurface_save_slot(); });
    EXPECT_EQ(asked, QStringLiteral("Please pick a save directory.|/start/here"));
    const QString file = dir.path() + "/Cell1.obj";
    ASSERT_TRUE(QFileInfo::exists(file));

    QSignalSpy added(view.get(), &QtGLWidget::isosurface_addnew_signal);
    // Earlier steps may have recorded operations; clearing them makes index 0 the load.
    feedback.operations.clear();
    printedBy([&] { view->isosurface_load_slot(file); });
    ASSERT_EQ(added.count(), 1);
    EXPECT_EQ(added[0][0].toString(), QStringLiteral("Cell1_2")); // Cell1 is taken
    EXPECT_TRUE(added[0][1].value<Vector>() == colour);
    ASSERT_EQ(list().names.size(), 2u);
    EXPECT_EQ(list().meshes[1].numfaces, list().meshes[0].numfaces);
    EXPECT_EQ(list().meshes[1].buffersBuilt, 1);
    ASSERT_EQ(feedback.operations.size(), 1u);
    EXPECT_EQ(feedback.operations[0]->options.label, QStringLiteral("Loading OBJ file..."));
    EXPECT_EQ(feedback.operations[0]->values, (std::vector<int>{1, 2}));

    // Removing by name reaches the surface of that name, not the first file.
    view->isosurface_del_slot("Cell1_2");
    ASSERT_EQ(list().names.size(), 1u);
    EXPECT_EQ(list().names[0], QStringLiteral("Cell1"));

    // A missing file announces nothing and adds no entry, so the spy stays at the one earlier
    // load.
    printedBy([&] { view->isosurface_load_slot(dir.path() + "/missing.obj"); });
    EXPECT_EQ(added.count(), 1);
    EXPECT_EQ(list().names.size(), 1u);
}

TEST_F(IsoSlots, CropAgainstABallKeepsExactlyTheInside)
{
    // A cube of voxels: at quality 100 every grid corner is one voxel at
    // its own place (thinner axes repeat voxels over several corners).
    ball(36, 36, 36, 11.0);
    newSurface("Ball", 0);
    rec.reset();
    const VolumeData& v = view->volumeData;
    // The crop changes voxels in place, so the comparison needs a copy taken first, at three bytes
    // per voxel.
    std::vector<unsigned char> before(v.voxels, v.voxels + std::size_t(v.width) * v.height * v.depth * 3);

    // With one surface in the list, 0 is the only valid index. One below and one past it must
    // neither change a voxel nor reload the textures.
    view->isosurface_crop_slot(-1);
    view->isosurface_crop_slot(1);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), v.voxels));
    EXPECT_FALSE(rec.operations().contains("loadTextures"));

    QSignalSpy framesRedraw(view.get(), &QtGLWidget::frames_redraw_signal);
    printedBy([&] { view->isosurface_crop_slot(0); });
    long long kept = 0, cleared = 0, wrong = 0;
    for (std::size_t i = 0; i < before.size(); i += 3) {
        // Grid corners above the iso value lie inside the surface.
        const bool inside = before[i] > 129;
        const bool untouched = v.voxels[i] == before[i] && v.voxels[i + 1] == 255 && v.voxels[i + 2] == 255;
        const bool empty = v.voxels[i] == 0 && v.voxels[i + 1] == 0 && v.voxels[i + 2] == 0;
        if (inside ? !untouched : !empty)
            ++wrong;
        (inside ? kept : cleared) += 1;
    }
    EXPECT_EQ(wrong, 0);
    // A ball of radius 10.94 holds roughly 5,480 of the 46,656 voxels and leaves about 41,170
    // outside. The limits lie well below both, and they make sure that both kinds were really
    // compared.
    EXPECT_GT(kept, 4000);
    EXPECT_GT(cleared, 30000);
    EXPECT_EQ(framesRedraw.count(), 1);
    EXPECT_TRUE(rec.operations().contains("loadTextures"));
    ASSERT_FALSE(feedback.operations.empty());
    const auto& crop = *feedback.operations.back();
    EXPECT_EQ(crop.options.label, QStringLiteral("Cropping the Volume Data..."));
    EXPECT_EQ(crop.options.steps, v.depth);
    EXPECT_EQ(crop.options.minimumDuration, 10);
}

TEST_F(IsoSlots, CropWithEveryChannelFlagOffChangesNoVoxelButReloads)
{
    newSurface("Ball", 0);
    // Forgets the calls made by newSurface, so a loadTextures found below belongs to the crop.
    rec.reset();
    view->renderer.clipRed = view->renderer.clipGreen = view->renderer.clipBlue = 0;
    const VolumeData& v = view->volumeData;
    std::vector<unsigned char> before(v.voxels, v.voxels + std::size_t(v.width) * v.height * v.depth * 3);
    printedBy([&] { view->isosurface_crop_slot(0); });
    EXPECT_TRUE(std::equal(before.begin(), before.end(), v.voxels));
    EXPECT_TRUE(rec.operations().contains("loadTextures"));
}

TEST_F(IsoSlots, CropClearsOutsideOnlyTheChannelsWhoseClipFlagIsOn)
{
    ball(36, 36, 36, 11.0); // a cube: every grid corner is its own voxel
    newSurface("Ball", 0);
    VolumeData& v = view->volumeData;
    const std::vector<unsigned char> before(v.voxels, v.voxels + std::size_t(v.width) * v.height * v.depth * 3);
    // From the lowest bit up, flags holds red, green and blue. With flags 5, red and blue are on,
    // so a voxel outside ends as 0, 255, 0 while one inside is unchanged.
    for (int flags = 1; flags < 8; ++flags) {
        SCOPED_TRACE(testing::Message() << "flags " << flags);
        // Without this, a channel cleared in one round would still read 0 in the next, where its
        // flag may be off.
        std::copy(before.begin(), before.end(), v.voxels);
        view->renderer.clipRed = flags & 1;
        view->renderer.clipGreen = (flags >> 1) & 1;
        view->renderer.clipBlue = (flags >> 2) & 1;
        printedBy([&] { view->isosurface_crop_slot(0); });
        long long outside = 0;
        for (std::size_t i = 0; i < before.size(); i += 3) {
            // Read from the copy, because the crop may have cleared red in the volume.
            const bool inside = before[i] > 129;
            outside += !inside;
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(v.voxels[i + std::size_t(c)], !inside && ((flags >> c) & 1) ? 0 : before[i + std::size_t(c)])
                    << "voxel " << i / 3 << " channel " << c;
        }
        EXPECT_GT(outside, 30000);
    }
}

TEST_F(IsoSlots, CancelledCropKeepsTheSlicesAlreadyDone)
{
    newSurface("Ball", 0);
    const VolumeData& v = view->volumeData;
    std::vector<unsigned char> before(v.voxels, v.voxels + std::size_t(v.width) * v.height * v.depth * 3);
    feedback.operations.clear();
    // Set after the surface has been extracted, so the cancel meets the crop's progress and not
    // the extraction's.
    feedback.cancelAt(5);
    printedBy([&] { view->isosurface_crop_slot(0); });
    const std::size_t slice = std::size_t(v.width) * v.height * 3;
    // Slices 0..4 are cropped (their corners are all outside), the rest untouched.
    for (std::size_t i = 0; i < before.size(); i += 3) {
        // Green was 255 in every voxel, so 0 means cleared. Slice 5 lies 11 voxels from the
        // centre, where red is at most 128, so a crop that went on would have cleared it too.
        // Finding it untouched shows where the loop stopped.
        if (i < 5 * slice)
            EXPECT_EQ(v.voxels[i + 1], 0) << i / slice;
        else
            ASSERT_EQ(v.voxels[i + 1], before[i + 1]) << i / slice;
    }
}
