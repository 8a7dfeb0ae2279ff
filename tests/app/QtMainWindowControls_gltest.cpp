// The main window's controls reach their slots: one table over every action,
// triggered and (where it has one) by its shortcut while the window is
// active, one over every tool button on a tool bar clicked; a cancelled
// colour dialogue keeps the box and background colours.
#include "ColourDialogue.h"
#include "FileDialogue.h"
#include "ModalDialogue.h"
#include "QtGLObjectWindow.h"
#include "QtGLWidget.h"
#include "QtMainWindow.h"
#include "QtRenderSettingsWidget.h"
#include "QtViewEditorDialogue.h"
#include "RecordingFeedback.h"
#include "Vector.h"
#include "ViewTestUtil.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <cstring>
#include <functional>
#include <iterator>
#include <gtest/gtest.h>

namespace {

using Check = std::function<bool()>;

// The window shown and active, every file dialogue answered "cancel" and
// recorded, every colour dialogue answered with `colour` (invalid: cancel).
class MainWindowControls : public ::testing::Test
{
protected:
    // The dialogue answers go in before the window is shown. install returns the provider that was
    // there before, which is kept for TearDown.
    void SetUp() override
    {
        // A modal dialogue would wait for a user; this provider answers by pressing RGBA.
        modal = ModalDialogue::install(ModalDialogue::pressing(QStringLiteral("RGBA")));
        files = FileDialogue::install([this](FileDialogue::Kind kind, QWidget*, const QString&, const QString&,
                                             const QString& filter) {
            // An entry is the kind, a space and the filter. With an empty filter a folder request
            // reads "directory " with the space at the end, as the table below expects.
            asked << (kind == FileDialogue::OPEN_FILE ? QStringLiteral("open ")
                      : kind == FileDialogue::SAVE_FILE ? QStringLiteral("save ")
                                                        : QStringLiteral("directory ")) +
                         filter;
            // An empty path stands for a cancelled dialogue, so no file is read or written.
            return QString();
        });
        colours = ColourDialogue::install([this](const QColor&, QWidget*) {
            ++coloursAsked;
            // Read when the dialogue is asked for, so a test can still change the answer after
            // SetUp.
            return colour;
        });
        w.resize(900, 700);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        // The checks look at the view's renderer, so the tests start once OpenGL is ready.
        ASSERT_TRUE(ViewTest::waitFor([this] { return w.view()->glReady(); })) << "no OpenGL in the view";
    }
    // The installed lambdas hold this, so they have to be replaced before the object is destroyed.
    void TearDown() override
    {
        ColourDialogue::install(colours);
        FileDialogue::install(files);
        ModalDialogue::install(modal);
    }

    // The menu title is needed as well as the text, since &RAW Volume stands in both the open and
    // the save menu. Texts are compared with their & marks. Returns null when nothing matches.
    QAction* action(const char* menu, const char* text)
    {
        for (QMenu* m : w.findChildren<QMenu*>())
            if (m->title() == QLatin1String(menu))
                for (QAction* a : m->actions())
                    if (a->text() == QLatin1String(text))
                        return a;
        return nullptr;
    }

    // Compares the bytes of the two matrices without a tolerance, so the view has to reach its
    // rotation by the same arithmetic from the same angles. The same orientation built from other
    // angles could differ by rounding.
    bool rotated(float ax, float ay, float az)
    {
        float m[16];
        matrix4_from_euler_degrees(m, ax, ay, az);
        return std::memcmp(w.view()->renderer.trackball.transform, m, sizeof m) == 0;
    }

    // The view turned away from every preset, zoomed and panned.
    void turnAway()
    {
        // None of these values is what a reset or a preset gives, so an action that did nothing
        // cannot pass.
        VolumeRenderer& r = w.view()->renderer;
        r.setRotation(10, 20, 30);
        r.zoom = 2;
        r.panX = r.panY = 1;
    }

    // Works in two halves, like the other functions that return a Check: the state is set now, and
    // the returned function is called after the action. The list must then hold exactly this one
    // entry, so a second dialogue fails as well.
    Check asks(const char* dialogue)
    {
        asked.clear();
        const QString expected = QString::fromLatin1(dialogue);
        return [this, expected] { return asked == QStringList({expected}); };
    }

    Check presetReached(float ax, float ay, float az)
    {
        turnAway();
        return [this, ax, ay, az] { return rotated(ax, ay, az); };
    }

    // The flag is read now and again when the check runs, through a reference, so it has to
    // outlive the check, as members of the renderer and the window do. 0 must become 1, and a
    // nonzero value must become 0.
    static Check flips(int& flag)
    {
        const int before = flag;
        return [&flag, before] { return flag == (before ? 0 : 1); };
    }

    RecordingFeedback feedback;
    ModalDialogue::Provider modal;
    FileDialogue::Provider files;
    ColourDialogue::Provider colours;
    QStringList asked;
    QColor colour{250, 240, 10};
    int coloursAsked = 0;
    // Declared last and so destroyed first, while the feedback object still exists.
    QtMainWindow w;
};

} // namespace

TEST_F(MainWindowControls, EveryActionReachesItsSlotTriggeredAndByItsShortcut)
{
    VolumeRenderer& r = w.view()->renderer;
    QtRenderSettingsWidget* rs = w.viewEditor->page;
    struct Row
    {
        const char* menu;
        const char* text;
        // Run just before the action and not when the table is built, because earlier rows change
        // the same state and the table is gone through twice.
        std::function<Check()> arrange; // state before; the check of the slot's effect
    };
    const Row rows[] = {
        {"Open Menu", "&RAW Volume", [&] { return asks("open *.dat"); }},
        {"Open Menu", "BMP/PNG/JPG/TIFF &Stack", [&] { return asks("open *.png *.bmp *.jpg *.jpeg *.tif *.tiff"); }},
        {"Save Menu", "&RAW Volume", [&] { return asks("save *.dat"); }},
        {"Save Menu", "PNG &Stack", [&] { return asks("directory "); }},
        {"Save Menu", "&PNG Render Image", [&] { return asks("save *.png"); }},
        {"View Menu", "Full Screen (ON/OFF)", [&] { return flips(w.objectWindow->fullView); }},
        {"View Menu", "Reset All",
         [&] {
             // With the preset at Top, the reset has to turn the view to 0, 180, 0 and not simply
             // to no rotation.
             w.viewPreset = VIEW_TOP;
             turnAway();
             return Check([&] { return rotated(0, 180, 0) && r.zoom == 0 && r.panX == 0 && r.panY == 0; });
         }},
        {"View Menu", "Reset Zoom",
         [&] {
             // The reset may touch the zoom alone: the rotation and the pan from turnAway have to
             // survive.
             turnAway();
             return Check([&] { return rotated(10, 20, 30) && r.zoom == 0 && r.panX == 1; });
         }},
        {"View Menu", "Reset Translation",
         [&] {
             // The counterpart of the zoom reset: both pans go to 0 and the zoom stays at 2.
             turnAway();
             return Check([&] { return r.zoom == 2 && r.panX == 0 && r.panY == 0; });
         }},
        {"View Menu", "Bottom", [&] { return presetReached(0, 0, 0); }},
        {"View Menu", "Top", [&] { return presetReached(0, 180, 0); }},
        {"View Menu", "Back", [&] { return presetReached(90, 0, 0); }},
        {"View Menu", "Front", [&] { return presetReached(-90, 180, 0); }},
        {"View Menu", "Left", [&] { return presetReached(0, 0, 90); }},
        {"View Menu", "Right", [&] { return presetReached(0, 0, -90); }},
        {"Render Quality Menu", "High Quality",
         [&] {
             // 3 is none of the values 10, 5 and 2 that the three quality entries set, so a
             // leftover from another row cannot pass. Both the resting and the moving quality have
             // to change.
             rs->renderQuality = rs->renderQualityOnMove = 3;
             return Check([&] { return rs->renderQuality == 10 && rs->renderQualityOnMove == 10; });
         }},
        {"Render Quality Menu", "Medium Quality",
         [&] {
             rs->renderQuality = rs->renderQualityOnMove = 3;
             return Check([&] { return rs->renderQuality == 5 && rs->renderQualityOnMove == 5; });
         }},
        {"Render Quality Menu", "Low Quality",
         [&] {
             rs->renderQuality = rs->renderQualityOnMove = 3;
             return Check([&] { return rs->renderQuality == 2 && rs->renderQualityOnMove == 2; });
         }},
        {"Toggle Menu", "Bounding Box (ON/OFF)", [&] { return flips(r.boxVisible); }},
        {"Toggle Menu", "Light (ON/OFF)", [&] { return flips(r.lightGizmoVisible); }},
        {"Toggle Menu", "Axis (ON/OFF)", [&] { return flips(r.axesVisible); }},
        {"Toggle Menu", "Cursor (ON/OFF)", [&] { return flips(r.cursorVisible); }},
        {"Toggle Menu", "Scalebar (ON/OFF)", [&] { return flips(r.scaleBarVisible); }},
        {"Toggle Menu", "FPS (ON/OFF)", [&] { return flips(r.fpsVisible); }},
    };

    // A fatal check on the lookup stops the test at a missing entry, so the shortcut loop below
    // can use the pointer without testing it again.
    for (const Row& row : rows) {
        QAction* a = action(row.menu, row.text);
        ASSERT_TRUE(a) << row.menu << " / " << row.text;
        const Check reached = row.arrange();
        a->trigger();
        EXPECT_TRUE(reached()) << "triggered: " << row.menu << " / " << row.text;
    }

    // The shortcuts act while the main window is the active window.
    w.activateWindow();
    // Key events sent before the window is active might not reach the shortcuts.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    int withShortcut = 0;
    // Flags toggled in the first pass are toggled once more here; flips allows for that by reading
    // the current value.
    for (const Row& row : rows) {
        QAction* a = action(row.menu, row.text);
        if (a->shortcut().isEmpty())
            continue;
        ++withShortcut;
        const Check reached = row.arrange();
        QTest::keySequence(&w, a->shortcut());
        EXPECT_TRUE(reached()) << "shortcut " << a->shortcut().toString().toStdString() << ": " << row.menu
                               << " / " << row.text;
    }
    // Entries without a shortcut are skipped, so a shortcut that got lost would go unnoticed
    // without this count.
    EXPECT_EQ(withShortcut, 11);
}

TEST_F(MainWindowControls, EveryToolButtonReachesItsSlot)
{
    VolumeRenderer& r = w.view()->renderer;
    // An editor by its object name; those of features still being built are not there yet.
    auto shows = [this](const char* name) {
        QDialog* editor = w.findChild<QDialog*>(QString::fromLatin1(name));
        // The editor is looked up before the click and its visibility is read after it. A name
        // that finds no editor counts as reached.
        return Check([editor] { return !editor || editor->isVisible(); });
    };
    // The analysis buttons bring back a colour volume, with or without one loaded.
    auto colourAgain = [this] {
        // Both are put into the opposite state first, so the click has to set the volume back to
        // colour and check the button again.
        w.view()->volumeData.greyscale = 1;
        w.intensityButton->setChecked(false);
        return Check([this] { return w.view()->volumeData.greyscale == 0 && w.intensityButton->isChecked(); });
    };
    struct Row
    {
        const char* text;
        std::function<Check()> arrange;
        // Needed for the two buttons that share the text Filter; a row that leaves it null is
        // matched by text alone.
        const char* icon = nullptr; // where the text is not enough
    };
    const Row rows[] = {
        {"Intensity/RGB Channel Toggle", [&] { return flips(r.volumeVisible); }},
        {"Red Channel Toggle", [&] { return flips(r.channelR); }},
        {"Green Channel Toggle", [&] { return flips(r.channelG); }},
        {"Blue Channel Toggle", [&] { return flips(r.channelB); }},
        {"Surfaces Display Toggle", [&] { return flips(r.surfacesVisible); }},
        {"Info Display Toggle",
         [&] {
             const bool before = w.infoDialog->isVisible();
             return Check([&, before] { return w.infoDialog->isVisible() != before; });
         }},
        {"Maximum Intensity Projection Toggle",
         [&] {
             // From projection the click leads to alpha blending; from any other mode it leads to
             // projection.
             const int before = r.blendMode;
             return Check([&, before] { return r.blendMode == (before == BLEND_MIP ? BLEND_ALPHA : BLEND_MIP); });
         }},
        {"Background Colour Options",
         [&] {
             // The row before this one toggles the projection, so it may be on here. It is
             // switched off through its own handler before the chosen colour is expected in
             // r.background.
             if (r.blendMode == BLEND_MIP)
                 w.minibutton_mip_event();
             // The box colour or an earlier row could have counted too, so the count starts again
             // for this click.
             coloursAsked = 0;
             return Check([&] { return coloursAsked == 1 && r.background == colour; });
         }},
        {"Stereo Display Options", [&] { return shows("QtStereoEditor"); }},
        {"Render Settings", [&] { return shows("QtViewEditor"); }},
        {"Surfaces", [&] { return shows("QtVolumeEditor"); }},
        {"Clipping Planes", [&] { return shows("QtClippingEditor"); }},
        {"Transfer Functions", [&] { return shows("QtTransferFunction"); }},
        {"Light & Shading", [&] { return shows("QtLightEditor"); }},
        {"Movie Output", [&] { return shows("QtMovieEditor"); }},
        {"Measure", [&] { return shows("QtMeasureEditor"); }},
        {"Filter", [&] { return shows("QtFilterEditor"); }, "icons/simple/filter.png"},
        {"Filter", colourAgain, "icons/quality.png"},
        {"Label", colourAgain},
        {"VertFinder", colourAgain},
    };
    // Collects the tool buttons that stand on a tool bar and have no menu. widgetForAction gives
    // the widget that a bar shows for an action, and the cast drops separators and other widgets.
    QList<QToolButton*> clickable;
    for (QToolBar* bar : w.findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a)); b && !b->menu())
                clickable << b;
    // Ties the table to the tool bars: a button added without a row here makes the count differ.
    EXPECT_EQ(clickable.size(), int(std::size(rows)));
    for (const Row& row : rows) {
        QToolButton* button = nullptr;
        // Texts are compared whole, so Surfaces does not match Surfaces Display Toggle.
        for (QToolButton* b : clickable)
            if (b->text() == QLatin1String(row.text) &&
                (!row.icon || b->property("iconFile").toString() == QLatin1String(row.icon)))
                button = b;
        ASSERT_TRUE(button) << row.text;
        const Check reached = row.arrange();
        // Clicks the widget itself instead of triggering its action, so a button that is disabled
        // fails here.
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(reached()) << row.text;
    }
}

TEST_F(MainWindowControls, CancelledColourDialoguesKeepTheColours)
{
    VolumeRenderer& r = w.view()->renderer;
    colour = QColor(); // every colour dialogue is cancelled
    // The box starts hidden because the handler has to show it even when its colour dialogue is
    // cancelled.
    r.boxVisible = 0;
    r.boxColour = QColor(1, 2, 3);
    w.minibutton_bb_event();
    EXPECT_EQ(r.boxVisible, 1);
    EXPECT_EQ(r.boxColour, QColor(1, 2, 3));

    // Starts from a view without projection, as the background row above does.
    if (r.blendMode == BLEND_MIP)
        w.minibutton_mip_event();
    // Both fields get the same known colour, so a cancel that stored the invalid answer in either
    // would be seen.
    r.background = r.userBackground = QColor(200, 210, 220);
    r.textColour = QColor(0, 0, 0);
    coloursAsked = 0;
    w.minibutton_bg_event();
    // Without this, a handler that never asked for a colour would pass the checks below.
    EXPECT_EQ(coloursAsked, 1);
    EXPECT_EQ(r.background, QColor(200, 210, 220));
    EXPECT_EQ(r.userBackground, QColor(200, 210, 220));
    EXPECT_EQ(r.textColour, QColor(0, 0, 0));
}
