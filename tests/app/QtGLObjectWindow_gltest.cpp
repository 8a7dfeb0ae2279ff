// The central widget's slice views on a 64 x 32 x 16 volume whose voxel
// (x, y, z) is (4x, 8y, 16z): the middle slices, sliders and labels, the
// slice images pixel for pixel, the crosshair, border and click marker as
// painted, clicks reporting voxels and colours, rebuilding after a size
// change, the section textures and the PNG snapshots.
#include "QtGLObjectWindow.h"

#include "FailingDisk.h"
#include "QtGLWidget.h"
#include "QtSliceFrame.h"
#include "RecordingFeedback.h"
#include "RecordingRendererCalls.h"
#include "ViewTestUtil.h"

#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QLayout>
#include <QSlider>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace ViewTest;

namespace {

QColor px(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

// The painted line colours are matched by range, so a small shift in a channel still counts, while
// light blue below must match exactly.
bool isYellow(QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() < 60; }
bool isGreen(QColor c) { return c.red() < 60 && c.green() > 200 && c.blue() < 60; }
bool isLightBlue(QColor c) { return c.red() == 128 && c.green() == 128 && c.blue() == 255; }

// Fixture around a window that has its slices built but is not shown, so no OpenGL is needed. A
// test that wants textures or a rendered frame shows the window itself.
class Slices : public ::testing::Test
{
protected:
    // The order matters: createSliceFrames takes its sizes from the volume, so the volume is
    // filled first. The largest voxel is (252, 248, 240), so no channel wraps round in a byte.
    void SetUp() override
    {
        window = std::make_unique<QtGLObjectWindow>();
        view = window->glWidget;
        fillTestVolume(view->volumeData, 64, 32, 16);
        window->createSliceFrames();
        // The layout sizes the slice views; positions below scale with them.
        window->resize(900, 700);
        // A window that has not been shown has not laid out its children yet. Without this call W
        // and H below would be read from views that still have their default size.
        window->layout()->activate();
        W = window->xyFrame->width();
        H = window->xyFrame->height();
    }
    // View pixel of image column or row p of an image of n pixels over a view
    // of size s, and a view pixel inside image pixel p.
    static int toView(int p, int s, int n) { return p * s / n; }
    // Adds half a pixel before scaling, which gives the centre of the image pixel. With s = 640
    // and n = 64, pixel 20 gives 205 here and 200, its left edge, from toView.
    static double inside(int p, int s, int n) { return (p + 0.5) * s / n; }

    // grab() runs the widget's paint code into a pixmap without the widget being on screen, so
    // lines and markers are tested as painted.
    QImage paintXY() { return window->xyFrame->grab().toImage(); }

    // The window holds the view, so view below must not be used after window is reset.
    std::unique_ptr<QtGLObjectWindow> window;
    QtGLWidget* view = nullptr;
    int W = 0, H = 0; // the XY view's size
};

} // namespace

TEST(SlicesBeforeAVolume, ShowBlackPixmapsAndEmptySliders)
{
    QtGLObjectWindow window;
    EXPECT_TRUE(window.xyImage.empty());
    for (QSlider* s : {window.zSlider, window.ySlider, window.xSlider}) {
        EXPECT_EQ(s->minimum(), 0);
        EXPECT_EQ(s->maximum(), 0);
    }
    // Label texts are compared with their padding: three spaces in this initial state, but four
    // before a single digit once a slice has been copied.
    EXPECT_EQ(window.xyNumberLabel->text(), QStringLiteral("   0"));
    EXPECT_EQ(window.yzNumberLabel->text(), QStringLiteral("   0"));
    QImage black = window.xzFrame->framePixmap->toImage();
    EXPECT_EQ(black.size(), QSize(128, 128));
    EXPECT_EQ(px(black, 64, 64), QColor(Qt::black));
    EXPECT_EQ(window.glWidget->objectName(), QStringLiteral("glvoxel"));
    EXPECT_EQ(window.xyFrame->objectName(), QStringLiteral("xylb"));
    EXPECT_EQ(window.yzFrame->axis, 2);
    EXPECT_EQ(window.cursorLabel->text(), QStringLiteral("cursor: [x:0 y:0 z:0][r:0 g:0 b:0] "));
}

TEST_F(Slices, StartAtTheMiddleSlicesWithSlidersAndLabels)
{
    // For an axis of n voxels the maximum is n - 1, the tick interval n / 8 and the start int((n -
    // 1) * 0.5). Depth 16 thus gives 15, 2 and 7, and width 64 gives 63, 8 and 31.
    struct Case { QSlider* slider; int max, tick, value; QLabel* label; const char* text; };
    for (Case c : {Case{window->zSlider, 15, 2, 7, window->xyNumberLabel, "    7"},
                   {window->ySlider, 31, 4, 15, window->xzNumberLabel, "  15"},
                   {window->xSlider, 63, 8, 31, window->yzNumberLabel, "  31"}}) {
        EXPECT_EQ(c.slider->maximum(), c.max);
        EXPECT_EQ(c.slider->tickInterval(), c.tick);
        EXPECT_EQ(c.slider->value(), c.value);
        EXPECT_EQ(c.label->text(), QString::fromLatin1(c.text));
    }
    VolumeRenderer& r = view->renderer;
    EXPECT_EQ(r.sectionZ, 7);
    EXPECT_EQ(r.sectionY, 15);
    EXPECT_EQ(r.sectionX, 31);
    // All three views hold all three indices, because each view paints the positions of the other
    // two slices as its crosshair.
    for (QtSliceFrame* f : {window->xyFrame, window->xzFrame, window->yzFrame}) {
        EXPECT_EQ(f->sliceX, 31);
        EXPECT_EQ(f->sliceY, 15);
        EXPECT_EQ(f->sliceZ, 7);
    }
}

TEST_F(Slices, ImagesHoldOnePixelPerVoxelOfTheirSlice)
{
    // Rows run in the direction of increasing voxel index, with no flip: XY has y downwards, while
    // XZ and YZ have z downwards. The channel of the fixed axis is constant: blue 112 in XY, green
    // 120 in XZ and red 124 in YZ.
    QImage xy = window->xyPixmap.toImage(), xz = window->xzPixmap.toImage(), yz = window->yzPixmap.toImage();
    ASSERT_EQ(xy.size(), QSize(64, 32));
    ASSERT_EQ(xz.size(), QSize(64, 16));
    ASSERT_EQ(yz.size(), QSize(32, 16));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(px(xy, x, y), QColor(4 * x, 8 * y, 16 * 7)) << x << "," << y;
    for (int z = 0; z < 16; ++z)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(px(xz, x, z), QColor(4 * x, 8 * 15, 16 * z)) << x << "," << z;
    for (int z = 0; z < 16; ++z)
        for (int y = 0; y < 32; ++y)
            ASSERT_EQ(px(yz, y, z), QColor(4 * 31, 8 * y, 16 * z)) << y << "," << z;
    // The buffers hold four bytes per pixel although a voxel has three, so the XY buffer takes
    // 8192 bytes, and byte 3 is the alpha of the first pixel.
    EXPECT_EQ(window->xyImage.size(), std::size_t(64 * 32 * 4));
    EXPECT_EQ(window->xyImage[3], 255) << "opaque RGBA copies";
    // The frame points at the window's own pixmap rather than holding a copy, so a new slice
    // assigned to that pixmap is what the next paint shows.
    EXPECT_EQ(window->xyFrame->framePixmap, &window->xyPixmap);
}

TEST_F(Slices, GreyVolumesShowTheGreenByteInEveryChannel)
{
    view->volumeData.greyscale = 1;
    // The slices copied in SetUp are still in colour, so they have to be copied again after the
    // flag changes. Voxel (5, 3, 7) is (20, 24, 112), and its green 24 fills all three channels.
    window->frames_redraw_slot();
    QImage xy = window->xyPixmap.toImage();
    EXPECT_EQ(px(xy, 5, 3), QColor(24, 24, 24));
}

TEST_F(Slices, SlidersCopyTheirSliceAndOutOfRangeIndicesAreIgnored)
{
    // Setting the slider drives the whole chain: the renderer's section, the index held by the
    // other views, the label and the pixmap. At z = 3 the voxel (1, 1) is (4, 8, 48).
    window->zSlider->setValue(3);
    EXPECT_EQ(view->renderer.sectionZ, 3);
    EXPECT_EQ(window->yzFrame->sliceZ, 3);
    EXPECT_EQ(window->xyNumberLabel->text(), QStringLiteral("    3"));
    EXPECT_EQ(px(window->xyPixmap.toImage(), 1, 1), QColor(4, 8, 48));
    // These indices lie just outside their axes: 16 is one past the last z, -1 is below the first
    // y and 64 is one past the last x. An ignored index must leave the section where it was, at 3,
    // 15 and 31.
    window->makeXYPixmapEvent(16);
    window->makeXZPixmapEvent(-1);
    window->makeYZPixmapEvent(64);
    EXPECT_EQ(view->renderer.sectionZ, 3);
    EXPECT_EQ(view->renderer.sectionY, 15);
    EXPECT_EQ(view->renderer.sectionX, 31);
    // The last valid index, 63, is still accepted.
    window->xSlider->setValue(63);
    EXPECT_EQ(window->yzNumberLabel->text(), QStringLiteral("  63"));
}

TEST(SlicesOfAFlatVolume, AreNotBuilt)
{
    QtGLObjectWindow window;
    // A volume one voxel deep gets no slices at all, even in XY, where a whole plane exists.
    fillTestVolume(window.glWidget->volumeData, 64, 32, 1);
    window.createSliceFrames();
    EXPECT_TRUE(window.xyImage.empty());
    // Index 0 does lie inside an axis of length 1, so the range check alone would let it through.
    // The call must still do nothing, as there is no buffer to copy into.
    window.makeXYPixmapEvent(0);
    window.frames_redraw_slot();
    EXPECT_TRUE(window.xyPixmap.isNull());
    EXPECT_EQ(window.zSlider->maximum(), 0);
}

TEST_F(Slices, PaintCrosshairOfTheOtherSlicesAndTheirBorder)
{
    QImage image = paintXY();
    ASSERT_EQ(image.size(), QSize(W, H));
    // With more than 128 view pixels for 64 columns, each column is over two pixels wide, and the
    // sample points below stay clear of each other's lines and of the border.
    ASSERT_GT(W, 128);
    ASSERT_GT(H, 128);
    // sliceX 31 in green, sliceY 15 in light blue.
    EXPECT_TRUE(isGreen(px(image, toView(31, W, 64), H * 3 / 4)));
    // Each line is sampled at three quarters of the other axis, well away from the crossing near
    // the middle, where one line covers the other.
    EXPECT_TRUE(isLightBlue(px(image, W * 3 / 4, toView(15, H, 32))));
    EXPECT_FALSE(isGreen(px(image, toView(31, W, 64) + 2, H * 3 / 4)));
    EXPECT_EQ(px(image, 1, 20), QColor(255, 0, 0)) << "XY border: red, 3 pixels";
    EXPECT_EQ(px(image, 2, 20), QColor(255, 0, 0));
    // Voxel (5, 10, 7) is (20, 80, 112). The centre of its scaled pixel is sampled, away from the
    // crosshair and the border.
    EXPECT_EQ(px(image, int(inside(5, W, 64)), int(inside(10, H, 32))), QColor(20, 80, 112)) << "the image scaled to the view";
    QImage xz = window->xzFrame->grab().toImage();
    const int XW = xz.width(), XH = xz.height();
    EXPECT_TRUE(isLightBlue(px(xz, 1, XH / 3))) << "XZ border: light blue";
    EXPECT_TRUE(isGreen(px(xz, toView(31, XW, 64), XH / 5)));
    // The XZ view shows the X slice as a vertical green line and the Z slice as a horizontal red
    // one. The Z line lies at 7/16 of the height, so the green sample at a fifth of it is clear of
    // the red.
    EXPECT_EQ(px(xz, XW * 3 / 4, toView(7, XH, 16)), QColor(255, 0, 0)) << "sliceZ 7 in red";

    // Setting the two fields directly leaves the image and the third index as they were, so only
    // the crosshair can change.
    window->xyFrame->sliceX = window->xyFrame->sliceY = 0;
    image = paintXY();
    // Starting at 4 leaves out the 3 pixel border. The image itself cannot match either test,
    // since its blue is 112 all over slice 7: too high for green and not the 255 of light blue.
    for (int y = 4; y < H - 4; ++y)
        for (int x = 4; x < W - 4; ++x)
            ASSERT_FALSE(isGreen(px(image, x, y)) || isLightBlue(px(image, x, y))) << "no lines when both are 0";
}

TEST_F(Slices, AClickReportsItsVoxelAndColourAndMarksThePoint)
{
    QtSliceFrame* xy = window->xyFrame;
    // The main window connects each view's selection to the other two.
    QObject::connect(xy, &QtSliceFrame::sliceframe_selected_signal, window->xzFrame,
                     &QtSliceFrame::sliceframe_selected_slot);
    // The reverse connection lets a later press in the XZ view take the selection away from the XY
    // view.
    QObject::connect(window->xzFrame, &QtSliceFrame::sliceframe_selected_signal, xy,
                     &QtSliceFrame::sliceframe_selected_slot);
    QObject::connect(xy, &QtSliceFrame::sliceframe_pixel_signal, view, &QtGLWidget::sliceframe_pixelXY_slot);
    std::vector<int> args;
    QObject::connect(xy, &QtSliceFrame::sliceframe_pixel_signal,
                     [&](int a, int b, int c, int d, int e, int f, int g, int h, int i, int j) {
                         args = {a, b, c, d, e, f, g, h, i, j};
                     });
    std::vector<int> selected;
    QObject::connect(xy, &QtSliceFrame::sliceframe_selected_signal, [&](int axis) { selected.push_back(axis); });
    // The XZ view starts out as clicked, so the clearing by the XY view's signal can be seen
    // below.
    window->xzFrame->clicked = 1;

    const QPointF at(inside(20, W, 64), inside(10, H, 32));
    press(xy, Qt::RightButton, at);
    EXPECT_TRUE(args.empty()) << "left button only";
    press(xy, Qt::LeftButton, at);
    // The ten values are the three current slice indices, the colour of the clicked voxel, the
    // image pixel, and the size of the view. Voxel (20, 10, 7) has the colour (80, 80, 112).
    EXPECT_EQ(args, (std::vector<int>{31, 15, 7, 80, 80, 112, 20, 10, W, H}));
    EXPECT_EQ(selected, std::vector<int>{0});
    EXPECT_EQ(xy->clicked, 1);
    // The click remembers the slice it was made on, and painting compares that with the current
    // slice to decide whether the marker shows.
    EXPECT_EQ(xy->clickSliceZ, 7);
    // Losing the selection clears both the flag and the remembered slice, with -1 standing for
    // none.
    EXPECT_EQ(window->xzFrame->clicked, 0);
    EXPECT_EQ(window->xzFrame->clickSliceX, -1);
    // The view's slot takes x and y from the clicked pixel and z from the slice index, which gives
    // (20, 10, 7).
    Vector c = view->renderer.cursorVoxel;
    EXPECT_EQ(c.x, 20.0f);
    EXPECT_EQ(c.y, 10.0f);
    EXPECT_EQ(c.z, 7.0f);

    // The yellow cross, 10 pixels each way, at image pixel (20, 10).
    const int cx = toView(20, W, 64), cy = toView(10, H, 32);
    QImage image = paintXY();
    // Yellow at 4 pixels and no longer at 7 places the end of each arm between the two.
    EXPECT_TRUE(isYellow(px(image, cx + 4, cy)));
    EXPECT_TRUE(isYellow(px(image, cx - 4, cy)));
    EXPECT_TRUE(isYellow(px(image, cx, cy + 4)));
    EXPECT_FALSE(isYellow(px(image, cx + 7, cy)));
    window->zSlider->setValue(8);
    EXPECT_FALSE(isYellow(px(paintXY(), cx + 4, cy))) << "hidden while the slice differs from the click's";
    // No new click is made here: moving the slider hides the marker but keeps the click's state,
    // so returning to slice 7 brings it back.
    window->zSlider->setValue(7);
    EXPECT_TRUE(isYellow(px(paintXY(), cx + 4, cy))) << "back on the click's slice";
    // This press reaches the XY view through the reverse connection and drops its click, so the
    // marker goes although slice 7 is still shown.
    press(window->xzFrame, Qt::LeftButton, QPointF(10, 10));
    EXPECT_EQ(xy->clicked, 0);
    EXPECT_FALSE(isYellow(px(paintXY(), cx + 4, cy)));
}

TEST_F(Slices, ACopyAfterTheVolumeChangedSizeRebuildsTheBuffers)
{
    // The volume first grows to 128 x 64 x 32, where the old buffers would be too small, and then
    // shrinks to 32 x 16 x 8, where the old slice indices 63, 31 and 15 lie outside the axes.
    for (int scale : {2, 1}) {
        SCOPED_TRACE(scale);
        // A larger and then a smaller volume than the buffers were made for,
        // without createSliceFrames in between.
        int w = 32 * scale * 2, h = 16 * scale * 2, d = 8 * scale * 2;
        if (scale == 1)
            w = 32, h = 16, d = 8;
        fillTestVolume(view->volumeData, w, h, d);
        // The copy itself has to notice that the sizes differ and rebuild buffers, pixmaps and
        // slider ranges before it reads any voxel.
        window->frames_redraw_slot();
        EXPECT_EQ(window->xyImage.size(), std::size_t(w) * h * 4);
        EXPECT_EQ(window->yzImage.size(), std::size_t(h) * d * 4);
        EXPECT_EQ(window->xyPixmap.size(), QSize(w, h));
        EXPECT_EQ(window->zSlider->maximum(), d - 1);
        // Rebuilding also returns to the middle slice: 15 for a depth of 32 and 3 for a depth of
        // 8.
        EXPECT_EQ(view->renderer.sectionZ, int((d - 1) * 0.5));
    }
}

TEST_F(Slices, SnapshotsOfASliceAreWrittenAsPng)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString base = dir.path() + QStringLiteral("/");
    // A name without a suffix gets .png appended, while the names with a suffix below are kept as
    // given, upper case included.
    window->saveimageEvent(base + QStringLiteral("shot"), SAVE_XY);
    QImage shot(base + QStringLiteral("shot.png"));
    ASSERT_EQ(shot.size(), QSize(64, 32));
    EXPECT_EQ(px(shot, 10, 20), QColor(40, 160, 112));
    window->saveimageEvent(base + QStringLiteral("a.jpg"), SAVE_YZ);
    QImageReader reader(base + QStringLiteral("a.jpg"));
    // The reader must go by the file's bytes here, because the name says JPEG while the content is
    // PNG.
    reader.setDecideFormatFromContent(true);
    EXPECT_EQ(reader.format(), QByteArray("png"));
    EXPECT_EQ(reader.size(), QSize(32, 16));
    window->saveimageEvent(base + QStringLiteral("xz.PNG"), SAVE_XZ);
    EXPECT_EQ(QImage(base + QStringLiteral("xz.PNG")).size(), QSize(64, 16));
    // None of these three requests may write a file: no view chosen, a number that is no known
    // view, and the rendering while the window has not been shown.
    window->saveimageEvent(base + QStringLiteral("none"), SAVE_NONE);
    window->saveimageEvent(base + QStringLiteral("nine"), 9);
    window->saveimageEvent(base + QStringLiteral("hidden"), SAVE_RENDERING);
    EXPECT_FALSE(QFile::exists(base + QStringLiteral("none.png")));
    EXPECT_FALSE(QFile::exists(base + QStringLiteral("nine.png")));
    EXPECT_FALSE(QFile::exists(base + QStringLiteral("hidden.png"))) << "no frame before OpenGL exists";

    // An orthogonal-section movie step: the XY view at z = 3, saved under the
    // name as given; an index outside the axis saves the current image again.
    window->save_sectionimage_slot(base + QStringLiteral("sect"), 2, 3);
    // The section slot appends no suffix, so the format is named explicitly when the file is read
    // back.
    QImage sect(base + QStringLiteral("sect"), "PNG");
    ASSERT_EQ(sect.size(), QSize(64, 32));
    EXPECT_EQ(px(sect, 0, 0), QColor(0, 0, 48));
    // Index 99 is outside the 16 slices, so the XY slice stays at z = 3 from the step before, and
    // the first pixel has blue 48 again.
    window->save_sectionimage_slot(base + QStringLiteral("again.png"), 2, 99);
    EXPECT_EQ(px(QImage(base + QStringLiteral("again.png")), 0, 0), QColor(0, 0, 48));
    // Axis 0 is the YZ view, here at x = 5, so its first pixel is voxel (5, 0, 0) with the colour
    // (20, 0, 0).
    window->save_sectionimage_slot(base + QStringLiteral("yz.png"), 0, 5);
    EXPECT_EQ(px(QImage(base + QStringLiteral("yz.png")), 0, 0), QColor(20, 0, 0));
    // Axis 3 does not exist, and unlike an index out of range it writes nothing.
    window->save_sectionimage_slot(base + QStringLiteral("bad.png"), 3, 1);
    EXPECT_FALSE(QFile::exists(base + QStringLiteral("bad.png")));

    // The volume turns flat after its slices were built, and the snapshot must go by the volume as
    // it is now.
    fillTestVolume(view->volumeData, 64, 32, 1);
    window->saveimageEvent(base + QStringLiteral("flat"), SAVE_XY);
    EXPECT_FALSE(QFile::exists(base + QStringLiteral("flat.png")));
}

TEST_F(Slices, ASnapshotOrSectionImageThatCannotBeWrittenKeepsTheOldFileAndSaysWhy)
{
    QTemporaryDir dir;
    const QString shot = dir.filePath(QStringLiteral("shot.png")), sect = dir.filePath(QStringLiteral("sect.png"));
    writeBytes(shot, "old shot");
    writeBytes(sect, "old section");
    // The listing is taken before the failed writes and compared afterwards, so a changed file or
    // a leftover temporary one would both show.
    const auto before = folderContents(dir.path());
    RecordingFeedback feedback;
    {
        // A PNG of either slice needs more than 64 bytes, so both writes fail partway. The block
        // ends the limit's life before the folder is read again.
        FileSizeLimit limit(64);
        window->saveimageEvent(shot, SAVE_XY);
        window->save_sectionimage_slot(sect, 2, 3);
    }
    EXPECT_EQ(folderContents(dir.path()), before);
    // Two writes failed but one message was shown: the snapshot reports its failure in a message,
    // the section image through the view's fields checked below.
    ASSERT_EQ(feedback.messages.size(), 1u);
    EXPECT_EQ(feedback.messages[0].title, QStringLiteral("ERROR"));
    EXPECT_TRUE(feedback.messages[0].informative.contains(QDir::toNativeSeparators(shot) + ": File too large"));
    // The section movie stops there and shows why in its own warning.
    EXPECT_EQ(view->sectionImageSaved, 0);
    EXPECT_TRUE(view->sectionImageFailure.contains(QDir::toNativeSeparators(sect) + ": File too large"));

    // The folder does not exist, so this write fails on opening, and the system's own reason must
    // reach the message.
    window->saveimageEvent(dir.filePath(QStringLiteral("gone/shot")), SAVE_XY);
    ASSERT_EQ(feedback.messages.size(), 2u);
    EXPECT_TRUE(feedback.messages[1].informative.contains(QStringLiteral("No such file or directory")));
}

TEST_F(Slices, SectionTexturesHoldTheSlicesOnceOpenGLExists)
{
    window->resize(700, 500);
    window->show();
    // The slices were built in SetUp, before there was a context. Once the view is ready they must
    // be in the textures without another call to createSliceFrames.
    ASSERT_TRUE(waitFor([&] { return view->glReady(); }));
    // The test makes OpenGL calls of its own, which need the view's context to be current in this
    // thread.
    view->makeCurrent();
    struct Case { int id; const std::vector<unsigned char>* image; int w, h; };
    for (Case c : {Case{TEX_SECTION_XY, &window->xyImage, 64, 32}, {TEX_SECTION_XZ, &window->xzImage, 64, 16},
                   {TEX_SECTION_YZ, &window->yzImage, 32, 16}}) {
        SCOPED_TRACE(c.id);
        glBindTexture(GL_TEXTURE_2D, view->renderer.textureName(c.id));
        GLint w = 0, h = 0, w1 = 0, filter = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        // The width of level 1 would be 0 if only the base level existed, and a texture with a
        // mipmap filter but without its smaller levels is incomplete.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &w1);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(w1, c.w / 2) << "a mipmap chain";
        EXPECT_EQ(filter, GL_LINEAR_MIPMAP_LINEAR);
        std::vector<unsigned char> texels(std::size_t(c.w) * c.h * 4);
        // Rows are read back without padding, whatever alignment was set before, so the bytes line
        // up with the slice buffer.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        EXPECT_EQ(texels, *c.image);
    }
    // A later slice goes to the texture at once.
    window->zSlider->setValue(2);
    // The slider's slot runs OpenGL work of its own, so the context is made current again before
    // the texture is read.
    view->makeCurrent();
    glBindTexture(GL_TEXTURE_2D, view->renderer.textureName(TEX_SECTION_XY));
    std::vector<unsigned char> texels(64 * 32 * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // Byte 2 is the blue of the first texel, 16 * 2 for slice 2.
    EXPECT_EQ(texels[2], 32);
}

TEST_F(Slices, ASnapshotOfTheRenderingDrawsAFreshFrameAndSavesIt)
{
    RecordingRendererCalls rec;
    // The canned frame is far smaller than the window, so a saved image of 20 x 10 can only have
    // come from the recorder's frame.
    rec.frame = QImage(20, 10, QImage::Format_RGB32);
    rec.frame.fill(QColor(10, 200, 30));
    view->setRendererCalls(&rec);
    window->resize(700, 500);
    window->show();
    ASSERT_TRUE(waitFor([&] { return view->glReady(); }));
    // Showing the window already caused renderer calls. They are dropped so that the list holds
    // what the snapshot does.
    rec.reset();
    QTemporaryDir dir;
    QString fn = dir.path() + QStringLiteral("/render");
    window->saveimageEvent(fn, SAVE_RENDERING);
    // value(0) gives an empty string if nothing was rendered, so the check fails cleanly instead
    // of reading past the list. With grabFrame as the last call, the frame is taken after the
    // drawing.
    EXPECT_EQ(rec.calls.filter(QStringLiteral("render")).value(0), QStringLiteral("render 1"));
    EXPECT_EQ(rec.calls.last(), QStringLiteral("grabFrame"));
    QImage saved(fn + QStringLiteral(".png"));
    ASSERT_EQ(saved.size(), QSize(20, 10));
    EXPECT_EQ(px(saved, 3, 3), QColor(10, 200, 30));
    // The recorder is a local and is destroyed before the fixture's window, so the view must let
    // go of it here.
    view->setRendererCalls(nullptr);
}

// The whole road with the real renderer: the volume's textures, a drag in
// level of detail, and a snapshot of the rendering as PNG.
TEST(SlicesWithRenderer, ADragRendersInLevelOfDetailAndASnapshotHoldsTheVolume)
{
    QtGLObjectWindow window;
    QtGLWidget* view = window.glWidget;
    fillTestVolume(view->volumeData, 64, 32, 16);
    window.resize(700, 500);
    window.show();
    ASSERT_TRUE(waitFor([&] { return view->glReady(); }));
    VolumeRenderer& r = view->renderer;
    r.renderMode = RENDER_3D;
    r.volumeVisible = 1;
    r.userBackground = QColor(0, 0, 0);
    r.setBlendMode(BLEND_ALPHA);
    // Loading the textures makes OpenGL calls outside a paint event, so the context has to be made
    // current by hand.
    view->makeCurrent();
    r.loadTextures();
    window.createSliceFrames();

    // The reduced size, 64, and the full size, 256, differ, so the size during the drag shows
    // which of them is in use.
    r.framebufferLodOn = 1;
    r.framebufferSizeLod = 64;
    view->rendersettings_framebuffer_slot(256);
    press(view, Qt::LeftButton, QPointF(30, 30));
    EXPECT_EQ(r.lodActive, 1);
    EXPECT_EQ(r.currentFramebufferSize, 64);
    EXPECT_EQ(r.numSlices, r.numSlicesLod);
    // Releasing the button must restore the full number of slices, or the snapshot below would be
    // taken in reduced detail.
    release(view, Qt::LeftButton, QPointF(30, 30));
    EXPECT_EQ(r.lodActive, 0);
    EXPECT_EQ(r.numSlices, r.numSlicesFull);

    QTemporaryDir dir;
    QString fn = dir.path() + QStringLiteral("/render.png");
    window.saveimageEvent(fn, SAVE_RENDERING);
    QImage shot(fn);
    ASSERT_FALSE(shot.isNull());
    // The window's pixels fitted into a square of 2 * maxRes.
    QSize expected = QSize(r.viewportWidth, r.viewportHeight).scaled(128, 128, Qt::KeepAspectRatio);
    EXPECT_EQ(shot.size(), expected);
    int lit = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qGray(shot.pixel(x, y)) > 20)
                ++lit;
    EXPECT_GT(lit, 50) << "the volume shows on a black background";
    EXPECT_EQ(qGray(shot.pixel(0, 0)), 0);

    // The scale-bar label, set by the renderer's bar, drawn over the frame.
    r.scaleBarVisible = 1;
    // Drawing is what fills in the label's text and position, so a frame has to be drawn before
    // they are read. The grab below then contains the label.
    view->redraw_event();
    EXPECT_FALSE(r.scaleBarLabel.isEmpty());
    QImage frame = view->grabFramebuffer();
    const int lx = int(r.scaleBarLabelX), ly = int(r.scaleBarLabelY);
    int text = 0;
    // The box searched is 80 pixels wide and 18 high, ending just above the label's y. It is
    // clipped at the top and the right edge so that pixel() stays inside the frame.
    for (int y = std::max(0, ly - 18); y < ly; ++y)
        for (int x = lx; x < std::min(frame.width(), lx + 80); ++x)
            if (qGray(frame.pixel(x, y)) > 128)
                ++text;
    EXPECT_GT(text, 20) << "label at " << lx << "," << ly;
}
