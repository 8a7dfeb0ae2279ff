/*
 * Builds the window around a single page and lends that page's histogram widget the window's own
 * array of counts, so whatever is written to the array shows at the next repaint.
 */
#include "QtTransferFunctionEditorDialogue.h"

#include "QtHistogram.h"
#include "QtTransferFunctionWidget.h"

QtTransferFunctionEditorDialogue::QtTransferFunctionEditorDialogue(QWidget* parent, const char* name, bool modal,
                                                                   Qt::WindowFlags f)
    : QtEditorDialogue(parent, name, modal, f)
{
    setTitleAndIcon(QStringLiteral("Transfer Function Editor"), QStringLiteral("icons/Simple/function.png"));
    for (double& v : histogramBuffer)
        v = 0.0;
    create();
    resize(780, 700);
}

void QtTransferFunctionEditorDialogue::create()
{
    page = new QtTransferFunctionWidget(this, "transfertab");
    // The page's create() makes histogramWidget, so it has to run before the buffer can be
    // attached on the next line.
    page->create();
    page->histogramWidget->histogram = histogramBuffer;
    addPage(page, QStringLiteral("Transfer Function"));
    connect(this, &QtEditorDialogue::cancelButtonPressed, this, &QtTransferFunctionEditorDialogue::close_event);
}

void QtTransferFunctionEditorDialogue::close_event() {}

void QtTransferFunctionEditorDialogue::updateHistogramView()
{
    page->redrawHistogram();
}

int QtTransferFunctionEditorDialogue::histogramMode() const
{
    return page->histogramWidget->mode;
}

void QtTransferFunctionEditorDialogue::setHistogramCounts(const double* counts)
{
    // With null counts the old ones stay and are merely repainted.
    if (counts)
        for (int i = 0; i < 256; ++i)
            histogramBuffer[i] = counts[i];
    updateHistogramView();
}
