/*
 * Applies a parsed list of settings to the renderer, the volume, the editor widgets and the
 * window's own variables. applySettings sends the entries through applyEntry in list order, so a
 * later entry overrides an earlier one with the same key. Afterwards it brings the editor in line
 * with the combined result, opens the default file if one was named, and passes the stereo values
 * on. An entry marked invalid leaves its target value as it was.
 */
#include "SettingsLoader.h"

#include "ColourConversion.h"
#include "QtRenderSettingsWidget.h"
#include "QtStereoSettingsWidget.h"
#include "Saturate.h"
#include "VolumeData.h"
#include "VolumeRenderer.h"

#include <QDir>
#include <QPushButton>
#include <QSlider>
#include <algorithm>
#include <cstdio>

namespace {

// Sizes and counts from the file stay usable: at least 1.
int atLeastOne(const SettingEntry& e)
{
    // An entry of 0 or -5 becomes 1, while 800 stays 800.
    return std::max(1, e.intValue());
}

QColor colourOf(const SettingEntry& e)
{
    return QColor(e.colourPart(0), e.colourPart(1), e.colourPart(2), 255);
}

// Presets count from 1, so "LEFT" gives 3. The comparison is case-sensitive, and a word not in the
// list keeps the current preset.
int presetOf(const QString& word, int current)
{
    static const char* const names[] = {"FRONT", "BACK", "LEFT", "RIGHT", "TOP", "BOTTOM"};
    for (int i = 0; i < 6; ++i)
        if (word == QLatin1String(names[i]))
            return i + 1;
    return current;
}

void applyEntry(const SettingEntry& e, const SettingsTargets& t, SettingsActions& actions)
{
    VolumeRenderer& r = *t.renderer;
    QtRenderSettingsWidget& editor = *t.renderSettings;
    const bool ok = e.valid;
    // Read before validity is known, so each use of v below has to be guarded by ok, as setInt
    // does.
    const int v = e.intValue();
    auto setInt = [ok, v](int& target) {
        if (ok)
            target = v;
    };
    switch (e.key) {
    case SET_WINDOW_WIDTH:
        if (ok)
            *t.windowWidth = atLeastOne(e);
        break;
    case SET_WINDOW_HEIGHT:
        if (ok)
            *t.windowHeight = atLeastOne(e);
        break;
    case SET_WINDOW_MAXIMISED: setInt(*t.windowMaximised); break;
    case SET_WINDOW_CONSOLLE: break; // decided by the pre-read
    case SET_WINDOW_MAIN_SCREEN: setInt(*t.mainScreen); break;
    case SET_VIEW_VOLUME_TOGGLE: setInt(r.volumeVisible); break;
    case SET_MOUSE_WHEEL_SENSITIVITY:
        if (ok)
            *t.mouseWheelSensitivity = e.floatValue();
        break;
    case SET_VIEW_STEREO_TOGGLE: setInt(r.stereoOn); break;
    case SET_VIEW_STEREO_MODE: setInt(r.stereoMode); break;
    case SET_VIEW_STEREO_SEPERATION:
        if (ok)
            r.stereoSeparation = e.floatValue();
        break;
    case SET_VIEW_ISOSURFACE_TOGGLE: setInt(r.surfacesVisible); break;
    case SET_VIEW_BB_TOGGLE:
        setInt(r.boxVisible);
        // Runs for an invalid entry too: the toggle then shows the state the renderer already has.
        actions.setToggleChecked(TOGGLE_BOX, r.boxVisible != 0);
        break;
    case SET_VIEW_CURSOR_TOGGLE:
        setInt(r.cursorVisible);
        actions.setToggleChecked(TOGGLE_CURSOR, r.cursorVisible != 0);
        break;
    case SET_VIEW_FPS_TOGGLE:
        setInt(r.fpsVisible);
        actions.setToggleChecked(TOGGLE_FPS, r.fpsVisible != 0);
        break;
    case SET_VIEW_AXIS_TOGGLE:
        setInt(r.axesVisible);
        actions.setToggleChecked(TOGGLE_AXIS, r.axesVisible != 0);
        break;
    case SET_VIEW_SLICE_DRAW_MODE: setInt(r.sectionMode); break;
    case SET_VIEW_GLDRAWBUFFER:
        std::printf("view_gldrawbuffer\n");
        if (ok)
            r.drawBufferName = e.text;
        actions.setDrawBuffer();
        break;
    case SET_VIEW_BACKGROUND_COLOUR:
        if (ok) {
            r.userBackground = r.background = colourOf(e);
            Vector hsv;
            rgbToHsv(Vector(float(e.colourPart(0)) / 255.0f, float(e.colourPart(1)) / 255.0f,
                            float(e.colourPart(2)) / 255.0f),
                     hsv);
            // Keeps text readable on the background: a grey of 128 gives about 0.502 and black
            // text, a grey of 127 about 0.498 and white text.
            r.textColour = hsv.z > 0.5f ? QColor(0, 0, 0) : QColor(255, 255, 255);
        }
        break;
    case SET_VIEW_BB_COLOUR:
        if (ok)
            r.boxColour = colourOf(e);
        break;
    case SET_VIEW_DEFAULT_ORIENTATION:
        std::printf("%s\n", ok ? e.text.toLocal8Bit().constData() : "");
        if (ok)
            *t.viewPreset = presetOf(e.text, *t.viewPreset);
        // The preset is stored before the reset is called. The reset also runs when the entry is
        // invalid or its word unknown, with the preset unchanged.
        actions.resetViewAll();
        break;
    case SET_VIEW_LIGHT_TOGGLE:
        setInt(r.lightGizmoVisible);
        actions.setToggleChecked(TOGGLE_LIGHT, r.lightGizmoVisible == 1);
        break;
    case SET_VIEW_SCALEBAR_TOGGLE:
        setInt(r.scaleBarVisible);
        actions.setToggleChecked(TOGGLE_SCALEBAR, r.scaleBarVisible == 1);
        break;
    case SET_VOLUME_MAXQUALITY:
        editor.refresh();
        // QSlider lowers its value to fit a smaller maximum: a slider at 8 drops to 5 when the
        // maximum becomes 5.
        if (ok)
            editor.qualitySlider->setMaximum(atLeastOne(e));
        break;
    case SET_VOLUME_MAXQUALITY_ONMOVE:
        editor.refresh();
        if (ok)
            editor.qualityOnMoveSlider->setMaximum(atLeastOne(e));
        break;
    case SET_VOLUME_MAXSIZE:
        // One number limits all three dimensions. Unlike the sizes above it is not raised to 1,
        // and applySettings treats 0 as no limit to show in the editor.
        if (ok)
            t.volume->maxDims = Int3{v, v, v};
        break;
    case SET_VOLUME_RENDER_MODE: setInt(r.renderMode); break;
    case SET_VOLUME_VIEWPORT_SIZE:
        if (ok)
            r.framebufferSize = atLeastOne(e);
        break;
    case SET_VOLUME_VIEWPORT_SIZE_ONMOVE:
        if (ok)
            r.framebufferSizeLod = atLeastOne(e);
        break;
    case SET_VOLUME_VIEWPORT_TOGGLE: setInt(r.framebufferLodOn); break;
    case SET_VOLUME_SLICES:
        // The full-quality count and the one in current use are set together, so the two agree
        // after loading.
        if (ok)
            r.numSlicesFull = r.numSlices = atLeastOne(e);
        break;
    case SET_VOLUME_SLICES_ONMOVE:
        if (ok)
            r.numSlicesLod = atLeastOne(e);
        break;
    case SET_VOLUME_SLICES_TOGGLE: setInt(r.sliceLodOn); break;
    case SET_VOLUME_POSTPROCESS:
        setInt(r.postprocessOn);
        editor.postProcessButton->setChecked(r.postprocessOn == 1);
        break;
    case SET_VOLUME_LODONMOVE_TOGGLE:
        if (ok) {
            // One entry sets both low-detail switches, but a later entry for either switch can
            // still change it alone.
            r.sliceLodOn = r.framebufferLodOn = v;
            editor.qualityOnMoveButton->setChecked(v == 1);
        }
        break;
    case SET_VOLUME_POSTPROCESS_AMOUNT:
        if (ok)
            r.postprocessAmount = e.floatValue();
        break;
    case SET_VOLUME_QUALITY: setInt(editor.renderQuality); break;
    case SET_VOLUME_QUALITY_ONMOVE: setInt(editor.renderQualityOnMove); break;
    case SET_FILE_DEFAULT_FILENAME:
        if (ok)
            *t.defaultFileName = e.text;
        break;
    case SET_FILE_TYPE: setInt(t.volume->fileType); break;
    case SET_FILE_LAST_WORKING_DIR:
        if (ok)
            *t.currentWorkingDir = e.text;
        break;
    case SET_FILE_DEFAUL_MOVIE_DIR:
        // The empty text is tested first because QDir takes an empty path as the current
        // directory, which would pass the exists() test. An empty or missing directory is passed
        // on as an empty string.
        if (ok)
            actions.setMovieDirectory(!e.text.isEmpty() && QDir(e.text).exists() ? e.text : QString());
        break;
    default: break;
    }
}

} // namespace

void applySettings(const std::vector<SettingEntry>& entries, const SettingsTargets& t, SettingsActions& actions)
{
    // Clearing first keeps a name from an earlier load from being opened again when this list has
    // no valid one.
    t.defaultFileName->clear();
    for (const SettingEntry& e : entries)
        applyEntry(e, t, actions);

    VolumeRenderer& r = *t.renderer;
    QtRenderSettingsWidget& editor = *t.renderSettings;
    // Decided from the final switches, whatever the single entries did to the button: with the
    // viewport switch at 1 and the slices switch at 0 it ends unchecked.
    editor.qualityOnMoveButton->setChecked(r.framebufferLodOn != 0 && r.sliceLodOn != 0);
    if (t.volume->maxDims.z != 0)
        editor.maxTextureSize = t.volume->maxDims.z;
    editor.postProcessButton->setChecked(r.postprocessOn != 0);
    // An amount of 0 leaves the editor's own value in place.
    if (r.postprocessAmount != 0.0f)
        editor.postProcess = saturateToInt(double(r.postprocessAmount));
    // Opening waits until all entries are applied, so the size limit and file type are already set
    // wherever the name stands in the list.
    if (!t.defaultFileName->isEmpty())
        actions.openFile(*t.defaultFileName);
    editor.refresh();
    // The stereo entries wrote only to the renderer, so the stereo widget gets all three values
    // here in one call.
    t.stereo->setValues(r.stereoOn, r.stereoMode, r.stereoSeparation);
}
