// The 3D view's filter and cell operations: the filter editor's filters, the
// interior median and corner measure of the "Filter" and "VertFinder"
// buttons, and the cell analysis of the "Label" button with its report. The
// arithmetic is VolumeFilter's and CellAnalyzer's; here the renderer's
// tables go in, the cell results come out into the renderer, and the
// textures, slice views and view are refreshed.
#include "QtGLWidget.h"

#include "CellAnalyzer.h"
#include "Feedback.h"
#include "TransferLUT.h"
#include "VolumeFilter.h"

#include <cstdio>

namespace {

int cellThreshold(const VolumeRenderer& r)
{
    return r.thresholdMin[TransferLUT::TF_LA - 1];
}

} // namespace

void QtGLWidget::afterVoxelEdit()
{
    std::fflush(stdout);
    runGL([this] { calls().loadTextures(); });
    emit frames_redraw_signal();
    redraw_event();
}

void QtGLWidget::filter_slot(int filter_type, int size, double sigma, int dim, const std::vector<bool>&)
{
    std::printf("filter_slot\n");
    std::fflush(stdout);
    const VolumeData& v = volumeData;
    if (v.width == 1 || v.height == 1 || v.depth == 1 || !v.voxels)
        return;
    VolumeFilter filter;
    filter.volume = &volumeData;
    switch (filter_type) {
    case FILTER_GAUSSIAN: filter.gaussian(size, sigma, dim); break;
    case FILTER_MEDIAN: filter.median(size, dim); break;
    case FILTER_UNSHARP: filter.unsharpMask(size, sigma, dim); break;
    case FILTER_MEAN: filter.mean(size, dim); break;
    default: break;
    }
    filter.volume = nullptr;
    afterVoxelEdit();
}

void QtGLWidget::filter_event()
{
    std::printf("Filtering...\n");
    if (!volumeData.voxels)
        return;
    VolumeFilter filter;
    filter.volume = &volumeData;
    filter.medianInterior(1);
    filter.volume = nullptr;
    std::printf("Loading Texture...\n");
    afterVoxelEdit();
}

void QtGLWidget::vertfinder_event()
{
    std::printf("Thresholding...\n");
    if (!volumeData.voxels)
        return;
    VolumeFilter::thresholdMask(volumeData, renderer.alphaLUT, cellThreshold(renderer));
    std::printf("Appling Harris Corner Detector...\n");
    std::fflush(stdout);
    VolumeFilter filter;
    filter.volume = &volumeData;
    filter.harrisCorners();
    filter.volume = nullptr;
    std::printf("Loading Texture...\n");
    afterVoxelEdit();
}

void QtGLWidget::label_event()
{
    std::printf("Thresholding...\n");
    if (!volumeData.voxels)
        return;
    std::printf("Labelling...\n");
    std::fflush(stdout);
    CellAnalyzer analyzer;
    analyzer.volume = &volumeData;
    // The threshold is taken into the labelling, so a volume with more
    // regions than colours is left as it was.
    if (!analyzer.labelThreshold(renderer.alphaLUT, cellThreshold(renderer))) {
        Feedback::showWarning(QStringLiteral("ERROR"),
                              QStringLiteral("The cell analysis stopped: %1. The volume is unchanged.")
                                  .arg(analyzer.error));
        return;
    }
    analyzer.regionThreshold();
    analyzer.freeVisited();

    // One time point replaces the renderer's cell results.
    for (auto& list : renderer.cellListC)
        list.clear();
    renderer.cellListC.clear();
    for (auto& list : renderer.cellMeans)
        list.clear();
    renderer.cellMeans.clear();
    renderer.cellListA = analyzer.axes;
    renderer.cellListB = analyzer.centres;
    renderer.cellListC.push_back(renderer.cellListA);
    renderer.cellMeans.push_back(renderer.cellListB);
    renderer.cellListA.clear();
    renderer.cellListB.clear();
    const std::size_t entries = renderer.cellMeans[0].size();
    renderer.cellNeighbours.assign(1, std::vector<std::vector<bool>>(entries, std::vector<bool>(entries, false)));

    std::printf("\nFinding Neighbours...\n");
    analyzer.findNeighbours();
    // A cell is addressed by its first entry in cellMeans.
    for (std::size_t m = 0; m < analyzer.adjacency.size() && m < renderer.cellNeighbours.size(); ++m) {
        const BitMatrix& bits = analyzer.adjacency[m];
        auto& rows = renderer.cellNeighbours[m];
        for (std::size_t i = 0; i < bits.size(); ++i)
            for (std::size_t j = 0; j < bits[i].size(); ++j)
                if (3 * i < rows.size() && 3 * j < rows[3 * i].size())
                    rows[3 * i][3 * j] = bits[i][j];
    }

    std::printf("Loading Texture...\n");
    afterVoxelEdit();
    if (!analyzer.writeReport(QStringLiteral("Cells.txt"))) {
        std::printf("ERROR: %s [label_event(), QtGLWidget_filters.cpp]\n", qPrintable(analyzer.error));
        std::fflush(stdout);
        Feedback::showWarning(QStringLiteral("ERROR"), QStringLiteral("Could not write the cell report."), analyzer.error);
    }
}
