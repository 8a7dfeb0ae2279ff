// The iso-surface and clipping editors driving a real view through the main
// window's connections: a surface created in the editor is drawn, and a crop
// pressed in the clipping editor after sliding a plane empties the volume
// behind that plane.
#include "ColourDialogue.h"
#include "ModalDialogue.h"
#include "QtIsoSurfaceItemDialogue.h"
#include "QtIsoSurfaceWidget.h"
#include "QtVolumeEditorDialogue.h"
#include "QtCLippingWidget.h"
#include "QtClippingEditorDialogue.h"
#include "QtGLWidget.h"
#include "MainWindowTestUtil.h"
#include "QtMainWindow.h"
#include "RecordingFeedback.h"
#include "ViewTestUtil.h"
#include "VolumeFiles.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The main window shown, with the block volume loaded by the RAW road.
class EditorsOnTheView : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(showWithBlockVolume(w, dir.path())); }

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

    // Pixels where green stands out: the surfaces the test draws are green.
    int greenPixels()
    {
        const QImage frame = w.view()->grabRendering().convertToFormat(QImage::Format_RGB32);
        int n = 0;
        for (int y = 0; y < frame.height(); ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
            for (int x = 0; x < frame.width(); ++x)
                n += qGreen(row[x]) > qRed(row[x]) + 40 && qGreen(row[x]) > qBlue(row[x]) + 40;
        }
        return n;
    }

    RecordingFeedback feedback;
    QTemporaryDir dir;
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

TEST_F(EditorsOnTheView, ASurfaceCreatedInTheEditorIsDrawn)
{
    QtGLWidget* view = w.view();
    VolumeRenderer& r = view->renderer;
    r.volumeVisible = 0; // only the surface and the overlays
    r.surfacesVisible = 1;
    w.volume_editor_event();
    const int before = greenPixels();

    // The user sets the threshold between the block (red 240) and the rest
    // (red at most 120), picks green and confirms.
    const auto colours = ColourDialogue::install([](const QColor&, QWidget*) { return QColor(0, 255, 0); });
    const auto modal = ModalDialogue::install([](QDialog* d) {
        auto* item = qobject_cast<QtIsoSurfaceItemDialogue*>(d);
        ASSERT_TRUE(item);
        item->qualitySlider->setValue(100);
        item->smoothingSlider->setValue(0);
        item->valueSlider->setValue(180);
        item->nameField->setText(QStringLiteral("block"));
        item->changeButton->click();
        item->okButton->click();
    });
    QtIsoSurfaceWidget* page = w.volumeEditor->page;
    QPushButton* add = nullptr;
    for (QPushButton* b : page->findChildren<QPushButton*>())
        if (b->text() == QLatin1String("New"))
            add = b;
    ASSERT_TRUE(add);
    QTest::mouseClick(add, Qt::LeftButton);
    ModalDialogue::install(modal);
    ColourDialogue::install(colours);

    ASSERT_EQ(r.meshList.names.size(), std::size_t(1));
    EXPECT_EQ(r.meshList.names[0], QStringLiteral("block"));
    EXPECT_GT(r.meshList.meshes[0].numfaces, 0);
    EXPECT_EQ(page->itemCount, 1);
    const int after = greenPixels();
    EXPECT_GT(after, before + 20) << "before " << before << ", after " << after;

    // The editor's double-click reads the surface back from the view.
    int asked = 0;
    ModalDialogue::install([&asked](QDialog* d) {
        auto* item = qobject_cast<QtIsoSurfaceItemDialogue*>(d);
        ASSERT_TRUE(item);
        ++asked;
        EXPECT_EQ(item->valueSlider->value(), 180);
        EXPECT_EQ(item->qualitySlider->value(), 100);
        EXPECT_NE(item->faceField->text(), QStringLiteral("0"));
        item->cancelButton->click();
    });
    emit page->listBox->itemDoubleClicked(page->listBox->item(0));
    ModalDialogue::install(modal);
    EXPECT_EQ(asked, 1);

    // A new volume empties the editor's list and the view's.
    ModalDialogue::install(ModalDialogue::pressing(QStringLiteral("RGBA")));
    w.dragndrop_slot(writeRawVolume(dir.path(), QStringLiteral("again")));
    EXPECT_EQ(page->itemCount, 0);
    ModalDialogue::install(modal);
    EXPECT_TRUE(r.meshList.names.empty());
}
