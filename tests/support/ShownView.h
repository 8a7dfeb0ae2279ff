#pragma once
// The 3D view as its GL tests start it: a fresh view, drawing through a
// stand-in for the renderer when one is given (it must outlive the view),
// shown at width x height with OpenGL ready.
#include "QtGLWidget.h"
#include "ViewTestUtil.h"

#include <gtest/gtest.h>

#include <memory>

namespace ViewTest {

inline ::testing::AssertionResult showView(std::unique_ptr<QtGLWidget>& view, int width, int height,
                                           RendererCalls* calls = nullptr)
{
    view = std::make_unique<QtGLWidget>();
    if (calls)
        view->setRendererCalls(calls);
    view->resize(width, height);
    view->show();
    if (!waitFor([&view] { return view->glReady(); }))
        return ::testing::AssertionFailure() << "no OpenGL in the view";
    return ::testing::AssertionSuccess();
}

} // namespace ViewTest
