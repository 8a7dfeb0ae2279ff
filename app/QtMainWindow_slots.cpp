// The main window's commands: display and channel toggles, compositing and
// background, orientation presets and resets, quality presets, the editor
// windows, the Info dialogue and the labels, full view, and the slots the
// view and the measuring editor feed.
#include "QtMainWindow.h"

#include "ColourConversion.h"
#include "ColourDialogue.h"
#include "QtChannelEditorDialogue.h"
#include "QtClippingEditorDialogue.h"
#include "QtGLObjectWindow.h"
#include "QtGLWidget.h"
#include "QtLightEditorDialogue.h"
#include "QtMeasuringEditorDialogue.h"
#include "QtMovieEditorDialogue.h"
#include "QtSliceFrame.h"
#include "QtTransferFuncDialogue.h"
#include "QtTransferFunctionEditorDialogue.h"
#include "QtRenderSettingsWidget.h"
#include "QtStereoEditorDialogue.h"
#include "QtViewEditorDialogue.h"
#include "QtVolumeEditorDialogue.h"

#include <QDialog>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <cstdio>
#include <initializer_list>


// Flips one renderer flag in place, through the reference, and repaints both view and window.
// repaintFirst adds an update of the view ahead of redraw_event; among the callers here the scale
// bar alone does without it.
void QtMainWindow::toggleFlag(int& flag, bool repaintFirst)
{
    flag = flag == 0 ? 1 : 0;
    if (repaintFirst)
        view()->update();
    view()->redraw_event();
    update();
}

void QtMainWindow::minibutton_I_event() { toggleFlag(view()->renderer.volumeVisible, true); }
void QtMainWindow::minibutton_cursor_event() { toggleFlag(view()->renderer.cursorVisible, true); }
void QtMainWindow::minibutton_lights_event() { toggleFlag(view()->renderer.lightGizmoVisible, true); }
void QtMainWindow::minibutton_axis_event() { toggleFlag(view()->renderer.axesVisible, true); }
void QtMainWindow::minibutton_surfaces_event() { toggleFlag(view()->renderer.surfacesVisible, true); }
void QtMainWindow::minibutton_fps_event() { toggleFlag(view()->renderer.fpsVisible, true); }
void QtMainWindow::toggle_scalebar_event() { toggleFlag(view()->renderer.scaleBarVisible, false); }

void QtMainWindow::minibutton_bb_event()
{
    toggleBB_event();
}

void QtMainWindow::toggleBB_event()
{
    VolumeRenderer& r = view()->renderer;
    // The flag flips before the dialogue opens, so a cancelled colour choice still leaves the box
    // switched on. Switching it off asks nothing.
    r.boxVisible = r.boxVisible == 0 ? 1 : 0;
    if (r.boxVisible) {
        // A cancelled dialogue keeps the colour.
        const QColor c = ColourDialogue::getColour(r.boxColour, this);
        if (c.isValid())
            r.boxColour = c;
    }
    view()->update();
    view()->redraw_event();
    update();
}

// Changes what the renderer shows, not the volume's hasR, so the channel count in the volume label
// stays the same. Green and blue do likewise.
void QtMainWindow::minibutton_red_event()
{
    VolumeRenderer& r = view()->renderer;
    r.channelR = r.channelR == 0 ? 1 : 0;
    view()->redraw_event();
}

void QtMainWindow::minibutton_green_event()
{
    VolumeRenderer& r = view()->renderer;
    r.channelG = r.channelG == 0 ? 1 : 0;
    view()->redraw_event();
}

void QtMainWindow::minibutton_blue_event()
{
    VolumeRenderer& r = view()->renderer;
    r.channelB = r.channelB == 0 ? 1 : 0;
    view()->redraw_event();
}

void QtMainWindow::minibutton_mip_event()
{
    QtGLWidget* v = view();
    const int mode = v->renderer.blendMode == BLEND_ALPHA ? BLEND_MIP : BLEND_ALPHA;
    // The new mode is worked out beforehand and captured by value, so if runGL has to queue the
    // call, it still sets what the click decided.
    v->runGL([v, mode] { v->renderer.setBlendMode(mode); });
    v->update();
    v->redraw_event();
    update();
}

void QtMainWindow::minibutton_bg_event()
{
    if (view()->renderer.blendMode != BLEND_MIP)
        custom_layout_event();
}

void QtMainWindow::custom_layout_event()
{
    VolumeRenderer& r = view()->renderer;
    const QColor c = ColourDialogue::getColour(r.background, this);
    if (c.isValid()) {
        r.background = r.userBackground = c;
        Vector hsv;
        // The third HSV component is the value, the largest of red, green and blue, and decides
        // between black and white text. Pure blue gives 1.0 and black text; 100, 60, 20 gives
        // about 0.39 and white text.
        rgbToHsv(Vector(float(c.red()) / 255.0f, float(c.green()) / 255.0f, float(c.blue()) / 255.0f), hsv);
        r.textColour = hsv.z > 0.5f ? QColor(0, 0, 0) : QColor(255, 255, 255);
    }
    view()->redraw_event();
    update();
}

void QtMainWindow::applyPreset(float ax, float ay, float az)
{
    view()->renderer.setRotation(ax, ay, az);
    view()->redraw_event();
}

// applyViewPreset calls these same six slots, so a changed angle shows both when the command is
// used and in the orientation after a load.
void QtMainWindow::front_event() { applyPreset(-90.0f, 180.0f, 0.0f); }
void QtMainWindow::back_event() { applyPreset(90.0f, 0.0f, 0.0f); }
void QtMainWindow::left_event() { applyPreset(0.0f, 0.0f, 90.0f); }
void QtMainWindow::right_event() { applyPreset(0.0f, 0.0f, -90.0f); }
void QtMainWindow::top_event() { applyPreset(0.0f, 180.0f, 0.0f); }
void QtMainWindow::bottom_event() { applyPreset(0.0f, 0.0f, 0.0f); }

void QtMainWindow::resetviewall_event()
{
    // The redraw at the end is needed even though a preset slot redraws: zoom and pan change after
    // it, and an unset viewPreset runs no slot at all.
    applyViewPreset();
    VolumeRenderer& r = view()->renderer;
    r.zoom = r.panX = r.panY = 0.0f;
    view()->redraw_event();
}

void QtMainWindow::resetviewzoom_event()
{
    view()->renderer.zoom = 0.0f;
    view()->redraw_event();
}

void QtMainWindow::resetviewtrans_event()
{
    view()->renderer.panX = view()->renderer.panY = 0.0f;
    view()->redraw_event();
}

void QtMainWindow::minibutton_hq_event()
{
    // renderQuality and renderQualityOnMove get the same number, 10 here, 5 and 2 in the next two
    // slots. refresh must come after the assignment to see the new values.
    viewEditor->page->renderQuality = viewEditor->page->renderQualityOnMove = 10;
    viewEditor->refresh();
}

void QtMainWindow::minibutton_mq_event()
{
    viewEditor->page->renderQuality = viewEditor->page->renderQualityOnMove = 5;
    viewEditor->refresh();
}

void QtMainWindow::minibutton_lq_event()
{
    viewEditor->page->renderQuality = viewEditor->page->renderQualityOnMove = 2;
    viewEditor->refresh();
}

// Accepts a null editor and then does nothing. raise brings forward a window that is already open
// behind others, where show alone would have no effect.
void QtMainWindow::showEditor(QWidget* editor)
{
    if (!editor)
        return;
    editor->show();
    editor->raise();
    view()->update();
    update();
}

void QtMainWindow::transfer_editor_event()
{
    // The two editors are different pointer types, so one is cast to QWidget* to give the
    // conditional expression a common type. The choice follows is16bit of the loaded volume.
    showEditor(view()->volumeData.is16bit ? static_cast<QWidget*>(transferEditor16) : transferEditor);
}
void QtMainWindow::viewpref_event() { showEditor(viewEditor); }
void QtMainWindow::lightpref_event() { showEditor(lightEditor); }
void QtMainWindow::moviepref_event() { showEditor(movieEditor); }
void QtMainWindow::measurepref_event() { showEditor(measuringEditor); }
void QtMainWindow::filterpref_event() { showEditor(filterEditor); }
void QtMainWindow::volume_editor_event() { showEditor(volumeEditor); }
void QtMainWindow::transform_editor_event() { showEditor(clippingEditor); }

void QtMainWindow::minibutton_stereo_event()
{
    stereoEditor->show();
}

void QtMainWindow::openChannelEditor_event()
{
    channelEditor->show();
}

void QtMainWindow::minibutton_info_event()
{
    info_event();
}

void QtMainWindow::info_event()
{
    infoDialog->setVisible(!infoDialog->isVisible());
}

void QtMainWindow::minibutton_fullscreen_event()
{
    QtGLObjectWindow* w = objectWindow;
    w->fullView = w->fullView ? 0 : 1;
    // fullView is nonzero in full view, so shown is its inverse. The frames and labels disappear,
    // while the sliders stay in place but take no input.
    const bool shown = !w->fullView;
    for (QWidget* x : std::initializer_list<QWidget*>{w->xyFrame, w->xzFrame, w->yzFrame, w->xyNumberLabel,
                                                      w->xzNumberLabel, w->yzNumberLabel, w->cursorLabel})
        x->setVisible(shown);
    for (QSlider* s : {w->zSlider, w->ySlider, w->xSlider})
        s->setEnabled(shown);
}

void QtMainWindow::update_info_labels()
{
    const VolumeData& v = view()->volumeData;
    fileNameLabel->setText(QStringLiteral("Filename: ") + v.fileName);
    // These are the volume's current dimensions, whereas updateVolumeLabel prints the source ones,
    // so the two texts need not agree.
    resolutionLabel->setText(QStringLiteral("Resolution: %1x%2x%3").arg(v.width).arg(v.height).arg(v.depth));
    dataTypeLabel->setText(QStringLiteral("Data Type: UCHAR"));
    positionLabel->setText(QStringLiteral("Position: x=0 y=0 z=0 \t Colour: r=0 g=0 b=0"));
}

void QtMainWindow::updateVolumeLabel()
{
    const VolumeData& v = view()->volumeData;
    // Greyscale counts as one channel whatever the flags say. Otherwise each comparison gives 0 or
    // 1: hasR and hasB set without hasG make 2.
    const int channels = v.greyscale ? 1 : (v.hasR != 0) + (v.hasG != 0) + (v.hasB != 0);
    objectWindow->infoLabel->setText(QStringLiteral("vol: [%1x%2x%3x%4] | file: [%5]")
                                         .arg(v.sourceWidth)
                                         .arg(v.sourceHeight)
                                         .arg(v.sourceDepth)
                                         .arg(channels)
                                         .arg(v.fileName));
}

QString QtMainWindow::cursorText() const
{
    const Vector& c = view()->renderer.cursorVoxel;
    return QStringLiteral("cursor: [x:%1 y:%2 z:%3]")
        .arg(QString::number(double(c.x), 'g', 6), QString::number(double(c.y), 'g', 6),
             QString::number(double(c.z), 'g', 6));
}

// Serves all three slice views, as XZ and YZ forward here. Only the colour arguments are used; the
// position comes from cursorVoxel, so the view's slot has to run ahead of this one.
void QtMainWindow::sliceframe_pixelXY_slot(int, int, int, int r, int g, int b, int, int, int, int)
{
    // The view's slot for the same click has set cursorVoxel already.
    const QString text = cursorText() + QStringLiteral("[ r:%1 g:%2 b:%3] ").arg(r).arg(g).arg(b);
    positionLabel->setText(text);
    objectWindow->cursorLabel->setText(text);
}

void QtMainWindow::sliceframe_pixelXZ_slot(int x, int y, int z, int r, int g, int b, int mx, int my, int w, int h)
{
    sliceframe_pixelXY_slot(x, y, z, r, g, b, mx, my, w, h);
}

void QtMainWindow::sliceframe_pixelYZ_slot(int x, int y, int z, int r, int g, int b, int mx, int my, int w, int h)
{
    sliceframe_pixelXY_slot(x, y, z, r, g, b, mx, my, w, h);
}

// Changes the buttons only; the renderer's channel flags are not written. setChecked emits toggled
// but not clicked, so slots connected to clicked do not run.
void QtMainWindow::single_channel_slot()
{
    intensityButton->setChecked(true);
    redButton->setChecked(false);
    greenButton->setChecked(false);
    blueButton->setChecked(false);
}

void QtMainWindow::measure_setscale_slot(float x, float y, float z)
{
    std::printf("QtMainWindow::measure_setscale_slot\n");
    // Stores the scale in the volume and emits nothing back, so the signals postLoad sends the
    // other way cannot start an endless exchange through this slot.
    view()->volumeData.voxelScale = Float3{x, y, z};
    view()->redraw_event();
}
