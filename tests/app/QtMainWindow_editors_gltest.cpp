// The iso-surface and clipping editors driving a real view through the main
// window's connections: a surface created in the editor is drawn, and a crop
// pressed in the clipping editor after sliding a plane empties the volume
// behind that plane.
#include "ModalDialogue.h"
#include "QtCLippingWidget.h"
#include "QtClippingEditorDialogue.h"
#include "QtGLWidget.h"
#include "QtMainWindow.h"
#include "RecordingFeedback.h"
#include "ViewTestUtil.h"
#include "VolumeFiles.h"

#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The main window shown, with the block volume loaded by the RAW road.
class EditorsOnTheView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        modal = ModalDialogue::install(ModalDialogue::pressing(QStringLiteral("RGBA")));
        w.resize(900, 700);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        ASSERT_TRUE(ViewTest::waitFor([this] { return w.view()->glReady(); })) << "no OpenGL in the view";
        // The run folder's render mode (the settings are not read here).
        w.view()->renderer.renderMode = RENDER_3D;
        const QString raw = writeRawVolume(dir.path(), QStringLiteral("cells"));
        ASSERT_FALSE(raw.isEmpty());
        w.dragndrop_slot(raw);
        ASSERT_TRUE(w.view()->volumeData.voxels);
        ModalDialogue::install(modal);
    }

    // Non-empty voxels of column x (all rows and slices).
    int filledInColumn(int x) const
    {
        const VolumeData& v = w.view()->volumeData;
        int n = 0;
        for (int z = 0; z < v.depth; ++z)
            for (int y = 0; y < v.height; ++y) {
                const unsigned char* p = v.voxels + ((std::size_t(z) * v.height + y) * v.width + x) * 3;
                n += (p[0] | p[1] | p[2]) != 0;
            }
        return n;
    }

    RecordingFeedback feedback;
    QTemporaryDir dir;
    ModalDialogue::Provider modal;
    QtMainWindow w;
};

} // namespace

TEST_F(EditorsOnTheView, CropFromTheClippingEditorEmptiesTheVolumeBehindTheSlidPlane)
{
    QtGLWidget* view = w.view();
    QtCLippingWidget* page = w.clippingEditor->page;
    w.transform_editor_event();
    const int width = view->volumeData.width;
    ASSERT_GT(filledInColumn(1), 0);
    ASSERT_GT(filledInColumn(width - 2), 0);

    // "Front" is the plane x = -X/2 with its normal along +x.
    page->planeBox->setCurrentIndex(3);
    emit page->planeBox->activated(3);
    ASSERT_EQ(view->selectedCutplane(), 3);
    // The wheel slides the selected plane into the box.
    view->mouseWheelSensitivity = 0.1f;
    const float start = view->renderer.clipPlanes.planes[3].corners[0].x;
    const float quarter = 0.25f * view->renderer.clipPlanes.boxSize[0];
    for (int i = 0; i < 200 && view->renderer.clipPlanes.planes[3].corners[0].x < start + quarter; ++i)
        ViewTest::wheel(view, QPoint(0, -120));
    ASSERT_GE(view->renderer.clipPlanes.planes[3].corners[0].x, start + quarter);

    QTest::mouseClick(page->cropButton, Qt::LeftButton);
    EXPECT_EQ(filledInColumn(1), 0);
    EXPECT_EQ(filledInColumn(2), 0);
    EXPECT_GT(filledInColumn(width - 2), 0);
}
