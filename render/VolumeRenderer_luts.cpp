// The renderer's lookup-table operations: curves and parameters become the
// colour and opacity tables (textures 3 and 4) and the editor's histogram.
// Each runs over 256 entries when something changes; no frame rebuilds them.
#include "VolumeRenderer.h"

#include "TransferLUT.h"
#include "VolumeData.h"

#include <cstring>

using namespace TransferLUT;

namespace {

// The curve value of sample i for a mode's brightness and contrast, inverted
// when any flag of modes 3-8 is set.
int curveValue(const std::vector<Vector>& curve, int i, int brightness, int contrast, bool inverted)
{
    // A curve may hold fewer than 256 points. Samples past its end count as 0 instead of reading
    // outside the vector.
    const double y = i < int(curve.size()) ? double(curve[size_t(i)].y) : 0.0;
    const int v = entryValue(curveSource(y), brightness, contrast);
    // Inversion mirrors the finished value, after brightness and contrast: 200 becomes 55.
    return inverted ? 255 - v : v;
}

} // namespace

// Rebuilds the channels of one mode from its curve. Two tables are written together: the curve
// table takes the value without thresholds, and the rendered table takes what renderedEntry makes
// of it. setBrightContrast and setThreshold later rebuild the rendered table from the curve table,
// so both must stay in step. An invalid mode changes no entry, yet the upload and the histogram
// refresh still run. The two float parameters are unused.
void VolumeRenderer::setCurveLUT(const std::vector<Vector>& curve, float, float, int mode)
{
    if (validMode(mode)) {
        // Brightness, contrast, threshold and invert arrays are indexed by mode minus one, so mode
        // 3 uses index 2.
        const int m = mode - 1;
        const bool inverted = anyInvert(invert);
        const bool opacity = isOpacityMode(mode);
        // The two combined modes write the same value into columns 0 to 2. A single-channel mode
        // runs the inner loop once, for its own column, and leaves the other two as they were.
        const bool all = mode == TF_L || mode == TF_LA;
        const int channel = all ? 0 : modeChannel(mode);
        LUTTable& curveTable = opacity ? alphaCurveLUT : colourCurveLUT;
        LUTTable& rendered = opacity ? alphaLUT : colourLUT;
        for (int i = 0; i < 256; ++i) {
            const int v = curveValue(curve, i, brightness[m], contrast[m], inverted);
            const auto e = (unsigned char)renderedEntry(i, v, thresholdMin[m], thresholdMax[m]);
            for (int c = all ? 0 : channel; c <= (all ? 2 : channel); ++c) {
                curveTable[i][c] = (unsigned char)v;
                rendered[i][c] = e;
            }
        }
    }
    uploadLUTs();
    updateHistogram();
}

// Does for six curves at once what setCurveLUT does for one, with a single upload and histogram
// refresh at the end. Each curve uses the parameters of its own channel mode, not those of the
// combined modes.
void VolumeRenderer::setCurvesLUT(const std::vector<Vector>& r, const std::vector<Vector>& g,
                                  const std::vector<Vector>& b, const std::vector<Vector>& ra,
                                  const std::vector<Vector>& ga, const std::vector<Vector>& ba, float, float)
{
    const std::vector<Vector>* curves[6] = {&r, &g, &b, &ra, &ga, &ba};
    const bool inverted = anyInvert(invert);
    for (int i = 0; i < 256; ++i)
        for (int k = 0; k < 6; ++k) {
            // Relies on the six channel modes being numbered consecutively from TF_R in the order
            // of the curves array. With k = 4 the green opacity curve is read and lands in column
            // 1 of the opacity tables.
            const int m = TF_R + k - 1;
            const int v = curveValue(*curves[k], i, brightness[m], contrast[m], inverted);
            LUTTable& curveTable = k < 3 ? colourCurveLUT : alphaCurveLUT;
            LUTTable& rendered = k < 3 ? colourLUT : alphaLUT;
            curveTable[i][k % 3] = (unsigned char)v;
            rendered[i][k % 3] = (unsigned char)renderedEntry(i, v, thresholdMin[m], thresholdMax[m]);
        }
    uploadLUTs();
    updateHistogram();
}

// Stores the pair for each mode in the parameter group, then rebuilds the rendered table from the
// curve table, so the curve itself need not be passed again. An invalid mode stores nothing.
void VolumeRenderer::setBrightContrast(int mode, int b, int c)
{
    if (validMode(mode)) {
        int group[4];
        // The group array has room for four modes, so parameterGroup must not return more than
        // that.
        const int n = parameterGroup(mode, group);
        for (int k = 0; k < n; ++k) {
            brightness[group[k] - 1] = b;
            contrast[group[k] - 1] = c;
        }
        // The thresholds come from the slot of the mode passed in, even when the group holds
        // further modes.
        const int m = mode - 1;
        if (isOpacityMode(mode))
            rebuildFromCurve(alphaCurveLUT, alphaLUT, mode, b, c, thresholdMin[m], thresholdMax[m]);
        else
            rebuildFromCurve(colourCurveLUT, colourLUT, mode, b, c, thresholdMin[m], thresholdMax[m]);
    }
    updateHistogram();
    uploadLUTs();
}

// The counterpart of setBrightContrast: thresholds are stored for the whole group, while
// brightness and contrast are read from the mode's own slot for the rebuild.
void VolumeRenderer::setThreshold(int mode, int tmin, int tmax)
{
    if (validMode(mode)) {
        int group[4];
        const int n = parameterGroup(mode, group);
        for (int k = 0; k < n; ++k) {
            thresholdMin[group[k] - 1] = tmin;
            thresholdMax[group[k] - 1] = tmax;
        }
        const int m = mode - 1;
        if (isOpacityMode(mode))
            rebuildFromCurve(alphaCurveLUT, alphaLUT, mode, brightness[m], contrast[m], tmin, tmax);
        else
            rebuildFromCurve(colourCurveLUT, colourLUT, mode, brightness[m], contrast[m], tmin, tmax);
    }
    uploadLUTs();
    updateHistogram();
}

// Flips all three columns of a rendered table in place: TF_L selects the colour table, any other
// mode the opacity table. A second call restores the first state. The curve tables and the invert
// flags are untouched, so the next rebuild from a curve table replaces the flipped entries.
void VolumeRenderer::invertLUT(int mode)
{
    LUTTable& table = mode == TF_L ? colourLUT : alphaLUT;
    for (auto& entry : table)
        for (unsigned char& byte : entry)
            byte = (unsigned char)(255 - byte);
    updateHistogram();
    uploadLUTs();
}

// Sets every flag to the same state and ignores the mode. The tables keep their content until the
// next setCurveLUT or setCurvesLUT reads the flags through anyInvert.
void VolumeRenderer::setInvertFlags(int, int toggleState)
{
    for (unsigned char& flag : invert)
        flag = toggleState != 0;
}

// Stores the parameters of the six channel modes without rebuilding or uploading a table. A call
// such as setCurvesLUT has to follow before they show in the picture. The combined modes' slots
// are not written.
void VolumeRenderer::setTransferParameters(int tMinR, int tMaxR, int tMinG, int tMaxG, int tMinB, int tMaxB,
                                           int tMinRA, int tMaxRA, int tMinGA, int tMaxGA, int tMinBA,
                                           int tMaxBA, int bR, int cR, int bG, int cG, int bB, int cB, int bRA,
                                           int cRA, int bGA, int cGA, int bBA, int cBA, bool invR, bool invG,
                                           bool invB, bool invRA, bool invGA, bool invBA)
{
    const int tmin[6] = {tMinR, tMinG, tMinB, tMinRA, tMinGA, tMinBA};
    const int tmax[6] = {tMaxR, tMaxG, tMaxB, tMaxRA, tMaxGA, tMaxBA};
    const int b[6] = {bR, bG, bB, bRA, bGA, bBA};
    const int c[6] = {cR, cG, cB, cRA, cGA, cBA};
    const bool inv[6] = {invR, invG, invB, invRA, invGA, invBA};
    for (int k = 0; k < 6; ++k) {
        const int m = TF_R + k - 1;
        thresholdMin[m] = tmin[k];
        thresholdMax[m] = tmax[k];
        brightness[m] = b[k];
        contrast[m] = c[k];
        invert[m] = inv[k];
    }
}

// Fills the editor's 256 bins from the volume's histogram and asks it to redraw. With lutHistogram
// at 1 the counts are first moved to the values the tables map them to; otherwise they stay at the
// voxel values.
void VolumeRenderer::updateHistogram()
{
    if (!transferEditor || !volume)
        return;
    double* bins = transferEditor->histogramBins();
    if (!bins)
        return;
    int t[256][3];
    std::memset(t, 0, sizeof t);
    const auto& hist = volume->histRGB;
    if (lutHistogram == 1) {
        // A single-channel mode sets one of these and leaves the other two at 0. The counts of
        // those channels pile up in bin 0 of their own columns, which that mode does not read
        // below.
        int kR = 0, kG = 0, kB = 0;
        for (int v = 0; v < 256; ++v) {
            // The mode is read for every value, as the editor may change it.
            switch (transferEditor->histogramMode()) {
            case TF_L: kR = colourLUT[v][0], kG = colourLUT[v][1], kB = colourLUT[v][2]; break;
            case TF_LA: kR = alphaLUT[v][0], kG = alphaLUT[v][1], kB = alphaLUT[v][2]; break;
            case TF_R: kR = colourLUT[v][0]; break;
            case TF_G: kG = colourLUT[v][1]; break;
            case TF_B: kB = colourLUT[v][2]; break;
            case TF_RA: kR = alphaLUT[v][0]; break;
            case TF_GA: kG = alphaLUT[v][1]; break;
            case TF_BA: kB = alphaLUT[v][2]; break;
            default: break;
            }
            // Counts are added, not assigned, because several voxel values can share one table
            // entry: if 40 and 41 both map to 90, bin 90 gets the sum of both.
            t[kR][0] = int(t[kR][0] + hist[v][0]);
            t[kG][1] = int(t[kG][1] + hist[v][1]);
            t[kB][2] = int(t[kB][2] + hist[v][2]);
        }
    } else {
        for (int v = 0; v < 256; ++v)
            for (int c = 0; c < 3; ++c)
                t[v][c] = int(hist[v][c]);
    }
    const int mode = transferEditor->histogramMode();
    for (int i = 0; i < 256; ++i) {
        switch (mode) {
        case TF_L:
        // The first term is a double, so the three counts are summed in floating point and cannot
        // overflow an int.
        case TF_LA: bins[i] = double(t[i][0]) + t[i][1] + t[i][2]; break;
        case TF_R:
        case TF_RA: bins[i] = t[i][0]; break;
        case TF_G:
        case TF_GA: bins[i] = t[i][1]; break;
        case TF_B:
        case TF_BA: bins[i] = t[i][2]; break;
        default: break;
        }
    }
    transferEditor->updateHistogramView();
}

// Sends the tables to their textures, so an OpenGL context must be current. Without voxels it
// returns early and the tables stay in memory alone.
void VolumeRenderer::uploadLUTs()
{
    if (!volume || !volume->voxels)
        return;
    // The correction depends on the slice count and the volume width, and goes into a separate
    // array. alphaLUT keeps the values that were set, so repeated uploads do not correct them
    // twice.
    const float e = opacityExponent(numSlices, volume->width);
    unsigned char corrected[256][3];
    correctOpacity(alphaLUT, e, corrected);
    // Remembers the inputs of the exponent that the uploaded opacity table was made with.
    uploadedSlices = numSlices;
    uploadedWidth = volume->width;

    // Rows of 768 bytes need no special unpack alignment.
    auto upload = [this](int id, GLint internalFormat, GLenum format, GLenum type, const void* pixels) {
        glBindTexture(GL_TEXTURE_2D, textureName(id));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
        // Nearest filtering returns an entry as stored, without mixing it with its neighbours.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, 256, 1, 0, format, type, pixels);
    };
    upload(TEX_COLOUR_LUT, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, colourLUT);
    upload(TEX_ALPHA_LUT, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, corrected);
    // The grey trilinear pass reads one entry instead of two: the values its
    // program made of the two tables, in its order of operations.
    float grey[256][4];
    for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c)
            grey[i][c] = float(colourLUT[i][c]) / 255.0f;
        const float r = float(corrected[i][0]) / 255.0f, g = float(corrected[i][1]) / 255.0f,
                    b = float(corrected[i][2]) / 255.0f;
        // The three opacities become one by averaging: 255, 0 and 0 give about 0.333.
        grey[i][3] = (r + g + b) / 3.0f;
    }
    // Float textures are core from OpenGL 3.0; without them the pass reads
    // the two tables.
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // Accepts "3.0" or "4.6" and refuses "2.1". A null string or one that starts with text also
    // gives false.
    greyTable = version && version[0] >= '3' && version[0] <= '9' && version[1] == '.';
    if (greyTable)
        upload(TEX_GREY_LUT, GL_RGBA32F, GL_RGBA, GL_FLOAT, grey);
    // Keeps a copy of what the two textures now hold, with the opacity in its corrected form.
    std::memcpy(uploadedColourLUT, colourLUT, sizeof uploadedColourLUT);
    std::memcpy(uploadedAlphaLUT, corrected, sizeof uploadedAlphaLUT);
}

