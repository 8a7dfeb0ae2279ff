#pragma once
// The OpenGL context a set of GL names lives in. Names belong to the context
// that generated them: deleting them with another context current deletes
// that context's names instead (Qt's own framebuffers among them). Qt also
// replaces a QOpenGLWidget's context when the widget moves to another
// top-level window, and destroys the old one.
//
// Every owner of names (off-screen targets, shader programs, the renderer's
// textures, mesh buffers) holds one of these. attach() when it generates
// names; release() to delete them, which runs with their context current
// and does nothing once that context is gone (the names went with it).
// When Qt is about to destroy the context, the owner's callback runs the
// same way, so the owner deletes its names there, forgets them and makes
// new ones in the next context it is used in. Costs one signal connection;
// switching contexts (a small off-screen surface) happens only when the
// names' context is not the current one.
#include <QMetaObject>
#include <QOpenGLContext>
#include <QPointer>
#include <functional>

class GL_ContextBound
{
public:
    GL_ContextBound() = default;
    ~GL_ContextBound();
    GL_ContextBound(const GL_ContextBound&) = delete;
    GL_ContextBound& operator=(const GL_ContextBound&) = delete;

    // Ties the names to context (the current one by default; nothing when
    // there is none). onDestroy deletes and forgets them; it runs with the
    // context current when Qt is about to destroy it, after which this is
    // detached.
    void attach(std::function<void()> onDestroy);
    void attach(QOpenGLContext* context, std::function<void()> onDestroy);
    void detach();

    // Runs deleteNames with the names' context current, then detaches;
    // false when no context is attached or it no longer exists.
    bool release(const std::function<void()>& deleteNames);

    QOpenGLContext* context() const { return bound.data(); }
    // The names' context is the current one.
    bool isCurrent() const;

    // Runs work with context current (making it current on an off-screen
    // surface and restoring the previous context when it is not); false
    // when context is null or cannot be made current.
    static bool runIn(QOpenGLContext* context, const std::function<void()>& work);

private:
    QPointer<QOpenGLContext> bound;
    QMetaObject::Connection connection;
};
