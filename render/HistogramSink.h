#pragma once
// What the renderer needs of the 8-bit transfer-function editor to show it a
// histogram: the editor's current curve mode, its 256 bins and a repaint. The
// editor side implements it, so the renderer never depends on the widgets.
class HistogramSink
{
public:
    virtual ~HistogramSink() = default;
    // The TransferMode (1-8) the editor shows now.
    virtual int histogramMode() const = 0;
    // The editor's 256 bins, written by the renderer.
    virtual double* histogramBins() = 0;
    // The bins changed: repaint the histogram view.
    virtual void updateHistogramView() = 0;
};
