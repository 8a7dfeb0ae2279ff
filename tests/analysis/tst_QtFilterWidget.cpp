// The filter page and its window: the controls, each filter button's
// parameter dialogue with its defaults, the request OK sends (and its
// console trace), the fields' validators under the "C" and a decimal-comma
// locale, and parameter dialogues that never pile up on the page.
#include "ConsoleCapture.h"
#include "DropTestUtil.h"
#include "QtButtonGroupBox.h"
#include "QtFilterEditorDialogue.h"
#include "QtFilterWidget.h"
#include "VolumeFilter.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QValidator>
#include <QtTest>

#include <clocale>
#include <memory>
#include <vector>

using Channels = std::vector<bool>;

namespace {

// Walks the children of parent at any depth and returns the first button whose text matches
// exactly, or null. A filter dialogue is a child of the page, so its OK is looked up in the
// dialogue and the page's own buttons in the page.
QPushButton* buttonIn(QWidget* parent, const QString& text)
{
    for (QPushButton* b : parent->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Keeps the order in which findChildren meets the labels, so comparing the list checks their order
// and number as well as their words.
QStringList labelsIn(QWidget* parent)
{
    QStringList texts;
    for (QLabel* l : parent->findChildren<QLabel*>())
        texts << l->text();
    return texts;
}

// Runs the deletions that closing and OK scheduled.
void flushDeletes()
{
    // A test function does not return to an event loop between its steps, so objects given to
    // deleteLater would outlive the checks. Posting this one event type by hand, for all
    // receivers, deletes them now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Types text into a field as a user would, key by key through its validator.
void typeInto(QLineEdit* field, const QString& text)
{
    // setText would bypass the validator, while key clicks pass through it one character at a time
    // and a refused key leaves the text as it was. Clearing first means that typing nothing tests
    // an emptied field.
    field->clear();
    QTest::keyClicks(field, text);
}

} // namespace

// Drives a filter page through real clicks and key presses and reads the outcome from its public
// fields, from a spy on filter_signal and from the captured console text. Each test function, and
// each data row of one, gets its own page from init(). The usual path is a filter button, which
// sets filterType and opens a dialogue, then changes in its fields, then OK or another way of
// closing. Deletion is deferred on most of these paths, so checks that a dialogue is gone call
// flushDeletes() first.
class tst_QtFilterWidget : public QObject
{
    Q_OBJECT

    std::unique_ptr<QtFilterWidget> page;

    // Searches the whole page, including a dialogue that is open on it. The names asked for here
    // belong to the page's own controls.
    QPushButton* button(const QString& text) const { return buttonIn(page.get(), text); }
    // Counts dialogues that are closed but not yet deleted too, which is what exposes a pile-up.
    // Without flushDeletes() beforehand, a dialogue that was just closed would still be counted.
    int dialogueCount() const { return int(page->findChildren<QDialog*>().size()); }

private slots:
    // Qt Test runs this before each test function and each data row, so no channel flag or filter
    // type carries over. The controls and flags exist after create(); the constructor alone leaves
    // channels empty, as pageControls() shows.
    void init()
    {
        page = std::make_unique<QtFilterWidget>(nullptr, "filttab");
        page->create();
        page->show();
    }

    // Runs after a failed test as well. Both locale settings are process-wide, so a German one
    // left behind would change how later rows read and print numbers.
    void cleanup()
    {
        page.reset();
        QLocale::setDefault(QLocale::c());
        std::setlocale(LC_NUMERIC, "C");
    }

    void windowHoldsThePageAndCloseHides()
    {
        // The window has already called for the page's setup: its channel flags are filled here,
        // while a page that was merely constructed has none.
        QtFilterEditorDialogue d(nullptr, "QtFilterEditor", false);
        QCOMPARE(d.objectName(), QStringLiteral("QtFilterEditor"));
        QCOMPARE(d.windowTitle(), QStringLiteral("Filter Editor"));
        QVERIFY(!d.isModal());
        QCOMPARE(d.tabWidget->count(), 1);
        QCOMPARE(d.tabWidget->tabText(0), QStringLiteral("Filters"));
        QCOMPARE(d.page->objectName(), QStringLiteral("filttab"));
        QCOMPARE(d.page->channels, Channels({true, true, true}));
        QStringList buttons;
        // The page's buttons are descendants of the window too. Skipping those that the page
        // contains leaves the buttons of the window itself.
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (!d.page->isAncestorOf(b))
                buttons << b->text();
        QCOMPARE(buttons, QStringList({"Close"}));
        d.show();
        // The window is a local variable, so closing must hide it and not delete it; it is read on
        // the next line and destroyed at the end of the function.
        QTest::mouseClick(d.closeButton, Qt::LeftButton);
        QVERIFY(!d.isVisible());
    }

    void pageControls()
    {
        // A page without create() separates what the constructor does from what create() does:
        // drops are accepted at once, but there are no channel flags yet.
        QtFilterWidget bare(nullptr, "filttab");
        QVERIFY(bare.channels.empty());
        QVERIFY(bare.acceptDrops());

        QStringList groups;
        for (QGroupBox* g : page->findChildren<QGroupBox*>())
            groups << g->title();
        QCOMPARE(groups, QStringList({"File:", "Channels:", "Reset:", "Filters:"}));
        QCOMPARE(page->layout()->objectName(), QStringLiteral("topmost"));

        // The rows stand in the order in which findChildren meets the buttons, since the collected
        // texts are compared with the list as a whole. The checkable column also gives the
        // expected checked state: the three channel buttons start pressed.
        struct Row
        {
            const char* text;
            const char* name;
            bool checkable;
        } rows[] = {
            {"Open", "open", false},           {"Save", "save", false},
            {"Red", "", true},                 {"Green", "", true},
            {"Blue", "", true},                {"Reset", "", false},
            {"Mean Filter", "mean", false},    {"Median Filter", "median", false},
            {"Gaussian Smooth", "gaussian", false}, {"Unsharp Mask", "unsharp", false},
        };
        QStringList order;
        for (QPushButton* b : page->findChildren<QPushButton*>())
            order << b->text();
        QStringList expected;
        for (const Row& r : rows) {
            expected << QString::fromLatin1(r.text);
            QPushButton* b = button(QString::fromLatin1(r.text));
            // Ends the test with the button's text as the message when it is not found, before the
            // lines below use the pointer.
            QVERIFY2(b, r.text);
            QCOMPARE(b->objectName(), QString::fromLatin1(r.name));
            QCOMPARE(b->isCheckable(), r.checkable);
            QCOMPARE(b->isChecked(), r.checkable);
        }
        QCOMPARE(order, expected);
        // The channels are independent switches, so the group must let several stay pressed. The
        // ids count from 0 in the order of the flags, which makes blue 2, matching channels[2].
        QVERIFY(!page->redButton->group()->exclusive());
        QCOMPARE(page->redButton->group()->id(page->blueButton), 2);
        // No filter has been chosen yet. The filter types sent by OK run from 1 to 4, so 0 cannot
        // be mistaken for one of them.
        QCOMPARE(page->filterType, 0);
        QCOMPARE(dialogueCount(), 0);
    }

    // Follows the flags through three clicks: green off gives 1,0,1, red off gives 0,0,1, and
    // green again gives 0,1,1. The pressed state of each button must agree with its flag.
    void channelTogglesFlipTheirFlags()
    {
        QTest::mouseClick(page->greenButton, Qt::LeftButton);
        QCOMPARE(page->channels, Channels({true, false, true}));
        QVERIFY(!page->greenButton->isChecked());
        QTest::mouseClick(page->redButton, Qt::LeftButton);
        QTest::mouseClick(page->greenButton, Qt::LeftButton);
        QCOMPARE(page->channels, Channels({false, true, true}));
        QCOMPARE(page->redButton->isChecked(), false);
        QCOMPARE(page->greenButton->isChecked(), true);
    }

    // The four filters fall into two kinds: Gaussian and unsharp start with width 3 and have a
    // strength, median and mean start with width 1 and have none. The casts to int are needed
    // because QFETCH requires the exact type of the column.
    void eachFilterButtonOpensItsDialogue_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("width");
        QTest::addColumn<bool>("strength");
        QTest::newRow("gaussian") << "Gaussian Smooth" << int(FILTER_GAUSSIAN) << "3" << true;
        QTest::newRow("median") << "Median Filter" << int(FILTER_MEDIAN) << "1" << false;
        QTest::newRow("unsharp") << "Unsharp Mask" << int(FILTER_UNSHARP) << "3" << true;
        QTest::newRow("mean") << "Mean Filter" << int(FILTER_MEAN) << "1" << false;
    }

    void eachFilterButtonOpensItsDialogue()
    {
        QFETCH(QString, button);
        QFETCH(int, type);
        QFETCH(QString, width);
        QFETCH(bool, strength);
        QSignalSpy sent(page.get(), &QtFilterWidget::filter_signal);
        // The fetched string hides the member function of the same name, so the call needs this.
        QTest::mouseClick(this->button(button), Qt::LeftButton);
        QCOMPARE(page->filterType, type);
        QDialog* d = page->filterDialogue;
        QVERIFY(d);
        // Being a child of the page is what lets dialogueCount() find the dialogue, and it ties
        // the dialogue's lifetime to the page.
        QCOMPARE(d->parent(), page.get());
        QVERIFY(d->isVisible());
        // The page stays usable while the dialogue is open, so a second filter button can be
        // clicked; aSecondFilterButtonReplacesTheOpenDialogue() covers that case.
        QVERIFY(!d->isModal());
        QCOMPARE(d->windowTitle(), button + QStringLiteral(" Parameters"));
        QCOMPARE(d->layout()->objectName(), QStringLiteral("filter_layout"));
        QCOMPARE(d->layout()->contentsMargins(), QMargins(4, 4, 4, 4));
        QCOMPARE(d->layout()->spacing(), 4);

        // 3D is the starting choice. The two toggles share one exclusive group, so pressing one
        // releases the other and exactly one dimension is set when OK reads them.
        QVERIFY(!page->dim2DButton->isChecked());
        QVERIFY(page->dim3DButton->isChecked());
        QVERIFY(page->dim2DButton->group()->exclusive());
        QCOMPARE(page->dim2DButton->group(), page->dim3DButton->group());
        QCOMPARE(page->widthField->text(), width);
        QStringList labels({"Kernel Width"});
        if (strength)
            labels << "Kernel Strength";
        QCOMPARE(labelsIn(d), labels);
        // For median and mean the pointer must be null, not left over from an earlier dialogue,
        // and the strength label must be missing as well.
        QCOMPARE(bool(page->strengthField), strength);
        if (strength)
            QCOMPARE(page->strengthField->text(), QStringLiteral("0.5"));
        QStringList buttons;
        for (QPushButton* b : d->findChildren<QPushButton*>())
            buttons << b->text();
        QCOMPARE(buttons, QStringList({"2D", "3D", "OK", "Cancel"}));
        QCOMPARE(sent.count(), 0); // opening sends nothing
    }

    // Each row holds the actions first (filter, 2D, a channel to switch off, typed texts), then
    // the expected arguments of the signal and the exact console text. The trace has a
    // kernel_strength line just for the filters that have such a field.
    void okSendsOneRequest_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("twoD");
        QTest::addColumn<int>("channelOff"); // -1: none
        QTest::addColumn<QString>("width");  // typed; "keep" leaves the default
        QTest::addColumn<QString>("strength");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("size");
        QTest::addColumn<double>("sigma");
        QTest::addColumn<int>("dim");
        QTest::addColumn<Channels>("channels");
        QTest::addColumn<QString>("trace");
        const Channels all{true, true, true};
        QTest::newRow("gaussian unchanged")
            << "Gaussian Smooth" << false << -1 << "keep" << "keep" << 1 << 3 << 0.5 << 1 << all
            << "r: 1, g: 1, b: 1\nfilter_selected: 1\ndim_mode: 1\nkernel_width: 3\nkernel_strength: 0.500000\n";
        // Median has no strength field, so the request carries 0.0 for it and the trace leaves the
        // line out. Dimension 0 is 2D and 1 is 3D.
        QTest::newRow("median in 2D")
            << "Median Filter" << true << -1 << "keep" << "keep" << 2 << 1 << 0.0 << 0 << all
            << "r: 1, g: 1, b: 1\nfilter_selected: 2\ndim_mode: 0\nkernel_width: 1\n";
        QTest::newRow("green off")
            << "Mean Filter" << false << 1 << "keep" << "keep" << 4 << 1 << 0.0 << 1 << Channels{true, false, true}
            << "r: 1, g: 0, b: 1\nfilter_selected: 4\ndim_mode: 1\nkernel_width: 1\n";
        // A cleared width does not block OK: the request goes out with size 0.
        QTest::newRow("width cleared")
            << "Median Filter" << false << -1 << "" << "keep" << 2 << 0 << 0.0 << 1 << all
            << "r: 1, g: 1, b: 1\nfilter_selected: 2\ndim_mode: 1\nkernel_width: 0\n";
        // Changes everything at once, so a swapped argument would show: width 5, strength 1.25,
        // dimension 0, and channel 2 off, which is blue.
        QTest::newRow("unsharp typed, blue off")
            << "Unsharp Mask" << true << 2 << "5" << "1.25" << 3 << 5 << 1.25 << 0 << Channels{true, true, false}
            << "r: 1, g: 1, b: 0\nfilter_selected: 3\ndim_mode: 0\nkernel_width: 5\nkernel_strength: 1.250000\n";
        QTest::newRow("strength cleared")
            << "Gaussian Smooth" << false << -1 << "32" << "" << 1 << 32 << 0.0 << 1 << all
            << "r: 1, g: 1, b: 1\nfilter_selected: 1\ndim_mode: 1\nkernel_width: 32\nkernel_strength: 0.000000\n";
        // The validator calls a width of 0 unfinished, not refused, so the key gets into the field
        // and OK sends it as 0. The strength typed with two decimals arrives as 32.
        QTest::newRow("unfinished width 0")
            << "Gaussian Smooth" << false << -1 << "0" << "32.00" << 1 << 0 << 32.0 << 1 << all
            << "r: 1, g: 1, b: 1\nfilter_selected: 1\ndim_mode: 1\nkernel_width: 0\nkernel_strength: 32.000000\n";
    }

    void okSendsOneRequest()
    {
        QFETCH(QString, button);
        QFETCH(bool, twoD);
        QFETCH(int, channelOff);
        QFETCH(QString, width);
        QFETCH(QString, strength);
        QFETCH(int, type);
        QFETCH(int, size);
        QFETCH(double, sigma);
        QFETCH(int, dim);
        QFETCH(Channels, channels);
        QFETCH(QString, trace);

        if (channelOff >= 0)
            QTest::mouseClick(QList<QPushButton*>({page->redButton, page->greenButton, page->blueButton})[channelOff],
                              Qt::LeftButton);
        QTest::mouseClick(this->button(button), Qt::LeftButton);
        // The page drops its own pointer when OK is clicked. This second one follows the object
        // itself and turns null when it is really deleted.
        QPointer<QDialog> d = page->filterDialogue;
        if (twoD)
            QTest::mouseClick(page->dim2DButton, Qt::LeftButton);
        QCOMPARE(page->dim3DButton->isChecked(), !twoD);
        if (width != "keep")
            typeInto(page->widthField, width);
        if (strength != "keep")
            typeInto(page->strengthField, strength);

        // The request arrives while the dialogue is already closed.
        bool closedWhenSent = false;
        // The slot runs inside the click, while the signal is being emitted. It reads the dialogue
        // through d, so the dialogue must be closed by then but still exist, which deferred
        // deletion makes possible.
        connect(page.get(), &QtFilterWidget::filter_signal, this, [&] { closedWhenSent = !d->isVisible(); });
        QSignalSpy sent(page.get(), &QtFilterWidget::filter_signal);
        const std::string printed = printedBy([&] { QTest::mouseClick(buttonIn(d, "OK"), Qt::LeftButton); });
        QCOMPARE(sent.count(), 1);
        const QList<QVariant> args = sent.at(0);
        QCOMPARE(args.at(0).toInt(), type);
        QCOMPARE(args.at(1).toInt(), size);
        // Passing the expected value through float allows for a strength that travels in single
        // precision. The values used, such as 0.5 and 1.25, are exact in both types.
        QCOMPARE(args.at(2).toDouble(), double(float(sigma)));
        QCOMPARE(args.at(3).toInt(), dim);
        QCOMPARE(args.at(4).value<Channels>(), channels);
        QCOMPARE(QString::fromStdString(printed), trace);
        QVERIFY(closedWhenSent);
        // The page forgets the dialogue at once, but the object lives on until the deferred
        // deletion runs; only then do d and the count change.
        QVERIFY(!page->filterDialogue);
        flushDeletes();
        QVERIFY(!d);
        QCOMPARE(dialogueCount(), 0);
        QCOMPARE(page->filterType, type);
    }

    // Cancel takes the same path of closing and deferred deletion as OK, without the signal. The
    // filter type keeps the value set when the button was clicked, so it tells which filter was
    // last chosen, not which was sent.
    void cancelSendsNothing()
    {
        QTest::mouseClick(button("Unsharp Mask"), Qt::LeftButton);
        QPointer<QDialog> d = page->filterDialogue;
        QSignalSpy sent(page.get(), &QtFilterWidget::filter_signal);
        QTest::mouseClick(buttonIn(d, "Cancel"), Qt::LeftButton);
        QCOMPARE(sent.count(), 0);
        QVERIFY(!page->filterDialogue);
        flushDeletes();
        QVERIFY(!d);
        QCOMPARE(page->filterType, int(FILTER_UNSHARP));
    }

    // Mended: a dialogue closed by Escape or the window frame stayed hidden
    // on the page, one more for every filter button click.
    void closedDialoguesNeverPileUp()
    {
        QSignalSpy sent(page.get(), &QtFilterWidget::filter_signal);
        // Each round closes one dialogue by Escape and one by close(), so six have been opened and
        // closed by the end, through both paths that press neither OK nor Cancel.
        for (int round = 0; round < 3; ++round) {
            QTest::mouseClick(button("Gaussian Smooth"), Qt::LeftButton);
            QTest::keyClick(page->filterDialogue.data(), Qt::Key_Escape);
            QTest::mouseClick(button("Median Filter"), Qt::LeftButton);
            page->filterDialogue->close(); // the window frame
        }
        flushDeletes();
        QCOMPARE(dialogueCount(), 0);
        QVERIFY(!page->filterDialogue);
        QCOMPARE(sent.count(), 0);

        // The next dialogue is fresh, with its defaults.
        QTest::mouseClick(button("Gaussian Smooth"), Qt::LeftButton);
        QCOMPARE(dialogueCount(), 1);
        QCOMPARE(page->widthField->text(), QStringLiteral("3"));
        QVERIFY(page->dim3DButton->isChecked());
    }

    void aSecondFilterButtonReplacesTheOpenDialogue()
    {
        QTest::mouseClick(button("Gaussian Smooth"), Qt::LeftButton);
        // These pointers are checked below without flushDeletes(), so they can be null only if the
        // old dialogue and its field were deleted during the click on the second button.
        QPointer<QDialog> older = page->filterDialogue;
        QPointer<QLineEdit> olderStrength = page->strengthField;
        // A value that is no filter's default. If the width carried over, the new dialogue would
        // show 7 and not the mean filter's 1.
        typeInto(page->widthField, QStringLiteral("7"));
        QTest::mouseClick(button("Mean Filter"), Qt::LeftButton);
        // The older one is gone at once: its OK or Cancel can never act on the new one.
        QVERIFY(!older);
        QVERIFY(!olderStrength);
        QVERIFY(!page->strengthField);
        QCOMPARE(dialogueCount(), 1);
        QCOMPARE(page->filterType, int(FILTER_MEAN));
        QCOMPARE(page->widthField->text(), QStringLiteral("1"));

        QSignalSpy sent(page.get(), &QtFilterWidget::filter_signal);
        // The captured text is not needed here; the capture keeps the trace out of the test's own
        // output.
        printedBy([&] { QTest::mouseClick(buttonIn(page->filterDialogue, "OK"), Qt::LeftButton); });
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent.at(0).at(0).toInt(), int(FILTER_MEAN));
        QCOMPARE(sent.at(0).at(1).toInt(), 1);
    }

    // The dimension toggles are not default buttons: Return in a field is OK.
    void returnInAFieldSendsTheRequestAsSet()
    {
        QTest::mouseClick(button("Median Filter"), Qt::LeftButton);
        QTest::mouseClick(page->dim2DButton, Qt::LeftButton);
        typeInto(page->widthField, QStringLiteral("2"));
        QSignalSpy sent(page.get(), &QtFilterWidget::filter_signal);
        // The size of 2 and the dimension of 0 checked below show that Return left both the typed
        // width and the 2D toggle as they were.
        printedBy([&] { QTest::keyClick(page->widthField, Qt::Key_Return); });
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent.at(0).at(0).toInt(), int(FILTER_MEDIAN));
        QCOMPARE(sent.at(0).at(1).toInt(), 2);
        QCOMPARE(sent.at(0).at(3).toInt(), 0);
        QVERIFY(!page->filterDialogue);
    }

    void fieldValidators_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("state");
        const int ok = QValidator::Acceptable, unfinished = QValidator::Intermediate, refused = QValidator::Invalid;
        // The same rows and the same expected states are used for both locales, because the
        // accepted notation must not depend on the user's settings: "1,5" and "0,5" are refused
        // under German too.
        for (const char* locale : {"C", "de_DE"}) {
            auto row = [locale](const char* field, const char* text, int state) {
                QTest::addRow("%s %s \"%s\"", locale, field, text) << locale << field << text << state;
            };
            row("width", "1", ok);
            row("width", "32", ok);
            // Qt lets a number of the top's digit count through as unfinished.
            row("width", "33", unfinished);
            // Three digits are more than the top of 32 has, so no further typing could make the
            // number valid and the key is refused. By contrast, 33 has two digits and stays
            // unfinished.
            row("width", "100", refused);
            row("width", "-1", refused);
            row("width", "1.5", refused);
            row("width", "1,5", refused);
            // Zero lies below the lowest width of 1, but a user may still be typing, so the
            // validator lets it stand as unfinished.
            row("width", "0", unfinished);
            row("width", "", unfinished);
            row("strength", "0.5", ok);
            row("strength", "0", ok);
            row("strength", "32", ok);
            // Two decimals are the limit for the strength: 12.25 passes, and 1.234 below is
            // refused for its third.
            row("strength", "12.25", ok);
            row("strength", "0,5", refused);
            row("strength", "1.234", refused);
            row("strength", "-1", refused);
            row("strength", "1,000", refused);
            row("strength", "abc", refused);
            row("strength", "", unfinished);
        }
    }

    void fieldValidators()
    {
        QFETCH(QString, locale);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(int, state);
        // A validator takes the default locale when it is constructed, and the fields are built by
        // the click. Setting the locale afterwards would test nothing.
        QLocale::setDefault(QLocale(locale));
        QTest::mouseClick(button("Unsharp Mask"), Qt::LeftButton);
        // Unsharp is used because its dialogue has both fields, so one click serves the rows of
        // either.
        QLineEdit* f = field == "width" ? page->widthField : page->strengthField;
        QVERIFY(f->validator());
        QString t = text;
        // validate() takes the text and the cursor by non-const reference and may change them,
        // hence the local variables. The cursor stands at the end, as after typing.
        int pos = int(t.size());
        QCOMPARE(int(f->validator()->validate(t, pos)), state);
    }

    // Under a decimal-comma locale the strength still reads "0.5" as one
    // half: a comma never reaches the field, and the trace keeps its point.
    void decimalCommaLocaleReadsTheSameNumbers()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // QLocale governs Qt's own parsing, setlocale the C library's number formatting, so both
        // have to be switched. The decimal point is checked as well, because a locale that still
        // used a point would let this test pass without testing anything.
        if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::string(std::localeconv()->decimal_point) != ",")
            QFAIL("the de_DE.UTF-8 locale is not installed (scripts/deps.sh generates it)");
        QTest::mouseClick(button("Gaussian Smooth"), Qt::LeftButton);
        // The keys 0 and 5 may enter, the comma between them may not. The check looks for the
        // comma alone and leaves open what the remaining digits form.
        typeInto(page->strengthField, QStringLiteral("0,5"));
        QVERIFY(!page->strengthField->text().contains(QLatin1Char(',')));
        typeInto(page->strengthField, QStringLiteral("0.75"));
        QCOMPARE(page->strengthField->text(), QStringLiteral("0.75"));
        QSignalSpy sent(page.get(), &QtFilterWidget::filter_signal);
        const std::string printed =
            printedBy([&] { QTest::mouseClick(buttonIn(page->filterDialogue, "OK"), Qt::LeftButton); });
        QCOMPARE(sent.count(), 1);
        // 0.75 is exact in binary, so the comparison needs no tolerance, even if the value passed
        // through a float.
        QCOMPARE(sent.at(0).at(2).toDouble(), 0.75);
        QVERIFY2(printed.find("kernel_strength: 0.750000\n") != std::string::npos, printed.c_str());
    }

    // The drop is accepted, yet neither it nor the three buttons send a request, touch the flags,
    // set a filter type or open a dialogue. The slot is also called directly, to cover it without
    // a drop event.
    void openSaveResetAndDropsChangeNothing()
    {
        QSignalSpy sent(page.get(), &QtFilterWidget::filter_signal);
        for (const char* text : {"Open", "Save", "Reset"})
            QTest::mouseClick(button(QString::fromLatin1(text)), Qt::LeftButton);
        QVERIFY(dropFileOn(page.get(), QStringLiteral("/tmp/volume.obj")));
        page->dragndrop_slot(QStringLiteral("/tmp/planes.slc"));
        QCOMPARE(sent.count(), 0);
        QCOMPARE(page->channels, Channels({true, true, true}));
        QCOMPARE(page->filterType, 0);
        QCOMPARE(dialogueCount(), 0);
    }
};

// Supplies main() with an application object and runs the private slots as tests. The moc include
// after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_QtFilterWidget)
#include "tst_QtFilterWidget.moc"
