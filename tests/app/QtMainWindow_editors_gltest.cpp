// The iso-surface, clipping and filter editors driving a real view through
// the main window's connections: a surface created in the editor is drawn, a
// crop pressed in the clipping editor after sliding a plane empties the
// volume behind that plane, and a filter run from the filter editor leaves
// the volume byte for byte as the direct per-voxel form of that filter.
#include "ColourDialogue.h"
#include "ConsoleCapture.h"
#include "FilterReference.h"
#include "ModalDialogue.h"
#include "QtIsoSurfaceItemDialogue.h"
#include "QtIsoSurfaceWidget.h"
#include "QtVolumeEditorDialogue.h"
#include "QtCLippingWidget.h"
#include "QtClippingEditorDialogue.h"
#include "QtFilterEditorDialogue.h"
#include "QtFilterWidget.h"
#include "QtGLWidget.h"
#include "MainWindowTestUtil.h"
#include "QtMainWindow.h"
#include "RecordingFeedback.h"
#include "ViewTestUtil.h"
#include "VolumeFiles.h"

#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace FilterReference;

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

QPushButton* buttonIn(QWidget* parent, const char* text)
{
    for (QPushButton* b : parent->findChildren<QPushButton*>())
        if (b->text() == QLatin1String(text))
            return b;
    return nullptr;
}

int firstDifference(const Bytes& a, const Bytes& b)
{
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return int(i);
    return a.size() == b.size() ? -1 : int(std::min(a.size(), b.size()));
}

struct FilterCase
{
    const char* button;
    bool twoD;
    const char* width;    // nullptr keeps the default
    const char* strength; // nullptr keeps the default
    QPushButton* QtFilterWidget::*channelOff;
    int type, size;
    double sigma;
    int dim;
    const char* label;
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

TEST_F(EditorsOnTheView, EachFilterRunFromTheEditorGivesTheReferenceVolume)
{
    QtGLWidget* view = w.view();
    QtFilterWidget* page = w.filterEditor->page;
    QTest::mouseClick(w.filterEditorButton, Qt::LeftButton);
    ASSERT_TRUE(w.filterEditor->isVisible());

    const FilterCase cases[] = {
        {"Gaussian Smooth", false, nullptr, nullptr, nullptr, FILTER_GAUSSIAN, 3, 0.5, 1, "Computing Gaussian Smooth..."},
        {"Median Filter", true, nullptr, nullptr, nullptr, FILTER_MEDIAN, 1, 0.0, 0, "Applying Median Filter..."},
        {"Unsharp Mask", true, "5", "1.5", nullptr, FILTER_UNSHARP, 5, 1.5, 0, "Applying Unsharp Mask..."},
        // The channel list travels with the request; the filters read red.
        {"Mean Filter", false, "2", nullptr, &QtFilterWidget::greenButton, FILTER_MEAN, 2, 0.0, 1,
         "Applying Mean Filter..."},
        {"Gaussian Smooth", true, "4", "1", nullptr, FILTER_GAUSSIAN, 4, 1.0, 0, "Computing Gaussian Smooth..."},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " width " + (c.width ? c.width : "default"));
        const Box before = snapshot(view->volumeData);
        const Bytes want = referenceFilter(before, c.type, c.size, c.sigma, c.dim);
        ASSERT_NE(firstDifference(want, before.v), -1) << "the case would not show a filter run";

        if (c.channelOff)
            QTest::mouseClick(page->*c.channelOff, Qt::LeftButton);
        QTest::mouseClick(buttonIn(page, c.button), Qt::LeftButton);
        QDialog* d = page->filterDialogue;
        ASSERT_TRUE(d);
        if (c.twoD)
            QTest::mouseClick(page->dim2DButton, Qt::LeftButton);
        if (c.width) {
            page->widthField->clear();
            QTest::keyClicks(page->widthField, QString::fromLatin1(c.width));
        }
        if (c.strength) {
            page->strengthField->clear();
            QTest::keyClicks(page->strengthField, QString::fromLatin1(c.strength));
        }
        QSignalSpy frames(view, &QtGLWidget::frames_redraw_signal);
        feedback.operations.clear();
        const std::string printed = printedBy([&] { QTest::mouseClick(buttonIn(d, "OK"), Qt::LeftButton); });

        EXPECT_NE(printed.find("filter_slot\n"), std::string::npos) << printed;
        EXPECT_EQ(firstDifference(snapshot(view->volumeData).v, want), -1);
        EXPECT_EQ(frames.count(), 1);
        // The filter's dialogue first (the texture reload may follow with its own).
        ASSERT_FALSE(feedback.operations.empty());
        EXPECT_EQ(feedback.operations[0]->options.label, QString::fromLatin1(c.label));
        EXPECT_TRUE(feedback.operations[0]->finished);
        if (c.channelOff)
            QTest::mouseClick(page->*c.channelOff, Qt::LeftButton);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page->findChildren<QDialog*>().isEmpty());
}
