// Names tied to their context: released there whichever context is current,
// and by a callback while Qt destroys that context.
#include "GL_ContextBound.h"
#include "GlTestContext.h"

#include <QOpenGLContext>
#include <gtest/gtest.h>

#include <memory>

TEST(GlContextBound, ReleaseRunsInTheNamesContextAndRestoresTheCurrentOne)
{
    GlTestContext own;
    ASSERT_TRUE(own.ok);
    GL_ContextBound bound;
    int destroyed = 0;
    bound.attach([&] { ++destroyed; });
    EXPECT_EQ(bound.context(), &own.context);
    EXPECT_TRUE(bound.isCurrent());

    GlTestContext other;
    ASSERT_TRUE(other.ok);
    EXPECT_FALSE(bound.isCurrent());
    QOpenGLContext* ranIn = nullptr;
    EXPECT_TRUE(bound.release([&] { ranIn = QOpenGLContext::currentContext(); }));
    EXPECT_EQ(ranIn, &own.context);
    EXPECT_EQ(QOpenGLContext::currentContext(), &other.context);
    EXPECT_EQ(bound.context(), nullptr) << "released names are no longer tied";
    EXPECT_FALSE(bound.release([&] { ranIn = nullptr; }));
    EXPECT_EQ(destroyed, 0);
}

TEST(GlContextBound, TheCallbackRunsInTheContextQtDestroysAndOnlyOnce)
{
    GlTestContext keep; // the QApplication's GL state stays alive
    ASSERT_TRUE(keep.ok);
    auto other = std::make_unique<GlTestContext>();
    ASSERT_TRUE(other->ok);
    QOpenGLContext* doomed = &other->context;
    GL_ContextBound bound;
    int calls = 0;
    QOpenGLContext* ranIn = nullptr;
    bound.attach([&] {
        ++calls;
        ranIn = QOpenGLContext::currentContext();
    });
    doomed->doneCurrent(); // Qt destroys a widget's context while it is not current
    other.reset();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ranIn, doomed);
    EXPECT_EQ(bound.context(), nullptr);
    EXPECT_FALSE(bound.release([&] { ++calls; })) << "names of a destroyed context are only forgotten";
    EXPECT_EQ(calls, 1);
}
