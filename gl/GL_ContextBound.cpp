/*
 * Ties clean-up work to one OpenGL context through its aboutToBeDestroyed signal. Either release()
 * or that signal runs the work, and both detach first, so it runs at most once per attach().
 */
#include "GL_ContextBound.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>

GL_ContextBound::~GL_ContextBound()
{
    // Drops the connection, whose slot holds this; no names are deleted here, so the owner must
    // call release() before.
    detach();
}

void GL_ContextBound::attach(std::function<void()> onDestroy)
{
    attach(QOpenGLContext::currentContext(), std::move(onDestroy));
}

void GL_ContextBound::attach(QOpenGLContext* context, std::function<void()> onDestroy)
{
    // Attaching again drops the former callback without running it.
    detach();
    if (!context)
        return;
    bound = context;
    // Direct: the context must still exist when the names are deleted.
    connection = QObject::connect(
        context, &QOpenGLContext::aboutToBeDestroyed, context,
        [this, context, onDestroy = std::move(onDestroy)] {
            const std::function<void()> run = onDestroy; // detach() destroys this slot
            detach();
            runIn(context, run);
        },
        Qt::DirectConnection);
}

void GL_ContextBound::detach()
{
    if (connection)
        QObject::disconnect(connection);
    connection = QMetaObject::Connection();
    bound = nullptr;
}

bool GL_ContextBound::release(const std::function<void()>& deleteNames)
{
    // Read before detach() clears it; null if the context is already gone.
    QOpenGLContext* context = bound.data();
    detach();
    return context && runIn(context, deleteNames);
}

bool GL_ContextBound::isCurrent() const
{
    return bound && QOpenGLContext::currentContext() == bound.data();
}

bool GL_ContextBound::runIn(QOpenGLContext* context, const std::function<void()>& work)
{
    if (!context)
        return false;
    QOpenGLContext* previous = QOpenGLContext::currentContext();
    // Already current: the work runs on the caller's surface and nothing is switched.
    if (previous == context) {
        work();
        return true;
    }
    QSurface* previousSurface = previous ? previous->surface() : nullptr;
    QOffscreenSurface surface(context->screen());
    surface.setFormat(context->format());
    surface.create();
    const bool made = context->makeCurrent(&surface);
    if (made) {
        work();
        context->doneCurrent();
    }
    // Restored even when the switch failed. With no previous context, none is current afterwards.
    if (previous && previousSurface)
        previous->makeCurrent(previousSurface);
    return made;
}
