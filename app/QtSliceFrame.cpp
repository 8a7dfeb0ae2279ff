/*
 * Draws a slice pixmap stretched over the whole label with overlays on top, and turns a left click
 * into an image pixel with its colour. The pixmap pointer, axis and slice numbers are public state
 * that paintEvent reads afresh on each paint. A press stores the click in image pixels together
 * with the current slices, reports it through two signals and repaints; sliceframe_selected_slot
 * takes the marker away again.
 */
#include "QtSliceFrame.h"

#include "QtGLObjectWindow.h"
#include "ViewLogic.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

using ViewLogic::imagePixel;
using ViewLogic::viewPixel;

QtSliceFrame::QtSliceFrame(QtGLObjectWindow* parent, const char* name)
    : QLabel(parent), clicked(0), axis(0), sliceX(0), sliceY(0), sliceZ(0), clickSliceX(0), clickSliceY(0),
      clickSliceZ(0), clickX(0), clickY(0), framePixmap(nullptr), blackPixmap(128, 128)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setMouseTracking(true);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setAlignment(Qt::AlignCenter);
    setMargin(0);
    setScaledContents(false);
    setMinimumSize(128, 128);
    QSizePolicy policy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    blackPixmap.fill(Qt::black);
    // The view starts on its own black image, so there is something to paint before another pixmap
    // is assigned. Nothing in this class deletes what framePixmap points to.
    framePixmap = &blackPixmap;
}

QColor QtSliceFrame::planeColour(int axis)
{
    switch (axis) {
    case 0:
        return QColor(255, 0, 0);
    case 1:
        return QColor(128, 128, 255);
    default:
        return QColor(0, 255, 0);
    }
}

void QtSliceFrame::paintEvent(QPaintEvent* e)
{
    if (!text().isEmpty() || !framePixmap || framePixmap->isNull()) {
        QLabel::paintEvent(e); // the error text
        return;
    }
    QPainter p(this);
    const int w = width(), h = height();
    const int iw = framePixmap->width(), ih = framePixmap->height();
    p.drawPixmap(QRect(0, 0, w, h), *framePixmap);

    // The two other slices shown in this view: (slice, its plane) along the
    // image columns and along the rows.
    int colSlice, colPlane, rowSlice, rowPlane;
    if (axis == 0) {
        colSlice = sliceX, colPlane = 2, rowSlice = sliceY, rowPlane = 1;
    } else if (axis == 1) {
        colSlice = sliceX, colPlane = 2, rowSlice = sliceZ, rowPlane = 0;
    } else {
        colSlice = sliceY, colPlane = 1, rowSlice = sliceZ, rowPlane = 0;
    }
    // One nonzero slice is enough to draw both lines: in the XY view, sliceX = 10 with sliceY = 0
    // still draws the line for row 0.
    if (colSlice != 0 || rowSlice != 0) {
        int vx = viewPixel(colSlice, w, iw);
        int vy = viewPixel(rowSlice, h, ih);
        p.setPen(QPen(planeColour(colPlane), 1));
        p.drawLine(vx, 0, vx, h);
        p.setPen(QPen(planeColour(rowPlane), 1));
        p.drawLine(0, vy, w, vy);
    }

    QPen border(planeColour(axis), axis == 0 ? 3 : 1);
    if (axis == 0) {
        border.setCapStyle(Qt::SquareCap);
        border.setJoinStyle(Qt::BevelJoin);
    }
    p.setPen(border);
    p.setBrush(Qt::NoBrush);
    // QPainter's outline ends one pixel beyond the given size: at w = 128 the right edge lies at
    // 126. The 3 pixel pen then reaches 127, the last column, without being cut off.
    p.drawRect(1, 1, w - 3, h - 3);

    int ownSlice = axis == 0 ? sliceZ : (axis == 1 ? sliceY : sliceX);
    int ownClick = axis == 0 ? clickSliceZ : (axis == 1 ? clickSliceY : clickSliceX);
    // The marker belongs to the slice that was clicked: after a click at z = 5 in the XY view it
    // vanishes at z = 6 and returns at z = 5. The position is scaled from image to view, so it
    // follows a resize.
    if (clicked == 1 && ownSlice == ownClick) {
        int cx = int(double(clickX) * w / iw);
        int cy = int(double(clickY) * h / ih);
        p.setPen(QPen(QColor(255, 255, 0), 1));
        p.drawLine(cx - 5, cy, cx + 5, cy);
        p.drawLine(cx, cy - 5, cx, cy + 5);
    }
}

void QtSliceFrame::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !framePixmap)
        return;
    const int w = width(), h = height();
    const int iw = framePixmap->width(), ih = framePixmap->height();
    int x = imagePixel(int(e->position().x()), w, iw);
    int y = imagePixel(int(e->position().y()), h, ih);
    int r = 0, g = 0, b = 0;
    QImage image = framePixmap->toImage();
    // Outside the image the colour stays 0, 0, 0, and the click is still reported.
    if (x >= 0 && y >= 0 && x < image.width() && y < image.height()) {
        QColor c = image.pixelColor(x, y);
        r = c.red(), g = c.green(), b = c.blue();
    }
    clickSliceX = sliceX;
    clickSliceY = sliceY;
    clickSliceZ = sliceZ;
    emit sliceframe_pixel_signal(sliceX, sliceY, sliceZ, r, g, b, x, y, w, h);
    clicked = 1;
    // Slots connected directly run before clickX and clickY are updated, so they still find the
    // previous click's position there.
    emit sliceframe_selected_signal(axis);
    clickX = x;
    clickY = y;
    repaint();
}

void QtSliceFrame::mouseReleaseEvent(QMouseEvent*) {}
void QtSliceFrame::mouseMoveEvent(QMouseEvent*) {}
void QtSliceFrame::resizeEvent(QResizeEvent*) { repaint(); }

void QtSliceFrame::sliceframe_selected_slot(int)
{
    clicked = 0;
    clickSliceX = clickSliceY = clickSliceZ = -1;
    repaint();
}
