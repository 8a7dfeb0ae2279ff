// The main window's analysis buttons "Filter", "VertFinder" and "Label"
// (on the "Analysis" tool bar): each runs its operation on the view and then
// brings the controls back to a three-channel colour volume.
#include "QtMainWindow.h"

#include "QtGLObjectWindow.h"
#include "QtGLWidget.h"
#include "QtTransferFunctionEditorDialogue.h"
#include "QtTransferFunctionWidget.h"
#include "QtViewEditorDialogue.h"

#include <QPushButton>
#include <QToolButton>

void QtMainWindow::minibutton_filter_event()
{
    view()->filter_event();
    showAllChannels();
}

void QtMainWindow::minibutton_vertfinder_event()
{
    view()->vertfinder_event();
    showAllChannels();
}

void QtMainWindow::minibutton_label_event()
{
    view()->label_event();
    showAllChannels();
}

void QtMainWindow::showAllChannels()
{
    VolumeData& v = view()->volumeData;
    VolumeRenderer& r = view()->renderer;
    v.hasR = v.hasG = v.hasB = 1;
    r.channelR = r.channelG = r.channelB = 1;
    v.greyscale = 0;
    for (QToolButton* b : {intensityButton, redButton, greenButton, blueButton})
        b->setChecked(true);
    if (transferEditor && transferEditor->page)
        for (QPushButton* b : {transferEditor->page->redButton, transferEditor->page->greenButton,
                               transferEditor->page->blueButton})
            b->setEnabled(true);
    if (viewEditor)
        viewEditor->refresh();
    objectWindow->createSliceFrames();
    updateVolumeLabel();
}
