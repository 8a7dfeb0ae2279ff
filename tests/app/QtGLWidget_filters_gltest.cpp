// The 3D view's filter and cell operations under Xvfb: what reaches the
// renderer (texture reloads, the cell results and neighbour bits), the
// signals to the slice views, "Cells.txt" in the current directory and the
// errors the user sees.
#include "QtGLWidget.h"

#include "CellAnalyzer.h"
#include "ConsoleCapture.h"
#include "RecordingFeedback.h"
#include "RecordingRendererCalls.h"
#include "ShownView.h"
#include "SyntheticVolume.h"
#include "TransferLUT.h"
#include "ViewTestUtil.h"
#include "VolumeFilter.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>

using namespace ViewTest;

namespace {

using Rgb = std::array<unsigned char, 3>;

// Each test gets a shown view, a two-level opacity table and an empty temporary directory as the
// current one, so a relative "Cells.txt" lands there and leaves nothing behind for the next test.
class Filters : public ::testing::Test
{
protected:
    // The order matters: the view must be shown before its renderer tables are written, and the
    // old directory must be read before it is replaced, or TearDown would have nothing to go back
    // to.
    void SetUp() override
    {
        ASSERT_TRUE(showView(view, 120, 100, &rec));
        // Drops the calls made while the view was being shown, so the counts in the tests start at
        // zero.
        rec.reset();
        // The analysis reads the opacity table's red byte against the LA threshold.
        std::memset(view->renderer.alphaLUT, 0, sizeof view->renderer.alphaLUT);
        // Red 200 looks up 255 and passes the threshold of 100; red 50 looks up 0 and fails. The
        // two levels used by twoCells() therefore fall on opposite sides.
        for (int i = 128; i < 256; ++i)
            view->renderer.alphaLUT[i][0] = 255;
        // Curve numbers start at 1 and the threshold arrays at 0, hence the minus one.
        view->renderer.thresholdMin[TransferLUT::TF_LA - 1] = 100;
        ASSERT_TRUE(dir.isValid());
        previousDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
    }
    // Runs before the members are destroyed, so the process has left the temporary directory by
    // the time QTemporaryDir removes it.
    void TearDown() override { QDir::setCurrent(previousDir); }

    // A snapshot of the voxels, three bytes each with red first, taken so that a test can compare
    // the volume before and after an operation that works in place.
    std::vector<unsigned char> bytes() const
    {
        const VolumeData& v = view->volumeData;
        return std::vector<unsigned char>(v.voxels, v.voxels + std::size_t(v.width) * v.height * v.depth * 3);
    }
    // Two 10^3 boxes of red 200 in red 50, gap voxels apart along x; the
    // background is more than an eighth of the volume.
    void twoCells(int gap)
    {
        // With a gap of 2 the volume is 24 x 30 x 30 = 21600 voxels and the boxes cover x 1 to 10
        // and 13 to 22. Each box has 1000 voxels, below an eighth of the volume (2700), while the
        // background has 19600. One voxel of background remains outside the boxes at both ends of
        // x.
        fillVolume(view->volumeData, 22 + gap, 30, 30, false, [gap](int x, int y, int z) {
            const bool inYZ = y >= 1 && y < 11 && z >= 1 && z < 11;
            const bool cell = (x >= 1 && x < 11) || (x >= 11 + gap && x < 21 + gap);
            return Rgb{static_cast<unsigned char>(inYZ && cell ? 200 : 50), 0, 0};
        });
    }

    QTemporaryDir dir;
    QString previousDir;
    RecordingFeedback feedback;
    RecordingRendererCalls rec;
    // Declared last and so destroyed first: the view holds a pointer to rec, which has to outlive
    // it.
    std::unique_ptr<QtGLWidget> view;
};

} // namespace

// Type 5 leaves the voxels alone but still costs one texture reload and one redraw signal, so
// callers can't take the signal as proof that something changed.
TEST_F(Filters, FilterSlotRunsTheFilterAndReloadsEvenForAnUnknownType)
{
    fillTestVolume(view->volumeData, 8, 6, 5);
    QSignalSpy frames(view.get(), &QtGLWidget::frames_redraw_signal);
    const std::vector<unsigned char> before = bytes();
    printedBy([&] { view->filter_slot(5, 3, 1.0, 1, std::vector<bool>(3, true)); });
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(rec.calls.count(QStringLiteral("loadTextures")), 1);
    EXPECT_EQ(frames.count(), 1);

    printedBy([&] { view->filter_slot(FILTER_MEAN, 0, 0.0, 1, {}); });
    const std::vector<unsigned char> after = bytes();
    // After the mean filter, green and blue both hold the red value from before it. The filtered
    // red itself is not compared here.
    for (std::size_t i = 0; i < after.size(); i += 3) {
        EXPECT_EQ(after[i + 1], before[i]);
        EXPECT_EQ(after[i + 2], before[i]);
    }
    // One operation after two calls: the unknown type started none.
    ASSERT_EQ(feedback.operations.size(), 1u);
    EXPECT_EQ(feedback.operations[0]->options.label, QStringLiteral("Applying Mean Filter..."));
    EXPECT_EQ(frames.count(), 2);
}

// A depth of 1 is enough to stop the slot. The printed text shows that it was entered, and the
// absence of calls and signals shows that it returned before any work, even with a valid filter
// type.
TEST_F(Filters, FilterSlotDoesNothingWhileADimensionIsOne)
{
    fillTestVolume(view->volumeData, 8, 6, 1);
    QSignalSpy frames(view.get(), &QtGLWidget::frames_redraw_signal);
    const std::string printed = printedBy([&] { view->filter_slot(FILTER_GAUSSIAN, 3, 1.0, 0, {}); });
    EXPECT_EQ(printed, "filter_slot\n");
    EXPECT_TRUE(rec.calls.isEmpty());
    EXPECT_EQ(frames.count(), 0);
}

TEST_F(Filters, ButtonOperationsFilterInteriorRedAndMarkCorners)
{
    fillTestVolume(view->volumeData, 8, 6, 5);
    const std::vector<unsigned char> before = bytes();
    QSignalSpy frames(view.get(), &QtGLWidget::frames_redraw_signal);
    printedBy([&] { view->filter_event(); });
    const std::vector<unsigned char> after = bytes();
    // Only green and blue are compared, because the filter is free to change red.
    for (std::size_t i = 0; i < after.size(); i += 3) {
        EXPECT_EQ(after[i + 1], before[i + 1]);
        EXPECT_EQ(after[i + 2], before[i + 2]);
    }
    EXPECT_EQ(frames.count(), 1);

    // Nothing above the threshold: the mask is black, and so are the corners.
    std::memset(view->renderer.alphaLUT, 0, sizeof view->renderer.alphaLUT);
    printedBy([&] { view->vertfinder_event(); });
    const std::vector<unsigned char> black = bytes();
    // The table is zero for each red value, so no voxel can pass, whatever the test volume holds.
    EXPECT_TRUE(std::all_of(black.begin(), black.end(), [](unsigned char b) { return b == 0; }));
    // The recorder was not reset in between, so this is one reload for filter_event() and one for
    // vertfinder_event().
    EXPECT_EQ(rec.calls.count(QStringLiteral("loadTextures")), 2);
    EXPECT_EQ(frames.count(), 2);
}

TEST_F(Filters, LabelHandsTheCellsToTheRendererAndWritesCellsTxt)
{
    twoCells(2);
    QSignalSpy frames(view.get(), &QtGLWidget::frames_redraw_signal);
    // Two stale time points, so that a size of 1 afterwards shows the old results were replaced
    // and not appended to.
    view->renderer.cellMeans = {{Vector()}, {Vector()}};
    printedBy([&] { view->label_event(); });
    const VolumeRenderer& r = view->renderer;
    ASSERT_EQ(r.cellMeans.size(), 1u);
    // Two cells give six entries, three in a row for each cell: the first cell starts at index 0
    // and the second at index 3.
    ASSERT_EQ(r.cellMeans[0].size(), 6u);
    ASSERT_EQ(r.cellListC.size(), 1u);
    EXPECT_EQ(r.cellListC[0].size(), 6u);
    EXPECT_TRUE(r.cellListA.empty());
    EXPECT_TRUE(r.cellListB.empty());
    ASSERT_EQ(r.cellNeighbours.size(), 1u);
    ASSERT_EQ(r.cellNeighbours[0].size(), 6u);
    // The neighbour table is indexed like the entries, but a bit is set only between the first
    // entries of two cells, and in both directions. The diagonal stays clear, so a cell is not its
    // own neighbour.
    for (std::size_t i = 0; i < 6; ++i)
        for (std::size_t j = 0; j < 6; ++j)
            EXPECT_EQ(bool(r.cellNeighbours[0][i][j]), (i == 0 && j == 3) || (i == 3 && j == 0)) << i << "," << j;
    // The first and third entries of a cell are the same point, which closes its group of three.
    EXPECT_TRUE(r.cellMeans[0][0] == r.cellMeans[0][2]);
    EXPECT_LT(r.cellMeans[0][0].x, r.cellMeans[0][3].x) << "cells in scan order";
    EXPECT_EQ(rec.calls.count(QStringLiteral("loadTextures")), 1);
    EXPECT_EQ(frames.count(), 1);
    EXPECT_TRUE(feedback.messages.empty());

    QFile report(QStringLiteral("Cells.txt"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(report.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("TIMEPOINT: 0\n\tCELLID: 0\n\t\tMEAN:\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\tCELLID: 1\n")));
    // One line for the time point and nine for each of the two cells, 19 in all.
    EXPECT_EQ(text.count(QLatin1Char('\n')), 1 + 2 * 9);
}

TEST_F(Filters, LabelSaysSoWhenCellsTxtCannotBeWritten)
{
    // The boxes cover x 1 to 10 and 62 to 71, far enough apart not to count as neighbours, unlike
    // the gap of 2 in the test above.
    twoCells(51);
    // A directory with the report's name makes opening it for writing fail, whatever the rights of
    // the user who runs the test.
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("Cells.txt")));
    const std::string printed = printedBy([&] { view->label_event(); });
    EXPECT_NE(printed.find("ERROR: "), std::string::npos);
    ASSERT_EQ(feedback.messages.size(), 1u);
    EXPECT_EQ(feedback.messages[0].title, QStringLiteral("ERROR"));
    EXPECT_TRUE(feedback.messages[0].informative.contains(QStringLiteral("Cells.txt: Is a directory")));
    // The analysis itself went through: two cells, not neighbours.
    ASSERT_EQ(view->renderer.cellNeighbours.size(), 1u);
    EXPECT_FALSE(view->renderer.cellNeighbours[0][0][3]);
}

// A labelling that has to give up must do so before it touches anything: voxels, earlier results,
// textures, signals and the report all stay as they were.
TEST_F(Filters, LabelWithMoreRegionsThanColoursLeavesVolumeAndResults)
{
    // A checkerboard: no two bright voxels share a face, and 34460 of the 68921 voxels are bright.
    // Green 7 and blue 9 let the byte comparison notice a write to those channels too.
    fillVolume(view->volumeData, 41, 41, 41, false, [](int x, int y, int z) {
        return Rgb{static_cast<unsigned char>((x + y + z) % 2 ? 200 : 50), 7, 9};
    });
    // An earlier result that must survive the failed run.
    view->renderer.cellMeans = {{Vector(1, 2, 3)}};
    const std::vector<unsigned char> before = bytes();
    QSignalSpy frames(view.get(), &QtGLWidget::frames_redraw_signal);
    printedBy([&] { view->label_event(); });
    EXPECT_EQ(bytes(), before);
    ASSERT_EQ(feedback.messages.size(), 1u);
    EXPECT_EQ(feedback.messages[0].title, QStringLiteral("ERROR"));
    EXPECT_EQ(view->renderer.cellMeans.size(), 1u);
    EXPECT_TRUE(rec.calls.isEmpty());
    EXPECT_EQ(frames.count(), 0);
    EXPECT_FALSE(QFile::exists(QStringLiteral("Cells.txt")));
}

// The "Label" and "VertFinder" thresholds are the LA curve's lower threshold:
// over a table with intermediate values, the minimum of any other curve
// (the luminance one above all) gives another answer.
TEST_F(Filters, CellAndCornerThresholdsAreTheOpacityCurvesLowerThreshold)
{
    VolumeRenderer& r = view->renderer;
    // Red is a ramp, so a voxel passes according to its own value. The reversed green, the
    // constant blue and the white colour table would select other voxels if the code read one of
    // them instead.
    for (int i = 0; i < 256; ++i) {
        r.alphaLUT[i][0] = (unsigned char)i;
        r.alphaLUT[i][1] = (unsigned char)(255 - i);
        r.alphaLUT[i][2] = 255;
        r.colourLUT[i][0] = r.colourLUT[i][1] = r.colourLUT[i][2] = 255;
    }
    // Two 10^3 cells of red 120 and 200 in red 50; green and blue elsewhere.
    auto fill = [](VolumeData& v) {
        fillVolume(v, 30, 30, 30, false, [](int x, int y, int z) {
            const bool inYZ = y >= 1 && y < 11 && z >= 1 && z < 11;
            // At a threshold of 100 both cells pass; at 180 only the one of red 200 does.
            const int red = inYZ && x >= 1 && x < 11 ? 120 : inYZ && x >= 15 && x < 25 ? 200 : 50;
            return Rgb{static_cast<unsigned char>(red), static_cast<unsigned char>(y * 8), 90};
        });
    };
    struct Case {
        int la, others;
    } cases[] = {{100, 180}, {180, 100}};
    // The two cases swap the values, so reading the wrong curve fails in both directions: one cell
    // too few, then one too many.
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "LA " << k.la << ", the others " << k.others);
        // The other curves get distinct minima, 180 to 187 or 100 to 107, which stay on the same
        // side of 120 and 200. The LA entry is overwritten by this loop and must be set after it.
        for (int m = 0; m < 8; ++m)
            r.thresholdMin[m] = k.others + m;
        r.thresholdMin[TransferLUT::TF_LA - 1] = k.la;

        // What the analysis gives with each threshold, run directly.
        auto cellsAt = [&](int threshold) {
            VolumeData copy;
            fill(copy);
            CellAnalyzer a;
            a.volume = &copy;
            printedBy([&] {
                EXPECT_TRUE(a.labelThreshold(r.alphaLUT, threshold));
                a.regionThreshold();
            });
            return a.centres;
        };
        // The expected corners: the threshold mask is written into the copy first, and the corner
        // search then runs on that mask, not on the original reds.
        auto cornersAt = [&](int threshold) {
            VolumeData copy;
            fill(copy);
            VolumeFilter::thresholdMask(copy, r.alphaLUT, threshold);
            VolumeFilter f;
            f.volume = &copy;
            printedBy([&] { f.harrisCorners(); });
            return std::vector<unsigned char>(copy.voxels, copy.voxels + 30 * 30 * 30 * 3);
        };
        const std::vector<Vector> cells = cellsAt(k.la);
        ASSERT_NE(cells.size(), cellsAt(k.others).size()) << "the fixture tells the thresholds apart";
        const std::vector<unsigned char> corners = cornersAt(k.la);
        ASSERT_NE(corners, cornersAt(k.others));

        fill(view->volumeData);
        printedBy([&] { view->label_event(); });
        ASSERT_EQ(r.cellMeans.size(), 1u);
        ASSERT_EQ(r.cellMeans[0].size(), cells.size());
        for (std::size_t i = 0; i < cells.size(); ++i)
            EXPECT_TRUE(r.cellMeans[0][i] == cells[i]) << i;

        // Filled again so that the corner run starts from the same voxels as cornersAt(), not from
        // what the labelling left.
        fill(view->volumeData);
        printedBy([&] { view->vertfinder_event(); });
        EXPECT_EQ(bytes(), corners);
    }
}
