// The measuring editor in the real main window under Xvfb: a line picked on
// plane 0 of the rendered view is stored with its plane and saved with the
// length of its two picked points; a measurement saved without a plane is
// edited on the plane the user has selected.
#include "FileDialogue.h"
#include "MeasurementCalc.h"
#include "MeasurementFile.h"
#include "NumberText.h"
#include "ModalDialogue.h"
#include "QtCLippingWidget.h"
#include "QtClippingEditorDialogue.h"
#include "QtGLWidget.h"
#include "QtMainWindow.h"
#include "QtMeasuringEditorDialogue.h"
#include "QtMeasuringWidget.h"
#include "RecordingFeedback.h"
#include "ViewTestUtil.h"
#include "VolumeFiles.h"

#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace ViewTest;

namespace {

// Drives the measuring page with real mouse events and compares what ends up in the page's lists,
// in the renderer and in the .msr text. Both tests first write a small raw volume, open the
// window, wait for GL, drop the volume and fix the view, so that clicks near the centre meet plane
// 0. Buttons are looked up by their label, and the lookup gives null when no child button carries
// it. The window lives in an inner block, so it is destroyed before the earlier modal provider is
// put back.
QPushButton* button(QWidget* parent, const QString& text)
{
    for (QPushButton* b : parent->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

TEST(MeasuringEditor, ALineOnPlaneZeroIsSavedWithItsLength)
{
    QTemporaryDir dir;
    const QString raw = writeRawVolume(dir.path(), QStringLiteral("cells"));
    // Installed before the drop, so that a dialogue opened while the volume loads is answered by
    // its RGBA button instead of waiting for a user.
    const ModalDialogue::Provider modal = ModalDialogue::install(ModalDialogue::pressing(QStringLiteral("RGBA")));
    {
        QtMainWindow w;
        w.resize(900, 700);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QtGLWidget* view = w.view();
        ASSERT_TRUE(waitFor([&] { return view->glReady(); }));
        w.dragndrop_slot(raw);
        ASSERT_TRUE(view->volumeData.voxels);
        VolumeRenderer& r = view->renderer;
        // Zoom, pan and rotation are fixed, so the pixel offsets used below do not depend on the
        // view the window starts with.
        r.zoom = 0.0f;
        r.panX = r.panY = 0.0f;
        r.setRotation(0.0f, 0.0f, 0.0f);
        r.clipDrawMode[0] = 1;
        // "New" opens its popup only with a plane selected, so the selection has to come before
        // that click.
        r.clipPlanes.toggle_select(0);
        view->redraw_event();

        QtMeasuringWidget* page = w.measuringEditor->page;
        QTest::mouseClick(button(page, QStringLiteral("New")), Qt::LeftButton);
        ASSERT_TRUE(page->popupDialog) << "the view accepted the start: plane 0 is selected";
        QTest::mouseClick(button(page->popupDialog, QStringLiteral("Line")), Qt::LeftButton);
        // 1 is the line kind throughout: here as draw mode, below as the kind read from the file
        // and as the argument to the length calculation.
        EXPECT_EQ(r.measureDrawMode, 1);

        const QPoint centre(view->width() / 2, view->height() / 2);
        // The two points lie 45 pixels apart across and 25 down, so the line has a length that is
        // clearly not zero.
        for (const QPoint& p : {centre + QPoint(-20, -10), centre + QPoint(25, 15)}) {
            press(view, Qt::LeftButton, p);
            release(view, Qt::LeftButton, p);
        }
        ASSERT_EQ(page->currentVertices.size(), 2u) << "both clicks hit plane 0";
        // A copy taken before "OK", so the expected length does not depend on what storing does to
        // the page's current vertices.
        const std::vector<Vector> picked = page->currentVertices;
        QTest::mouseClick(button(page->popupDialog, QStringLiteral("OK")), Qt::LeftButton);
        ASSERT_EQ(page->itemPlanes.size(), 1u);
        // The x of the stored vector carries the plane's index.
        EXPECT_EQ(page->itemPlanes[0].x, 0.0f);
        ASSERT_EQ(r.measureItemPoints.size(), 1u);

        const QString fn = dir.filePath(QStringLiteral("line.msr"));
        const FileDialogue::Provider files = FileDialogue::install(
            [&](FileDialogue::Kind, QWidget*, const QString&, const QString&, const QString&) { return fn; });
        QTest::mouseClick(button(page, QStringLiteral("Save")), Qt::LeftButton);
        // The earlier provider goes back at once, so only the save is answered with this file
        // name.
        FileDialogue::install(files);

        QFile f(fn);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        MeasurementList back;
        QString error;
        ASSERT_TRUE(MeasurementFile::read(text, back, error)) << error.toStdString();
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back.kinds[0], 1);
        const float expected = Measure::length(picked, 1, page->scaleFields().factors());
        // Without this, a length of 0 on both sides would pass the text comparison.
        EXPECT_GT(expected, 1.0f);
        // The newline closes the number: without it an expected 12 would also match a saved 12.5.
        EXPECT_TRUE(text.contains(QByteArray("OBJECTLENGTH = ") + NumberText::plain(expected).c_str() + "\n"))
            << text.toStdString();
        EXPECT_TRUE(text.contains("PLANE = 0 ")) << text.toStdString();
    }
    ModalDialogue::install(modal);
}

TEST(MeasuringEditor, AMeasurementSavedWithoutAPlaneIsEditedOnTheSelectedPlane)
{
    QTemporaryDir dir;
    const QString raw = writeRawVolume(dir.path(), QStringLiteral("cells"));
    const QString fn = dir.filePath(QStringLiteral("loose.msr"));
    {
        // The inner block closes the file, so its text is on disk before the window reads it.
        QFile f(fn);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The vertices (0,0,0) and (3,4,0) are 5 apart, which agrees with OBJECTLENGTH. The -1
        // leading the PLANE line means no plane.
        f.write("OBJECTCOUNT = 1\nORIGINALFILENAME = 'cells'\nOBJECTNAME = 'loose'\nOBJECTVERTCOUNT = 2\n"
                "OBJECTLENGTH = 5\nOBJECTAREA = 0.0\nOBJECTTYPE = 'GL_LINE_STRIP'\nPLANE = -1 0 0 0 \n"
                "VERT = 0 0 0\nVERT = 3 4 0\n");
    }
    const ModalDialogue::Provider modal = ModalDialogue::install(ModalDialogue::pressing(QStringLiteral("RGBA")));
    RecordingFeedback feedback;
    {
        QtMainWindow w;
        w.resize(900, 700);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QtGLWidget* view = w.view();
        ASSERT_TRUE(waitFor([&] { return view->glReady(); }));
        w.dragndrop_slot(raw);
        ASSERT_TRUE(view->volumeData.voxels);
        VolumeRenderer& r = view->renderer;
        r.zoom = 0.0f;
        r.panX = r.panY = 0.0f;
        r.setRotation(0.0f, 0.0f, 0.0f);
        r.clipDrawMode[0] = 1;
        QtCLippingWidget* clip = w.clippingEditor->page;
        clip->planeBox->setCurrentIndex(0);
        // Qt sends activated() only for a choice made by the user, not for setCurrentIndex(), so
        // the signal is emitted by hand.
        emit clip->planeBox->activated(0);
        ASSERT_EQ(view->selectedCutplane(), 0);

        w.dragndrop_slot(fn);
        QtMeasuringWidget* page = w.measuringEditor->page;
        ASSERT_EQ(page->measureList->count(), 1);
        w.measuringEditor->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.measuringEditor));
        // An item view takes its mouse events in the viewport, and visualItemRect() gives viewport
        // coordinates. The dialogue must be on screen first for the row to have a place to click.
        QWidget* rows = page->measureList->viewport();
        const QPoint at = page->measureList->visualItemRect(page->measureList->item(0)).center();
        QTest::mouseClick(rows, Qt::LeftButton, {}, at);
        QTest::mouseDClick(rows, Qt::LeftButton, {}, at);

        ASSERT_TRUE(page->popupDialog && page->popupDialog->isVisible())
            << "the editor was dropped: " << feedback.texts().join('|').toStdString();
        EXPECT_TRUE(feedback.messages.empty());
        // The selection is checked in the view and in the clipping page's box, because opening the
        // editor must leave both on the user's plane.
        EXPECT_EQ(view->selectedCutplane(), 0);
        EXPECT_EQ(clip->planeBox->currentIndex(), 0);
        EXPECT_EQ(r.editingOn, 1);

        // Measuring goes on on plane 0: "+" and a click there add a vertex, "OK" stores it.
        QTest::mouseClick(page->addPointButton, Qt::LeftButton);
        EXPECT_EQ(r.measuringOn, 1);
        const QPoint centre(view->width() / 2, view->height() / 2);
        press(view, Qt::LeftButton, centre);
        release(view, Qt::LeftButton, centre);
        // Two vertices came from the file and the click adds the third.
        ASSERT_EQ(page->currentVertices.size(), 3u) << "the click hit plane 0";
        QTest::mouseClick(button(page->popupDialog, QStringLiteral("OK")), Qt::LeftButton);
        // Still one measurement: "OK" replaces the edited entry instead of adding another, and the
        // renderer and the page must both have the new vertex.
        ASSERT_EQ(r.measureItemPoints.size(), 1u);
        EXPECT_EQ(r.measureItemPoints[0].size(), 3u);
        EXPECT_EQ(page->itemVertices[0].size(), 3u);
    }
    ModalDialogue::install(modal);
}
