// The iso-surface page and its window: New and edit through the item
// dialogue (driven without exec), the get query answered by a receiver
// during the emission, unique names, Delete with its question, clear_all,
// channels, Open, Save and dropped files.
#include "ColourDialogue.h"
#include "DropTestUtil.h"
#include "FileDialogue.h"
#include "ModalDialogue.h"
#include "QtIsoSurfaceItemDialogue.h"
#include "QtIsoSurfaceWidget.h"
#include "QtVolumeEditorDialogue.h"
#include "RecordingFeedback.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Renders the item's icon at 10 by 10 and reads a pixel at its middle, away from any edge. The
// item must have an icon, or there is no image to read.
QRgb swatchOf(QListWidgetItem* item)
{
    return item->icon().pixmap(10, 10).toImage().pixel(5, 5);
}

// The same for the dialogue's swatch, which is a label with a pixmap. Reading (16, 16) needs a
// pixmap of at least 17 by 17 pixels.
QRgb swatchOf(QtIsoSurfaceItemDialogue* d)
{
    return d->swatch->pixmap().toImage().pixel(16, 16);
}

} // namespace

// Exercises the iso-surface page without a blocking dialogue. init() installs a provider that
// ModalDialogue calls in place of exec, so a click on New or Delete runs the scripted user inside
// the click and returns when the operation is complete. A test sets onItem to script the item
// dialogue and answerYes for the delete question, clicks, then reads the signals, the list and the
// page's fields. Where the page asks for values, a connected slot plays the view and writes them
// through pointers during the emission.
class tst_QtIsoSurfaceWidget : public QObject
{
    Q_OBJECT

    std::unique_ptr<QtIsoSurfaceWidget> page;
    // What the item dialogue "user" does; empty = press OK.
    std::function<void(QtIsoSurfaceItemDialogue*)> onItem;
    // The scripted reply to the delete question. It is read when the question appears, so a test
    // can change it between two clicks.
    bool answerYes = true;
    // Counts the delete questions, which lets a test tell "asked and declined" from "not asked at
    // all".
    int questions = 0;
    // Whatever provider was in force before init(), kept so that cleanup() can put it back.
    ModalDialogue::Provider previousModal;

    // Returns the first button on the page with exactly this text, or null when there is none.
    QPushButton* button(const char* text) const
    {
        for (QPushButton* b : page->findChildren<QPushButton*>())
            if (b->text() == QLatin1String(text))
                return b;
        return nullptr;
    }

    // Selects one row only, as a click would.
    void pick(int row)
    {
        // Selecting an item in code need not deselect the others, and a newly added surface is
        // already selected, so the selection is emptied first. The row must exist, as item()
        // returns null otherwise.
        page->listBox->clearSelection();
        page->listBox->item(row)->setSelected(true);
    }

    // New, confirmed unchanged.
    void addDefault()
    {
        // Drops any script left from an earlier step, so the provider falls back to pressing OK. A
        // test that needs its own script afterwards has to set it again.
        onItem = nullptr;
        QTest::mouseClick(button("New"), Qt::LeftButton);
    }

private slots:
    void init()
    {
        page = std::make_unique<QtIsoSurfaceWidget>(nullptr, "isovaluetab");
        page->create();
        onItem = nullptr;
        answerYes = true;
        questions = 0;
        // The provider runs in the middle of the page's operation, while the dialogue exists. It
        // tells the two kinds apart by type: a message box is the delete question, anything else
        // must be the item dialogue. The checks in it return from the lambda alone, so a failed
        // one is recorded but the page's code carries on.
        previousModal = ModalDialogue::install([this](QDialog* d) {
            if (auto* box = qobject_cast<QMessageBox*>(d)) {
                ++questions;
                QCOMPARE(box->windowTitle(), QStringLiteral("Deleting..."));
                QCOMPARE(box->text(), QStringLiteral("Are you sure you want to delete the selected item? \n"));
                // With No as the default button, pressing Return by habit deletes nothing.
                QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
                // Clicking the real button makes the box record its result as it would for a user.
                box->button(answerYes ? QMessageBox::Yes : QMessageBox::No)->click();
                return;
            }
            auto* item = qobject_cast<QtIsoSurfaceItemDialogue*>(d);
            QVERIFY(item);
            // The page must publish the dialogue before running it, since a test's script may work
            // with page->itemDialogue while it is open.
            QCOMPARE(page->itemDialogue, item);
            if (onItem)
                onItem(item);
            else
                item->okButton->click();
        });
    }

    void cleanup()
    {
        // The installed provider captures this test object and uses page, so it is taken out
        // before the page is destroyed.
        ModalDialogue::install(previousModal);
        page.reset();
    }

    void windowHoldsThePageAndCloseHides()
    {
        QtVolumeEditorDialogue d(nullptr, "QtVolumeEditor", false);
        QCOMPARE(d.windowTitle(), QStringLiteral("Iso-Surface Editor"));
        QCOMPARE(d.tabWidget->count(), 1);
        QCOMPARE(d.tabWidget->tabText(0), QStringLiteral("IsoSurface"));
        QCOMPARE(d.page->objectName(), QStringLiteral("isovaluetab"));
        // The size is read before show(), so it is the one the window sets for itself and not one
        // given by the window system.
        QCOMPARE(d.size(), QSize(400, 400));
        QVERIFY(d.page->acceptDrops());
        QCOMPARE(d.page->listBox->objectName(), QStringLiteral("ListBox"));
        QCOMPARE(d.page->listBox->count(), 0);
        d.show();
        QTest::mouseClick(d.closeButton, Qt::LeftButton);
        QVERIFY(!d.isVisible());
    }

    // Quality snaps to the nearest eighth of 100, with the fraction dropped: 19 is nearer to 25
    // than to 12.5, and 40 goes to 37.5, stored as 37. Smoothing snaps to quarters, so 12 falls to
    // 0 and 13 rises to 25. The rows sit on either side of such turning points. The iso value is
    // kept as it is.
    void slidersSnapAndShowTheirValue_data()
    {
        QTest::addColumn<QString>("slider");
        QTest::addColumn<int>("moved");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("label");
        QTest::newRow("quality 6") << "quality" << 6 << 0 << "IsoSurface Quality:\t0%";
        QTest::newRow("quality 7") << "quality" << 7 << 12 << "IsoSurface Quality:\t12%";
        QTest::newRow("quality 19") << "quality" << 19 << 25 << "IsoSurface Quality:\t25%";
        QTest::newRow("quality 40") << "quality" << 40 << 37 << "IsoSurface Quality:\t37%";
        QTest::newRow("quality 94") << "quality" << 94 << 100 << "IsoSurface Quality:\t100%";
        QTest::newRow("smoothing 12") << "smoothing" << 12 << 0 << "Gaussian Smoothing:\t0%";
        QTest::newRow("smoothing 13") << "smoothing" << 13 << 25 << "Gaussian Smoothing:\t25%";
        QTest::newRow("smoothing 88") << "smoothing" << 88 << 100 << "Gaussian Smoothing:\t100%";
        QTest::newRow("value 201") << "value" << 201 << 201 << "IsoSurface Value:\t201";
    }

    void slidersSnapAndShowTheirValue()
    {
        QFETCH(QString, slider);
        QFETCH(int, moved);
        QFETCH(int, stored);
        QFETCH(QString, label);
        // Runs during the click on New below, so the captured references to the fetched values are
        // still valid.
        onItem = [&](QtIsoSurfaceItemDialogue* d) {
            QSlider* s = slider == "quality" ? d->qualitySlider
                         : slider == "smoothing" ? d->smoothingSlider
                                                 : d->valueSlider;
            QLabel* l = slider == "quality" ? d->qualityLabel : slider == "smoothing" ? d->smoothingLabel : d->valueLabel;
            // With tracking on, the slider reports each change while it is dragged, so the label
            // follows the handle.
            QVERIFY(s->hasTracking());
            s->setValue(moved);
            // The slider itself must hold the snapped value once setValue() returns; after moving
            // to 7 it reads 12.
            QCOMPARE(s->value(), stored);
            QCOMPARE(l->text(), label);
            d->cancelButton->click();
        };
        QTest::mouseClick(button("New"), Qt::LeftButton);
        // The dialogue was cancelled, yet the page holds the new value: the sliders write into the
        // page's fields as they move, not when OK is pressed.
        const int got = slider == "quality" ? page->quality : slider == "smoothing" ? page->smoothing : page->isoValue;
        QCOMPARE(got, stored);
    }

    void newProposesDefaultsAndSendsThemOnOk()
    {
        QSignalSpy created(page.get(), &QtIsoSurfaceWidget::isosurface_new_signal);
        onItem = [](QtIsoSurfaceItemDialogue* d) {
            QCOMPARE(d->nameField->text(), QStringLiteral("Iso-Surface-0"));
            QCOMPARE(d->qualitySlider->value(), 25);
            QCOMPARE(d->qualityLabel->text(), QStringLiteral("IsoSurface Quality:\t25%"));
            QCOMPARE(d->smoothingSlider->value(), 25);
            QCOMPARE(d->valueSlider->value(), 0);
            QCOMPARE(d->valueLabel->text(), QStringLiteral("IsoSurface Value:\t0"));
            QCOMPARE(d->vertexField->text(), QStringLiteral("0"));
            QVERIFY(d->vertexField->isReadOnly());
            QCOMPARE(swatchOf(d), qRgb(255, 255, 255));
            QVERIFY(d->clipButton->isChecked());
            QVERIFY(!d->cropButton->isEnabled()); // nothing to crop against yet
            d->okButton->click();
        };
        QTest::mouseClick(button("New"), Qt::LeftButton);
        QCOMPARE(created.count(), 1);
        // The arguments are name, quality, iso value, smoothing, colour, channels and clip. The
        // iso value comes before the smoothing, although both are ints and a swap would compile.
        const QList<QVariant> a = created.first();
        QCOMPARE(a[0].toString(), QStringLiteral("Iso-Surface-0"));
        QCOMPARE(a[1].toInt(), 25);
        QCOMPARE(a[2].toInt(), 0);
        QCOMPARE(a[3].toInt(), 25);
        QCOMPARE(a[4].value<Vector>(), Vector(1.0f, 1.0f, 1.0f));
        // The signal carries the address of the page's own flags, not a copy, so a receiver sees
        // the state at the moment it reads.
        QCOMPARE(a[5].value<bool*>(), page->channels);
        QCOMPARE(a[6].toInt(), 1);
        QCOMPARE(page->itemCount, 1);
        QCOMPARE(page->listBox->count(), 1);
        QVERIFY(page->listBox->item(0)->isSelected());
        QCOMPARE(swatchOf(page->listBox->item(0)), qRgb(255, 255, 255));
        QVERIFY(!page->itemDialogue); // destroyed after the operation

        // A second surface takes its number from the count, which is now 1, and the selection
        // moves to it from the first.
        addDefault();
        QCOMPARE(page->listBox->item(1)->text(), QStringLiteral("Iso-Surface-1"));
        QVERIFY(page->listBox->item(1)->isSelected());
        QVERIFY(!page->listBox->item(0)->isSelected());
    }

    void okWithQualityZeroOrCancelChangesNothing_data()
    {
        QTest::addColumn<int>("how"); // 0 quality 0 then OK, 1 CANCEL, 2 closed by the frame
        QTest::newRow("quality 0") << 0;
        QTest::newRow("cancel") << 1;
        QTest::newRow("window frame") << 2;
    }

    void okWithQualityZeroOrCancelChangesNothing()
    {
        QFETCH(int, how);
        QSignalSpy created(page.get(), &QtIsoSurfaceWidget::isosurface_new_signal);
        onItem = [how](QtIsoSurfaceItemDialogue* d) {
            if (how == 0) {
                // Quality 3 snaps to 0, and a surface of quality 0 is not created even though OK
                // was pressed.
                d->qualitySlider->setValue(3);
                d->okButton->click();
            } else if (how == 1) {
                d->cancelButton->click();
            } else {
                d->close();
            }
        };
        QTest::mouseClick(button("New"), Qt::LeftButton);
        QCOMPARE(created.count(), 0);
        QCOMPARE(page->listBox->count(), 0);
        QCOMPARE(page->itemCount, 0);
        // The three ways out leave different results: 1 for OK, 0 for cancel and -1 when the
        // window was closed without an answer. With quality 0 the result is 1 and still nothing is
        // created, so the result alone does not tell whether a surface was added.
        QCOMPARE(page->result, how == 0 ? 1 : how == 1 ? 0 : -1);
    }

    void namesMustBeUniqueAndNumberingFollowsTheCount()
    {
        // Collects the warnings, so the test can count them and read their text.
        RecordingFeedback feedback;
        addDefault();
        addDefault();
        // Delete the first: the next proposal repeats the remaining item's name.
        pick(0);
        QSignalSpy deleted(page.get(), &QtIsoSurfaceWidget::isosurface_del_signal);
        QTest::mouseClick(button("Delete"), Qt::LeftButton);
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(deleted.first()[0].toString(), QStringLiteral("Iso-Surface-0"));
        QCOMPARE(page->itemCount, 1);

        QSignalSpy created(page.get(), &QtIsoSurfaceWidget::isosurface_new_signal);
        // Two surfaces less one gives a count of 1, so the proposal is Iso-Surface-1, the name
        // still in the list. The first OK is refused with a warning, and after the change the
        // second OK goes through in the same dialogue.
        onItem = [&](QtIsoSurfaceItemDialogue* d) {
            QCOMPARE(d->nameField->text(), QStringLiteral("Iso-Surface-1"));
            d->okButton->click();
            QCOMPARE(feedback.messages.size(), size_t(1));
            QCOMPARE(feedback.messages[0].title, QStringLiteral("Warning..."));
            QCOMPARE(feedback.messages[0].text, QStringLiteral("Please enter a UNIQUE name for the item! \n"));
            QCOMPARE(page->result, -1); // the dialogue stays open
            // Differs from the existing name in case alone, which is enough to count as unique.
            d->nameField->setText(QStringLiteral("iso-surface-1")); // names are case-sensitive
            d->okButton->click();
        };
        QTest::mouseClick(button("New"), Qt::LeftButton);
        QCOMPARE(created.count(), 1);
        QCOMPARE(created.first()[0].toString(), QStringLiteral("iso-surface-1"));
        QCOMPARE(page->itemCount, 2);
    }

    void editAsksTheViewAndSendsTheUpdate()
    {
        addDefault();
        addDefault();
        // The view's answer, written into the page's values during the emission.
        QStringList asked;
        // The slot is called directly within the emission, so the page's values are filled in by
        // the time emit returns and the dialogue can be built from them.
        connect(page.get(), &QtIsoSurfaceWidget::isosurface_get_signal, page.get(),
                [&asked](QString name, int* q, int* v, int* s, Vector* c, int* nv, int* nf, int* clip) {
                    asked << name;
                    // The page clears its colour before asking. An answer that did not arrive
                    // would thus show as black and not as the last surface's colour.
                    QCOMPARE(*c, Vector(0.0f, 0.0f, 0.0f));
                    *q = 50;
                    *v = 100;
                    *s = 75;
                    *c = Vector(1.0f, 0.5f, 0.25f);
                    *nv = 1234;
                    *nf = 2466;
                    *clip = 0;
                });
        QSignalSpy updated(page.get(), &QtIsoSurfaceWidget::isosurface_update_signal);
        QSignalSpy cropped(page.get(), &QtIsoSurfaceWidget::isosurface_crop_signal);
        // Emitting the double-click signal by hand does not select anything, so the row is
        // selected first, as a real double-click would have done.
        pick(0);
        onItem = [&](QtIsoSurfaceItemDialogue* d) {
            QCOMPARE(d->nameField->text(), QStringLiteral("Iso-Surface-0"));
            QCOMPARE(d->qualitySlider->value(), 50);
            QCOMPARE(d->smoothingSlider->value(), 75);
            QCOMPARE(d->valueSlider->value(), 100);
            QCOMPARE(d->vertexField->text(), QStringLiteral("1234"));
            QCOMPARE(d->faceField->text(), QStringLiteral("2466"));
            // Colour parts become bytes by cutting off the fraction: 0.5 gives 127.5 and so 127,
            // 0.25 gives 63.75 and so 63.
            QCOMPARE(swatchOf(d), qRgb(255, 127, 63));
            QVERIFY(!d->clipButton->isChecked());
            // Crop works inside the dialogue and leaves it open.
            QVERIFY(d->cropButton->isEnabled());
            d->cropButton->click();
            QCOMPARE(page->itemDialogue, d);
            // Renaming to the other item's name is refused; keeping its own is not.
            RecordingFeedback feedback;
            d->nameField->setText(QStringLiteral("Iso-Surface-1"));
            d->okButton->click();
            QCOMPARE(feedback.messages.size(), size_t(1));
            // The warning count checked after this OK is still 1: an item's own name does not
            // clash with itself.
            d->nameField->setText(QStringLiteral("Iso-Surface-0"));
            // The view answered with clip off, so this click turns it on, and the update must
            // carry 1.
            d->clipButton->click();
            d->okButton->click();
            QCOMPARE(feedback.messages.size(), size_t(1));
        };
        // The signal is emitted directly, which spares the test from finding the row's position on
        // the screen.
        emit page->listBox->itemDoubleClicked(page->listBox->item(0));
        QCOMPARE(asked, QStringList({"Iso-Surface-0"}));
        QCOMPARE(cropped.count(), 1);
        QCOMPARE(cropped.first()[0].toInt(), 0);
        QCOMPARE(updated.count(), 1);
        const QList<QVariant> a = updated.first();
        // The first argument is the name the item had when the edit began, the second the name it
        // ends with. They agree here; in the rename below the first is still the old one.
        QCOMPARE(a[0].toString(), QStringLiteral("Iso-Surface-0"));
        QCOMPARE(a[1].toString(), QStringLiteral("Iso-Surface-0"));
        QCOMPARE(a[2].toInt(), 50);
        QCOMPARE(a[3].toInt(), 100);
        QCOMPARE(a[4].toInt(), 75);
        const Vector col = a[5].value<Vector>();
        // The colour comes back from the swatch's bytes, so 0.5 returns as 127/255, about 0.498.
        // Comparing with the view's original values would fail.
        QCOMPARE(col, Vector(float(255 / 255.0), float(127 / 255.0), float(63 / 255.0)));
        QCOMPARE(a[7].toInt(), 1);
        QCOMPARE(swatchOf(page->listBox->item(0)), qRgb(255, 127, 63));

        // A rename replaces the item's text in place.
        onItem = [](QtIsoSurfaceItemDialogue* d) {
            d->nameField->setText(QStringLiteral("nucleus"));
            d->okButton->click();
        };
        // The view's slot from above is still connected and answers this edit too.
        pick(1);
        emit page->listBox->itemDoubleClicked(page->listBox->item(1));
        QCOMPARE(updated.count(), 2);
        QCOMPARE(updated.last()[0].toString(), QStringLiteral("Iso-Surface-1"));
        QCOMPARE(page->listBox->item(1)->text(), QStringLiteral("nucleus"));
    }

    // With no slot connected, the get signal returns with the values the page had cleared, so the
    // colour is 0, 0, 0. The edit still opens and can be cancelled without changing the list.
    void aNameTheViewDoesNotKnowShowsBlack()
    {
        addDefault();
        pick(0);
        onItem = [](QtIsoSurfaceItemDialogue* d) {
            QCOMPARE(swatchOf(d), qRgb(0, 0, 0));
            d->cancelButton->click();
        };
        emit page->listBox->itemDoubleClicked(page->listBox->item(0)); // nobody answers
        QCOMPARE(page->itemCount, 1);
    }

    void colourChoiceAndItsCancel()
    {
        QSignalSpy created(page.get(), &QtIsoSurfaceWidget::isosurface_new_signal);
        QColor answer(0, 255, 0);
        QColor offered;
        // Stands in for the colour chooser and records the colour it is opened with. It captures
        // answer by reference, so assigning to answer later changes what the next call returns.
        const auto previous = ColourDialogue::install([&](const QColor& initial, QWidget*) {
            offered = initial;
            return answer;
        });
        onItem = [](QtIsoSurfaceItemDialogue* d) {
            d->changeButton->click();
            QCOMPARE(swatchOf(d), qRgb(0, 255, 0));
            d->okButton->click();
        };
        QTest::mouseClick(button("New"), Qt::LeftButton);
        QCOMPARE(offered, QColor(255, 255, 255));
        QCOMPARE(created.last()[4].value<Vector>(), Vector(0.0f, 1.0f, 0.0f));

        // A cancelled chooser keeps the colour.
        answer = QColor();
        onItem = [](QtIsoSurfaceItemDialogue* d) {
            d->changeButton->click();
            QCOMPARE(swatchOf(d), qRgb(255, 255, 255));
            d->okButton->click();
        };
        QTest::mouseClick(button("New"), Qt::LeftButton);
        QCOMPARE(created.last()[4].value<Vector>(), Vector(1.0f, 1.0f, 1.0f));
        ColourDialogue::install(previous);
    }

    void channelTogglesTravelWithTheNextRequest()
    {
        QVERIFY(page->redButton->isChecked());
        // Each toggle alone flips its own channel and no other.
        QPushButton* buttons[3] = {page->redButton, page->greenButton, page->blueButton};
        // Switching button b off must clear channel b and leave the other two set, hence the
        // comparison with c != b. The second click restores all three before the next button is
        // tried.
        for (int b = 0; b < 3; ++b) {
            QTest::mouseClick(buttons[b], Qt::LeftButton);
            for (int c = 0; c < 3; ++c)
                QVERIFY2(page->channels[c] == (c != b), qPrintable(QStringLiteral("button %1 channel %2").arg(b).arg(c)));
            QTest::mouseClick(buttons[b], Qt::LeftButton);
            QVERIFY(page->channels[0] && page->channels[1] && page->channels[2]);
        }
        // Red is clicked once and blue twice, so red ends off and blue is back on, giving 0,1,1.
        QTest::mouseClick(page->redButton, Qt::LeftButton);
        QTest::mouseClick(page->blueButton, Qt::LeftButton);
        QTest::mouseClick(page->blueButton, Qt::LeftButton);
        // Starts with the opposite of each expected flag, so a slot that was not called could not
        // pass the checks.
        bool seen[3] = {true, false, false};
        connect(page.get(), &QtIsoSurfaceWidget::isosurface_new_signal, page.get(),
                [&seen](QString, int, int, int, Vector, bool* channels, int) {
                    for (int c = 0; c < 3; ++c)
                        seen[c] = channels[c];
                });
        addDefault();
        QCOMPARE(seen[0], false);
        QCOMPARE(seen[1], true);
        QCOMPARE(seen[2], true);
    }

    void deleteAsksFirstWithNoAsDefault()
    {
        QSignalSpy deleted(page.get(), &QtIsoSurfaceWidget::isosurface_del_signal);
        QTest::mouseClick(button("Delete"), Qt::LeftButton);
        QCOMPARE(questions, 0); // an empty list asks nothing
        addDefault();
        answerYes = false;
        // addDefault() left the new item selected, so it is the answer No alone that prevents the
        // deletion.
        QTest::mouseClick(button("Delete"), Qt::LeftButton);
        QCOMPARE(questions, 1);
        QCOMPARE(deleted.count(), 0);
        // Nothing selected: it asks, then does nothing.
        answerYes = true;
        page->listBox->clearSelection();
        QTest::mouseClick(button("Delete"), Qt::LeftButton);
        QCOMPARE(questions, 2);
        QCOMPARE(deleted.count(), 0);
        QCOMPARE(page->itemCount, 1);
        pick(0);
        QTest::mouseClick(button("Delete"), Qt::LeftButton);
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(page->itemCount, 0);
        QCOMPARE(page->listBox->count(), 0);
        // A double-click cannot reach the deleted item's stale index.
        QSignalSpy asked(page.get(), &QtIsoSurfaceWidget::isosurface_get_signal);
        // A null item must be ignored: the index of the deleted surface must not be used to ask
        // the view for values.
        emit page->listBox->itemDoubleClicked(nullptr);
        QCOMPARE(asked.count(), 0);
    }

    // The delete signals follow the order of the list, from Iso-Surface-0 to Iso-Surface-3, one
    // for each item. With the count back at 0, the next proposal is Iso-Surface-0 again.
    void clearAllSendsOneDeletePerItemAndRestartsNumbering()
    {
        for (int i = 0; i < 4; ++i)
            addDefault();
        QSignalSpy deleted(page.get(), &QtIsoSurfaceWidget::isosurface_del_signal);
        page->clear_all();
        QCOMPARE(deleted.count(), 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(deleted[i][0].toString(), QStringLiteral("Iso-Surface-%1").arg(i));
        QCOMPARE(page->listBox->count(), 0);
        QCOMPARE(page->itemCount, 0);
        onItem = [](QtIsoSurfaceItemDialogue* d) {
            QCOMPARE(d->nameField->text(), QStringLiteral("Iso-Surface-0"));
            d->cancelButton->click();
        };
        QTest::mouseClick(button("New"), Qt::LeftButton);
    }

    void aSurfaceTheViewLoadedIsListedLast()
    {
        addDefault();
        QSignalSpy anything(page.get(), &QtIsoSurfaceWidget::isosurface_new_signal);
        // The view already has this surface, so the page lists, selects and counts it but sends no
        // request for a new one.
        page->addnew_event(QStringLiteral("cells.obj"), Vector(0.0f, 0.0f, 1.0f));
        QCOMPARE(anything.count(), 0);
        QCOMPARE(page->itemCount, 2);
        QCOMPARE(page->listBox->item(1)->text(), QStringLiteral("cells.obj"));
        QVERIFY(page->listBox->item(1)->isSelected());
        QCOMPARE(swatchOf(page->listBox->item(1)), qRgb(0, 0, 255));
        // Colours from a file outside 0..1 stay valid swatches.
        page->addnew_event(QStringLiteral("odd"), Vector(2.0f, -1.0f, 0.5f));
        // Each part is limited to 0..1 before it becomes a byte: 2.0 gives 255, -1.0 gives 0 and
        // 0.5 gives 127.
        QCOMPARE(swatchOf(page->listBox->item(2)), qRgb(255, 0, 127));
        onItem = [](QtIsoSurfaceItemDialogue* d) {
            // Loaded surfaces count towards the numbering: one made here and two added from
            // outside make the next number 3.
            QCOMPARE(d->nameField->text(), QStringLiteral("Iso-Surface-3"));
            d->cancelButton->click();
        };
        QTest::mouseClick(button("New"), Qt::LeftButton);
    }

    void openAndSave()
    {
        page->isosurface_setcurrentworkingdir_slot(QStringLiteral("/data/run/"));
        QString answer = QStringLiteral("/data/run/cells.obj");
        QString dir, filter;
        // Replaces the file chooser, records the folder and filter it was offered, and returns the
        // current value of answer, which is captured by reference.
        const auto previous = FileDialogue::install(
            [&](FileDialogue::Kind kind, QWidget*, const QString&, const QString& d, const QString& f) {
                // QCOMPARE contains a plain return, which would not compile in a function that
                // returns a string. The inner lambda returns nothing and is called on the spot.
                [&] { QCOMPARE(kind, FileDialogue::OPEN_FILE); }();
                dir = d;
                filter = f;
                return answer;
            });
        QSignalSpy loaded(page.get(), &QtIsoSurfaceWidget::isosurface_load_signal);
        QTest::mouseClick(button("Open"), Qt::LeftButton);
        QCOMPARE(dir, QStringLiteral("/data/run/"));
        QCOMPARE(filter, QStringLiteral("*.obj"));
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(loaded.first()[0].toString(), answer);
        // An empty path means that the chooser was cancelled, so the load count must stay at 1.
        answer.clear();
        QTest::mouseClick(button("Open"), Qt::LeftButton);
        QCOMPARE(loaded.count(), 1);
        FileDialogue::install(previous);

        QSignalSpy saved(page.get(), &QtIsoSurfaceWidget::isosurface_save_signal);
        QTest::mouseClick(button("Save"), Qt::LeftButton);
        QCOMPARE(saved.count(), 1);
    }

    // The rows pin down the match: the ending is looked for anywhere in the path, all lower or all
    // upper case, so a.obj.bak loads while the mixed .Obj does not.
    void droppedFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("loads");
        QTest::newRow("lower") << "/tmp/cells.obj" << true;
        QTest::newRow("upper") << "/tmp/CELLS.OBJ" << true;
        QTest::newRow("mixed") << "/tmp/cells.Obj" << false;
        QTest::newRow("inside") << "/tmp/a.obj.bak" << true;
        QTest::newRow("other") << "/tmp/planes.slc" << false;
    }

    void droppedFiles()
    {
        QFETCH(QString, name);
        QFETCH(bool, loads);
        QSignalSpy loaded(page.get(), &QtIsoSurfaceWidget::isosurface_load_signal);
        // The drop is accepted for each row, including the files that are not loaded. Acceptance
        // depends on the kind of data, loading on the file's name.
        QVERIFY(dropFileOn(page.get(), name));
        QCOMPARE(loaded.count(), loads ? 1 : 0);
        if (loads)
            QCOMPARE(loaded.first()[0].toString(), name);
    }

    void dragEnterTakesAnyTextFormat()
    {
        QSignalSpy loaded(page.get(), &QtIsoSurfaceWidget::isosurface_load_signal);
        QMimeData html;
        html.setHtml(QStringLiteral("<b>x.obj</b>"));
        QVERIFY(dropOn(page.get(), &html)); // accepted, but names no file
        QMimeData binary;
        binary.setData(QStringLiteral("application/octet-stream"), QByteArray("x.obj"));
        // Raw bytes are refused although they spell a matching file name, because their format is
        // not a text one.
        QVERIFY(!dropOn(page.get(), &binary));
        QCOMPARE(loaded.count(), 0);
        // Only the first of several files counts.
        QMimeData two;
        // The first file is no .obj, so nothing is loaded; the page does not go on to the second,
        // which would have matched.
        two.setUrls({QUrl::fromLocalFile("/tmp/a.txt"), QUrl::fromLocalFile("/tmp/b.obj")});
        QVERIFY(dropOn(page.get(), &two));
        QCOMPARE(loaded.count(), 0);
    }
};

QTEST_MAIN(tst_QtIsoSurfaceWidget)
#include "tst_QtIsoSurfaceWidget.moc"
