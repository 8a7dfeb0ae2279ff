// The lighting, render-settings, stereo and channel editors: what each
// control and each call from the main window sends, in order.
#include "ColourDialogue.h"
#include "QtButtonGroupBox.h"
#include "QtChannelEditorDialogue.h"
#include "QtChannelSettingsWidget.h"
#include "QtLightEditorDialogue.h"
#include "QtLightSettingsWidget.h"
#include "QtRenderSettingsWidget.h"
#include "QtStereoEditorDialogue.h"
#include "QtStereoSettingsWidget.h"
#include "QtViewEditorDialogue.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

namespace {

// Five significant digits hide the noise of widening a float to double: 0.07f prints as "0.07",
// and 128 / 255 as "0.50196". Differences below that need a comparison of the raw float.
QString num(double v)
{
    return QString::number(v, 'g', 5);
}

QString vec(const Vector& v)
{
    return QStringLiteral("(%1 %2 %3)").arg(num(v.x), num(v.y), num(v.z));
}

// The lighting page's signals as text, in emission order.
void recordLight(QtLightSettingsWidget* w, QStringList& log)
{
    // The lambdas refer to the caller's list, so a test can clear it between steps and go on
    // recording without connecting again.
    QObject::connect(w, &QtLightSettingsWidget::light_volshader_signal, [&log](int m) { log << QStringLiteral("model %1").arg(m); });
    // The first two integers are contribution and exponent, which the tests change through the
    // sliders; the last two stay at 100 and 0 in all the expected lines here.
    QObject::connect(w, &QtLightSettingsWidget::light_gooch_lighting_signal,
                     [&log](Vector warm, Vector cool, int c, int e, int a, int d) {
                         log << QStringLiteral("gooch %1 %2 %3 %4 %5 %6").arg(vec(warm), vec(cool)).arg(c).arg(e).arg(a).arg(d);
                     });
    QObject::connect(w, &QtLightSettingsWidget::light_colour_signal, [&log](Vector a, Vector d, Vector s) {
        log << QStringLiteral("colours %1 %2 %3").arg(vec(a), vec(d), vec(s));
    });
    QObject::connect(w, &QtLightSettingsWidget::light_altitude_signal, [&log](float v) { log << "altitude " + num(v); });
    QObject::connect(w, &QtLightSettingsWidget::light_azimuth_signal, [&log](float v) { log << "azimuth " + num(v); });
}

// Each line begins with a short word for its signal, and the tests compare those words literally.
// A refresh() therefore reads as a list whose order and repetitions both count.
void recordRender(QtRenderSettingsWidget* w, QStringList& log)
{
    using W = QtRenderSettingsWidget;
    // The inner lambda copies only the pointer `name`, so the names passed in must outlive the
    // connection; string literals do.
    auto intSignal = [&](void (W::*signal)(int), const char* name) {
        QObject::connect(w, signal, [&log, name](int v) { log << QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(v); });
    };
    intSignal(&W::rendersettings_framebuffer_signal, "framebuffer");
    intSignal(&W::rendersettings_framebuffer_lod_signal, "framebuffer_lod");
    intSignal(&W::rendersettings_maxtexturesize_signal, "maxtexturesize");
    intSignal(&W::rendersettings_numbsliceslodtoggle_signal, "numbsliceslodtoggle");
    intSignal(&W::rendersettings_numbslices_signal, "numbslices");
    intSignal(&W::rendersettings_numbsliceslod_signal, "numbsliceslod");
    intSignal(&W::rendersettings_postprocess_signal, "postprocess");
    intSignal(&W::rendersettings_framebuffertoggle_signal, "framebuffertoggle");
    intSignal(&W::rendersettings_postprocesstoggle_signal, "postprocesstoggle");
    QObject::connect(w, &W::rendersettings_renderquality_signal, [&log](float q) { log << "quality " + num(q); });
    QObject::connect(w, &W::rendersettings_renderqualitylod_signal, [&log](float q) { log << "qualitylod " + num(q); });
    // One signal carries all four channel values together, so a single click is logged as the
    // whole state.
    QObject::connect(w, &W::rendersettings_channelmode_signal, [&log](int r, int g, int b, int f) {
        log << QStringLiteral("channels %1 %2 %3 %4").arg(r).arg(g).arg(b).arg(f);
    });
}

// Only the switch, the mode and the separation are recorded. A mode that is set without its signal
// leaves no line, which the setValues() checks rely on.
void recordStereo(QtStereoSettingsWidget* w, QStringList& log)
{
    QObject::connect(w, &QtStereoSettingsWidget::stereo_onoff_signal, [&log](int v) { log << QStringLiteral("onoff %1").arg(v); });
    QObject::connect(w, &QtStereoSettingsWidget::stereo_rendermode_signal, [&log](int v) { log << QStringLiteral("mode %1").arg(v); });
    QObject::connect(w, &QtStereoSettingsWidget::stereo_seperation_signal, [&log](float v) { log << "separation " + num(v); });
}

} // namespace

// Each slot builds its own widgets and its own log, so values stored by one test do not reach the
// next.
class TestAppearanceEditors : public QObject
{
    Q_OBJECT

private slots:
    void dialoguesFollowTheEditorPattern();
    void lightingModelChoiceSendsModelParametersModel();
    void lightingSlidersAndColours();
    void renderSettingsRefreshAndTextureSizes();
    void renderSettingsQualityPostprocessAndSwitches();
    void stereoControlsAndSetValues();
    void channelEditorIsInert();
};

// Checks what the four editor windows have in common: names, titles, a single tab holding the
// page, not modal, hidden until shown, and closed by their button.
void TestAppearanceEditors::dialoguesFollowTheEditorPattern()
{
    QtLightEditorDialogue light(nullptr, "QtLightEditor", false);
    QtViewEditorDialogue view(nullptr, "QtViewEditor", false);
    QtStereoEditorDialogue stereo(nullptr, "QtStereoEditor", false);
    QtChannelEditorDialogue channel(nullptr, "QtChannelEditor", false);
    // The page is listed beside the dialogue because the loop sees the dialogues only through
    // their common base type.
    const struct
    {
        QtEditorDialogue* d;
        const char* object;
        const char* title;
        const char* tab;
        QWidget* page;
        // Compared letter for letter, odd spellings included, so a corrected object name in the
        // widget would fail here.
        const char* pageName;
    } rows[] = {
        {&light, "QtLightEditor", "Lighting Editor", "Lighting", light.page, "lightettings_tab"},
        {&view, "QtViewEditor", "Settings Editor", "Rendering", view.page, "rendersettings_tab"},
        {&stereo, "QtStereoEditor", "Stereo Editor", "Stereo Rendering", stereo.page, "stereosettings_tab"},
        {&channel, "QtChannelEditor", "Channeling Editor", "Channels", channel.page, "Channelettings_tab"},
    };
    for (const auto& r : rows) {
        QCOMPARE(r.d->objectName(), QString::fromLatin1(r.object));
        QCOMPARE(r.d->windowTitle(), QString::fromLatin1(r.title));
        QVERIFY(!r.d->isModal());
        QVERIFY(!r.d->isVisible());
        QCOMPARE(r.d->tabWidget->count(), 1);
        QCOMPARE(r.d->tabWidget->tabText(0), QString::fromLatin1(r.tab));
        QCOMPARE(r.d->tabWidget->widget(0), r.page);
        QCOMPARE(r.page->objectName(), QString::fromLatin1(r.pageName));
        QCOMPARE(r.d->closeButton->text(), QStringLiteral("Close"));
        // The dialogue has to be visible first; otherwise the last check would pass even if the
        // Close button did nothing.
        r.d->show();
        QTest::mouseClick(r.d->closeButton, Qt::LeftButton);
        QVERIFY(!r.d->isVisible());
    }
}

// Follows the model list: which signals a choice sends and which control groups it then shows.
void TestAppearanceEditors::lightingModelChoiceSendsModelParametersModel()
{
    QtLightSettingsWidget w(nullptr, "lightettings_tab");
    w.create();
    QStringList log;
    recordLight(&w, log);
    QComboBox* combo = w.volshaderCombo;
    QCOMPARE(combo->count(), 5);
    QCOMPARE(combo->itemText(3), QStringLiteral("NPR Gooch Lighting"));

    // Emitting activated() runs the connected handlers as a user's pick would. It does not move
    // the combo, and setCurrentIndex() alone would not emit it.
    emit combo->activated(4);
    // The model goes out before and after its parameters. Contribution 8 and exponent 1 are the
    // SEM group's values.
    QCOMPARE(log, QStringList({"model 4", "gooch (1 1 0) (0 0 1) 8 1 100 0", "model 4"}));
    // The page is never shown, so isVisible() would be false for every child; isVisibleTo() tells
    // whether a child would appear along with the page.
    QVERIFY(w.semGroup->isVisibleTo(&w));
    QVERIFY(!w.lightColourGrid->isVisibleTo(&w));
    QVERIFY(!w.silhouetteGroup->isVisibleTo(&w));

    log.clear();
    emit combo->activated(3); // the Gooch pair, never the SEM one
    // 1 and 4 are the silhouette group's starting values, which the next test also reads from its
    // controls.
    QCOMPARE(log, QStringList({"model 3", "gooch (1 1 0) (0 0 1) 1 4 100 0", "model 3"}));
    QVERIFY(w.goochColourGrid->isVisibleTo(&w) && w.silhouetteGroup->isVisibleTo(&w));
    QVERIFY(!w.semGroup->isVisibleTo(&w));

    // Model 1 comes twice to show that picking the same entry again still sends. These models have
    // no Gooch parameters, so one line is all there is.
    for (int model : {1, 1, 0}) {
        log.clear();
        emit combo->activated(model);
        QCOMPARE(log, QStringList({QStringLiteral("model %1").arg(model)}));
        QVERIFY(w.lightColourGrid->isVisibleTo(&w));
        QVERIFY(!w.goochColourGrid->isVisibleTo(&w) && !w.semGroup->isVisibleTo(&w));
    }
}

void TestAppearanceEditors::lightingSlidersAndColours()
{
    QtLightSettingsWidget w(nullptr, "lightettings_tab");
    w.create();
    QCOMPARE(w.silhContribLabel->text(), QStringLiteral("Contribution: 1"));
    QCOMPARE(w.silhExpSlider->value(), 4);
    QCOMPARE(w.semContribSlider->value(), 8);
    QStringList log;
    recordLight(&w, log);

    // A release delivers the slider's value once.
    w.altitudeSlider->setValue(30);
    // The label shows the slider's 30 while the signal carries -30. Only the altitude changes
    // sign; the azimuth's -120 goes out as it is.
    QCOMPARE(w.altitudeLabel->text(), QStringLiteral("Altitude: 30"));
    w.azimuthSlider->setValue(-120);
    QCOMPARE(w.azimuthLabel->text(), QStringLiteral("Azimuth: -120"));
    w.semExpSlider->setValue(5);
    // Moving one SEM slider sends the whole Gooch set: the new exponent 5 together with the SEM
    // contribution 8, even though no model was picked.
    QCOMPARE(log, QStringList({"altitude -30", "azimuth -120", "gooch (1 1 0) (0 0 1) 8 5 100 0"}));

    // Called from code with a value beyond the range: the slider stops at its
    // end and sends that first, then the call sends the value itself.
    log.clear();
    // The handler is looked up by name at run time. If the name or the argument type no longer
    // matched, nothing would be called and the log would stay empty.
    QMetaObject::invokeMethod(&w, "silh_contrib_event", Q_ARG(int, 20));
    // The first line's 8 is the end of the silhouette contribution slider, the second line's 20
    // the value passed in. The 4 is the silhouette exponent, so the SEM pair is not involved.
    QCOMPARE(log, QStringList({"gooch (1 1 0) (0 0 1) 8 4 100 0", "gooch (1 1 0) (0 0 1) 20 4 100 0"}));

    // Colours come from the chooser; a cancel keeps the old colour and sends nothing.
    QColor answer(255, 128, 0);
    // The handler reads `answer` by reference, so changing the variable changes the next reply
    // without installing again. The handler it replaces is kept for the end of the test.
    const auto previous = ColourDialogue::install([&answer](const QColor&, QWidget*) { return answer; });
    log.clear();
    QMetaObject::invokeMethod(&w, "warm_colourdlg_event");
    // 128 / 255 gives 0.50196. The contribution is still 20, so the value beyond the slider's
    // range was stored and not just sent once.
    QCOMPARE(log, QStringList({"gooch (1 0.50196 0) (0 0 1) 20 4 100 0"}));
    QCOMPARE(w.warmColour, QColor(255, 128, 0));
    QCOMPARE(w.warmSwatch->pixmap().toImage().pixelColor(5, 5), QColor(255, 128, 0));

    answer = QColor(); // cancelled
    log.clear();
    QMetaObject::invokeMethod(&w, "dif_colourdlg_event");
    QVERIFY(log.isEmpty());
    QCOMPARE(w.diffuseColour, QColor(64, 64, 64));
    // 64 / 255 would be 0.25098, so this also shows that the cancelled choice did not recompute
    // the vector from the unchanged colour.
    QCOMPARE(w.diffuseVector.x, 0.25f);

    answer = QColor(0, 0, 255);
    QMetaObject::invokeMethod(&w, "spec_colourdlg_event");
    // All three colours go out although only the last was chosen; the middle one is still the 0.25
    // that the cancel left alone.
    QCOMPARE(log, QStringList({"colours (0 0 0) (0.25 0.25 0.25) (0 0 1)"}));
    // Puts the earlier chooser back, so that later tests do not call a lambda whose `answer` is
    // gone.
    ColourDialogue::install(previous);
}

void TestAppearanceEditors::renderSettingsRefreshAndTextureSizes()
{
    QtRenderSettingsWidget w(nullptr, "rendersettings_tab");
    w.create();
    QCOMPARE(w.maxTextureSizeCombo->currentText(), QStringLiteral("128"));
    QCOMPARE(w.postprocessLabel->text(), QStringLiteral("Post-Process: 100"));
    QCOMPARE(w.qualityLabel->text(), QStringLiteral("Render Quality: 0"));
    // The group numbers are indexes into the widget's `groups`. As the page is not shown,
    // visibility is again asked relative to it.
    for (int g : {1, 5, 6, 7, 8})
        QVERIFY(!w.groups[g]->isVisibleTo(&w));
    for (int g : {2, 3, 4, 9})
        QVERIFY(w.groups[g]->isVisibleTo(&w));
    QStringList log;
    recordRender(&w, log);

    // refresh(): texture size, post-processing, both qualities. With no size
    // chosen yet, 0 is entry 0: 32 is sent and the list shows 32 too. The
    // quality sliders stand at 1 until then, so moving them sends twice.
    w.refresh();
    // A factor of 2 belongs to quality 10, since the factor is the quality divided by 5. The first
    // line of each pair comes from the moving slider, the second from refresh() itself.
    QCOMPARE(log, QStringList({"maxtexturesize 32", "postprocess 100", "quality 2", "quality 2", "qualitylod 2",
                               "qualitylod 2"}));
    log.clear();
    w.refresh();
    // The sliders already stand where refresh() puts them, so they stay silent and each quality
    // goes out once.
    QCOMPARE(log, QStringList({"maxtexturesize 32", "postprocess 100", "quality 2", "qualitylod 2"}));
    QCOMPARE(w.maxTextureSizeCombo->currentText(), QStringLiteral("32"));

    const struct
    {
        // Put into maxTextureSize before refresh(). It may be a position in the list, as 5 stands
        // for 512, or already a size, as 512 is.
        int stored;
        const char* sent; // nullptr: nothing sent
        // For 300, which is neither a position nor a listed size, the list keeps the entry of the
        // row before it, 768. The order of the rows therefore matters.
        const char* shown;
        // A position is replaced by its size (5 becomes 512), while a value that matches nothing
        // is left as it was (300).
        int storedAfter;
    } sizes[] = {
        {5, "maxtexturesize 512", "512", 512},   {512, "maxtexturesize 512", "512", 512},
        {768, "maxtexturesize 768", "768", 768}, {300, nullptr, "768", 300},
        {1024, "maxtexturesize 1024", "1024", 1024},
    };
    for (const auto& s : sizes) {
        w.maxTextureSize = s.stored;
        log.clear();
        w.refresh();
        // When no texture size is sent, the post-processing line moves up to first place, so
        // looking at the first line covers both cases.
        QCOMPARE(log.first().startsWith("maxtexturesize"), s.sent != nullptr);
        if (s.sent)
            QCOMPARE(log.first(), QString::fromLatin1(s.sent));
        QCOMPARE(w.maxTextureSizeCombo->currentText(), QString::fromLatin1(s.shown));
        QCOMPARE(w.maxTextureSize, s.storedAfter);
    }

    log.clear();
    emit w.maxTextureSizeCombo->activated(4);
    QCOMPARE(log, QStringList({"maxtexturesize 384"}));
    // Picking from the list stores the size itself, not the position 4.
    QCOMPARE(w.maxTextureSize, 384);
}

void TestAppearanceEditors::renderSettingsQualityPostprocessAndSwitches()
{
    QtRenderSettingsWidget w(nullptr, "rendersettings_tab");
    w.create();
    QStringList log;
    recordRender(&w, log);

    // The quality presets write both values, then refresh.
    for (auto [preset, factor] : {std::pair{5, "1"}, std::pair{2, "0.4"}, std::pair{10, "2"}}) {
        // Each preset differs from the slider position left by the round before. An equal one
        // would not move the slider, and the count of four below would fail.
        w.renderQuality = w.renderQualityOnMove = preset;
        log.clear();
        w.refresh();
        // Skips the texture size and post-processing lines, which refresh() sends ahead of the
        // qualities.
        const QStringList sent = log.mid(2);
        QCOMPARE(sent.size(), 4); // each slider moves, so each value goes out twice
        // The space in the filter keeps the "qualitylod" lines out, because filter() looks for the
        // text anywhere in a line.
        QCOMPARE(sent.filter(QStringLiteral("quality ") + factor).size(), 2);
        QCOMPARE(sent.filter(QStringLiteral("qualitylod ") + factor).size(), 2);
    }

    // 20 with the slider's maximum at 10: the slider's own 10 goes first.
    w.qualitySlider->setValue(3);
    w.renderQuality = 20;
    log.clear();
    w.refresh();
    // 10 / 5 = 2 from the slider's end, then 20 / 5 = 4 from the stored value. The slider was set
    // to 3 beforehand because at 10 it would not have moved and the first line would be missing.
    QCOMPARE(log.mid(2, 2), QStringList({"quality 2", "quality 4"}));
    QCOMPARE(w.qualityLabel->text(), QStringLiteral("Render Quality: 20"));
    QCOMPARE(w.renderQuality, 20);

    // The factor leaves in single precision exactly as computed, one float
    // step below j / 5 for quality 1 and 2: on a 100-voxel volume quality 2
    // then gives 19 slices and a 39-pixel target, not 20 and 40. The log's
    // five digits cannot tell the two apart, and QCOMPARE is fuzzy on floats.
    float sentFactor = -1.0f, sentLodFactor = -1.0f;
    // These connections keep the raw float beside the rounded text in the log. The starting -1
    // equals none of the expected factors, so a signal that never came is noticed.
    const auto exact = QObject::connect(&w, &QtRenderSettingsWidget::rendersettings_renderquality_signal,
                                        [&sentFactor](float q) { sentFactor = q; });
    const auto exactLod = QObject::connect(&w, &QtRenderSettingsWidget::rendersettings_renderqualitylod_signal,
                                           [&sentLodFactor](float q) { sentLodFactor = q; });
    // Both sliders stand at 10 before the loop, so each of 1, 2, 5 and 10 is a real move and
    // emits.
    for (auto [j, factor] : {std::pair{1, 0.199999988f}, std::pair{2, 0.399999976f}, std::pair{5, 1.0f},
                             std::pair{10, 2.0f}}) {
        w.qualitySlider->setValue(j);
        w.qualityOnMoveSlider->setValue(j);
        // A plain == is intended, and nine digits are enough to tell neighbouring floats apart in
        // the failure message.
        QVERIFY2(sentFactor == factor, qPrintable(QString::number(double(sentFactor), 'g', 9)));
        QVERIFY2(sentLodFactor == factor, qPrintable(QString::number(double(sentLodFactor), 'g', 9)));
    }
    QObject::disconnect(exact);
    QObject::disconnect(exactLod);

    // 57 goes out as 55 and 1 as 0, while 135 stays: what is sent is a multiple of five. It is
    // also written back to postProcess, and the label shows it.
    for (auto [stored, sent] : {std::pair{57, 55}, std::pair{1, 0}, std::pair{135, 135}}) {
        w.postProcess = stored;
        log.clear();
        w.refresh();
        // Looks for the line instead of comparing the whole log, because a moving slider may add a
        // second one.
        QVERIFY(log.contains(QStringLiteral("postprocess %1").arg(sent)));
        QCOMPARE(w.postProcess, sent);
        QCOMPARE(w.postprocessLabel->text(), QStringLiteral("Post-Process: %1").arg(sent));
    }
    log.clear();
    w.postprocessSlider->setValue(135);
    w.postprocessSlider->setValue(195);
    QCOMPARE(log, QStringList({"postprocess 195"})); // 135 was already shown: no move, no signal

    // The on-move switch sends both level-of-detail switches and governs its group.
    log.clear();
    QTest::mouseClick(w.qualityOnMoveButton, Qt::LeftButton);
    // One click sends two signals, and their order is part of the check.
    QCOMPARE(log, QStringList({"numbsliceslodtoggle 0", "framebuffertoggle 0"}));
    QVERIFY(!w.qualityOnMoveGroup->isEnabled());
    log.clear();
    QTest::mouseClick(w.qualityOnMoveButton, Qt::LeftButton);
    QCOMPARE(log, QStringList({"numbsliceslodtoggle 1", "framebuffertoggle 1"}));
    QVERIFY(w.qualityOnMoveGroup->isEnabled());

    // Set from code (the settings), the post-processing switch sends nothing.
    log.clear();
    w.postProcessButton->setChecked(false);
    QVERIFY(log.isEmpty());
    // The group stays enabled although the switch is now off, unlike the on-move switch above,
    // which does govern its group.
    QVERIFY(w.postprocessGroup->isEnabled());
    // The switch was just turned off from code, so this click turns it on and sends 1.
    QTest::mouseClick(w.postProcessButton, Qt::LeftButton);
    QCOMPARE(log, QStringList({"postprocesstoggle 1"}));

    log.clear();
    QTest::mouseClick(w.channelGroup->buttons->button(1), Qt::LeftButton);
    // Clicking button 1 changes only the second value to 0; the other three go out as they stand.
    QCOMPARE(log, QStringList({"channels 1 0 1 1"}));
}

void TestAppearanceEditors::stereoControlsAndSetValues()
{
    QtStereoSettingsWidget w(nullptr, "stereosettings_tab");
    w.create();
    QStringList log;
    recordStereo(&w, log);
    QVERIFY(w.stereoOnOffButton->isChecked());
    QVERIFY(w.renderModeGroup->buttons->button(0)->isChecked());
    // The label and object name are compared as the widget has them, including "Seperation" and a
    // slider named after the render quality.
    QCOMPARE(w.separationLabel->text(), QStringLiteral("Stereo Seperation: 0"));
    QCOMPARE(w.separationSlider->objectName(), QStringLiteral("renderquality_slider"));

    QAbstractButton* redGreen = w.renderModeGroup->buttons->button(2);
    QCOMPARE(redGreen->text(), QStringLiteral("RED/GREEN Anaglyth"));
    QTest::mouseClick(redGreen, Qt::LeftButton);
    QTest::mouseClick(redGreen, Qt::LeftButton);
    // The second click falls on a button that is already checked and still sends, so the mode
    // follows clicks and not changes of state.
    QCOMPARE(log, QStringList({"mode 2", "mode 2"}));

    log.clear();
    w.separationSlider->setValue(7);
    // The slider counts in hundredths: position 7 is sent as 0.07.
    QCOMPARE(log, QStringList({"separation 0.07"}));
    QCOMPARE(w.separationLabel->text(), QStringLiteral("Stereo Seperation: 0.07"));

    log.clear();
    QTest::mouseClick(w.stereoOnOffButton, Qt::LeftButton);
    QCOMPARE(log, QStringList({"onoff 0"}));
    QVERIFY(!w.renderModeGroup->isEnabled() && !w.separationGroup->isEnabled());
    QTest::mouseClick(w.stereoOnOffButton, Qt::LeftButton);
    QVERIFY(w.renderModeGroup->isEnabled() && w.separationGroup->isEnabled());
    // Switching stereo off and on again keeps the chosen mode.
    QVERIFY(redGreen->isChecked());

    // Sets the slider back to 0 so that setValues() has to move it, which is where the first of
    // the two separation lines comes from.
    w.separationSlider->setValue(0);
    log.clear();
    w.setValues(1, 3, 0.25f);
    // There is no "mode 3" line: setValues() checks the button but does not send the mode.
    QCOMPARE(log, QStringList({"onoff 1", "separation 0.25", "separation 0.25"}));
    QVERIFY(w.renderModeGroup->buttons->button(3)->isChecked());
    QCOMPARE(w.separationLabel->text(), QStringLiteral("Stereo Seperation: 0.25"));

    log.clear();
    w.setValues(0, 9, 0.3f);
    QCOMPARE(log, QStringList({"onoff 0", "separation 0.3", "separation 0.3"}));
    // There is no mode 9, so button 3 from the call before stays checked.
    QVERIFY(w.renderModeGroup->buttons->button(3)->isChecked());
    QVERIFY(!w.renderModeGroup->isEnabled());
    QCOMPARE(w.separationSlider->value(), 30);

    log.clear();
    w.setValues(1, 0, 1.5f);
    // 1.5 would be position 150, but the slider ends at 100 and sends 1 first; the call then sends
    // the full 1.5, which the label shows.
    QCOMPARE(log, QStringList({"onoff 1", "separation 1", "separation 1.5"}));
    QCOMPARE(w.separationSlider->value(), 100);
    QCOMPARE(w.separationLabel->text(), QStringLiteral("Stereo Seperation: 1.5"));

    // An oversized separation (from the settings) saturates instead of overflowing.
    log.clear();
    w.setValues(1, 0, 3.0e38f);
    // 2.1475e+07 is the largest 32-bit int, 2147483647, divided by 100.
    QCOMPARE(log.last(), QStringLiteral("separation 2.1475e+07"));
}

void TestAppearanceEditors::channelEditorIsInert()
{
    QtChannelSettingsWidget w(nullptr, "Channelettings_tab");
    w.create();
    QCOMPARE(w.openButton->text(), QStringLiteral("Open"));
    QCOMPARE(w.openButton->objectName(), QStringLiteral("open"));
    QCOMPARE(w.saveButton->text(), QStringLiteral("Save"));
    QCOMPARE(w.saveButton->objectName(), QStringLiteral("save"));
    QTest::mouseClick(w.openButton, Qt::LeftButton);
    QTest::mouseClick(w.saveButton, Qt::LeftButton);
    // The page has no parent and so counts as a top-level widget itself; a second one would be a
    // dialogue opened by the clicks.
    QVERIFY(QApplication::topLevelWidgets().size() <= 1); // no dialogue opened
}

// The test class is declared in this .cpp, so its moc output has to be included below for the
// meta-object to be found.
QTEST_MAIN(TestAppearanceEditors)
#include "tst_AppearanceEditors.moc"
