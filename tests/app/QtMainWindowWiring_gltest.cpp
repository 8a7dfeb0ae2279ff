// The main window's connections judged by what arrives: each editor control
// is driven as the user drives it (a click, a slider moved, an entry chosen)
// in a shown main window, and the receiving end is read back: the renderer's
// members, the voxels, the measuring editor's fields. A connection made to
// the wrong slot, or a value passed on in the wrong place, changes another
// member than the one the control stands for.
#include "Feedback.h"
#include "FileDialogue.h"
#include "MainWindowTestUtil.h"
#include "PlaneMotion.h"
#include "QtButtonGroupBox.h"
#include "QtCLippingWidget.h"
#include "QtClippingEditorDialogue.h"
#include "QtGLObjectWindow.h"
#include "QtGLWidget.h"
#include "QtHistogram.h"
#include "QtLightEditorDialogue.h"
#include "QtLightSettingsWidget.h"
#include "QtMainWindow.h"
#include "QtMeasuringEditorDialogue.h"
#include "QtMeasuringWidget.h"
#include "QtRenderSettingsWidget.h"
#include "QtSliceFrame.h"
#include "QtStereoEditorDialogue.h"
#include "QtStereoSettingsWidget.h"
#include "QtTransferFuncDialogue.h"
#include "QtTransferFuncWidget.h"
#include "QtTransferFunctionEditorDialogue.h"
#include "QtTransferFunctionWidget.h"
#include "QtViewEditorDialogue.h"
#include "RecordingFeedback.h"
#include "TransferMode.h"
#include "ViewLogic.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

// The receiving members by name: every row below says which of them its
// control changes, and all the others must stay as they were.
using Fields = std::map<std::string, double>;

// Copies the renderer's members into a map of doubles, so flags, integers and floats can all be
// compared by one map comparison. The copy is a snapshot: later changes to the renderer do not
// reach it, which lets a test hold the state before and after a click side by side.
Fields receivingFields(QtGLWidget& view)
{
    const VolumeRenderer& r = view.renderer;
    const PlaneWidgetInCube& planes = r.clipPlanes;
    Fields f = {
        {"clipRed", r.clipRed}, {"clipGreen", r.clipGreen}, {"clipBlue", r.clipBlue}, {"clipIso", r.clipIso},
        {"interactionMode", planes.interactionMode}, {"showAll", planes.showAll}, {"planesInverted", planes.invert},
        {"selectedPlane", view.selectedCutplane()},
        {"numSlices", r.numSlices}, {"numSlicesFull", r.numSlicesFull}, {"numSlicesLod", r.numSlicesLod},
        {"framebufferSize", r.framebufferSize}, {"framebufferSizeLod", r.framebufferSizeLod},
        {"sliceLodOn", r.sliceLodOn}, {"framebufferLodOn", r.framebufferLodOn}, {"postprocessOn", r.postprocessOn},
        {"postprocessAmount", r.postprocessAmount}, {"silhouetteAmount", r.silhouetteAmount},
        {"channelR", r.channelR}, {"channelG", r.channelG}, {"channelB", r.channelB},
        {"maxTexture", view.volumeData.maxDims.z},
        {"stereoOn", r.stereoOn}, {"stereoMode", r.stereoMode}, {"stereoSeparation", r.stereoSeparation},
        {"lightAzimuth", r.lightAzimuth}, {"lightAltitude", r.lightAltitude}, {"lightingState", r.lightingState},
        {"lutHistogram", r.lutHistogram},
        {"silhouetteContribution", r.silhouetteContribution}, {"silhouetteExponent", r.silhouetteExponent},
    };
    for (int p = 0; p < 6; ++p) {
        f["drawMode" + std::to_string(p)] = r.clipDrawMode[p];
        // One corner stands for the whole plane, folded into a single number. The weights 1, 2 and
        // 4 keep the axes apart: a shift of 5 along x, y or z changes the number by 5, 10 or 20.
        const Vector& corner = planes.planes[std::size_t(p)].corners[0];
        f["plane" + std::to_string(p)] = corner.x + 2 * corner.y + 4 * corner.z;
    }
    for (int m = 0; m < 8; ++m) {
        // The names count modes from 1, as the TF_ values do, while the renderer's arrays count
        // from 0: "thresholdMin3" is r.thresholdMin[2].
        const std::string k = std::to_string(m + 1);
        f["thresholdMin" + k] = r.thresholdMin[m];
        f["thresholdMax" + k] = r.thresholdMax[m];
        f["brightness" + k] = r.brightness[m];
        f["contrast" + k] = r.contrast[m];
        f["invert" + k] = r.invert[m];
    }
    // A column sum per lookup table and channel: which channel's curve was rebuilt.
    const char* tables[] = {"colourLUT", "alphaLUT"};
    // Each table is 256 entries of three channel bytes, so luts[t][i][c] is table t, entry i,
    // channel c.
    const unsigned char(*luts[])[3] = {r.colourLUT, r.alphaLUT};
    for (int t = 0; t < 2; ++t)
        for (int c = 0; c < 3; ++c) {
            // The sum is at most 256 * 255 = 65280, which a double holds exactly, so comparing two
            // sums with == is sound.
            double sum = 0;
            for (int i = 0; i < 256; ++i)
                sum += luts[t][i][c];
            // Indexing the literal "RGB" appends one letter, giving names from "colourLUTR" to
            // "alphaLUTB". The tests build the same names, so both sides must change together.
            f[std::string(tables[t]) + "RGB"[c]] = sum;
        }
    return f;
}

// Lists just the fields that differ, for the failure message. A row that writes a misspelt name
// adds a key that got does not have, and at() then throws instead of letting the mistake pass.
std::string differences(const Fields& got, const Fields& expected)
{
    std::ostringstream out;
    for (const auto& [name, value] : expected)
        if (got.at(name) != value)
            out << name << ": " << got.at(name) << ", expected " << value << "\n";
    return out.str();
}

// Searches all descendants of parent, not just its direct children, and returns the first button
// whose text is exactly the one given, or null. Callers click the result at once, so the texts in
// the tables must follow the labels of the editor.
QPushButton* buttonIn(QWidget* parent, const char* text)
{
    for (QPushButton* b : parent->findChildren<QPushButton*>())
        if (b->text() == QLatin1String(text))
            return b;
    return nullptr;
}

// Imitates a user's choice. setCurrentIndex alone does not emit activated, which Qt keeps for user
// interaction, so the signal is sent by hand for the slots connected to it.
void choose(QComboBox* box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// One control and what it must change: expect() edits the fields read
// before the control was driven into the ones it must leave.
struct Row
{
    const char* control;
    std::function<void()> drive;
    // Runs after drive(), so it may read the state the control ended in. A field it does not touch
    // is thereby claimed to be unchanged.
    std::function<void(Fields&)> expect;
};

// Gives each test a fresh main window with a block volume loaded. The members are destroyed in
// reverse order, so the window goes first, while the feedback object and the temporary directory
// still exist.
class Wiring : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so the tests can use view without
        // checking it for null.
        ASSERT_TRUE(showWithBlockVolume(w, dir.path()));
        view = w.view();
    }

    // Drives the rows in order on the same window. What one row changes stays for the next, unless
    // before() puts it back, so the order of a table matters when no before() is given.
    void runRows(const std::vector<Row>& rows, const std::function<void()>& before = {})
    {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.control);
            if (before)
                before();
            // Read after before() and ahead of drive(), so the preparation does not count as a
            // change made by the control.
            Fields expected = receivingFields(*view);
            row.drive();
            row.expect(expected);
            const Fields got = receivingFields(*view);
            // The whole map is compared, with exact equality: a control that reaches a second
            // member fails here just as one that misses its own.
            EXPECT_EQ(got, expected) << differences(got, expected);
        }
    }

    // Non-empty voxels of column x of the view's volume.
    int filledInColumn(int x) const
    {
        const VolumeData& v = view->volumeData;
        int n = 0;
        for (int z = 0; z < v.depth; ++z)
            for (int y = 0; y < v.height; ++y) {
                // Voxels are stored as three bytes each, so the voxel index is multiplied by 3 to
                // get the byte offset.
                const unsigned char* p = v.voxels + (std::size_t(v.index(x, y, z))) * 3;
                // A voxel counts as filled when at least one of its three bytes is not zero.
                n += (p[0] | p[1] | p[2]) != 0;
            }
        return n;
    }

    RecordingFeedback feedback;
    QTemporaryDir dir;
    QtMainWindow w;
    // Points at the view of w and is set in SetUp, once the window is shown and has its volume.
    QtGLWidget* view = nullptr;
};

// For controls whose start value is not known to the table: the expected value is derived from the
// one just read, 0 becoming 1 and anything else 0.
void flip(Fields& f, const std::string& name) { f[name] = f[name] == 0 ? 1 : 0; }

// A check-mark control: the member follows the mark. Listed twice in a
// table, one of the two clicks changes the member whatever it started at.
Row toggle(const char* control, QAbstractButton* b, std::vector<std::string> members)
{
    // The button and the member names are captured by value because the lambdas outlive this call.
    // isChecked() is read when the expectation runs, after the click, so it gives the new mark.
    return {control, [b] { b->click(); }, [b, members](Fields& f) {
                for (const std::string& m : members)
                    f[m] = b->isChecked() ? 1 : 0;
            }};
}

} // namespace

// Every row starts from the state set by the function passed to runRows below: planes reset, plane
// 3 selected, all draw modes 3. Only the three colour flags carry over from row to row, which is
// why their rows flip the value they find.
TEST_F(Wiring, ClippingEditorControlsReachTheirOwnViewMembers)
{
    QtCLippingWidget* clip = w.clippingEditor->page;
    w.transform_editor_event();
    QButtonGroup* modes = clip->interactionGroup->buttons;
    const auto selectFront = [clip] { clip->planespinbox_event(3); };
    // Planes 0 (not selected) and 3 (selected) slid in by 5 units: a reset
    // of the current plane brings back plane 3 only, a reset of all both.
    const auto slidePlanes = [this] {
        for (int p : {0, 3})
            PlaneMotion::slideCorners(view->renderer.clipPlanes.planes[std::size_t(p)], 5.0f);
        // These tests call this after each slide of the corners, before anything else uses the
        // planes.
        view->renderer.clipPlanes.update_polygons();
    };
    const std::vector<Row> rows = {
        {"Red", [clip] { buttonIn(clip, "Red")->click(); }, [](Fields& f) { flip(f, "clipRed"); }},
        {"Green", [clip] { buttonIn(clip, "Green")->click(); }, [](Fields& f) { flip(f, "clipGreen"); }},
        {"Blue", [clip] { buttonIn(clip, "Blue")->click(); }, [](Fields& f) { flip(f, "clipBlue"); }},
        {"plane box: Back", [clip] { choose(clip->planeBox, 2); },
         [](Fields& f) {
             // Entry 2 of the box selects plane 2, in place of the 3 that every row starts with.
             // The interaction mode must be 0 afterwards, whatever it was.
             f["selectedPlane"] = 2;
             f["interactionMode"] = 0;
         }},
        {"Rotation AXIS 2", [modes] { modes->button(2)->click(); }, [](Fields& f) { f["interactionMode"] = 2; }},
        {"draw mode: Wireframe", [clip] { choose(clip->drawModeBox, 1); }, [](Fields& f) { f["drawMode3"] = 1; }},
        {"Apply to All", [this, clip] { view->renderer.clipDrawMode[3] = 2; buttonIn(clip, "Apply to All")->click(); },
         [](Fields& f) {
             // The drive step itself sets plane 3 to mode 2 after the snapshot was taken, so plane
             // 3 belongs in the expectation as well. The other five get their 2 from the button.
             for (int p = 0; p < 6; ++p)
                 f["drawMode" + std::to_string(p)] = 2;
         }},
        {"Select a Plane", [clip] { clip->pickPlaneButton->click(); }, [](Fields& f) { f["showAll"] = 1; }},
        {"Deselect Plane", [clip] { clip->deselectButton->click(); },
         [](Fields& f) {
             // No plane is selected when the number is -1.
             f["selectedPlane"] = -1;
             f["showAll"] = 0;
         }},
        {"Reset Current", [slidePlanes, clip] { slidePlanes(); clip->resetCurrentButton->click(); },
         [this](Fields& f) {
             f["selectedPlane"] = -1;
             // The planes are slid after the snapshot, so the new place of plane 0 is read back
             // instead of computed. The check that it moved keeps this from accepting a reset that
             // brought back both planes. Plane 3 is not edited here, so it has to be back at its
             // old value.
             const double moved = receivingFields(*view).at("plane0");
             EXPECT_NE(moved, f["plane0"]);
             f["plane0"] = moved;
         }},
        {"Reset All", [slidePlanes, clip] { slidePlanes(); clip->resetAllButton->click(); },
         [](Fields& f) {
             // Neither plane0 nor plane3 is edited, though both were slid: the snapshot from
             // before the slide must match again, which proves that both were reset.
             f["selectedPlane"] = -1;
             f["interactionMode"] = 0;
             f["showAll"] = 0;
         }},
    };
    // Plane 3 is selected last, after the reset and the cleared modes, so that each row begins
    // with it as the current plane.
    runRows(rows, [this, selectFront] {
        view->renderer.clipPlanes.reset_all();
        view->renderer.clipPlanes.showAll = 0;
        view->renderer.clipPlanes.interactionMode = 0;
        // Mode 3 differs from the 1 and 2 that the rows set, so setting either of them shows as a
        // change.
        for (int p = 0; p < 6; ++p)
            view->renderer.clipDrawMode[p] = 3;
        selectFront();
    });
}

// Crop keeps what the planes keep, the inverse crop what they cut away, and
// recentre and realign move the content: four buttons, four different volumes.
TEST_F(Wiring, VolumeOperatorsOfTheClippingEditorRewriteTheVoxelsTheirOwnWay)
{
    QtCLippingWidget* clip = w.clippingEditor->page;
    w.transform_editor_event();
    VolumeData& v = view->volumeData;
    const int width = v.width;
    // A bar on the diagonal of x and y, off the centre along x (columns 1
    // to 7): recentring moves it, realigning turns it onto the x axis.
    const auto resetVoxels = [&v] {
        // Writes every voxel, not just the bar, because each operator leaves its own result
        // behind. The volume is held by reference, so the loops use the size it has at the time of
        // the call.
        for (int z = 0; z < v.depth; ++z)
            for (int y = 0; y < v.height; ++y)
                for (int x = 0; x < v.width; ++x) {
                    unsigned char* p = v.voxels + std::size_t(v.index(x, y, z)) * 3;
                    // The bar has 7 columns, 2 rows in each and 4 slices, 56 voxels in all. Its
                    // rows run from y = 2 (x = 1) to y = 9 (x = 7), so eight different rows are
                    // used, and its mean column is (1 + ... + 7) / 7 = 4.
                    const bool inside = x >= 1 && x < 8 && (y == x + 1 || y == x + 2) && z >= 2 && z < 6;
                    p[0] = inside ? 200 : 0;
                    p[1] = inside ? 120 : 0;
                    p[2] = inside ? 60 : 0;
                }
    };
    // Mean column of the filled voxels, each counting the same whatever its brightness.
    const auto meanX = [&v] {
        double sum = 0, n = 0;
        for (int z = 0; z < v.depth; ++z)
            for (int y = 0; y < v.height; ++y)
                for (int x = 0; x < v.width; ++x) {
                    const unsigned char* p = v.voxels + std::size_t(v.index(x, y, z)) * 3;
                    if (p[0] | p[1] | p[2]) {
                        sum += x;
                        n += 1;
                    }
                }
        // An emptied volume gives -1, which is no column and lies outside the ranges accepted
        // below, so an operator that wipes everything fails.
        return n > 0 ? sum / n : -1.0;
    };
    // Counts the different y values that hold at least one filled voxel, over all slices and
    // columns. Moving the bar without turning it leaves this number alone.
    const auto rowsUsed = [&v] {
        std::set<int> rows;
        for (int z = 0; z < v.depth; ++z)
            for (int y = 0; y < v.height; ++y)
                for (int x = 0; x < v.width; ++x) {
                    const unsigned char* p = v.voxels + std::size_t(v.index(x, y, z)) * 3;
                    if (p[0] | p[1] | p[2])
                        rows.insert(y);
                }
        return int(rows.size());
    };
    // Plane 3 ("Front", x = -X/2 with its normal along +x) slid to a quarter of the box.
    const auto slideFront = [this] {
        CutPlane& p = view->renderer.clipPlanes.planes[3];
        PlaneMotion::slideCorners(p, 0.25f * view->renderer.clipPlanes.boxSize[0]);
        view->renderer.clipPlanes.update_polygons();
    };

    resetVoxels();
    slideFront();
    QTest::mouseClick(clip->cropButton, Qt::LeftButton);
    // Columns 1 and 2 lie on the cut side and column 6 on the kept side. Columns 3 to 5 are not
    // checked, so the result does not hang on where exactly the cut is rounded.
    EXPECT_EQ(filledInColumn(1), 0);
    EXPECT_EQ(filledInColumn(2), 0);
    EXPECT_GT(filledInColumn(6), 0);

    resetVoxels();
    slideFront();
    QTest::mouseClick(clip->invCropButton, Qt::LeftButton);
    // The same columns with the opposite outcome: swapping the connections of the two crop buttons
    // would fail both groups of checks.
    EXPECT_GT(filledInColumn(1), 0);
    EXPECT_GT(filledInColumn(2), 0);
    EXPECT_EQ(filledInColumn(6), 0);

    resetVoxels();
    // Confirms the start at column 4, so that the later comparison measures what the button did
    // and not a badly drawn bar.
    ASSERT_NEAR(meanX(), 4.0, 1e-9);
    QTest::mouseClick(clip->recentreButton, Qt::LeftButton);
    // The tolerance of one column allows for rounding the shift to whole voxels and for which of
    // the two middle columns counts as the centre.
    EXPECT_NEAR(meanX(), width / 2.0, 1.0);

    // Realign turns the bar about its own centroid: it stays where it was,
    // on other rows than the eight of the diagonal (a shift keeps eight).
    resetVoxels();
    // Eight rows before the click are the premise of the last check, so a different number stops
    // the test here.
    ASSERT_EQ(rowsUsed(), 8);
    clip->realignButton->click();
    EXPECT_NEAR(meanX(), 4.0, 1.0);
    EXPECT_NE(rowsUsed(), 8);
}

// Spacing, scale and file name of a loaded volume, each with three different
// components, as the measuring editor receives them.
TEST_F(Wiring, ALoadedVolumesSpacingScaleAndNameReachTheMeasuringEditor)
{
    // A directory of its own keeps the two text files written below away from the fixture's
    // volume.
    QTemporaryDir spaced;
    const QString raw = writeRawVolume(spaced.path(), QStringLiteral("spaced"));
    ASSERT_FALSE(raw.isEmpty());
    // True only when every byte was written. The file object is closed when the lambda returns, so
    // the contents are on disk before the volume is loaded.
    const auto writeText = [&spaced](const char* name, const char* text) {
        QFile f(spaced.path() + QLatin1Char('/') + QLatin1String(name));
        return f.open(QIODevice::WriteOnly) && f.write(text) == qint64(std::strlen(text));
    };
    // Spacing and scale use different numbers on each axis, in opposite order of size, so a
    // swapped axis or a mix-up of the two files shows in the checks.
    ASSERT_TRUE(writeText("voxelspacing.txt", "x 2\ny 4\nz 8\n"));
    ASSERT_TRUE(writeText("voxelscale.txt", "x 0.5\ny 0.25\nz 0.125\n"));
    // Loading the raw file asks a question, answered here by pressing "RGBA". The provider must be
    // in place before the drop, and the earlier one is put back right after it.
    const ModalDialogue::Provider previous = ModalDialogue::install(ModalDialogue::pressing(QStringLiteral("RGBA")));
    w.dragndrop_slot(raw);
    ModalDialogue::install(previous);

    const QtMeasuringWidget* m = w.measuringEditor->page;
    // The spacing arrives divided by its largest component: 2, 4 and 8 become 2/8 = 0.25, 4/8 =
    // 0.5 and 1. The scale below arrives as written in the file.
    EXPECT_FLOAT_EQ(m->spacing[0], 0.25f);
    EXPECT_FLOAT_EQ(m->spacing[1], 0.5f);
    EXPECT_FLOAT_EQ(m->spacing[2], 1.0f);
    EXPECT_FLOAT_EQ(m->unitSize[0], 0.5f);
    EXPECT_FLOAT_EQ(m->unitSize[1], 0.25f);
    EXPECT_FLOAT_EQ(m->unitSize[2], 0.125f);
    const VolumeData& v = view->volumeData;
    // Compared with the loaded volume's own factors, since these depend on how the volume was
    // resized.
    EXPECT_FLOAT_EQ(m->rescale[0], v.resizeFactor.x);
    EXPECT_FLOAT_EQ(m->rescale[1], v.resizeFactor.y);
    EXPECT_FLOAT_EQ(m->rescale[2], v.resizeFactor.z);
    EXPECT_EQ(m->originalFileName, raw);
    EXPECT_EQ(m->workingDir, w.currentWorkingDir);
}

// The 8-bit editor's sliders act on the mode its channel and side pick, and
// on that mode only: red, green and blue, colour and opacity.
TEST_F(Wiring, TransferSlidersReachTheRendererForTheChosenChannelAndSideOnly)
{
    QtTransferFunctionWidget* tf = w.transferEditor->page;
    w.transfer_editor_event();
    struct Pick
    {
        // Channel and side are the button numbers in the two groups, and mode is the one the pair
        // must lead to: side 0 picks the colour curve, side 1 the opacity curve.
        int channel, side, mode;
    } picks[] = {{1, 0, TF_R}, {2, 0, TF_G}, {3, 0, TF_B}, {1, 1, TF_RA}, {2, 1, TF_GA}, {3, 1, TF_BA}};
    for (const Pick& p : picks) {
        const std::string k = std::to_string(p.mode);
        SCOPED_TRACE("mode " + k);
        // Passed to runRows as the preparation, so side and channel are chosen again before each
        // slider and outside the comparison.
        const auto pick = [tf, p] {
            tf->channelModeGroup->buttons->button(p.side)->click();
            tf->channelGroup->buttons->button(p.channel)->click();
        };
        // The curve of the mode is rebuilt with every value: its LUT column changes too.
        const std::string lut = std::string(p.side == 0 ? "colourLUT" : "alphaLUT") + "RGB"[p.channel - 1];
        const auto rebuilt = [this, lut](Fields& f) {
            // The new column sum is taken from the renderer, as the curve is not recomputed here.
            // What is checked is that it changed and that the other five columns did not.
            const double now = receivingFields(*view).at(lut);
            EXPECT_NE(now, f[lut]) << lut << " was not rebuilt";
            f[lut] = now;
        };
        // The thresholds pass through unchanged, but brightness and contrast arrive as 200 minus
        // the slider value: 70 gives 130 and 150 gives 50.
        const std::vector<Row> rows = {
            {"Min. Threshold", [tf] { tf->thresholdMinSlider->setValue(40); },
             [k, rebuilt](Fields& f) { f["thresholdMin" + k] = 40; rebuilt(f); }},
            {"Max Threshold", [tf] { tf->thresholdMaxSlider->setValue(210); },
             [k, rebuilt](Fields& f) { f["thresholdMax" + k] = 210; rebuilt(f); }},
            {"Brightness", [tf] { tf->brightnessSlider->setValue(70); },
             [k, rebuilt](Fields& f) { f["brightness" + k] = 130; rebuilt(f); }},
            {"Contrast", [tf] { tf->contrastSlider->setValue(150); },
             [k, rebuilt](Fields& f) { f["contrast" + k] = 50; rebuilt(f); }},
        };
        runRows(rows, pick);
        // Puts the parameters back before the next pair is tried, so each mode starts from the
        // reset values.
        tf->resetAllButton->click();
    }
}

TEST_F(Wiring, TransferButtonsReachTheRenderer)
{
    QtTransferFunctionWidget* tf = w.transferEditor->page;
    QtTransferFuncWidget* tf16 = w.transferEditor16->page;
    VolumeRenderer& r = view->renderer;
    // Unlike the helper of the slider test, this one accepts whatever the named columns now hold.
    // It takes them out of the comparison without demanding a change.
    const auto rebuilt = [this](Fields& f, std::vector<std::string> luts) {
        for (const std::string& lut : luts)
            f[lut] = receivingFields(*view).at(lut);
    };
    const std::vector<std::string> alphaLUTs = {"alphaLUTR", "alphaLUTG", "alphaLUTB"};
    const std::vector<std::string> allLUTs = {"colourLUTR", "colourLUTG", "colourLUTB",
                                              "alphaLUTR",  "alphaLUTG",  "alphaLUTB"};
    // The rows build on each other, since no preparation is passed: Reset All clears the invert
    // flags that the first row raised.
    const std::vector<Row> rows = {
        // Invert sets the flags of every mode and rebuilds the current curve (green colour).
        {"Invert",
         [tf] {
             tf->channelGroup->buttons->button(2)->click();
             tf->luminanceButton->click();
             tf->invertButton->click();
         },
         [this](Fields& f) {
             for (int m = 1; m <= 8; ++m)
                 f["invert" + std::to_string(m)] = 1;
             const double now = receivingFields(*view).at("colourLUTG");
             EXPECT_NE(now, f["colourLUTG"]);
             f["colourLUTG"] = now;
         }},
        // Reset All sends every colour mode's parameters and every curve.
        {"Reset All",
         [tf, &r] {
             // Two parameters are spoilt directly in the renderer, one of an opacity mode and one
             // of a colour mode. Without this the reset could do nothing to them and still pass.
             r.thresholdMin[TF_GA - 1] = 33;
             r.brightness[TF_B - 1] = 44;
             tf->resetAllButton->click();
         },
         [rebuilt, allLUTs](Fields& f) {
             f["thresholdMin" + std::to_string(int(TF_GA))] = 0;
             f["brightness" + std::to_string(int(TF_B))] = 100;
             // Only the modes from TF_R to TF_BA lose their flag. Any mode outside that range must
             // keep the 1 it got from Invert.
             for (int m = TF_R; m <= TF_BA; ++m)
                 f["invert" + std::to_string(m)] = 0;
             rebuilt(f, allLUTs);
         }},
        toggle("Update histogram", tf->updateCheck, {"lutHistogram"}),
        toggle("Update histogram", tf->updateCheck, {"lutHistogram"}),
        // The 16-bit editor starts on its opacity curve, which covers every opacity mode.
        {"16-bit Brightness", [tf16] { tf16->brightnessSlider->setValue(60); },
         [rebuilt, alphaLUTs](Fields& f) {
             // The slider value is again taken from 200, so 60 arrives as 140, here in all four
             // opacity modes at once.
             for (int m : {TF_LA, TF_RA, TF_GA, TF_BA})
                 f["brightness" + std::to_string(m)] = 140;
             rebuilt(f, alphaLUTs);
         }},
        // Its invert turns the opacity table over: every entry e becomes 255 - e.
        {"16-bit Invert", [tf16] { tf16->invertButton->click(); },
         [alphaLUTs](Fields& f) {
             // Over 256 entries the sum of 255 - e is 65280 minus the old sum, so a column that
             // added up to 30000 must now give 35280. This needs the sums read before the click,
             // which f still holds.
             for (const std::string& c : alphaLUTs)
                 f[c] = 256 * 255 - f[c];
         }},
    };
    runRows(rows);
}

TEST_F(Wiring, CollapseLeavesGreyVoxels)
{
    QtTransferFunctionWidget* tf = w.transferEditor->page;
    const VolumeData& v = view->volumeData;
    const auto coloured = [&v] {
        int n = 0;
        // Runs over the voxels as one flat array, as the position of a voxel does not matter for
        // the count.
        for (int i = 0; i < v.width * v.height * v.depth; ++i) {
            const unsigned char* p = v.voxels + std::size_t(i) * 3;
            n += p[0] != p[1] || p[1] != p[2];
        }
        return n;
    };
    // The block volume must have coloured voxels to begin with, or the zero expected after the
    // click would prove nothing.
    ASSERT_GT(coloured(), 0);
    tf->collapseButton->click();
    EXPECT_EQ(coloured(), 0);
    EXPECT_EQ(v.greyscale, 1);
}

TEST_F(Wiring, RenderSettingsReachTheRendererMembers)
{
    QtRenderSettingsWidget* rs = w.viewEditor->page;
    const VolumeData& v = view->volumeData;
    // The factor the editor sends for quality j (j / 5 in single precision).
    const auto quality = [&v](int j) {
        // For j = 3 this is (0.3 - 0.5) * 2 + 1, about 0.6. Keep the float steps in this form: a
        // shorter one may round differently, and the sizes that come out are compared exactly.
        return ViewLogic::qualitySizes(v.width, v.height, v.depth, (float(j) / 10.0f - 0.5f) * 2.0f + 1.0f);
    };
    // A slider sends nothing when it is set to the value it already has, so the two quality rows
    // first look at the current value and pick another. The post-processing amount is the slider
    // value over 100, and 0.75 is exact in binary, so it can be compared with ==.
    const std::vector<Row> rows = {
        {"Number of Slices", [rs] { rs->numbSlicesSlider->setValue(320); },
         [](Fields& f) { f["numSlices"] = f["numSlicesFull"] = 320; }},
        {"LOD Number of Slices", [rs] { rs->numbSlicesLodSlider->setValue(160); },
         [](Fields& f) { f["numSlicesLod"] = 160; }},
        {"Frame-Buffer", [rs] { rs->fboSizeSlider->setValue(384); }, [](Fields& f) { f["framebufferSize"] = 384; }},
        {"LOD Frame-Buffer", [rs] { rs->minFboSizeSlider->setValue(192); },
         [](Fields& f) { f["framebufferSizeLod"] = 192; }},
        {"Post-Processing", [rs] { rs->postprocessSlider->setValue(75); },
         [](Fields& f) { f["postprocessAmount"] = 0.75; }},
        toggle("Post-Processing ON/OFF", rs->postProcessButton, {"postprocessOn"}),
        toggle("Post-Processing ON/OFF", rs->postProcessButton, {"postprocessOn"}),
        toggle("Sub-Slice ON/OFF", rs->subSliceButton, {"sliceLodOn"}),
        toggle("Sub-Slice ON/OFF", rs->subSliceButton, {"sliceLodOn"}),
        toggle("Sub-Sample ON/OFF", rs->subSampleButton, {"framebufferLodOn"}),
        toggle("Sub-Sample ON/OFF", rs->subSampleButton, {"framebufferLodOn"}),
        toggle("On Move ON/OFF", rs->qualityOnMoveButton, {"sliceLodOn", "framebufferLodOn"}),
        toggle("On Move ON/OFF", rs->qualityOnMoveButton, {"sliceLodOn", "framebufferLodOn"}),
        {"Render Quality", [rs] { rs->qualitySlider->setValue(rs->qualitySlider->value() == 3 ? 4 : 3); },
         [rs, quality](Fields& f) {
             // The slider is read after it was moved, so the expected sizes belong to whichever of
             // the two values was picked.
             const ViewLogic::QualitySizes s = quality(rs->qualitySlider->value());
             f["numSlices"] = f["numSlicesFull"] = s.slices;
             f["framebufferSize"] = s.framebuffer;
         }},
        {"Render Quality (On Move)",
         [rs] { rs->qualityOnMoveSlider->setValue(rs->qualityOnMoveSlider->value() == 2 ? 5 : 2); },
         [rs, quality](Fields& f) {
             const ViewLogic::QualitySizes s = quality(rs->qualityOnMoveSlider->value());
             // The on-move quality changes only the two LOD sizes. The full-quality slider above
             // changes the other three members, so a swapped connection fails both rows.
             f["numSlicesLod"] = s.slices;
             f["framebufferSizeLod"] = s.framebuffer;
         }},
        {"Max Texture Size", [rs] { choose(rs->maxTextureSizeCombo, 4); },
         [rs](Fields& f) { f["maxTexture"] = rs->maxTextureSizeCombo->itemText(4).toInt(); }},
        toggle("Channels: Red", rs->channelGroup->buttons->button(0), {"channelR"}),
        toggle("Channels: Green", rs->channelGroup->buttons->button(1), {"channelG"}),
        toggle("Channels: Green", rs->channelGroup->buttons->button(1), {"channelG"}),
        toggle("Channels: Blue", rs->channelGroup->buttons->button(2), {"channelB"}),
        toggle("Channels: Blue", rs->channelGroup->buttons->button(2), {"channelB"}),
    };
    runRows(rows);
}

TEST_F(Wiring, LightAndStereoControlsReachTheRendererMembers)
{
    QtLightSettingsWidget* light = w.lightEditor->page;
    QtStereoSettingsWidget* stereo = w.stereoEditor->page;
    // The altitude reaches the renderer with its sign turned, 30 becoming -30, while the azimuth
    // is passed on as it is. The lighting rows take the new state from the renderer, so they only
    // check that nothing unexpected changes with it.
    const std::vector<Row> rows = {
        {"Altitude", [light] { light->altitudeSlider->setValue(30); }, [](Fields& f) { f["lightAltitude"] = -30; }},
        {"Azimuth", [light] { light->azimuthSlider->setValue(-40); }, [](Fields& f) { f["lightAzimuth"] = -40; }},
        {"Lighting model", [light] { choose(light->volshaderCombo, 1); },
         [this](Fields& f) { f["lightingState"] = view->renderer.lightingState; }},
        // Gooch shading takes the silhouette values of its page.
        {"Lighting model: Gooch", [light] { choose(light->volshaderCombo, 3); },
         [this, light](Fields& f) {
             // The state number is read back, but the two silhouette values are compared with the
             // fields of the editor page, which is where they must come from.
             f["lightingState"] = view->renderer.lightingState;
             f["silhouetteContribution"] = light->silhouetteContribution;
             f["silhouetteExponent"] = light->silhouetteExponent;
         }},
        {"Silhouette Contribution", [light] { light->silhContribSlider->setValue(7); },
         [](Fields& f) { f["silhouetteContribution"] = 7; }},
        {"Silhouette Exponent", [light] { light->silhExpSlider->setValue(9); },
         [](Fields& f) { f["silhouetteExponent"] = 9; }},
        toggle("Stereo ON/OFF", stereo->stereoOnOffButton, {"stereoOn"}),
        toggle("Stereo ON/OFF", stereo->stereoOnOffButton, {"stereoOn"}),
        // The mode buttons take clicks only while stereo is on.
        {"Stereo mode",
         [stereo] {
             // The two toggles above leave stereo as it was at the start, so it is switched on
             // only if it is off. A click without the check could switch it off.
             if (!stereo->stereoOnOffButton->isChecked())
                 stereo->stereoOnOffButton->click();
             stereo->renderModeGroup->buttons->button(2)->click();
         },
         [](Fields& f) {
             f["stereoOn"] = 1;
             f["stereoMode"] = 2;
         }},
        {"Stereo Seperation", [stereo] { stereo->separationSlider->setValue(25); },
         [](Fields& f) { f["stereoSeparation"] = 0.25; }},
    };
    // Taken before any row runs, as the rows accept any lighting state. The comparison at the end
    // is what shows that choosing a model had an effect.
    const int stateBefore = view->renderer.lightingState;
    runRows(rows);
    EXPECT_NE(view->renderer.lightingState, stateBefore);
}

// A click in each slice view places the 3D cursor through that view's own
// axes, writes the cursor line, and clears the click marks of the other two.
TEST_F(Wiring, AClickInEachSliceViewReachesTheCursorAndTheOtherViews)
{
    QtGLObjectWindow* ow = w.objectWindow;
    // The position in this array is also the view number given to clickedVoxel, so the order xy,
    // xz, yz must stay.
    QtSliceFrame* frames[] = {ow->xyFrame, ow->xzFrame, ow->yzFrame};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        QtSliceFrame* frame = frames[k];
        ASSERT_TRUE(frame->framePixmap);
        // All three marks are set first, so the clearing of the other two can be seen.
        for (QtSliceFrame* f : frames)
            f->clicked = 1;
        // A position no click can give, so a cursor left unset is not mistaken for a correct one.
        view->renderer.cursorVoxel = Vector(-1.0f, -1.0f, -1.0f);
        // The spy has to be attached before the click to record the signal.
        QSignalSpy sent(frame, &QtSliceFrame::sliceframe_pixel_signal);
        // A third of the width but half the height: the two coordinates are unlike fractions,
        // which helps to show a mix-up of the axes.
        QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(frame->width() / 3, frame->height() / 2));
        ASSERT_EQ(sent.count(), 1);
        // Arguments 0 to 2, 6 and 7 go into the voxel computation, and 3 to 5 are the red, green
        // and blue shown in the cursor line.
        const QList<QVariant> a = sent.first();
        const Vector expected =
            ViewLogic::clickedVoxel(k, a[0].toInt(), a[1].toInt(), a[2].toInt(), a[6].toInt(), a[7].toInt());
        EXPECT_EQ(view->renderer.cursorVoxel.x, expected.x);
        EXPECT_EQ(view->renderer.cursorVoxel.y, expected.y);
        EXPECT_EQ(view->renderer.cursorVoxel.z, expected.z);
        // Only the end of the line, with the colour, is compared. The text before it is left open.
        EXPECT_TRUE(w.positionLabel->text().endsWith(
            QStringLiteral("[ r:%1 g:%2 b:%3] ").arg(a[3].toInt()).arg(a[4].toInt()).arg(a[5].toInt())));
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(frames[j]->clicked, j == k ? 1 : 0) << "view " << j;
    }
}

// "Save" writes the view's planes into the file chosen, "Open" puts them back.
TEST_F(Wiring, ClippingPlanesSavedAndOpenedFromTheEditorComeBackWhereTheyWere)
{
    QtCLippingWidget* clip = w.clippingEditor->page;
    PlaneWidgetInCube& planes = view->renderer.clipPlanes;
    const QString file = dir.path() + QStringLiteral("/planes.slc");
    // The same path is returned whatever kind of dialogue asks, so saving and opening meet in one
    // file and no dialogue waits for a user.
    const auto files = FileDialogue::install([file](FileDialogue::Kind, QWidget*, const QString&, const QString&,
                                                    const QString&) { return file; });
    PlaneMotion::slideCorners(planes.planes[3], 5.0f);
    planes.update_polygons();
    // A copy, not a reference: the reset below moves the corner, and this has to keep the place it
    // was saved at.
    const Vector slid = planes.planes[3].corners[0];

    clip->saveButton->click();
    EXPECT_TRUE(QFile::exists(file));
    planes.reset_all();
    // The reset must really have moved the plane away, otherwise the checks at the end would hold
    // even if opening did nothing.
    ASSERT_GT(std::fabs(planes.planes[3].corners[0].x - slid.x), 1.0f);
    clip->openButton->click();
    FileDialogue::install(files);
    // The coordinates have been written to a file and read back, so they are compared with a small
    // tolerance and not exactly.
    EXPECT_NEAR(planes.planes[3].corners[0].x, slid.x, 1e-3f);
    EXPECT_NEAR(planes.planes[3].corners[0].y, slid.y, 1e-3f);
    EXPECT_NEAR(planes.planes[3].corners[0].z, slid.z, 1e-3f);
}
