// The settings file applied to the renderer, the volume's texture limit, the
// main window's members and the two editors it writes, with the order
// effects and the closing steps.
#include "QtMainWindow.h"
#include "QtRenderSettingsWidget.h"
#include "QtStereoSettingsWidget.h"
#include "SettingsLoader.h"
#include "ViewLogic.h"
#include "VolumeData.h"
#include "VolumeRenderer.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include "QtButtonGroupBox.h"

#include <climits>
#include <sstream>

namespace {

// Takes the place of the window's side actions so that a test sees what the loader asks for. Four
// of the actions append to one list, which fixes their order as well as their arguments; check
// marks go to a separate array and so never show up in an expected call list.
struct RecordingActions : SettingsActions
{
    QStringList calls;
    // Indexed directly by the TOGGLE_ constants without a bounds check, so a toggle must lie
    // between 0 and 5. All marks start out false, which a test expecting an unticked mark has to
    // allow for.
    bool checked[6] = {};
    void setDrawBuffer() override { calls << "drawbuffer"; }
    void resetViewAll() override { calls << "resetviewall"; }
    void setToggleChecked(int toggle, bool on) override { checked[toggle] = on; }
    void setMovieDirectory(const QString& dir) override { calls << "moviedir " + dir; }
    void openFile(const QString& name) override { calls << "open " + name; }
};

// The targets of a real main window, bound as loadSettings binds them; the
// texture-limit signal reaches the view through the window's own wiring.
struct Fixture
{
    // Members are initialised in declaration order: the window must exist before
    // bindSettingsTargets takes pointers into it, and the references and pointers below are read
    // from targets. Moving either line further down would bind them to objects not yet built.
    QtMainWindow window;
    const SettingsTargets targets = bindSettingsTargets(window);
    int& windowWidth = *targets.windowWidth;
    int& windowHeight = *targets.windowHeight;
    int& windowMaximised = *targets.windowMaximised;
    int& mainScreen = *targets.mainScreen;
    int& viewPreset = *targets.viewPreset;
    QString& defaultFileName = *targets.defaultFileName;
    QString& currentWorkingDir = *targets.currentWorkingDir;
    float& wheel = *targets.mouseWheelSensitivity;
    VolumeRenderer* const renderer = targets.renderer;
    VolumeData* const volume = targets.volume;
    QtRenderSettingsWidget& editor = *targets.renderSettings;
    QtStereoSettingsWidget& stereo = *targets.stereo;
    RecordingActions actions;
    // Holds the texture limits the editor sends, in order, counted from the connection in the
    // constructor body. Whatever the window sends while it is being built is not recorded.
    QList<int> sizesSent;

    Fixture()
    {
        QObject::connect(&editor, &QtRenderSettingsWidget::rendersettings_maxtexturesize_signal,
                         [this](int n) { sizesSent << n; });
    }

    // Parses the text as the content of a settings file and applies it at once. Nothing is reset
    // in between, so a second call on the same fixture acts on the state the first one left; the
    // re-read test depends on that.
    void apply(const std::string& text)
    {
        std::istringstream in(text);
        applySettings(SettingsReader::read(in), targets, actions);
    }
};

} // namespace

// QTest runs each private slot as a test of its own. The slots build their own fixtures, so no
// window state passes from one to the next.
class TestSettingsLoader : public QObject
{
    Q_OBJECT

private slots:
    void keysReachTheirTargets();
    void checkMarksFollowTheirRules();
    void wrongKindsKeepTargetsButRunSideActions();
    void textureLimitDependsOnKeyOrder();
    void postprocessAmountIsAPercentage();
    void oversizedNumbersSaturate();
    void aReReadEmptiesTheDefaultFileAndKeepsAbsentKeys();
};

void TestSettingsLoader::keysReachTheirTargets()
{
    Fixture f;
    // /no/such/dir is meant not to exist: the expected log further down holds "moviedir " with
    // nothing after it, so a missing directory reaches the action as an empty string.
    f.apply("window_width = 1000\nwindow_height = 700\nwindow_maximised = 1\nwindow_main_screen = 1\n"
            "view_volume_toggle = 1\nmouse_wheel_sensitivity = 2.5\nview_stereo_toggle = 1\nview_stereo_mode = 3\n"
            "view_stereo_seperation = 0.25\nview_isosurface_toggle = 1\nview_slice_draw_mode = 2\n"
            "view_gldrawbuffer = \"GL_FRONT\"\nview_background_colour = 255 255 200\nview_bb_colour = 1 2 3\n"
            "view_default_orientation = \"TOP\"\nvolume_render_mode = 4\nvolume_viewport_size = 300\n"
            "volume_viewport_size_onmove = 100\nvolume_viewport_toggle = 1\nvolume_slices = 400\n"
            "volume_slices_onmove = 90\nvolume_slices_toggle = 0\nvolume_postprocess = 0\n"
            "volume_quality = 7\nvolume_quality_onmove = 3\nfile_type = 1\nfile_last_working_dir = \"/data/\"\n"
            "file_defaul_movie_dir = \"/no/such/dir\"\nfile_default_filename = \"sample/cells.dat\"\n");
    const VolumeRenderer& r = *f.renderer;
    QCOMPARE(f.windowWidth, 1000);
    QCOMPARE(f.windowHeight, 700);
    QCOMPARE(f.windowMaximised, 1);
    QCOMPARE(f.mainScreen, 1);
    QCOMPARE(r.volumeVisible, 1);
    QCOMPARE(f.wheel, 2.5f);
    QCOMPARE(r.stereoOn, 1);
    QCOMPARE(r.stereoMode, 3);
    QCOMPARE(r.stereoSeparation, 0.25f);
    QCOMPARE(r.surfacesVisible, 1);
    QCOMPARE(r.sectionMode, 2);
    QCOMPARE(r.drawBufferName, QStringLiteral("GL_FRONT"));
    QCOMPARE(r.background, QColor(255, 255, 200));
    QCOMPARE(r.userBackground, QColor(255, 255, 200));
    QCOMPARE(r.textColour, QColor(0, 0, 0)); // a light background gets black text
    QCOMPARE(r.boxColour, QColor(1, 2, 3));
    QCOMPARE(f.viewPreset, 5);
    QCOMPARE(r.renderMode, 4);
    // The closing refresh sends both qualities (7 and 3) to the view, which
    // sizes slices and off-screen targets from them and the volume: the
    // explicit sizes of the file do not last.
    const auto sizes = [&f](int quality) {
        // Maps the editor's quality steps to the scale passed to the view logic, with 5 as the
        // neutral step: 7 gives (0.7 - 0.5) * 2 + 1 = 1.4 and 3 gives 0.6.
        return ViewLogic::qualitySizes(f.volume->width, f.volume->height, f.volume->depth,
                                       (float(quality) / 10.0f - 0.5f) * 2.0f + 1.0f);
    };
    QCOMPARE(r.framebufferSize, sizes(7).framebuffer);
    QCOMPARE(r.framebufferSizeLod, sizes(3).framebuffer);
    // The two on-move switches are set apart here, volume_viewport_toggle to 1 and
    // volume_slices_toggle to 0. This mixed state is what leaves the editor's shared button off
    // below.
    QCOMPARE(r.framebufferLodOn, 1);
    QCOMPARE(r.numSlices, sizes(7).slices);
    QCOMPARE(r.numSlicesFull, sizes(7).slices);
    QCOMPARE(r.numSlicesLod, sizes(3).slices);
    QCOMPARE(r.sliceLodOn, 0);
    QCOMPARE(r.postprocessOn, 0);
    QCOMPARE(f.editor.renderQuality, 7);
    QCOMPARE(f.editor.renderQualityOnMove, 3);
    QCOMPARE(f.volume->fileType, 1);
    QCOMPARE(f.currentWorkingDir, QStringLiteral("/data/"));
    QCOMPARE(f.defaultFileName, QStringLiteral("sample/cells.dat"));
    // Side actions in file order, then the default file in the closing steps.
    QCOMPARE(f.actions.calls, QStringList({"drawbuffer", "resetviewall", "moviedir ", "open sample/cells.dat"}));
    // Closing steps: one LOD switch off leaves the on-move button off; the
    // stereo editor shows and sends the renderer's values.
    QVERIFY(!f.editor.qualityOnMoveButton->isChecked());
    QVERIFY(!f.editor.postProcessButton->isChecked());
    QVERIFY(f.stereo.stereoOnOffButton->isChecked());
    QVERIFY(f.stereo.renderModeGroup->buttons->button(3)->isChecked());
    // The slider counts in hundredths, so a separation of 0.25 stands at 25.
    QCOMPARE(f.stereo.separationSlider->value(), 25);
    QCOMPARE(f.editor.qualitySlider->value(), 7);
}

void TestSettingsLoader::checkMarksFollowTheirRules()
{
    // The values are picked to tell two rules apart. For the box and the cursor 2 and -1 still
    // tick the mark, so non-zero is enough; for the light and the scale bar 2 leaves it clear and
    // 1 ticks it.
    struct Case
    {
        const char* key;
        int toggle;
        int value;
        bool checked;
    } cases[] = {
        {"view_BB_toggle", TOGGLE_BOX, 2, true},        {"view_cursor_toggle", TOGGLE_CURSOR, -1, true},
        {"view_fps_toggle", TOGGLE_FPS, 0, false},      {"view_axis_toggle", TOGGLE_AXIS, 1, true},
        {"view_light_toggle", TOGGLE_LIGHT, 2, false},  {"view_light_toggle", TOGGLE_LIGHT, 1, true},
        {"view_scalebar_toggle", TOGGLE_SCALEBAR, 2, false}, {"view_scalebar_toggle", TOGGLE_SCALEBAR, 1, true},
    };
    for (const Case& c : cases) {
        Fixture f;
        // Starts the mark at the opposite of the expected state, so a loader that never calls the
        // action fails the case instead of passing on a default.
        f.actions.checked[c.toggle] = !c.checked;
        f.apply(std::string(c.key) + " = " + std::to_string(c.value));
        QVERIFY2(f.actions.checked[c.toggle] == c.checked, c.key);
    }
}

void TestSettingsLoader::wrongKindsKeepTargetsButRunSideActions()
{
    Fixture f;
    // With the box already visible, "on" is not a number and leaves this 1 in place, and the mark
    // is then ticked from it. The recorded mark starts false, so a tick proves that the action
    // ran.
    f.renderer->boxVisible = 1;
    // Strings need quotes, so GL_FRONT, FRONT and the file name are bare words here, while "wide"
    // is a string where a number belongs. The colour with commas is not accepted as three numbers
    // either.
    f.apply("view_gldrawbuffer = GL_FRONT\nview_default_orientation = FRONT\nview_BB_toggle = on\n"
            "volume_lodonmove_toggle = yes\nwindow_width = \"wide\"\nview_bb_colour = 1, 2, 3\n"
            "file_default_filename = sample/cells.dat\n");
    QCOMPARE(f.renderer->drawBufferName, QStringLiteral("GL_BACK"));
    QCOMPARE(f.viewPreset, -1);
    // The draw buffer and the view reset still run although their values were refused. No file is
    // opened, because the default name stayed empty.
    QCOMPARE(f.actions.calls, QStringList({"drawbuffer", "resetviewall"})); // no default file
    QVERIFY(f.actions.checked[TOGGLE_BOX]);
    QCOMPARE(f.windowWidth, 988);
    QCOMPARE(f.renderer->boxColour, VolumeRenderer().boxColour);

    // "volume_lodonmove_toggle" without a number does nothing at all; with 1
    // it sets both switches and the editor's button.
    Fixture g;
    // Cleared first so that the 1 expected afterwards can only come from the key.
    g.renderer->framebufferLodOn = 0;
    g.apply("volume_lodonmove_toggle = 1\n");
    QCOMPARE(g.renderer->framebufferLodOn, 1);
    QCOMPARE(g.renderer->sliceLodOn, 1);
    QVERIFY(g.editor.qualityOnMoveButton->isChecked());
}

void TestSettingsLoader::textureLimitDependsOnKeyOrder()
{
    // The quality maxima refresh the editor, which sends its limit (32 while
    // none is chosen): a limit before them is lost, one after them holds.
    Fixture before;
    // The limit of 256 is applied first; the two quality keys that follow then refresh the editor
    // and push its own 32 over it.
    before.apply("volume_maxsize = 256\nvolume_maxquality = 10\nvolume_maxquality_onmove = 8\n");
    QCOMPARE(before.volume->maxDims.z, 32);
    QCOMPARE(before.editor.maxTextureSize, 32);
    QCOMPARE(before.sizesSent.last(), 32);
    QCOMPARE(before.editor.maxTextureSizeCombo->currentText(), QStringLiteral("32"));
    QCOMPARE(before.editor.qualityOnMoveSlider->maximum(), 8);

    Fixture after;
    after.apply("volume_maxquality = 10\nvolume_maxquality_onmove = 10\nvolume_maxsize = 256\n");
    QCOMPARE(after.volume->maxDims.z, 256);
    QCOMPARE(after.editor.maxTextureSize, 256);
    // One 32 for each of the two quality keys, then the 256 of the limit key. The list is compared
    // whole, so any further send in the closing steps would fail here.
    QCOMPARE(after.sizesSent, QList<int>({32, 32, 256}));
    QCOMPARE(after.editor.maxTextureSizeCombo->currentText(), QStringLiteral("256"));

    // Without the key the limit ends at 32 as well.
    Fixture none;
    none.apply("window_width = 900\n");
    QCOMPARE(none.volume->maxDims.z, 32);

    // The default settings.ini of the run folder keeps the full sample size.
    Fixture shipped;
    // Reads the file from the source tree, through a path macro the build must define as a string
    // literal. A change to the shipped settings, such as moving volume_maxsize before the quality
    // maxima, can therefore break this test.
    QFile file(QStringLiteral(KV_SOURCE_DIR "/app/run/settings.ini"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    shipped.apply(file.readAll().toStdString());
    QCOMPARE(shipped.volume->maxDims.z, 256);
    QCOMPARE(shipped.actions.calls.last(), QStringLiteral("open sample/cells.dat"));
}

void TestSettingsLoader::postprocessAmountIsAPercentage()
{
    // Declared outside the loop, so it outlives the fixtures whose editors write to it and
    // collects the values of all three; hence the checks look at the last entry.
    QList<int> sent;
    // The amount counts in percent, not as a fraction: 50 stays 50, while 0.5 ends at 0. A plain 0
    // does not stay 0 but ends at 100.
    for (auto [text, percent] : {std::pair{"50", 50}, std::pair{"0.5", 0}, std::pair{"0", 100}}) {
        Fixture f;
        QObject::connect(&f.editor, &QtRenderSettingsWidget::rendersettings_postprocess_signal,
                         [&sent](int p) { sent << p; });
        f.apply(std::string("volume_postprocess_amount = ") + text);
        QCOMPARE(f.editor.postProcess, percent);
        QCOMPARE(sent.last(), percent);
    }
}

void TestSettingsLoader::oversizedNumbersSaturate()
{
    Fixture f;
    // Text far beyond the range of int or float must end at a limit, not wrap around or be
    // dropped.
    f.apply("window_width = 99999999999999999999999\nwindow_height = -5\n"
            "view_background_colour = 999 -3 128\nvolume_postprocess_amount = 9999999999999999999999\n"
            "view_stereo_seperation = 99999999999999999999999999999999999999999999\n");
    QCOMPARE(f.windowWidth, INT_MAX);
    // A negative height is raised to 1, the smallest size kept.
    QCOMPARE(f.windowHeight, 1);
    QCOMPARE(f.renderer->background, QColor(255, 0, 128));
    // The editor holds multiples of five: INT_MAX is 2147483647, the remainder by 5 is 2, and so
    // 2147483645 is left.
    QCOMPARE(f.editor.postProcess, INT_MAX - INT_MAX % 5);
    QCOMPARE(f.stereo.separationSlider->value(), 100);
}

void TestSettingsLoader::aReReadEmptiesTheDefaultFileAndKeepsAbsentKeys()
{
    Fixture f;
    f.apply("file_default_filename = \"a.dat\"\nwindow_width = 640\n");
    // Forgets the opening of a.dat, so the empty list below speaks for the second read alone.
    f.actions.calls.clear();
    f.apply("window_height = 480\n");
    // The default file name is the exception among absent keys: the second text does not name one,
    // so it is emptied and nothing is opened, while the width of 640 from the first text stays.
    QCOMPARE(f.defaultFileName, QString());
    QVERIFY(f.actions.calls.isEmpty());
    QCOMPARE(f.windowWidth, 640);
    QCOMPARE(f.windowHeight, 480);
}

// Supplies main with the application object the widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSettingsLoader)
#include "tst_SettingsLoader.moc"
