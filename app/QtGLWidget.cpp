/*
 * Runs the OpenGL view: its start-up, its drawing and its mouse, keyboard and drop input. GL work
 * passes through runGL, which queues it until initializeGL has set up the renderer and afterwards
 * runs it at once. Input handlers change the renderer's state and mostly end in redraw_event,
 * which draws a frame immediately with redrawFlag set to 1. A mouse press chooses mouseMode and
 * may lower the level of detail, moves act according to that mode, and the release restores the
 * detail and clears the mode.
 */
#include "QtGLWidget.h"

#include "FileDrop.h"
#include "PainterStateGuard.h"
#include "ViewLogic.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <GL/gl.h>

// The forwarder takes the renderer and rendererCalls takes the forwarder's address, which works
// because the header declares them in that order. The volume pointers set below also refer to
// members, so they stay valid as long as the widget does.
QtGLWidget::QtGLWidget(QWidget* parent, const char* name)
    : QOpenGLWidget(parent), redrawFlag(0), mouseMode(MOUSE_ROTATE), mouseWheelSensitivity(1.0f),
      lastMouse(0.0f, 0.0f, 0.0f, 1.0f), currentMouse(0.0f, 0.0f, 0.0f, 1.0f), mouseDx(0.0f), mouseDy(0.0f),
      panStartX(0), panStartY(0), overlayFont(QStringLiteral("Arial"), 18, QFont::Bold, false), clipActive(0),
      forwarder(renderer), rendererCalls(&forwarder)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    renderer.volume = &volumeData;
    volio.volume = &volumeData;
    // The renderer's texture builds run progress dialogues whose event
    // processing may leave another context current.
    renderer.makeContextCurrent = [this] { makeCurrent(); };
    // Moves are now reported with no button held too; what they do then depends on mouseMode,
    // which a release sets to MOUSE_NONE.
    setMouseTracking(true);
    setAcceptDrops(true);
    // Keys reach the view once it has been clicked.
    setFocusPolicy(Qt::ClickFocus);
}

QtGLWidget::~QtGLWidget()
{
    // The renderer's targets and programs delete their objects only while
    // their context is current; the members go before the base class.
    if (initialised)
        makeCurrent();
}

void QtGLWidget::setRendererCalls(RendererCalls* replacement)
{
    rendererCalls = replacement ? replacement : &forwarder;
}

// Queued work can run long after the caller has returned, so it must not capture the caller's
// locals by reference.
void QtGLWidget::runGL(std::function<void()> work)
{
    if (!initialised) {
        pendingGL.push_back(std::move(work));
        return;
    }
    makeCurrent();
    work();
}

// --- OpenGL life cycle ---

void QtGLWidget::initializeGL()
{
    // The defaults were set at construction: settings applied before the
    // first show must survive the initialisation.
    redrawFlag = 1;
    renderer.volume = &volumeData;
    volio.volume = &volumeData;
    renderer.initializeGL();
    // Set before the queue is run, so that queued work which calls runGL itself is carried out at
    // once and not queued again.
    initialised = true;
    // Work asked for before OpenGL existed, in the order it was asked for.
    std::vector<std::function<void()>> pending;
    // The queue is moved to a local list first, so the loop does not walk a vector that other code
    // can append to.
    pending.swap(pendingGL);
    for (auto& work : pending)
        work();
}

void QtGLWidget::resizeGL(int w, int h) { calls().resize(w, h); }

// Draws the scene, then the scale bar, then the texts, each on top of the one before. The flag is
// handed to the renderer and cleared at the end, so a later repaint by Qt alone passes 0.
void QtGLWidget::paintGL()
{
    calls().render(redrawFlag);

    // 2D overlay pass: an orthographic box of +-maxRes for the scale bar.
    glMatrixMode(GL_PROJECTION);
    // Each push needs its pop below: the projection stack may be only two deep, and an unbalanced
    // push would soon overflow it.
    glPushMatrix();
    glLoadIdentity();
    double m = double(volumeData.maxRes);
    // With maxRes 512 the box runs from -512 to 512 both ways, whatever the shape of the widget.
    glOrtho(-m, m, -m, m, -1024.0, 1024.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glEnable(GL_BLEND);
    glDisable(GL_LIGHTING);
    QColor text = renderer.textColour;
    if (renderer.scaleBarVisible) {
        glColor3f(text.red() / 255.0f, text.green() / 255.0f, text.blue() / 255.0f);
        calls().drawScaleBar();
    }
    glColor3f(1.0f, 1.0f, 1.0f);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();

    drawOverlayTexts();

    // Waits until the drawing is complete, so the frame is in the framebuffer when updateGL
    // returns.
    glFinish();
    redrawFlag = 0;
}

void QtGLWidget::drawOverlayTexts()
{
    if (!renderer.fpsVisible && !renderer.scaleBarVisible)
        return;
    // QPainter's GL engine changes state the renderer set once at
    // initialisation (blending, depth test, lights, bindings): keep it.
    PainterStateGuard guard;
    // Declared after the guard and ended explicitly, so the painter has finished with the GL state
    // before the guard goes out of scope.
    QPainter painter(this);
    painter.setFont(overlayFont);
    // An invalid text colour falls back to white. Rebuilding the colour from its three components
    // below drops any transparency.
    QColor c = renderer.textColour.isValid() ? renderer.textColour : QColor(Qt::white);
    painter.setPen(QColor(c.red(), c.green(), c.blue()));
    if (renderer.fpsVisible)
        painter.drawText(14, 28, ViewLogic::fpsText(renderer.frameTimer.fps));
    if (renderer.scaleBarVisible)
        painter.drawText(int(renderer.scaleBarLabelX), int(renderer.scaleBarLabelY), renderer.scaleBarLabel);
    painter.end();
}

// --- redraw ---

void QtGLWidget::updateGL()
{
    if (!initialised) {
        update();
        return;
    }
    // paintGL is called directly and not through Qt's paint event, so the context and the widget's
    // framebuffer have to be bound here.
    makeCurrent();
    paintGL();
}

// The direct draw fills the framebuffer but does not put it on the screen; update() makes Qt do
// that. The paint it schedules runs with the flag back at 0.
void QtGLWidget::redraw_event()
{
    redrawFlag = 1;
    updateGL();
    update();
    redrawFlag = 0;
}

QImage QtGLWidget::grabRendering()
{
    if (!initialised)
        return QImage();
    // The flag is set so that the frame read back is drawn with the present state and is not left
    // over from an earlier draw.
    redrawFlag = 1;
    updateGL();
    QImage frame = calls().grabFrame();
    redrawFlag = 0;
    return frame;
}

// --- input ---

int QtGLWidget::selectedCutplane() const
{
    int selected = -1;
    for (int i = 0; i < 6; ++i)
        if (renderer.clipPlanes.selected[i] == 1)
            selected = i;
    return selected;
}

// The two switches are independent and either, both or neither may be on. The slice count is
// changed before the lookup tables are uploaded, and mouseReleaseEvent undoes both in the same
// order.
void QtGLWidget::lodOnPress(bool withPostprocess)
{
    if (renderer.framebufferLodOn) {
        runGL([this, withPostprocess] {
            calls().setLOD(1);
            if (withPostprocess)
                calls().updatePostprocess();
        });
    }
    if (renderer.sliceLodOn) {
        renderer.numSlices = renderer.numSlicesLod;
        runGL([this] { calls().uploadLUTs(); });
    }
}

void QtGLWidget::mousePressEvent(QMouseEvent* e)
{
    int x = int(e->position().x());
    int y = int(e->position().y());
    currentMouse = Vector(float(x), float(y), 0.0f);
    renderer.measurePicked = 0;
    // Makes the movement zero, so the mouseMoveEvent call at the end of a press draws a frame
    // without turning, panning or zooming.
    lastMouse = currentMouse;

    if (e->button() == Qt::LeftButton
        && (renderer.measuringOn == 1 || renderer.editingOn == 1 || renderer.clipPlanes.showAll == 1)) {
        // With all planes shown, a left click only picks. It returns even when it hits no plane,
        // so it never starts a rotation.
        if (renderer.clipPlanes.showAll == 1) {
            renderer.measurePicked = 1;
            if (pick_any_cutplane(x, y))
                pick_measure_point(x, y, 0);
            return;
        }
        // While measuring or editing, a click beside the selected plane falls through and rotates
        // the view as usual.
        if (pick_selected_cutplane(x, y)) {
            renderer.measurePicked = 1;
            pick_measure_point(x, y, 0);
            return;
        }
    }

    int selected = selectedCutplane();
    switch (e->button()) {
    case Qt::LeftButton:
        redrawFlag = 1;
        mouseMode = MOUSE_ROTATE;
        renderer.trackball.beginRotation(currentMouse);
        lodOnPress(true);
        // Overrides the rotation chosen above, but only when a plane is selected and the mouse is
        // on it.
        if (selected != -1 && pick_selected_cutplane(x, y))
            mouseMode = MOUSE_DRAG_PLANE;
        mouseMoveEvent(e);
        break;
    case Qt::MiddleButton:
        redrawFlag = 1;
        mouseMode = MOUSE_PAN;
        lodOnPress(false);
        // Kept as whole numbers, so a pan of 12.7 starts again from 12.
        panStartX = int(renderer.panX);
        panStartY = int(renderer.panY);
        mouseMoveEvent(e);
        break;
    case Qt::RightButton:
        redrawFlag = 1;
        mouseMode = MOUSE_ZOOM;
        lodOnPress(false);
        mouseMoveEvent(e);
        break;
    default:
        break;
    }
}

void QtGLWidget::mouseMoveEvent(QMouseEvent* e)
{
    int x = int(e->position().x());
    int y = int(e->position().y());
    currentMouse = Vector(float(x), float(y), 0.0f);
    mouseDx = float(x) - lastMouse.x;
    mouseDy = float(y) - lastMouse.y;

    // Dragging a picked point replaces the normal move as long as the mouse stays on the selected
    // plane; off the plane the current mode applies.
    if (renderer.editingOn == 1 && renderer.measurePicked == 1 && (e->buttons() & Qt::LeftButton)
        && pick_selected_cutplane(x, y)) {
        pick_measure_point(x, y, 1);
        return;
    }

    switch (mouseMode) {
    case MOUSE_ROTATE:
        renderer.trackball.mouseMotion(currentMouse);
        lastMouse = currentMouse;
        redraw_event();
        break;
    case MOUSE_DRAG_PLANE:
        cutplane_interact(mouseDy);
        lastMouse = currentMouse;
        redraw_event();
        break;
    case MOUSE_ZOOM:
        // Dragging down by 10 pixels lowers the zoom by 10, before the limit that depends on the
        // volume's size.
        renderer.zoom = ViewLogic::limitZoom(renderer.zoom - mouseDy, volumeData.maxRes);
        if (renderer.orthographic == 1)
            runGL([this] { calls().resize(renderer.viewportWidth, renderer.viewportHeight); });
        lastMouse = currentMouse;
        redraw_event();
        break;
    case MOUSE_PAN:
        // lastMouse stays at the press: the pan follows the whole movement.
        renderer.panX = float(panStartX) + mouseDx;
        // Window y grows downwards, hence the minus. A drag from (100, 100) to (130, 90) gives dx
        // 30 and dy -10, so both panX and panY increase.
        renderer.panY = float(panStartY) - mouseDy;
        redraw_event();
        break;
    default:
        break;
    }
}

// Any button's release ends the interaction. Full detail is restored before the redraw, so the
// last frame is drawn with it.
void QtGLWidget::mouseReleaseEvent(QMouseEvent*)
{
    renderer.trackball.rotating = false;
    mouseMode = MOUSE_NONE;
    redrawFlag = 0;
    if (renderer.framebufferLodOn)
        runGL([this] {
            calls().setLOD(0);
            calls().updatePostprocess();
        });
    if (renderer.sliceLodOn) {
        renderer.numSlices = renderer.numSlicesFull;
        runGL([this] { calls().uploadLUTs(); });
    }
    renderer.clipPlanes.end_drag();
    redraw_event();
}

// With a plane selected the wheel moves that plane, scaled by the sensitivity; otherwise it zooms,
// and the sensitivity plays no part.
void QtGLWidget::wheelEvent(QWheelEvent* e)
{
    int delta = e->angleDelta().y();
    if (delta == 0)
        return; // a horizontal wheel
    int steps = ViewLogic::wheelSteps(delta);
    mouseDx = mouseDy = float(steps);
    if (selectedCutplane() != -1) {
        redrawFlag = 1;
        mouseMode = MOUSE_DRAG_PLANE;
        cutplane_interact(ViewLogic::planeWheelMove(steps, mouseWheelSensitivity));
        mouseMode = MOUSE_NONE;
        return;
    }
    renderer.zoom = ViewLogic::limitZoom(renderer.zoom - float(steps), volumeData.maxRes);
    if (renderer.orthographic == 1)
        runGL([this] { calls().resize(renderer.viewportWidth, renderer.viewportHeight); });
    redraw_event();
}

void QtGLWidget::keyPressEvent(QKeyEvent* e)
{
    // Keys without text, such as the arrows, give 0 and match no case. Upper and lower case act
    // alike.
    QByteArray latin = e->text().toLatin1();
    char key = latin.isEmpty() ? 0 : char(QChar::toLower(uchar(latin.at(0))));
    VolumeRenderer& r = renderer;
    switch (key) {
    case 'a':
        r.sliceOffset = ViewLogic::sliceOffsetUp(r.sliceOffset, r.numSlices);
        break;
    case 'z':
        r.sliceOffset = ViewLogic::sliceOffsetDown(r.sliceOffset, r.numSlices);
        break;
    case 'd':
        r.panX -= 5.0f;
        break;
    case 'w':
        r.panY += 5.0f;
        break;
    case 's':
        r.panY -= 5.0f;
        break;
    case 'x':
        r.zoom -= 5.0f;
        break;
    case 'q':
        r.camera.fovY += 1.0f;
        runGL([this] { resizeGL(width(), height()); });
        break;
    case 'e':
        r.camera.fovY -= 1.0f;
        runGL([this] { resizeGL(width(), height()); });
        break;
    case 'g':
        r.currentBrick = ViewLogic::brickUp(r.currentBrick, r.bricksPerAxis);
        break;
    case 'b':
        r.currentBrick = ViewLogic::brickDown(r.currentBrick);
        break;
    default:
        break;
    }
    redraw_event();
    updateGL();
}

void QtGLWidget::keyReleaseEvent(QKeyEvent*) {}

void QtGLWidget::dragEnterEvent(QDragEnterEvent* e)
{
    answerFileDrag(e);
}

void QtGLWidget::dropEvent(QDropEvent* e)
{
    // Only the first of several dropped files is opened.
    const QString file = droppedFileName(e->mimeData());
    // A drop that yields no file name is ignored. Otherwise the name is only announced, and
    // opening it is left to whoever is connected to the signal.
    if (file.isEmpty())
        return;
    emit dragndrop_signal(file);
}
