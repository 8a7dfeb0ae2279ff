#pragma once
// The main window as the GL tests of the editors start it: shown at
// 900 x 700 with OpenGL ready, in 3D texture mode (the run folder's render
// mode; the settings are not read) and with the block volume of
// VolumeFiles.h opened by the RAW road, the channel question answered "RGBA".
#include "ModalDialogue.h"
#include "QtGLWidget.h"
#include "QtMainWindow.h"
#include "ViewTestUtil.h"
#include "VolumeFiles.h"

#include <QTest>
#include <gtest/gtest.h>

// dir receives the volume's files.
inline ::testing::AssertionResult showWithBlockVolume(QtMainWindow& w, const QString& dir)
{
    w.resize(900, 700);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return ::testing::AssertionFailure() << "the main window was not shown";
    if (!ViewTest::waitFor([&w] { return w.view()->glReady(); }))
        return ::testing::AssertionFailure() << "no OpenGL in the view";
    w.view()->renderer.renderMode = RENDER_3D;
    const QString raw = writeRawVolume(dir, QStringLiteral("cells"));
    if (raw.isEmpty())
        return ::testing::AssertionFailure() << "the volume files were not written";
    const ModalDialogue::Provider previous = ModalDialogue::install(ModalDialogue::pressing(QStringLiteral("RGBA")));
    w.dragndrop_slot(raw);
    ModalDialogue::install(previous);
    if (!w.view()->volumeData.voxels)
        return ::testing::AssertionFailure() << "the volume was not opened";
    return ::testing::AssertionSuccess();
}
