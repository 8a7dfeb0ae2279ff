#pragma once
// Helpers for tests of the 3D view and the slice views: input events sent
// straight to a widget, waiting until a shown view has OpenGL, and the small
// test volume whose voxel colours say where they come from.
#include "SyntheticVolume.h"
#include "VolumeData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <array>
#include <functional>

namespace ViewTest {

inline void mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPointF pos, Qt::MouseButtons held)
{
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}
inline void press(QWidget* w, Qt::MouseButton b, QPointF p) { mouse(w, QEvent::MouseButtonPress, b, p, b); }
inline void move(QWidget* w, QPointF p, Qt::MouseButtons held = Qt::NoButton)
{
    mouse(w, QEvent::MouseMove, Qt::NoButton, p, held);
}
inline void release(QWidget* w, Qt::MouseButton b, QPointF p)
{
    mouse(w, QEvent::MouseButtonRelease, b, p, Qt::NoButton);
}
inline void wheel(QWidget* w, QPoint angleDelta)
{
    QPointF p(10, 10);
    QWheelEvent e(p, w->mapToGlobal(p), QPoint(), angleDelta, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QCoreApplication::sendEvent(w, &e);
}
inline void key(QWidget* w, int code, const QString& text)
{
    QKeyEvent e(QEvent::KeyPress, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &e);
}

// Processes events until ready() or the timeout; returns ready().
inline bool waitFor(const std::function<bool()>& ready, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!ready() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return ready();
}

// A w x h x d volume whose voxel (x, y, z) is (4x, 8y, 16z) (each mod 256).
inline void fillTestVolume(VolumeData& v, int w, int h, int d)
{
    fillVoxels(v, w, h, d, [](int x, int y, int z) {
        return std::array<unsigned char, 3>{(unsigned char)(4 * x), (unsigned char)(8 * y), (unsigned char)(16 * z)};
    });
    v.maxRes = w > h ? (w > d ? w : d) : (h > d ? h : d);
    v.resizeFactor = Float3{1.0f, 1.0f, 1.0f};
}

} // namespace ViewTest
