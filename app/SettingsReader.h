#pragma once
// Reads "settings.ini": the 41 keys, each followed by one separator token of
// any kind and its value, in the Tokenizer syntax (comments "#", "//" and
// "/* */"). The reader only turns the file into entries in file order; the
// main window applies them (SettingsLoader). The pre-read at start-up looks at
// two window keys only.
#include <QString>
#include <istream>
#include <vector>

// The keys in the order in which the loader tests them.
enum SettingKey {
    SET_WINDOW_WIDTH,
    SET_WINDOW_HEIGHT,
    SET_WINDOW_MAXIMISED,
    SET_WINDOW_CONSOLLE,
    SET_WINDOW_MAIN_SCREEN,
    SET_VIEW_VOLUME_TOGGLE,
    SET_MOUSE_WHEEL_SENSITIVITY,
    SET_VIEW_STEREO_TOGGLE,
    SET_VIEW_STEREO_MODE,
    SET_VIEW_STEREO_SEPERATION,
    SET_VIEW_ISOSURFACE_TOGGLE,
    SET_VIEW_BB_TOGGLE,
    SET_VIEW_CURSOR_TOGGLE,
    SET_VIEW_FPS_TOGGLE,
    SET_VIEW_AXIS_TOGGLE,
    SET_VIEW_SLICE_DRAW_MODE,
    SET_VIEW_GLDRAWBUFFER,
    SET_VIEW_BACKGROUND_COLOUR,
    SET_VIEW_BB_COLOUR,
    SET_VIEW_DEFAULT_ORIENTATION,
    SET_VIEW_LIGHT_TOGGLE,
    SET_VIEW_SCALEBAR_TOGGLE,
    SET_VOLUME_MAXQUALITY,
    SET_VOLUME_MAXQUALITY_ONMOVE,
    SET_VOLUME_MAXSIZE,
    SET_VOLUME_RENDER_MODE,
    SET_VOLUME_VIEWPORT_SIZE,
    SET_VOLUME_VIEWPORT_SIZE_ONMOVE,
    SET_VOLUME_VIEWPORT_TOGGLE,
    SET_VOLUME_SLICES,
    SET_VOLUME_SLICES_ONMOVE,
    SET_VOLUME_SLICES_TOGGLE,
    SET_VOLUME_POSTPROCESS,
    SET_VOLUME_LODONMOVE_TOGGLE,
    SET_VOLUME_POSTPROCESS_AMOUNT,
    SET_VOLUME_QUALITY,
    SET_VOLUME_QUALITY_ONMOVE,
    SET_FILE_DEFAULT_FILENAME,
    SET_FILE_TYPE,
    SET_FILE_LAST_WORKING_DIR,
    SET_FILE_DEFAUL_MOVIE_DIR,
    SET_KEY_COUNT
};

enum SettingKind { KIND_INT, KIND_FLOAT, KIND_STRING, KIND_COLOUR };

struct SettingKeyInfo
{
    const char* name;
    SettingKind kind;
};

// Name and value kind of a key.
const SettingKeyInfo& settingKeyInfo(int key);

// One occurrence of a key. `valid` is false when the value token(s) were of
// the wrong kind (or the file ended); the target then stays unchanged, while
// the side actions of the key still run. Numbers are converted by the loader
// (ints truncate and saturate, floats saturate, colour parts clamp to 0..255).
struct SettingEntry
{
    int key = 0;
    bool valid = false;
    double number = 0.0;
    QString text;
    double colour[3] = {0.0, 0.0, 0.0};

    int intValue() const;
    float floatValue() const;
    int colourPart(int i) const;
};

struct WindowPreRead
{
    int mainScreen = 0;
    int console = 0;
};

class SettingsReader
{
public:
    // Every key occurrence of the file in file order. A value token of the
    // wrong kind is looked at again by the walk, so a key written without a
    // separator loses its value to the next key, which is still read.
    static std::vector<SettingEntry> read(std::istream& in);
    // "window_main_screen" and the first "window_consolle", after which the
    // walk stops; values start from `start`.
    static WindowPreRead preRead(std::istream& in, WindowPreRead start = WindowPreRead());
};
