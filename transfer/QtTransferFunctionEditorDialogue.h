#pragma once
// The window of the 8-bit transfer-function editor: one tab "Transfer
// Function" holding the page, and the 256 histogram counts the page's
// histogram widget draws. The renderer writes histogramBuffer and calls
// updateHistogramView() (reading histogramMode() to know which channel to
// count) through a narrow interface of its own that the main window
// implements over this dialogue, so it never depends on these widgets.
#include "QtEditorDialogue.h"

class QtTransferFunctionWidget;

class QtTransferFunctionEditorDialogue : public QtEditorDialogue
{
    Q_OBJECT

public:
    QtTransferFunctionEditorDialogue(QWidget* parent, const char* name, bool modal, Qt::WindowFlags f = {});

    void create();
    // Repaints the histogram after histogramBuffer was written.
    void updateHistogramView();

    // The TransferMode the histogram is shown for.
    int histogramMode() const;
    // Copies 256 counts into histogramBuffer and repaints the histogram.
    void setHistogramCounts(const double* counts);

    QtTransferFunctionWidget* page = nullptr;
    double histogramBuffer[256];

public slots:
    void close_event();
};
