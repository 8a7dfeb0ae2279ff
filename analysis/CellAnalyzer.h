#pragma once
// The cell analysis of the "Label" button: the volume's classes split into
// 6-connected regions, background and foreground alike (every pocket of
// background the foreground encloses is a region of its own, so the count
// is a foreground-only labelling's plus the background's pieces), each
// painted in its own colour (in the order their first voxel comes in the
// scan x, y, z, z fastest); regions below 1000 voxels or above an eighth of
// the volume dropped (painted black); one principal-component description
// per kept cell (centre, three axes scaled to half extents); a neighbour
// flood that marks the cells that touch through the background; and the
// report "Cells.txt".
//
// Cost: labelling is a union-find over the voxels in parallel slabs (a parent
// and a label of 4 bytes per voxel, the parent released afterwards) plus a
// pass over the runs along x; the per-cell PCA runs cells in parallel over
// their voxels in scan order; the neighbour flood is serial, because its
// result depends on its order, and tests each voxel's 26 neighbours at most
// once. Results do not depend on the thread count.
#include "AnalysisBuffer.h"
#include "Vector.h"

#include <QString>
#include <cstdint>
#include <vector>

class VolumeData;

// Mode of CellAnalyzer::similar.
enum SimilarityMode {
    SIMILAR_CLASS = 0,
    SIMILAR_BOUNDARY = 1,
};

using BitMatrix = std::vector<std::vector<bool>>;

using LabelBuffer = AnalysisBuffer<std::uint32_t>;

class CellAnalyzer
{
public:
    struct Voxel
    {
        int x, y, z;
    };

    CellAnalyzer() = default;
    ~CellAnalyzer();
    CellAnalyzer(const CellAnalyzer&) = delete;
    CellAnalyzer& operator=(const CellAnalyzer&) = delete;

    // Not owned; set by the caller.
    VolumeData* volume = nullptr;
    int width = 0, height = 0, depth = 0;
    // One byte per voxel (voxel-number order), 0 or 1.
    std::vector<unsigned char> visited;
    // The volume's spacing divided by its largest component.
    float coordScale[3] = {1.0f, 1.0f, 1.0f};
    // Region of every voxel (voxel-number order) and the voxels of each
    // region, from labelRegions.
    LabelBuffer labels;
    std::vector<std::int64_t> regionSizes;
    std::vector<Vector> colours;
    int regionCount = 0;
    std::vector<Vector> keptColours;
    // Per time point (one), K x K bits, K the kept cells.
    std::vector<BitMatrix> adjacency;
    // Three per kept cell: the PCA axes scaled to half extents (w the
    // eigenvalue), and the centroid once per axis.
    std::vector<Vector> axes;
    std::vector<Vector> centres;
    // Why the last labelling or report failed ("" when it did not).
    QString error;

    // Region colours are red r, green 0, blue b with r and b in 0 .. 254,
    // never black: this many regions can be told apart.
    static constexpr int maxRegions = 255 * 255 - 1;

    void allocateVisited(int width, int height, int depth);
    void freeVisited();

    // SIMILAR_CLASS: blue / 3 of both voxels equal. SIMILAR_BOUNDARY: the
    // colours differ; when both are kept colours at different positions (and
    // not black), marks the two cells as neighbours and paints voxel 1 yellow.
    // Other modes: false.
    bool similar(int x1, int y1, int z1, int x2, int y2, int z2, int mode);
    // Pushes (and marks visited) each neighbour inside the volume that is
    // similar and not visited: the 6 face neighbours, and with connectivity 1
    // the 20 others, in the fixed neighbour order.
    void growFrom(int x, int y, int z, std::vector<Voxel>& stack, int mode, int connectivity);

    // Labels the regions of the volume's classes (blue / 3) and paints them.
    // Other modes grow regions through similar() one voxel at a time. Returns
    // false, with error set and the volume unchanged, when there are more
    // regions than colours.
    bool labelRegions(int mode);
    // The same with the class of a voxel from the opacity table: foreground
    // when lut[red][0] > thresholdMin (the threshold of the "Label" button,
    // whose green/blue mask every region's colour then overwrites).
    bool labelThreshold(const unsigned char (*lut)[3], int thresholdMin);
    void regionThreshold();
    void findNeighbours();

    // "TIMEPOINT: 0", then nine lines per kept cell. False, with error set,
    // when the file cannot be written.
    bool writeReport(const QString& path);

    // The colours of a run, drawn from a fixed seed: the same on every run.
    class ColourSequence
    {
    public:
        // A colour not drawn before; false when all maxRegions are used.
        bool next(Vector& colour);

    private:
        std::uint64_t state = 0x4b657374726176ULL;
        std::vector<bool> used = std::vector<bool>(255 * 255, false);
        int drawn = 0;
    };

private:
    // Labels classes (one byte per voxel) into labels, regionSizes,
    // regionCount, colours; paints the volume.
    bool labelClasses(const std::vector<unsigned char>& classes);
    int keptIndexOf(const unsigned char* rgb) const;
    // Kept colour index by red * 256 + blue for colours with green 0; the
    // last equal entry of keptColours.
    std::vector<int> keptLookup;
    bool keptOther = false; // a kept colour with green not 0 (searched linearly)
};
