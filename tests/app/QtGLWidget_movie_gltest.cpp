// The movie slots of the 3D view under Xvfb with the real renderer: a
// rotation of a 32^3 volume with one bright corner writes exactly its frames,
// turned as asked; preview writes nothing; a cancel from the real progress
// dialogue keeps what was written and turns the view back; the section
// movie saves slice images whose pixels are the voxels.
#include "QtGLWidget.h"

#include "QtFeedback.h"
#include "QtGLObjectWindow.h"
#include "QtMainWindow.h"
#include "RecordingFeedback.h"
#include "ShownView.h"
#include "Vector.h"
#include "ViewTestUtil.h"
#include "WidgetTestUtil.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace ViewTest;

namespace {

// 32^3, empty but for a bright slab in one corner, wide in x and thin in
// z: a quarter turn about y shows it edge on.
void fillCorner(VolumeData& v)
{
    // Gives the volume its size; the test pattern is then overwritten voxel by voxel.
    fillTestVolume(v, 32, 32, 32);
    for (int z = 0; z < 32; ++z)
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // index counts voxels, and a voxel takes three bytes.
                unsigned char* p = v.voxels + std::size_t(v.index(x, y, z)) * 3;
                const bool corner = x < 24 && y < 24 && z < 4;
                p[0] = p[1] = p[2] = corner ? 255 : 0;
            }
}

// Sorting by name gives frame order because the numbers in the names have the same count of
// digits. A folder that does not exist gives an empty list.
QStringList frameFiles(const QString& dir)
{
    return QDir(dir).entryList(QStringList() << QStringLiteral("*.png"), QDir::Files, QDir::Name);
}

// Prepares a view that already shows the corner volume, so a test can start with the movie slot.
// The order in SetUp matters: the voxels are filled before the textures are loaded from them, and
// the redraw comes after all the settings.
class Movie : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(showView(view, 160, 160));
        fillCorner(view->volumeData);
        // What the settings give the viewer: 3D textures, the volume shown.
        view->renderer.renderMode = RENDER_3D;
        view->renderer.volumeVisible = 1;
        view->runGL([this] { view->renderer.loadTextures(); });
        view->rendersettings_renderquality_slot(2.0f);
        view->redraw_event();
    }
    // Destroys the view before the temporary directory it wrote to is removed with the fixture.
    void TearDown() override { view.reset(); }

    QTemporaryDir dir;
    std::unique_ptr<QtGLWidget> view;
};

} // namespace

TEST_F(Movie, RotationWritesItsFramesTurnedAboutY)
{
    RecordingFeedback feedback;
    // Steps of 8 degrees up to 360 about the axis (0, 1, 0); the 0 after the step asks for files
    // instead of a preview. Both ends are included, so there are 360 / 8 + 1 = 46 frames, numbered
    // 100000 to 100045.
    view->movie_rotmovie_slot(nullptr, 8, 0, dir.path(), 0, 1, 0, 360.0f);
    QStringList expected;
    for (int k = 0; k < 46; ++k)
        expected << QString::number(100000 + k) + QStringLiteral(".png");
    ASSERT_EQ(frameFiles(dir.path()), expected);
    ASSERT_EQ(feedback.operations.size(), 1u);
    EXPECT_EQ(feedback.operations[0]->options.label, QStringLiteral("Saving Movie Frames..."));
    // The progress range is given in degrees, not in frames.
    EXPECT_EQ(feedback.operations[0]->options.steps, 360);
    EXPECT_TRUE(feedback.operations[0]->finished);

    // Frame k is turned by 8 * k degrees: 11 gives 88, close to a quarter turn, and 45 gives 360.
    const QImage at0(QDir(dir.path()).filePath(QStringLiteral("100000.png")));
    const QImage at88(QDir(dir.path()).filePath(QStringLiteral("100011.png")));
    const QImage at360(QDir(dir.path()).filePath(QStringLiteral("100045.png")));
    ASSERT_FALSE(at0.isNull());
    EXPECT_EQ(at0.size(), QSize(64, 64)) << "scaled to twice the largest dimension";
    EXPECT_FALSE(at0.hasAlphaChannel());
    EXPECT_GT(imageDifference(at0, at88), 0.05) << "a quarter turn changes the frame";
    EXPECT_LT(imageDifference(at0, at360), 0.01) << "a whole turn comes back";
    EXPECT_TRUE(feedback.messages.empty());
}

TEST_F(Movie, ADragAfterAMovieTurnsOnFromItsLastFrame)
{
    RecordingFeedback feedback;
    // A preview of two frames, at 0 and 90 degrees, which leaves the view turned as in the second.
    view->movie_rotmovie_slot(nullptr, 90, 1, dir.path(), 0, 1, 0, 90.0f);
    float last[16];
    std::copy(view->renderer.trackball.transform, view->renderer.trackball.transform + 16, last);
    float turned[16];
    matrix4_from_euler_degrees(turned, 0, 90, 0);
    // The transform also carries a uniform scale. The length of its first three elements gives
    // that scale, and dividing by it leaves a pure rotation to compare.
    const float scale = std::sqrt(last[0] * last[0] + last[1] * last[1] + last[2] * last[2]);
    // These nine indices are the rotation part of the 4 x 4 matrix; the translation and the last
    // row are left out.
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
        ASSERT_NEAR(last[i] / scale, turned[i], 1e-4f) << "the last frame is turned 90 degrees about y: " << i;
    // A one-pixel drag in the view.
    const QPoint at(80, 80);
    // Had the drag gone on from the unturned view, element 0 would jump from near 0, the cosine of
    // 90 degrees, to near the full scale.
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseMove(view.get(), at + QPoint(1, 0));
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, at + QPoint(1, 0));
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
        EXPECT_NEAR(view->renderer.trackball.transform[i], last[i], 0.05f) << i;
}

TEST_F(Movie, PreviewWritesNothing)
{
    RecordingFeedback feedback;
    // The text names no folder, and a preview has to get by without one. The fade preview below is
    // given a real folder, so a frame written there would be seen.
    view->movie_rotmovie_slot(nullptr, 8, 1, QStringLiteral("No Output Directory Selected!!!"), 0, 1, 0, 360.0f);
    view->movie_fademovie_slot(nullptr, 8, 1, dir.path(), 0, 1, 0, 360.0f, 0, 1, 1);
    EXPECT_TRUE(frameFiles(dir.path()).isEmpty());
    ASSERT_EQ(feedback.operations.size(), 2u);
    // The preview goes through the same 46 positions as the written movie.
    EXPECT_EQ(feedback.operations[0]->values.size(), 46u);
    EXPECT_TRUE(feedback.messages.empty());
}

TEST_F(Movie, ATimedCancelKeepsTheFramesWrittenAndTurnsTheViewBack)
{
    QtFeedback dialogues;
    // The previous feedback is put back right after the slot returns. Keep fatal assertions out of
    // the lines between: leaving early would keep a pointer to the destroyed local object
    // installed.
    Feedback* previous = Feedback::install(&dialogues);
    float before[16];
    std::copy(view->renderer.trackball.transform, view->renderer.trackball.transform + 16, before);
    bool busyDuring = false;
    // Cancels from the dialogue once a few frames are on disk, however
    // slowly a busy machine renders them.
    QTimer cancel;
    // The slot blocks this function until it is done, so the timer fires while the slot lets
    // events be handled. With fewer than three files it waits for the next tick.
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        if (frameFiles(dir.path()).size() < 3)
            return;
        // Sampled before the cancel, while the movie is certainly still running.
        busyDuring = QtMainWindow::busy();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QProgressDialog*>(w))
                d->cancel();
        cancel.stop();
    });
    cancel.start(20);
    // Steps of 1 degree up to 3600 would give 3601 frames, which leaves plenty of time for the
    // cancel.
    view->movie_rotmovie_slot(nullptr, 1, 0, dir.path(), 0, 1, 0, 3600.0f);
    Feedback::install(previous);

    const QStringList files = frameFiles(dir.path());
    ASSERT_GE(files.size(), 3);
    EXPECT_LT(files.size(), 3601) << "the cancel came too late to test anything";
    // The names have to run on from 100000 without a gap.
    for (int k = 0; k < files.size(); ++k)
        EXPECT_EQ(files[k], QString::number(100000 + k) + QStringLiteral(".png"));
    // The last frame written is a whole PNG.
    EXPECT_FALSE(QImage(QDir(dir.path()).filePath(files.last())).isNull());
    // All 16 elements are compared, so scale and translation have to come back as well as the
    // rotation.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(view->renderer.trackball.transform[i], before[i], 1e-4) << i;
    EXPECT_TRUE(busyDuring) << "a settings change or an image-server volume would not wait";
    EXPECT_EQ(Progress::running(), 0);
}

TEST(SectionMovie, SavesEachSweepsSlicesWithTheVoxelsAsPixels)
{
    RecordingFeedback feedback;
    QtGLObjectWindow window;
    QtGLWidget* view = window.glWidget;
    // The pattern makes a voxel's colour a function of its position: red 4 * x, green 8 * y and
    // blue 16 * z, each modulo 256.
    fillTestVolume(view->volumeData, 64, 64, 32);
    window.createSliceFrames();
    // The slice views' images only: connect what the main window connects.
    QObject::connect(view, &QtGLWidget::frames_redraw_signal, &window, &QtGLObjectWindow::frames_redraw_slot);
    QObject::connect(view, &QtGLWidget::save_sectionimage_signal, &window,
                     &QtGLObjectWindow::save_sectionimage_slot);
    window.resize(700, 500);
    window.show();
    ASSERT_TRUE(waitFor([&] { return view->glReady(); }));
    view->runGL([view] { view->renderer.loadTextures(); });
    view->rendersettings_renderquality_slot(1.0f);
    // Switched on first, so that the 0 expected at the end shows the slot resetting it.
    view->renderer.sectionMode = 1;
    const QColor background = view->renderer.background;

    QTemporaryDir dir;
    view->movie_orthosectmovie_slot(nullptr, 8, 0, dir.path());

    struct Sweep
    {
        const char* folder;
        // first is the number in the first file name. With slices 8 apart, 64 voxels give 8 images
        // and 32 give 4.
        int first, count, width, height;
    };
    // Files from 200000 hold slices at fixed x, those from 100000 at fixed y and those from 300000
    // at fixed z.
    const Sweep sweeps[] = {{"YSections", 200000, 8, 64, 32}, {"XSections", 100000, 8, 64, 32},
                            {"ZSections", 300000, 4, 64, 64}};
    for (const Sweep& s : sweeps) {
        SCOPED_TRACE(s.folder);
        const QString folder = QDir(dir.path()).filePath(QString::fromLatin1(s.folder));
        const QStringList files = frameFiles(folder);
        ASSERT_EQ(files.size(), s.count);
        for (int k = 0; k < s.count; ++k) {
            ASSERT_EQ(files[k], QString::number(s.first + k) + QStringLiteral(".png"));
            const QImage image(QDir(folder).filePath(files[k]));
            ASSERT_EQ(image.size(), QSize(s.width, s.height));
            const int p = 8 * k;
            for (int row = 0; row < image.height(); row += 5)
                for (int col = 0; col < image.width(); col += 7) {
                    // YZ: (y, z) at x = p; XZ: (x, z) at y = p; XY: (x, y) at z = p.
                    int x = col, y = col, z = row;
                    if (s.first == 200000)
                        x = p;
                    else if (s.first == 100000)
                        y = p;
                    else
                        y = row, z = p;
                    const QRgb px = image.pixel(col, row);
                    // For file 300002 p is 16. At col 7, row 5 the voxel is (7, 5, 16), so red is
                    // 28, green 40 and blue 256 & 255 = 0.
                    ASSERT_EQ(qRed(px), (4 * x) & 255) << col << "," << row;
                    ASSERT_EQ(qGreen(px), (8 * y) & 255);
                    ASSERT_EQ(qBlue(px), (16 * z) & 255);
                }
        }
    }
    ASSERT_EQ(feedback.labels().back(), QStringLiteral("Saving Movie Frames..."));
    // One progress operation covers all three sweeps: 8 + 8 + 4 images.
    EXPECT_EQ(feedback.operations.back()->values.size(), 20u);
    EXPECT_EQ(view->renderer.sectionMode, 0);
    EXPECT_EQ(view->renderer.volumeVisible, 1);
    EXPECT_EQ(view->renderer.background, background);
    EXPECT_TRUE(feedback.messages.empty());
}
