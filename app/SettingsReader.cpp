/*
 * Turns a token stream into setting entries in file order: each word is looked up in a key table,
 * the token after it is skipped as the separator, and the value is read by the key's kind. A value
 * of the wrong kind goes back to the walk, so the outer loop meets it next and can take it as a
 * key. The start-up pre-read uses the same walk but picks out two window keys. Numbers stay as
 * doubles in the entries; the accessors narrow them on request.
 */
#include "SettingsReader.h"

#include "Saturate.h"
#include "Tokenizer.h"

#include <algorithm>
#include <cstring>

namespace {

// Indexed by SettingKey, so the rows must follow the order of the enum. The array size rejects a
// surplus row, but not a swap or a missing row, which would leave a null name for keyOf to
// compare.
const SettingKeyInfo kKeys[SET_KEY_COUNT] = {
    {"window_width", KIND_INT},
    {"window_height", KIND_INT},
    {"window_maximised", KIND_INT},
    {"window_consolle", KIND_INT},
    {"window_main_screen", KIND_INT},
    {"view_volume_toggle", KIND_INT},
    {"mouse_wheel_sensitivity", KIND_FLOAT},
    {"view_stereo_toggle", KIND_INT},
    {"view_stereo_mode", KIND_INT},
    {"view_stereo_seperation", KIND_FLOAT},
    {"view_isosurface_toggle", KIND_INT},
    {"view_BB_toggle", KIND_INT},
    {"view_cursor_toggle", KIND_INT},
    {"view_fps_toggle", KIND_INT},
    {"view_axis_toggle", KIND_INT},
    {"view_slice_draw_mode", KIND_INT},
    {"view_gldrawbuffer", KIND_STRING},
    {"view_background_colour", KIND_COLOUR},
    {"view_bb_colour", KIND_COLOUR},
    {"view_default_orientation", KIND_STRING},
    {"view_light_toggle", KIND_INT},
    {"view_scalebar_toggle", KIND_INT},
    {"volume_maxquality", KIND_INT},
    {"volume_maxquality_onmove", KIND_INT},
    {"volume_maxsize", KIND_INT},
    {"volume_render_mode", KIND_INT},
    {"volume_viewport_size", KIND_INT},
    {"volume_viewport_size_onmove", KIND_INT},
    {"volume_viewport_toggle", KIND_INT},
    {"volume_slices", KIND_INT},
    {"volume_slices_onmove", KIND_INT},
    {"volume_slices_toggle", KIND_INT},
    {"volume_postprocess", KIND_INT},
    {"volume_lodonmove_toggle", KIND_INT},
    {"volume_postprocess_amount", KIND_FLOAT},
    {"volume_quality", KIND_INT},
    {"volume_quality_onmove", KIND_INT},
    {"file_default_filename", KIND_STRING},
    {"file_type", KIND_INT},
    {"file_last_working_dir", KIND_STRING},
    {"file_defaul_movie_dir", KIND_STRING},
};

// The tokenizer with one token of look-back: a value of the wrong kind is
// handed back to the walk.
class TokenWalk
{
public:
    explicit TokenWalk(std::istream& in) : tokens(&in) {}

    int next()
    {
        if (again) {
            again = false;
            return current;
        }
        current = tokens.nextToken();
        return current;
    }
    // Only one token can wait. The tokenizer does not move, so text() and number() still describe
    // the token when next() repeats it. The end is not held back; next() then asks the tokenizer
    // again.
    void giveBack() { again = current != TOKEN_END; }
    double number() const { return tokens.numberValue; }
    const std::string& text() const { return tokens.stringValue; }

private:
    Tokenizer tokens;
    int current = TOKEN_END;
    bool again = false;
};

// The match is exact, including case; a word that is no key gives -1.
int keyOf(const std::string& word)
{
    for (int k = 0; k < SET_KEY_COUNT; ++k)
        if (word == kKeys[k].name)
            return k;
    return -1;
}

// Reads one number token into v; on anything else hands the token back.
bool readNumber(TokenWalk& walk, double& v)
{
    const int t = walk.next();
    if (t == TOKEN_NUMBER) {
        v = walk.number();
        return true;
    }
    walk.giveBack();
    return false;
}

} // namespace

const SettingKeyInfo& settingKeyInfo(int key)
{
    // A key outside the table gets the nearest row: -1 gives "window_width".
    return kKeys[std::clamp(key, 0, SET_KEY_COUNT - 1)];
}

int SettingEntry::intValue() const
{
    return saturateToInt(number);
}

float SettingEntry::floatValue() const
{
    return saturateToFloat(number);
}

int SettingEntry::colourPart(int i) const
{
    // Saturating to int first keeps huge values defined before the clamp: 300.7 becomes 300, then
    // 255. The index i must be 0 to 2.
    return std::clamp(saturateToInt(colour[i]), 0, 255);
}

std::vector<SettingEntry> SettingsReader::read(std::istream& in)
{
    std::vector<SettingEntry> entries;
    TokenWalk walk(in);
    for (int t = walk.next(); t != TOKEN_END; t = walk.next()) {
        if (t != TOKEN_WORD)
            continue;
        // An unknown word is skipped alone; its separator and value then pass through this loop as
        // ordinary tokens.
        const int key = keyOf(walk.text());
        if (key < 0)
            continue;
        SettingEntry e;
        e.key = key;
        // In "window_width 800 window_height = 600" the 800 is taken as the separator and
        // "window_height" is refused as a number and handed back, so the first entry is invalid
        // and the second reads 600.
        if (walk.next() != TOKEN_END) { // the separator, whatever it is
            switch (kKeys[key].kind) {
            case KIND_INT:
            case KIND_FLOAT:
                e.valid = readNumber(walk, e.number);
                break;
            case KIND_STRING:
                if (walk.next() == TOKEN_QUOTED) {
                    e.valid = true;
                    e.text = QString::fromStdString(walk.text());
                } else {
                    walk.giveBack();
                }
                break;
            case KIND_COLOUR:
                // Reading stops at the first part that is no number. Parts already read stay in
                // colour, but valid is false.
                e.valid = readNumber(walk, e.colour[0]) && readNumber(walk, e.colour[1]) &&
                          readNumber(walk, e.colour[2]);
                break;
            }
        }
        entries.push_back(e);
    }
    return entries;
}

WindowPreRead SettingsReader::preRead(std::istream& in, WindowPreRead start)
{
    WindowPreRead result = start;
    TokenWalk walk(in);
    for (int t = walk.next(); t != TOKEN_END; t = walk.next()) {
        if (t != TOKEN_WORD)
            continue;
        const bool screen = walk.text() == kKeys[SET_WINDOW_MAIN_SCREEN].name;
        const bool console = walk.text() == kKeys[SET_WINDOW_CONSOLLE].name;
        if (!screen && !console)
            continue;
        double v = 0.0;
        if (walk.next() != TOKEN_END && readNumber(walk, v))
            (screen ? result.mainScreen : result.console) = saturateToInt(v);
        // The walk ends here even if the console value was unreadable. A main-screen key counts
        // only before this point, and the last readable one wins.
        if (console)
            break;
    }
    return result;
}
