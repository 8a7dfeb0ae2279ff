// The movie page: its presets' parameter dialogues and what their "OK"
// sends, the warning without an output directory, and the ways of leaving
// without a movie (a cancelled directory chooser, "Cancel", Escape, the
// title bar).
#include "ConsoleCapture.h"
#include "FileDialogue.h"
#include "QtMovieEditorDialogue.h"
#include "QtMovieSettingsWidget.h"
#include "RecordingFeedback.h"
#include "WidgetTestUtil.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Six significant digits, so that the longest angle the mask allows, such as 1234.56, is printed
// in full.
QString num(float v)
{
    return QString::number(double(v), 'g', 6);
}

// Every movie signal of the page as one line of text, in emission order.
// Each line also notes whether the parameter dialogue was still shown when
// the movie started.
struct MovieLog
{
    // The connections capture `this`, so the log has to stay where it was built; a copy would
    // receive no lines.
    explicit MovieLog(QtMovieSettingsWidget* w) : w(w)
    {
        using W = QtMovieSettingsWidget;
        // The orthogonal sections have neither axis nor angle, so their line ends with the
        // directory.
        QObject::connect(w, &W::movie_orthosectmovie_signal, [this](QWidget* p, int s, int pv, QString dn) {
            add(p, QStringLiteral("ortho %1 %2 %3").arg(s).arg(pv).arg(dn));
        });
        QObject::connect(w, &W::movie_rotmovie_signal,
                         [this](QWidget* p, int s, int pv, QString dn, int x, int y, int z, float a) {
                             // The three axis flags are written without spaces, so "010" means Y
                             // alone and "101" means X and Z.
                             add(p, QStringLiteral("rot %1 %2 %3 %4%5%6 %7").arg(s).arg(pv).arg(dn).arg(x).arg(y).arg(z).arg(num(a)));
                         });
        QObject::connect(w, &W::movie_fademovie_signal,
                         [this](QWidget* p, int s, int pv, QString dn, int x, int y, int z, float a, int c1, int c2, int c3) {
                             // Qt reads "%10" as the tenth marker, not as "%1" followed by a zero,
                             // so the three channel values end up side by side, as in "012".
                             add(p, QStringLiteral("fade %1 %2 %3 %4%5%6 %7 %8%9%10")
                                        .arg(s).arg(pv).arg(dn).arg(x).arg(y).arg(z).arg(num(a)).arg(c1).arg(c2).arg(c3));
                         });
        QObject::connect(w, &W::movie_clipmovie_signal,
                         [this](QWidget* p, int s, int pv, QString dn, int x, int y, int z, float a, int mode, int after) {
                             // The last two numbers are the clipping axis and whether the clip
                             // follows the rotation, as in "2 0".
                             add(p, QStringLiteral("clip %1 %2 %3 %4%5%6 %7 %8 %9")
                                        .arg(s).arg(pv).arg(dn).arg(x).arg(y).arg(z).arg(num(a)).arg(mode).arg(after));
                         });
        QObject::connect(w, &W::movie_crossfademovie_signal,
                         [this](QWidget* p, int s, int pv, QString dn, int x, int y, int z, float a, int c1, int c2, int c3) {
                             add(p, QStringLiteral("crossfade %1 %2 %3 %4%5%6 %7 %8%9%10")
                                        .arg(s).arg(pv).arg(dn).arg(x).arg(y).arg(z).arg(num(a)).arg(c1).arg(c2).arg(c3));
                         });
    }
    // Runs inside the emit, so it sees the page exactly as it is when the movie would start.
    void add(QWidget* parent, const QString& line)
    {
        lines << line;
        // Starts true and falls with the first wrong parent for good, while the two flags below
        // start false and stay true once set. A test can thus check all signals with one look at
        // the end.
        parentIsPage = parentIsPage && parent == w;
        dialogueShownDuringMovie = dialogueShownDuringMovie || (w->presetDialog && w->presetDialog->isVisible());
        dialogueAliveDuringMovie = dialogueAliveDuringMovie || !w->presetDialog.isNull();
    }

    QtMovieSettingsWidget* w;
    QStringList lines;
    bool parentIsPage = true;
    bool dialogueShownDuringMovie = false;
    bool dialogueAliveDuringMovie = false;
};

void deferredDeletes()
{
    // deleteLater() only posts an event, and a test does not return to the event loop between its
    // steps. This carries out the pending deletions now, for all objects, as the null receiver
    // asks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The dialogues of the page that exist, shown or not.
int dialoguesOf(QtMovieSettingsWidget& w)
{
    // Searches by object name; the dialogues have no window title. Hidden ones that still wait for
    // deletion are counted too.
    return int(w.findChildren<QDialog*>(QStringLiteral("Select Rotation Axis")).size());
}

// A page with a directory chosen through the chooser.
class Page
{
public:
    // An empty `dir` skips the chooser and leaves the page as create() made it, with no directory
    // chosen.
    explicit Page(const QString& dir = QStringLiteral("/data/movies"))
    {
        w.create();
        if (!dir.isEmpty()) {
            const auto previous = FileDialogue::install(
                [dir](FileDialogue::Kind, QWidget*, const QString&, const QString&, const QString&) { return dir; });
            w.choosedir_event();
            FileDialogue::install(previous);
        }
    }
    // Presses the visible preset button (or runs the hidden cross-fade's handler).
    void press(const QString& preset)
    {
        if (preset == QLatin1String("Channel Cross-Fade"))
            w.movie_crosschanfade_event();
        else
            QTest::mouseClick(buttonWithText(&w, preset), Qt::LeftButton);
    }
    // Works only while a parameter dialogue is open, because the button is searched for inside
    // presetDialog.
    void ok() { QTest::mouseClick(buttonWithText(w.presetDialog, QStringLiteral("OK")), Qt::LeftButton); }

    QtMovieSettingsWidget w{nullptr, "Movieettings_tab"};
};

// The titles of the dialogue's group boxes, top to bottom, each with the
// texts of the controls inside ("*" marks a checked button, a combo shows
// its entries with the current one in brackets).
QStringList describe(QDialog* d)
{
    QStringList out;
    // With another kind of layout the cast gives null, the loop does not run and the empty result
    // fails the comparison instead of crashing.
    auto* layout = qobject_cast<QVBoxLayout*>(d->layout());
    for (int i = 0; layout && i < layout->count(); ++i) {
        // Null for spacers and nested layouts. The casts below then give null as well, and the
        // item is skipped.
        QWidget* item = layout->itemAt(i)->widget();
        // Buttons that stand directly in the dialogue, such as OK and Cancel, are listed by their
        // bare text.
        if (auto* b = qobject_cast<QPushButton*>(item)) {
            out << b->text();
            continue;
        }
        auto* group = qobject_cast<QGroupBox*>(item);
        if (!group)
            continue;
        QStringList controls;
        // Takes direct children only, so widgets inside a combo are not listed as controls of
        // their own. They come in the order in which they became children, not by their position
        // on screen.
        for (QWidget* c : group->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (auto* b = qobject_cast<QPushButton*>(c))
                controls << b->text() + (b->isChecked() ? QStringLiteral("*") : QString());
            else if (auto* e = qobject_cast<QLineEdit*>(c))
                controls << QStringLiteral("[%1]").arg(e->text());
            else if (auto* combo = qobject_cast<QComboBox*>(c)) {
                // A two-entry combo standing at its first entry becomes "(Red)/None".
                QStringList entries;
                for (int k = 0; k < combo->count(); ++k)
                    entries << (k == combo->currentIndex() ? QStringLiteral("(%1)") : QStringLiteral("%1")).arg(combo->itemText(k));
                controls << entries.join(QLatin1Char('/'));
            }
        }
        // The titles already end in a colon, which is why the expected strings contain ": : ".
        out << group->title() + QStringLiteral(": ") + controls.join(QLatin1Char(' '));
    }
    return out;
}

} // namespace

// Qt Test pairs the slots by name: each "_data" slot supplies the rows that the slot without the
// suffix fetches. Renaming one of a pair means renaming both.
class TestQtMovieSettingsWidget : public QObject
{
    Q_OBJECT

private slots:
    void windowAndPageAfterCreate();
    void presetDialogues_data();
    void presetDialogues();
    void okReadsStoresDestroysThenSends();
    void anglesAreRememberedPerPreset();
    void angleMask_data();
    void angleMask();
    void clipModes_data();
    void clipModes();
    void channelCombosOpenAtTheStoredChoice();
    void noDirectoryWarns_data();
    void noDirectoryWarns();
    void previewRunsWithoutADirectory();
    void directoryChooserCancelKeepsTheChoice();
    void leavingAParameterDialogue_data();
    void leavingAParameterDialogue();
    void frameStepSlider();
};

void TestQtMovieSettingsWidget::windowAndPageAfterCreate()
{
    QtMovieEditorDialogue d(nullptr, "QtMovieEditor", false);
    QCOMPARE(d.objectName(), QStringLiteral("QtMovieEditor"));
    QCOMPARE(d.windowTitle(), QStringLiteral("Movie Editor"));
    QVERIFY(!d.isModal());
    QCOMPARE(d.tabWidget->count(), 1);
    QCOMPARE(d.tabWidget->tabText(0), QStringLiteral("Movies"));
    QCOMPARE(d.tabWidget->widget(0), d.page);
    QCOMPARE(d.page->objectName(), QStringLiteral("Movieettings_tab"));
    QCOMPARE(d.closeButton->text(), QStringLiteral("Close"));

    QtMovieSettingsWidget* w = d.page;
    // This text is the stored value itself and not just what is displayed; the page treats it as
    // "no directory chosen".
    QCOMPARE(w->outputDir, QStringLiteral("No Output Directory Selected!!!"));
    QCOMPARE(w->dirText->toPlainText(), w->outputDir);
    QVERIFY(w->dirText->isReadOnly());
    // Equal minimum and maximum fix the height of the box at 50.
    QCOMPARE(w->dirText->minimumHeight(), 50);
    QCOMPARE(w->dirText->maximumHeight(), 50);
    QCOMPARE(w->sampling, 8);
    QCOMPARE(w->samplingSlider->value(), 8);
    QCOMPARE(w->samplingLabel->text(), QStringLiteral("Frame Step Size: 8"));
    QVERIFY(w->previewButton->isCheckable());
    QVERIFY(!w->previewButton->isChecked());
    QCOMPARE(w->rotationAngle, 360.0f);
    QCOMPARE(w->fadeAngle, 1080.0f);
    QCOMPARE(w->clipAngle, 360.0f);
    // The three stored channel values start as 0, 1 and 2. The fade and the cross-fade share them
    // but read them differently.
    QCOMPARE(w->channelOne, 0);
    QCOMPARE(w->channelTwo, 1);
    QCOMPARE(w->channelThree, 2);
    QVERIFY(!w->presetDialog);

    // The presets in their order; the cross-fade is built but not offered.
    d.show();
    // isVisible() needs the window on screen, hence the show() before it. "Close" is missing from
    // the list because it belongs to the dialogue and not to the page.
    QStringList shown;
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->isVisible())
            shown << b->text();
    QCOMPARE(shown, QStringList({"Choose Output Directory", "Preview Mode", "Rotation", "Orthogonal Sections",
                                 "Channel Fade", "Clip"}));
    QCOMPARE(w->crossFadeButton->text(), QStringLiteral("Channel Cross-Fade"));
    QVERIFY(!w->crossFadeButton->isVisible());
    QTest::mouseClick(d.closeButton, Qt::LeftButton);
    QVERIFY(!d.isVisible());
}

void TestQtMovieSettingsWidget::presetDialogues_data()
{
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QStringList>("dialogue");
    QTest::addColumn<QString>("sent");

    // Common to all the rows. The "Y*" in the next string says that the Y button starts checked,
    // which is sent as "010".
    const QString angle = QStringLiteral("Specify Angle of Rotation: : ");
    const QString axes = QStringLiteral("Select Axis of Rotation: : X Y* Z");
    // The angle reads "360." because the input mask keeps its decimal point while the unused
    // places are dropped from the text.
    QTest::newRow("Rotation") << "Rotation"
                              << QStringList({angle + "[360.]", axes, "OK", "Cancel"})
                              << "rot 8 0 /data/movies 010 360";
    // The fade's combos have two entries each. Stored 0 shows the colour, 1 shows "None", and 2
    // has no entry and shows "None" too, yet it is sent unchanged as the last digit of "012".
    QTest::newRow("Channel Fade")
        << "Channel Fade"
        << QStringList({angle + "[1080.]", axes,
                        "Specify Channels to Fade: : (Red)/None Green/(None) Blue/(None)", "OK", "Cancel"})
        << "fade 8 0 /data/movies 010 1080 012";
    // The same stored 0, 1 and 2 pick red, green and blue here, because these combos list all the
    // channels.
    QTest::newRow("Channel Cross-Fade")
        << "Channel Cross-Fade"
        << QStringList({angle + "[1080.]", axes,
                        "Specify Channel Cross-Fade Order: : (Red)/Green/Blue/None Red/(Green)/Blue/None "
                        "Red/Green/(Blue)/None",
                        "OK", "Cancel"})
        << "crossfade 8 0 /data/movies 010 1080 012";
    // In "2 0", 2 is the checked Y clipping axis and 0 the unchecked "Clip after Rotation".
    QTest::newRow("Clip") << "Clip"
                          << QStringList({angle + "[360.] Clip after Rotation", axes,
                                          "Specify a Clipping Axis: : View-Aligned X Y* Z", "OK", "Cancel"})
                          << "clip 8 0 /data/movies 010 360 2 0";
}

void TestQtMovieSettingsWidget::presetDialogues()
{
    QFETCH(QString, preset);
    QFETCH(QStringList, dialogue);
    QFETCH(QString, sent);
    Page p;
    MovieLog log(&p.w);
    p.press(preset);
    QDialog* d = p.w.presetDialog;
    QVERIFY(d);
    QCOMPARE(d->objectName(), QStringLiteral("Select Rotation Axis"));
    QCOMPARE(d->parentWidget(), &p.w);
    // The dialogue is modal, yet press() has already returned: it is shown without an event loop
    // of its own, so the test can go on and operate it.
    QVERIFY(d->isModal());
    QVERIFY(d->isVisible());
    QVERIFY(d->windowTitle().isEmpty());
    QCOMPARE(d->layout()->objectName(), QStringLiteral("rotationmovie_layout"));
    // In a Qt mask 9 is a required digit and 0 an optional one, giving up to four digits before
    // the point and two after it.
    QCOMPARE(p.w.angleEdit->inputMask(), QStringLiteral("9000.00"));
    QCOMPARE(describe(d), dialogue);
    // Opening the dialogue sends nothing; the movie starts only with OK.
    QVERIFY(log.lines.isEmpty());

    // The click runs inside printedBy() so that the console output it causes can be checked as
    // well.
    const std::string out = printedBy([&p] { p.ok(); });
    QCOMPARE(log.lines, QStringList({sent}));
    QVERIFY(log.parentIsPage);
    // "BOH!" is the cross-fade's own console line.
    QCOMPARE(QString::fromStdString(out).contains(QStringLiteral("BOH!\n")), preset == QLatin1String("Channel Cross-Fade"));
}

void TestQtMovieSettingsWidget::okReadsStoresDestroysThenSends()
{
    Page p;
    float storedWhenSent = 0.0f;
    // Reads the page's field while the signal is being delivered, which shows that the angle is
    // stored before it is sent and not after.
    QObject::connect(&p.w, &QtMovieSettingsWidget::movie_rotmovie_signal,
                     [&p, &storedWhenSent](QWidget*, int, int, QString, int, int, int, float) { storedWhenSent = p.w.rotationAngle; });
    MovieLog log(&p.w);
    p.press(QStringLiteral("Rotation"));
    p.w.angleEdit->setText(QStringLiteral("45"));
    // The axis buttons switch independently: X goes on, Y, which starts checked, goes off, and Z
    // goes on, giving "101".
    p.w.axisXButton->click();
    p.w.axisYButton->click();
    p.w.axisZButton->click();
    // A QPointer becomes null when its object is deleted, so the checks below can tell a hidden
    // dialogue from a destroyed one.
    QPointer<QDialog> d = p.w.presetDialog;
    p.ok();
    QCOMPARE(log.lines, QStringList({"rot 8 0 /data/movies 101 45"}));
    QCOMPARE(storedWhenSent, 45.0f);
    // Closed before the movie runs; destroyed once the click is over, not inside it.
    QVERIFY(!log.dialogueShownDuringMovie);
    QVERIFY(log.dialogueAliveDuringMovie);
    QVERIFY(d);
    // Up to here the dialogue was only marked for deletion.
    deferredDeletes();
    QVERIFY(!d);
    // The page's pointer to the edit field is cleared with the dialogue, so nothing is left
    // pointing at a deleted widget.
    QVERIFY(!p.w.angleEdit);
    QCOMPARE(dialoguesOf(p.w), 0);

    // No axis at all is sent as it is.
    p.press(QStringLiteral("Rotation"));
    // Switches off Y, the only axis checked at opening. The 45 in the line below is the angle
    // remembered from the first run.
    p.w.axisYButton->click();
    p.ok();
    QCOMPARE(log.lines.last(), QStringLiteral("rot 8 0 /data/movies 000 45"));
}

void TestQtMovieSettingsWidget::anglesAreRememberedPerPreset()
{
    Page p;
    MovieLog log(&p.w);
    p.press(QStringLiteral("Rotation"));
    p.w.angleEdit->clear();
    QTest::keyClicks(p.w.angleEdit, QStringLiteral("720"));
    p.ok();
    QCOMPARE(p.w.rotationAngle, 720.0f);
    p.press(QStringLiteral("Rotation"));
    // The dialogue was rebuilt from the stored value, 720, and no longer from the initial 360.
    QCOMPARE(p.w.angleEdit->text(), QStringLiteral("720."));
    QTest::mouseClick(buttonWithText(p.w.presetDialog, QStringLiteral("Cancel")), Qt::LeftButton);
    p.press(QStringLiteral("Channel Fade"));
    // The new rotation angle has not reached the fade, which still opens at its own 1080.
    QCOMPARE(p.w.angleEdit->text(), QStringLiteral("1080."));
    p.w.angleEdit->setText(QStringLiteral("90"));
    p.ok();
    // The fade and the cross-fade share their angle; the clip keeps its own.
    p.press(QStringLiteral("Channel Cross-Fade"));
    QCOMPARE(p.w.angleEdit->text(), QStringLiteral("90."));
    p.ok();
    p.press(QStringLiteral("Clip"));
    QCOMPARE(p.w.angleEdit->text(), QStringLiteral("360."));
    p.ok();
    // Four lines for five dialogues: the cancelled one left none.
    QCOMPARE(log.lines, QStringList({"rot 8 0 /data/movies 010 720", "fade 8 0 /data/movies 010 90 012",
                                     "crossfade 8 0 /data/movies 010 90 012", "clip 8 0 /data/movies 010 360 2 0"}));
}

void TestQtMovieSettingsWidget::angleMask_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<float>("sent");
    QTest::newRow("whole") << "720" << 720.0f;
    QTest::newRow("decimals") << "12.25" << 12.25f;
    // The point is a fixed part of the mask, so typing runs past it: 1234 fills the places before
    // it and 56 those after.
    QTest::newRow("four digits at most") << "123456" << 1234.56f;
    // Refused characters take up no place, so the 3 becomes the first digit.
    QTest::newRow("letters are refused") << "ab3" << 3.0f;
    QTest::newRow("a minus is refused") << "-90" << 90.0f;
    QTest::newRow("nothing is no number: 0") << "" << 0.0f;
    // The comma is dropped and the digits 0 and 5 stand next to each other, which reads as 5 and
    // not 0.5.
    QTest::newRow("a comma is no point") << "0,5" << 5.0f;
}

void TestQtMovieSettingsWidget::angleMask()
{
    QFETCH(QString, typed);
    QFETCH(float, sent);
    Page p;
    MovieLog log(&p.w);
    p.press(QStringLiteral("Rotation"));
    // Empties the field and puts the cursor on the first place of the mask. Typing from elsewhere
    // would put the digits into other places and change the number.
    p.w.angleEdit->selectAll();
    QTest::keyClick(p.w.angleEdit, Qt::Key_Backspace);
    p.w.angleEdit->home(false);
    QTest::keyClicks(p.w.angleEdit, typed);
    p.ok();
    QCOMPARE(p.w.rotationAngle, sent);
    QCOMPARE(log.lines, QStringList({QStringLiteral("rot 8 0 /data/movies 010 ") + num(sent)}));
}

void TestQtMovieSettingsWidget::clipModes_data()
{
    QTest::addColumn<QString>("axis");
    QTest::addColumn<bool>("afterRotation");
    QTest::addColumn<QString>("sent");
    // An empty axis matches no button's text, so nothing is clicked and the dialogue's own preset
    // is sent.
    QTest::newRow("Y as it opens") << "" << false << "2 0";
    QTest::newRow("X") << "X" << false << "1 0";
    QTest::newRow("Z, after rotation") << "Z" << true << "3 1";
    QTest::newRow("view-aligned") << "View-Aligned" << false << "0 0";
}

void TestQtMovieSettingsWidget::clipModes()
{
    QFETCH(QString, axis);
    QFETCH(bool, afterRotation);
    QFETCH(QString, sent);
    Page p;
    MovieLog log(&p.w);
    p.press(QStringLiteral("Clip"));
    // Listed in the order of the numbers that are sent: 0 view-aligned, 1 X, 2 Y, 3 Z.
    QPushButton* buttons[] = {p.w.clipViewAlignedButton, p.w.clipXButton, p.w.clipYButton, p.w.clipZButton};
    for (QPushButton* b : buttons)
        if (b->text() == axis)
            QTest::mouseClick(b, Qt::LeftButton);
    // One clipping axis at a time.
    int checked = 0;
    // Adds up the checked states; picking X or Z must have released the Y that was checked at
    // opening.
    for (QPushButton* b : buttons)
        checked += b->isChecked();
    QCOMPARE(checked, 1);
    if (afterRotation)
        QTest::mouseClick(p.w.clipAfterRotationButton, Qt::LeftButton);
    p.ok();
    QCOMPARE(log.lines, QStringList({"clip 8 0 /data/movies 010 360 " + sent}));
}

void TestQtMovieSettingsWidget::channelCombosOpenAtTheStoredChoice()
{
    Page p;
    MovieLog log(&p.w);
    // Red to "None" and blue to "Blue" in the fade dialogue.
    p.press(QStringLiteral("Channel Fade"));
    // A user's pick takes both steps: setCurrentIndex() changes what is shown, and activated() is
    // the signal on which the page stores the choice.
    p.w.channelOneCombo->setCurrentIndex(1);
    emit p.w.channelOneCombo->activated(1);
    p.w.channelThreeCombo->setCurrentIndex(0);
    emit p.w.channelThreeCombo->activated(0);
    p.ok();
    // "110" is the picked 1, the untouched starting 1 of the second combo, and the picked 0.
    QCOMPARE(log.lines.last(), QStringLiteral("fade 8 0 /data/movies 010 1080 110"));

    // Opened again, the fade dialogue shows what it will send.
    p.press(QStringLiteral("Channel Fade"));
    // Entry 2 is the channel group, after the angle and the axes.
    QCOMPARE(describe(p.w.presetDialog).at(2),
             QStringLiteral("Specify Channels to Fade: : Red/(None) Green/(None) (Blue)/None"));
    p.ok();
    QCOMPARE(log.lines.last(), QStringLiteral("fade 8 0 /data/movies 010 1080 110"));

    // The cross-fade reads the same choices as channel numbers.
    p.press(QStringLiteral("Channel Cross-Fade"));
    // The stored 1, 1 and 0 now mean green, green and red, although they were picked as "None",
    // "None" and "Blue".
    QCOMPARE(describe(p.w.presetDialog).at(2),
             QStringLiteral("Specify Channel Cross-Fade Order: : Red/(Green)/Blue/None Red/(Green)/Blue/None "
                            "(Red)/Green/Blue/None"));
    p.w.channelTwoCombo->setCurrentIndex(3);
    emit p.w.channelTwoCombo->activated(3);
    p.ok();
    // Position 3 is the cross-fade's "None", so the second digit changes from 1 to 3.
    QCOMPARE(log.lines.last(), QStringLiteral("crossfade 8 0 /data/movies 010 1080 130"));
    // A choice the fade has no entry for ("None" of the cross-fade, 3) shows as "None".
    p.press(QStringLiteral("Channel Fade"));
    QCOMPARE(describe(p.w.presetDialog).at(2),
             QStringLiteral("Specify Channels to Fade: : Red/(None) Green/(None) (Blue)/None"));
    // A combo only stores what the user picks.
    p.w.channelOneCombo->setCurrentIndex(0);
    p.ok();
    // The combo showed red, but without activated() the stored 1 stayed and was sent. The 3 also
    // passed through, although the fade has no entry for it.
    QCOMPARE(log.lines.last(), QStringLiteral("fade 8 0 /data/movies 010 1080 130"));
}

void TestQtMovieSettingsWidget::noDirectoryWarns_data()
{
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QString>("dir"); // as the settings may leave it
    // Each preset gets two rows, one with the initial text and one with an empty string, since
    // both have to count as no directory.
    for (const char* preset : {"Rotation", "Orthogonal Sections", "Channel Fade", "Channel Cross-Fade", "Clip"}) {
        QTest::newRow(QByteArray(preset).append(", none chosen").constData()) << preset << "No Output Directory Selected!!!";
        QTest::newRow(QByteArray(preset).append(", emptied by the settings").constData()) << preset << "";
    }
}

void TestQtMovieSettingsWidget::noDirectoryWarns()
{
    QFETCH(QString, preset);
    QFETCH(QString, dir);
    RecordingFeedback feedback;
    // The braces matter: with round brackets this line would declare a function instead of a page.
    Page p{QString()};
    p.w.outputDir = dir;
    MovieLog log(&p.w);
    p.press(preset);
    // The directory is checked before the parameters are asked for, so no dialogue may have been
    // built, not even a hidden one.
    QVERIFY(!p.w.presetDialog);
    QCOMPARE(dialoguesOf(p.w), 0);
    QVERIFY(log.lines.isEmpty());
    // Exactly one message, so a preset must not warn twice.
    QCOMPARE(feedback.messages.size(), std::size_t(1));
    QCOMPARE(feedback.messages[0].title, QStringLiteral("Warning..."));
    QCOMPARE(feedback.messages[0].text, QStringLiteral("Please specify an Output Directory or select Preview Mode \n"));
}

void TestQtMovieSettingsWidget::previewRunsWithoutADirectory()
{
    RecordingFeedback feedback;
    Page p{QString()};
    MovieLog log(&p.w);
    // The button is checkable, and this one click turns the preview on for all five presets.
    QTest::mouseClick(p.w.previewButton, Qt::LeftButton);
    for (const char* preset : {"Orthogonal Sections", "Rotation", "Channel Fade", "Channel Cross-Fade", "Clip"}) {
        p.press(QString::fromLatin1(preset));
        // The orthogonal sections have no parameter dialogue and send at once, so there is no OK
        // to press.
        if (p.w.presetDialog)
            p.ok();
        // Removes the dialogue just closed, so the next round tests presetDialog without an old
        // one still in place.
        deferredDeletes();
    }
    QVERIFY(feedback.messages.empty());
    const QString none = QStringLiteral("No Output Directory Selected!!!");
    // The 1 after the frame step is the preview flag. The initial text is passed on as the
    // directory, just as it is stored.
    QCOMPARE(log.lines, QStringList({"ortho 8 1 " + none, "rot 8 1 " + none + " 010 360",
                                     "fade 8 1 " + none + " 010 1080 012", "crossfade 8 1 " + none + " 010 1080 012",
                                     "clip 8 1 " + none + " 010 360 2 0"}));
}

void TestQtMovieSettingsWidget::directoryChooserCancelKeepsTheChoice()
{
    Page p{QString()};
    QStringList asked;
    // One answer for each of the four clicks, where an empty string stands for a cancel. Each
    // cancel follows a different state: nothing chosen yet, then /data/first.
    QStringList answers = {QString(), QStringLiteral("/data/first"), QString(), QStringLiteral("/data/second")};
    const auto previous = FileDialogue::install(
        [&](FileDialogue::Kind kind, QWidget* parent, const QString& caption, const QString& dir, const QString&) {
            // Notes the kind, whether the page is the parent (1 if so), the caption and the
            // starting directory of each request.
            asked << QStringLiteral("%1 %2 %3 %4").arg(kind).arg(parent == &p.w).arg(caption, dir);
            return answers.takeFirst();
        });
    QStringList shown;
    for (int i = 0; i < 4; ++i) {
        QTest::mouseClick(p.w.chooseDirButton, Qt::LeftButton);
        shown << p.w.outputDir + " | " + p.w.dirText->toPlainText();
    }
    FileDialogue::install(previous);
    QCOMPARE(shown, QStringList({"No Output Directory Selected!!! | No Output Directory Selected!!!",
                                 "/data/first | /data/first", "/data/first | /data/first",
                                 "/data/second | /data/second"}));
    const QString caption = QStringLiteral("%1 1 Please pick a save directory. ").arg(FileDialogue::DIRECTORY);
    // Each request starts from the directory held before its answer. The second still has the
    // initial text, and the third and fourth both have /data/first because the cancel between them
    // changed nothing.
    QCOMPARE(asked, QStringList({caption + "No Output Directory Selected!!!", caption + "No Output Directory Selected!!!",
                                 caption + "/data/first", caption + "/data/first"}));
}

void TestQtMovieSettingsWidget::leavingAParameterDialogue_data()
{
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QString>("how");
    // Four presets and three ways out make twelve rows. The orthogonal sections are left out
    // because they open no dialogue.
    for (const char* preset : {"Rotation", "Channel Fade", "Channel Cross-Fade", "Clip"})
        for (const char* how : {"Cancel", "Escape", "title bar"})
            QTest::newRow(QByteArray(preset).append(", ").append(how).constData()) << preset << how;
}

void TestQtMovieSettingsWidget::leavingAParameterDialogue()
{
    QFETCH(QString, preset);
    QFETCH(QString, how);
    Page p;
    MovieLog log(&p.w);
    // Copies taken before anything is opened, so the checks at the end do not depend on what the
    // starting values are.
    const float angles[] = {p.w.rotationAngle, p.w.fadeAngle, p.w.clipAngle};
    const int channels[] = {p.w.channelOne, p.w.channelTwo, p.w.channelThree};
    // Opened and left three times, no dialogue stays behind.
    for (int i = 0; i < 3; ++i) {
        p.press(preset);
        QPointer<QDialog> d = p.w.presetDialog;
        QVERIFY(d);
        // A changed angle makes the test meaningful: if leaving the dialogue stored it, one of the
        // angles would end up as 12.
        p.w.angleEdit->setText(QStringLiteral("12"));
        if (how == QLatin1String("Cancel"))
            QTest::mouseClick(buttonWithText(d, QStringLiteral("Cancel")), Qt::LeftButton);
        else if (how == QLatin1String("Escape"))
            QTest::keyClick(d, Qt::Key_Escape);
        else
            d->close();
        // Accepts either outcome right after leaving, already destroyed or merely hidden; after
        // the deferred deletions it has to be gone.
        QVERIFY(!d || !d->isVisible());
        deferredDeletes();
        QVERIFY(!d);
        QCOMPARE(dialoguesOf(p.w), 0);
    }
    QVERIFY(log.lines.isEmpty());
    QCOMPARE(p.w.rotationAngle, angles[0]);
    QCOMPARE(p.w.fadeAngle, angles[1]);
    QCOMPARE(p.w.clipAngle, angles[2]);
    QCOMPARE(p.w.channelOne, channels[0]);
    QCOMPARE(p.w.channelTwo, channels[1]);
    QCOMPARE(p.w.channelThree, channels[2]);
}

void TestQtMovieSettingsWidget::frameStepSlider()
{
    Page p;
    MovieLog log(&p.w);
    QSlider* s = p.w.samplingSlider;
    QCOMPARE(s->objectName(), QStringLiteral("moviesampling_slider"));
    QCOMPARE(s->minimum(), 1);
    QCOMPARE(s->maximum(), 16);
    // Without tracking, a slider reports its value only when the handle is released and not at
    // every step of a drag.
    QVERIFY(!s->hasTracking());
    // Keyboard steps send each value.
    s->setFocus();
    // One step up from the starting 8. A key press is not a drag, so the value changes at once
    // even without tracking.
    QTest::keyClick(s, Qt::Key_Right);
    QCOMPARE(p.w.sampling, 9);
    QCOMPARE(p.w.samplingLabel->text(), QStringLiteral("Frame Step Size: 9"));
    QTest::keyClick(s, Qt::Key_End);
    QCOMPARE(p.w.sampling, 16);
    QCOMPARE(p.w.samplingLabel->text(), QStringLiteral("Frame Step Size: 16"));
    // A drag sends once, on release.
    s->setSliderDown(true);
    // Moves the handle while it is held down. The position is now 3, but the value stays 16 until
    // the release two lines below.
    s->setSliderPosition(3);
    QCOMPARE(p.w.sampling, 16);
    s->setSliderDown(false);
    QCOMPARE(p.w.sampling, 3);
    QCOMPARE(p.w.samplingLabel->text(), QStringLiteral("Frame Step Size: 3"));
    QTest::mouseClick(buttonWithText(&p.w, QStringLiteral("Orthogonal Sections")), Qt::LeftButton);
    // The 3 shows that the presets use the step stored by the slider.
    QCOMPARE(log.lines, QStringList({"ortho 3 0 /data/movies"}));
}

// As the class is declared in this .cpp, its moc output is included below; without it the slots
// could not be found and run.
QTEST_MAIN(TestQtMovieSettingsWidget)
#include "tst_QtMovieSettingsWidget.moc"
