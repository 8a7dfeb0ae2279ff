/*
 * Builds the widget tree around the 3D view and keeps three slice copies in step with the volume.
 * A slider move reaches copySlice, which records the index in the renderer and the slice frames,
 * fills an RGBA buffer from the voxels, has it uploaded as a texture and shows it as a pixmap.
 * createSliceFrames sizes those buffers and has to succeed before a slice can be copied; copySlice
 * compares the built size with the volume's and calls it again on a mismatch. Uploads go through
 * the view's runGL, so they may run later than the copy that asked for them. The save slots write
 * PNG files from the pixmaps or from a freshly drawn frame.
 */
#include "QtGLObjectWindow.h"

#include "Feedback.h"
#include "SafeFile.h"
#include "QtGLWidget.h"
#include "QtSliceFrame.h"
#include "ViewLogic.h"

#include <QBoxLayout>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QSlider>

#include <GL/gl.h>
#include <cstdio>

namespace {

// What differs between the three planes of a slice copy.
struct PlaneInfo
{
    // Shown as the frame's text, in place of the slice, when the pixmap comes out null.
    const char* error;
    int textureId;
};

// The row order is the plane number used throughout: 0 XY, 1 XZ, 2 YZ. copySlice and uploadSection
// index this table with it directly, so reordering the rows would send slices to the wrong
// textures.
const PlaneInfo planeInfo[3] = {
    {"ERROR: makeXYPixmap()", TEX_SECTION_XY},
    {"ERROR: makeXZPixmap()", TEX_SECTION_XZ},
    {"ERROR: makeYZPixmap()", TEX_SECTION_YZ},
};

// Image size of a plane's slice: XY width x height, XZ width x depth, YZ
// height x depth.
void imageSize(int plane, int w, int h, int d, int& iw, int& ih)
{
    // A volume of 512 x 256 x 64 gives 512 x 256 for XY, 512 x 64 for XZ and 256 x 64 for YZ. The
    // pixel loop in copySlice relies on the same assignment of axes to columns and rows.
    iw = plane == 2 ? h : w;
    ih = plane == 0 ? h : d;
}

// The layout is made without a parent. It gets its owner when the caller passes it to addLayout or
// setLayout, so a box that is never added would leak.
QBoxLayout* box(QBoxLayout::Direction dir, int margin, int spacing, const char* name)
{
    auto* l = new QBoxLayout(dir);
    l->setContentsMargins(margin, margin, margin, margin);
    l->setSpacing(spacing);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

} // namespace

// The order matters: the view has to exist before createSliceFrames reads its volume, and the
// frames, sliders and labels before copySlice writes to them. That is why the slices are set up in
// the last statement.
QtGLObjectWindow::QtGLObjectWindow(QWidget* parent, const char* name) : QWidget(parent), fullView(0)
{
    if (name)
        setObjectName(QString::fromLatin1(name));

    auto* glFrame = new QFrame(this);
    glFrame->setObjectName(QStringLiteral("glvoxelframe"));
    glFrame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    glFrame->setLineWidth(1);
    // The surface format (double buffer, depth, alpha) is the application's
    // default; a QOpenGLWidget has no stereo buffers.
    glWidget = new QtGLWidget(glFrame, "glvoxel");
    QBoxLayout* flayout1 = box(QBoxLayout::TopToBottom, 0, 0, "flayout1");
    glFrame->setLayout(flayout1);
    flayout1->addWidget(glWidget);
    QBoxLayout* mainLayout = box(QBoxLayout::TopToBottom, 0, 0, "blayout_main");
    mainLayout->setSizeConstraint(QLayout::SetNoConstraint);
    mainLayout->addWidget(glFrame);

    // Entry i of each of these tables belongs to plane i. The slider steps along the axis the
    // plane lacks, so the XY plane is paired with the z slider, XZ with y and YZ with x.
    QtSliceFrame** frames[3] = {&xyFrame, &xzFrame, &yzFrame};
    QSlider** sliders[3] = {&zSlider, &ySlider, &xSlider};
    QLabel** labels[3] = {&xyNumberLabel, &xzNumberLabel, &yzNumberLabel};
    const char* frameNames[3] = {"xylb", "xzlb", "yzlb"};
    const char* sliderNames[3] = {"zsl", "ysl", "xsl"};
    const char* sliderLayouts[3] = {"slider_xy_layout", "slider_xz_layout", "slider_yz_layout"};
    const char* rowLayouts[3] = {"slicexy_layout", "slicexz_layout", "sliceyz_layout"};
    void (QtGLObjectWindow::*copySlots[3])(int) = {&QtGLObjectWindow::makeXYPixmapEvent,
                                                   &QtGLObjectWindow::makeXZPixmapEvent,
                                                   &QtGLObjectWindow::makeYZPixmapEvent};
    // The rows are collected first because they are stacked on screen in another order than the
    // plane numbers.
    QBoxLayout* rows[3];
    for (int i = 0; i < 3; ++i) {
        QtSliceFrame* frame = new QtSliceFrame(this, frameNames[i]);
        frame->axis = i;
        *frames[i] = frame;
        QSlider* slider = new QSlider(Qt::Vertical, this);
        slider->setObjectName(QString::fromLatin1(sliderNames[i]));
        // One position only, until createSliceFrames knows the size of the volume.
        slider->setRange(0, 0);
        slider->setPageStep(1);
        slider->setValue(0);
        slider->setTickPosition(QSlider::TicksLeft);
        if (i != 0)
            slider->setTracking(true);
        // Connected after the initial setValue, so building the slider cannot start a copy while
        // later members of this window are still unset.
        connect(slider, &QSlider::valueChanged, this, copySlots[i]);
        *sliders[i] = slider;
        QLabel* label = new QLabel(QStringLiteral("   0"), this);
        label->setFont(QFont(QStringLiteral("System"), 12));
        *labels[i] = label;
        QBoxLayout* sliderLayout = box(QBoxLayout::TopToBottom, 0, 5, sliderLayouts[i]);
        sliderLayout->addWidget(slider);
        sliderLayout->addWidget(label);
        QBoxLayout* row = box(QBoxLayout::LeftToRight, 0, 0, rowLayouts[i]);
        row->addWidget(frame, 5);
        row->addLayout(sliderLayout, 1);
        rows[i] = row;
    }

    cursorLabel = new QLabel(QStringLiteral("cursor: [x:0 y:0 z:0][r:0 g:0 b:0] "), this);
    cursorLabel->setObjectName(QStringLiteral("cursor_label"));
    cursorLabel->setAutoFillBackground(true);
    QPalette white = cursorLabel->palette();
    white.setColor(QPalette::Window, Qt::white);
    cursorLabel->setPalette(white);
    cursorLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cursorLabel->setMaximumHeight(32);

    QBoxLayout* slicesLayout = box(QBoxLayout::TopToBottom, 0, 0, "slices_layout");
    slicesLayout->setSizeConstraint(QLayout::SetMinimumSize);
    slicesLayout->addLayout(rows[2], 1); // YZ on top,
    slicesLayout->addLayout(rows[0], 1); // XY,
    slicesLayout->addLayout(rows[1], 1); // XZ below
    slicesLayout->addWidget(cursorLabel, 1);

    QBoxLayout* blayout = box(QBoxLayout::LeftToRight, 0, 0, "blayout");
    blayout->addLayout(mainLayout, 3);
    blayout->addLayout(slicesLayout, 1);

    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("logo"));
    QPixmap logoImage(QStringLiteral("icons/kestrava_logo.png"));
    // Without the picture the label stays as an empty white area and keeps its place in the row,
    // with no height limit set.
    if (!logoImage.isNull()) {
        logo->setPixmap(logoImage);
        logo->setMaximumHeight(logoImage.height());
    }
    logo->setAutoFillBackground(true);
    logo->setPalette(white);
    logo->setAlignment(Qt::AlignRight);
    infoLabel = new QLabel(this);
    infoLabel->setObjectName(QStringLiteral("info_label"));
    infoLabel->setAutoFillBackground(true);
    infoLabel->setPalette(white);
    infoLabel->setAlignment(Qt::AlignVCenter);
    QBoxLayout* blayout3 = box(QBoxLayout::LeftToRight, 0, 0, "blayout3");
    blayout3->addWidget(infoLabel, 1);
    blayout3->addWidget(logo, 1);

    QBoxLayout* blayout2 = box(QBoxLayout::TopToBottom, 5, 5, "blayout2");
    blayout2->addLayout(blayout, 10);
    blayout2->addLayout(blayout3, 1);
    setLayout(blayout2);

    fullView = 0;
    createSliceFrames();
}

// Runs at construction and again from copySlice when the volume has another size. Besides making
// the buffers it resets the view to the middle slices, so the positions chosen before are lost.
void QtGLObjectWindow::createSliceFrames()
{
    VolumeData& v = glWidget->volumeData;
    std::printf("Trying to create slice frames!\n");
    std::printf("size: %d, %d, %d \n", v.width, v.height, v.depth);
    // A flat image or a volume without voxels gets no slice views. The old buffers and the built
    // size stay as they were.
    if ((v.depth == 1 && v.width != 0 && v.height != 0) || !v.voxels)
        return;

    const int w = v.width, h = v.height, d = v.depth;
    // Four bytes per pixel. The cast comes first so that the whole product is computed in size_t:
    // 30000 x 30000 x 4 would overflow an int.
    xyImage.assign(std::size_t(w) * h * 4, 0);
    xzImage.assign(std::size_t(w) * d * 4, 0);
    yzImage.assign(std::size_t(h) * d * 4, 0);
    // Must be set before the copySlice calls below. With the old sizes still here, copySlice would
    // see a mismatch and call this method again, without end.
    builtWidth = w, builtHeight = h, builtDepth = d;

    std::printf("Creating slice frames!\n");
    // Four steps: 1 once the buffers exist, then 2, 3 and 4 after the three planes.
    std::unique_ptr<Progress> progress = Feedback::startProgress(QStringLiteral("Creating 2D Slices..."), 4);
    progress->setValue(1);

    // XY, XZ, YZ: the middle slice of the axis each one steps through.
    int sizes[3] = {d, h, w};
    int* sections[3] = {&glWidget->renderer.sectionZ, &glWidget->renderer.sectionY, &glWidget->renderer.sectionX};
    int QtSliceFrame::*frameSlices[3] = {&QtSliceFrame::sliceZ, &QtSliceFrame::sliceY, &QtSliceFrame::sliceX};
    QSlider* sliders[3] = {zSlider, ySlider, xSlider};
    for (int plane = 0; plane < 3; ++plane) {
        int n = sizes[plane];
        // Rounds down: 64 slices give int(31.5) = 31, 5 give 2 and a single one gives 0.
        int m = int((n - 1) * 0.5);
        *sections[plane] = m;
        for (QtSliceFrame* f : {xyFrame, xzFrame, yzFrame})
            f->*frameSlices[plane] = m;
        // Copied directly because valueChanged is emitted only on a change: a slider already at m
        // would leave the new buffer black. When the slider does move, its slot copies the slice
        // once more.
        copySlice(plane, m);
        QSlider* s = sliders[plane];
        // Lowering the maximum below the slider's current value moves the slider and so triggers a
        // copy of the last slice; setValue(m) then brings back the middle one.
        s->setMaximum(n - 1);
        // 64 slices give a tick every 8. Fewer than 8 give 0, which lets Qt choose the interval
        // from the slider's own steps.
        s->setTickInterval(n / 8);
        s->setTracking(true);
        s->setValue(m);
        progress->setValue(plane + 2);
    }
}

void QtGLObjectWindow::makeXYPixmapEvent(int z) { copySlice(0, z); }
void QtGLObjectWindow::makeXZPixmapEvent(int y) { copySlice(1, y); }
void QtGLObjectWindow::makeYZPixmapEvent(int x) { copySlice(2, x); }

// The one path by which a slice changes, for sliders, redraws and section images alike. It runs in
// a fixed order: checks, shared indices, pixel copy, texture upload, then the pixmap and the
// number label.
void QtGLObjectWindow::copySlice(int plane, int index)
{
    VolumeData& v = glWidget->volumeData;
    const int w = v.width, h = v.height, d = v.depth;
    if (w == 1 || h == 1 || d == 1 || !v.voxels)
        return;
    if (w != builtWidth || h != builtHeight || d != builtDepth) {
        // The volume changed size since the buffers were made: copying with
        // the new sizes would run past them.
        createSliceFrames();
        // The index asked for is dropped here, since createSliceFrames has just copied the middle
        // slices of the new volume.
        return;
    }
    const int count = plane == 0 ? d : (plane == 1 ? h : w);
    // Indices run from 0 to count - 1. Anything else would read outside the voxels, so it is
    // ignored and the current slice stays.
    if (index < 0 || index >= count)
        return;

    VolumeRenderer& r = glWidget->renderer;
    QtSliceFrame* frames[3] = {xyFrame, xzFrame, yzFrame};
    // The index goes to the renderer and to each of the three frames, not only to the frame of
    // this plane, so that they agree on the position along this axis.
    if (plane == 0) {
        r.sectionZ = index;
        for (QtSliceFrame* f : frames)
            f->sliceZ = index;
    } else if (plane == 1) {
        r.sectionY = index;
        for (QtSliceFrame* f : frames)
            f->sliceY = index;
    } else {
        r.sectionX = index;
        for (QtSliceFrame* f : frames)
            f->sliceX = index;
    }

    std::vector<unsigned char>& image = plane == 0 ? xyImage : (plane == 1 ? xzImage : yzImage);
    int iw, ih;
    imageSize(plane, w, h, d, iw, ih);
    const bool grey = v.greyscale != 0;
    const unsigned char* voxels = v.voxels;
    for (int row = 0; row < ih; ++row) {
        unsigned char* out = image.data() + std::size_t(row) * iw * 4;
        for (int col = 0; col < iw; ++col, out += 4) {
            int x, y, z;
            if (plane == 0)
                x = col, y = row, z = index;
            else if (plane == 1)
                x = col, y = index, z = row;
            else
                x = index, y = col, z = row;
            // index() yields a voxel number and a voxel takes three bytes, so voxel 1000 starts at
            // byte 3000. The cast keeps the multiplication out of int.
            const unsigned char* voxel = voxels + std::size_t(v.index(x, y, z)) * 3;
            // Greyscale data is read from the second byte alone: a voxel (10, 20, 30) is copied as
            // (20, 20, 20), while in colour it stays (10, 20, 30).
            out[0] = grey ? voxel[1] : voxel[0];
            out[1] = voxel[1];
            out[2] = grey ? voxel[1] : voxel[2];
            out[3] = 255;
        }
    }

    // Only the plane number is captured. The work may wait until OpenGL is initialised, and by
    // then a pointer or size taken here could be out of date.
    glWidget->runGL([this, plane] { uploadSection(plane); });

    QPixmap& pixmap = plane == 0 ? xyPixmap : (plane == 1 ? xzPixmap : yzPixmap);
    // This QImage only wraps the buffer. The conversion makes a copy of its own, so the pixmap
    // does not change when the buffer is next overwritten.
    QImage rgba(image.data(), iw, ih, iw * 4, QImage::Format_RGBA8888);
    pixmap = QPixmap::fromImage(rgba.convertToFormat(QImage::Format_RGB32));
    QtSliceFrame* frame = frames[plane];
    if (pixmap.isNull()) {
        frame->setText(QString::fromLatin1(planeInfo[plane].error));
    } else {
        // Points at the member of this window, which keeps its address, so the pointer holds
        // across later copies; save_sectionimage_slot reads the image through it.
        frame->framePixmap = &pixmap;
        frame->setPixmap(pixmap);
        // The three frames are repainted at once, since the index stored above changed in each of
        // them.
        for (QtSliceFrame* f : frames)
            f->repaint();
    }
    QLabel* number = plane == 0 ? xyNumberLabel : (plane == 1 ? xzNumberLabel : yzNumberLabel);
    number->setText(ViewLogic::sliceNumberText(index));
}

// Expects the view's context to be current, which runGL sees to. It takes its size from the built
// fields, not from the volume, because those describe the buffer.
void QtGLObjectWindow::uploadSection(int plane)
{
    // The buffers may have been rebuilt since the upload was asked for: use
    // what they hold now.
    int iw, ih;
    imageSize(plane, builtWidth, builtHeight, builtDepth, iw, ih);
    const std::vector<unsigned char>& image = plane == 0 ? xyImage : (plane == 1 ? xzImage : yzImage);
    // Without buffers the sizes are 0 and nothing is uploaded. The length check keeps glTexImage2D
    // from reading past the end of the vector.
    if (iw <= 0 || ih <= 0 || image.size() < std::size_t(iw) * ih * 4)
        return;
    glBindTexture(GL_TEXTURE_2D, glWidget->renderer.textureName(planeInfo[plane].textureId));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // The mipmap chain is built from level 0 as it is loaded.
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, iw, ih, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
}

// Copies the current slices again, for use after the voxels changed. If the volume also changed
// size, the first call rebuilds everything and moves the frames to the middle slices, and the next
// two calls then read those new indices.
void QtGLObjectWindow::frames_redraw_slot()
{
    VolumeData& v = glWidget->volumeData;
    if (v.width == 1 || v.height == 1 || v.depth == 1)
        return;
    makeXYPixmapEvent(xyFrame->sliceZ);
    makeXZPixmapEvent(xzFrame->sliceY);
    makeYZPixmapEvent(yzFrame->sliceX);
}

// A rendering is drawn anew for the snapshot, whereas a slice is saved from the pixmap of its last
// copy. An unknown mode, SAVE_NONE included, ends without writing a file.
void QtGLObjectWindow::saveimageEvent(QString fn, int mode)
{
    VolumeData& v = glWidget->volumeData;
    if (v.width == 1 || v.height == 1 || v.depth == 1)
        return;
    fn = ViewLogic::snapshotFileName(fn);
    QImage image;
    switch (mode) {
    case SAVE_RENDERING:
        image = glWidget->grabRendering();
        break;
    case SAVE_XY:
    case SAVE_XZ:
    case SAVE_YZ:
        image = (mode == SAVE_XY ? xyPixmap : (mode == SAVE_XZ ? xzPixmap : yzPixmap)).toImage();
        break;
    default:
        return;
    }
    QString failure;
    if (!SafeFile::saveImage(image, fn, "PNG", &failure)) {
        std::printf("Could not save %s\n", failure.toLocal8Bit().constData());
        std::fflush(stdout);
        Feedback::showWarning(QStringLiteral("ERROR"), QStringLiteral("Could not save the image."), failure);
    }
}

// Here axis names the direction stepped along, the reverse of the plane number: 0 is x and gives
// YZ, 1 gives XZ, 2 gives XY. The slice is copied first because the file is written from the
// frame's pixmap.
void QtGLObjectWindow::save_sectionimage_slot(QString fn, int axis, int index)
{
    QtSliceFrame* frame = nullptr;
    if (axis == 0) {
        makeYZPixmapEvent(index);
        frame = yzFrame;
    } else if (axis == 1) {
        makeXZPixmapEvent(index);
        frame = xzFrame;
    } else if (axis == 2) {
        makeXYPixmapEvent(index);
        frame = xyFrame;
    }
    QString failure;
    // With another axis, or a frame that has no pixmap yet, nothing is written: the result is 0
    // and the failure text stays empty.
    const bool saved = frame && frame->framePixmap &&
                       SafeFile::saveImage(frame->framePixmap->toImage(), fn, "PNG", &failure);
    // The section movie stops at the first image that was not saved and says why.
    glWidget->sectionImageSaved = saved ? 1 : 0;
    glWidget->sectionImageFailure = failure;
}
