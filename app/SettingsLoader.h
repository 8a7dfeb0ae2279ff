#pragma once
// Applies the entries of "settings.ini" (SettingsReader) to the main window's
// members, the renderer, the volume's texture limit and the render-settings
// and stereo editors, key by key in file order, then runs the closing steps:
// the editors' switches from the renderer, the texture limit and
// post-processing amount into the editor, the default file, the editor's
// refresh (which sends its values to the view) and the stereo values. The
// window's size, place and show stay with the main window.
//
// Order matters as the file gives it: a "volume_maxquality" key refreshes the
// render-settings editor, which re-sends its texture limit to the view, so a
// "volume_maxsize" before it is overridden.
#include "SettingsReader.h"

#include <QString>
#include <vector>

class QtRenderSettingsWidget;
class QtStereoSettingsWidget;
class VolumeData;
class VolumeRenderer;

// The check marks the settings set (one action each in the main window).
enum SettingsToggle { TOGGLE_BOX, TOGGLE_CURSOR, TOGGLE_FPS, TOGGLE_AXIS, TOGGLE_LIGHT, TOGGLE_SCALEBAR };

// What applying a file does besides writing fields: the main window's part.
class SettingsActions
{
public:
    virtual ~SettingsActions() = default;
    virtual void setDrawBuffer() = 0;                        // "view_gldrawbuffer"
    virtual void resetViewAll() = 0;                         // "view_default_orientation"
    virtual void setToggleChecked(int toggle, bool on) = 0;  // a SettingsToggle
    virtual void setMovieDirectory(const QString& dir) = 0;  // empty when the directory does not exist
    virtual void openFile(const QString& name) = 0;          // the default file, as if dropped
};

struct SettingsTargets
{
    int* windowWidth = nullptr;
    int* windowHeight = nullptr;
    int* windowMaximised = nullptr;
    int* mainScreen = nullptr;
    int* viewPreset = nullptr;
    QString* defaultFileName = nullptr;
    QString* currentWorkingDir = nullptr;
    float* mouseWheelSensitivity = nullptr;
    VolumeRenderer* renderer = nullptr;
    VolumeData* volume = nullptr;
    QtRenderSettingsWidget* renderSettings = nullptr;
    QtStereoSettingsWidget* stereo = nullptr;
};

// Empties defaultFileName, applies the entries, runs the closing steps.
void applySettings(const std::vector<SettingEntry>& entries, const SettingsTargets& t, SettingsActions& actions);
