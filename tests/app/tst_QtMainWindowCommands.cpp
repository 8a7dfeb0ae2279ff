// The commands a user reaches besides the editors' buttons: the info toggle
// beside the display toggles, the "Analysis" bar with "Filter", "Label",
// "VertFinder" and the "Windows" menu, each shown on the window and running
// its command; the bar hidden and shown again from the tool bars' context
// menu; and the titles of the windows these and the editors open.
#include "ModalDialogue.h"
#include "QtChannelEditorDialogue.h"
#include "QtFilterEditorDialogue.h"
#include "QtFilterWidget.h"
#include "QtGLWidget.h"
#include "QtIsoSurfaceWidget.h"
#include "QtMainWindow.h"
#include "QtMeasuringEditorDialogue.h"
#include "QtMeasuringWidget.h"
#include "QtNetworkClient.h"
#include "QtVolumeEditorDialogue.h"
#include "RecordingFeedback.h"
#include "SyntheticVolume.h"
#include "TransferLUT.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <array>
#include <cstring>
#include <functional>
#include <memory>

namespace {

using Rgb = std::array<unsigned char, 3>;

QToolBar* bar(QtMainWindow& w, const QString& title)
{
    for (QToolBar* b : w.findChildren<QToolBar*>())
        if (b->windowTitle() == title)
            return b;
    return nullptr;
}

// The button of that text and icon on that bar, if it is there.
QToolButton* button(QtMainWindow& w, const QString& barTitle, const QString& text, const QString& icon)
{
    QToolBar* b = bar(w, barTitle);
    if (!b)
        return nullptr;
    for (QAction* a : b->actions())
        if (auto* t = qobject_cast<QToolButton*>(b->widgetForAction(a)))
            if (t->text() == text && t->property("iconFile").toString() == icon)
                return t;
    return nullptr;
}

// Clicks the entry of that text in the menu popped up now; false when there
// is no such menu or entry (the menu is then closed).
bool chooseInPopup(const QString& text)
{
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu)
        return false;
    for (QAction* a : menu->actions())
        if (a->text() == text) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
            return true;
        }
    menu->close();
    return false;
}

// Clicks the push button of that text on an editor's page.
void press(QWidget* page, const char* text)
{
    for (QPushButton* b : page->findChildren<QPushButton*>())
        if (b->text() == QLatin1String(text)) {
            b->click();
            return;
        }
    QFAIL(text);
}

// The tool bars' context menu, as a right click on that bar opens it.
QMenu* contextMenuOn(QtMainWindow& w, QToolBar* on)
{
    const QPoint inWindow = on->mapTo(&w, QPoint(2, 2));
    QContextMenuEvent e(QContextMenuEvent::Mouse, inWindow, w.mapToGlobal(inWindow));
    QApplication::sendEvent(&w, &e);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// The titles of the dialogues and windows shown while it is installed.
class ShownTitles : public QObject
{
public:
    ShownTitles() { qApp->installEventFilter(this); }
    ~ShownTitles() override { qApp->removeEventFilter(this); }
    QStringList titles;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            if (auto* widget = qobject_cast<QWidget*>(o);
                widget && widget->isWindow() && (qobject_cast<QDialog*>(o) || qobject_cast<QMainWindow*>(o)))
                titles << widget->windowTitle();
        return false;
    }
};

} // namespace

class TestQtMainWindowCommands : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(dir.isValid());
        previousDir = QDir::currentPath();
        w = std::make_unique<QtMainWindow>();
        // This platform has no OpenGL, and a window holding an OpenGL widget
        // cannot be drawn on it: the 3D view leaves the window (it still
        // runs the commands) before the window is shown, at the size of the
        // shipped settings.
        view.reset(w->view());
        view->setParent(nullptr);
        w->resize(1180, 820);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // The analysis reads the opacity table's red byte against the LA threshold.
        VolumeRenderer& r = w->view()->renderer;
        std::memset(r.alphaLUT, 0, sizeof r.alphaLUT);
        for (int i = 128; i < 256; ++i)
            r.alphaLUT[i][0] = 255;
        r.thresholdMin[TransferLUT::TF_LA - 1] = 100;
    }
    void cleanup()
    {
        w.reset();
        view.reset();
        QDir::setCurrent(previousDir);
    }

    void newButtonsAreShownAndRunTheirCommands();
    void windowsMenuShowsItsWindows();
    void infoToggleFollowsTheDialogue();
    void analysisBarHidesAndShowsFromTheContextMenu();
    void windowsShownHaveTitlesOfTheirOwn();

private:
    // On its bar inside the window, not folded into the bar's extension menu.
    bool shownOnTheWindow(QWidget* b)
    {
        return b->isVisible() && w->rect().contains(QRect(b->mapTo(w.get(), QPoint(0, 0)), b->size()));
    }
    VolumeData& volume() { return w->view()->volumeData; }
    const unsigned char* voxel(int x, int y, int z)
    {
        return volume().voxels + std::size_t(volume().index(x, y, z)) * 3;
    }
    bool everyVoxel(const std::function<bool(const unsigned char*)>& f)
    {
        const VolumeData& v = volume();
        for (std::size_t i = 0; i < std::size_t(v.width) * v.height * v.depth; ++i)
            if (!f(v.voxels + 3 * i))
                return false;
        return true;
    }

    QTemporaryDir dir;
    QString previousDir;
    RecordingFeedback feedback;
    std::unique_ptr<QtMainWindow> w;
    std::unique_ptr<QtGLWidget> view; // out of w while w is shown
};

void TestQtMainWindowCommands::newButtonsAreShownAndRunTheirCommands()
{
    // Blue 77 everywhere, red 250 at one voxel inside and 0 around it.
    const auto spike = [this] {
        fillVolume(volume(), 9, 9, 9, false, [](int x, int y, int z) {
            return Rgb{static_cast<unsigned char>(x == 4 && y == 4 && z == 4 ? 250 : 0), 0, 77};
        });
    };
    // Two 10^3 boxes of red 200, apart, in red 50: two cells. The report
    // goes to the working directory.
    const auto twoCells = [this] {
        QDir::setCurrent(dir.path());
        fillVolume(volume(), 26, 30, 30, false, [](int x, int y, int z) {
            const bool cell = y >= 1 && y < 11 && z >= 1 && z < 11 && ((x >= 1 && x < 11) || (x >= 15 && x < 25));
            return Rgb{static_cast<unsigned char>(cell ? 200 : 50), 0, 0};
        });
    };
    struct Row
    {
        const char* bar;
        const char* text;
        const char* icon;
        std::function<void()> arrange;
        std::function<bool()> ran;
    } rows[] = {
        {"Buttons Menu", "Info Display Toggle", "icons/info.png", [] {},
         [this] { return w->infoDialog->isVisible() && w->infoButton->isChecked(); }},
        // The in-slice median of the red bytes: the lone bright voxel goes, blue stays.
        {"Analysis", "Filter", "icons/quality.png", spike,
         [this] { return voxel(4, 4, 4)[0] == 0 && voxel(4, 4, 4)[2] == 77; }},
        {"Analysis", "Label", "icons/onoff.png", twoCells,
         [] {
             QFile report(QStringLiteral("Cells.txt"));
             if (!report.open(QIODevice::ReadOnly))
                 return false;
             const QByteArray text = report.readAll();
             return text.startsWith("TIMEPOINT: 0\n") && text.count("\tCELLID: ") == 2;
         }},
        // The corner measure leaves only green.
        {"Analysis", "VertFinder", "icons/quality.png", spike,
         [this] { return everyVoxel([](const unsigned char* p) { return p[0] == 0 && p[2] == 0; }); }},
    };
    for (const Row& r : rows) {
        QToolButton* b =
            button(*w, QString::fromLatin1(r.bar), QString::fromLatin1(r.text), QString::fromLatin1(r.icon));
        QVERIFY2(b, r.text);
        QVERIFY2(shownOnTheWindow(b), r.text);
        QCOMPARE(b->toolTip(), b->text());
        r.arrange();
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY2(r.ran(), r.text);
    }
    // Their icons repeat, so the analysis buttons show their texts too.
    for (QToolButton* b : {w->filterButton, w->labelButton, w->vertFinderButton})
        QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
}

void TestQtMainWindowCommands::windowsMenuShowsItsWindows()
{
    const struct
    {
        const char* text;
        QWidget* shown;
    } rows[] = {
        {"Channel Editor", w->channelEditor},
        {"Image Server", w->networkClient},
    };
    QToolButton* windows = button(*w, QStringLiteral("Analysis"), QStringLiteral("Windows"), QString());
    QVERIFY(windows);
    QVERIFY(shownOnTheWindow(windows));
    QCOMPARE(windows->popupMode(), QToolButton::InstantPopup);
    for (const auto& r : rows) {
        QVERIFY(!r.shown->isVisible());
        bool chosen = false;
        // The click opens the menu and waits in it until an entry is chosen.
        QTimer::singleShot(0, [&] { chosen = chooseInPopup(QString::fromLatin1(r.text)); });
        QTest::mouseClick(windows, Qt::LeftButton);
        QVERIFY2(chosen, r.text);
        QVERIFY2(r.shown->isVisible(), r.text);
    }
}

void TestQtMainWindowCommands::infoToggleFollowsTheDialogue()
{
    QTest::mouseClick(w->infoButton, Qt::LeftButton);
    QVERIFY(w->infoDialog->isVisible());
    QTest::mouseClick(w->infoButton, Qt::LeftButton);
    QVERIFY(!w->infoDialog->isVisible());
    QVERIFY(!w->infoButton->isChecked());
    // Closed by its frame, the dialogue takes the toggle with it; the next
    // click shows it again.
    QTest::mouseClick(w->infoButton, Qt::LeftButton);
    w->infoDialog->close();
    QVERIFY(!w->infoButton->isChecked());
    QTest::mouseClick(w->infoButton, Qt::LeftButton);
    QVERIFY(w->infoDialog->isVisible());
    QVERIFY(w->infoButton->isChecked());
}

void TestQtMainWindowCommands::analysisBarHidesAndShowsFromTheContextMenu()
{
    QToolBar* analysis = bar(*w, QStringLiteral("Analysis"));
    QVERIFY(analysis);
    QVERIFY(analysis->isMovable());
    QVERIFY(analysis->isVisible());

    QMenu* menu = contextMenuOn(*w, analysis);
    QVERIFY(menu);
    QStringList titles;
    for (QAction* a : menu->actions())
        titles << a->text();
    QCOMPARE(titles, QStringList({"Buttons Menu", "File Menu", "Tools Menu", "Settings Menu", "Analysis"}));
    QVERIFY(chooseInPopup(QStringLiteral("Analysis")));
    QVERIFY(!analysis->isVisible());
    QVERIFY(!w->labelButton->isVisible());

    // Hidden, it is offered again from any other bar.
    QVERIFY(contextMenuOn(*w, bar(*w, QStringLiteral("Tools Menu"))));
    QVERIFY(chooseInPopup(QStringLiteral("Analysis")));
    QVERIFY(analysis->isVisible());
    QVERIFY(w->labelButton->isVisible());
}

void TestQtMainWindowCommands::windowsShownHaveTitlesOfTheirOwn()
{
    // Modal ones are shown and closed at once instead of waiting for a choice.
    const auto previous = ModalDialogue::install([](QDialog* d) {
        d->show();
        d->reject();
    });
    const struct
    {
        const char* title;
        std::function<void(QtMainWindow&)> open;
    } rows[] = {
        {"Info", [](QtMainWindow& m) { m.infoButton->click(); }},
        {"Image Server", [](QtMainWindow& m) { m.imageServerAction->trigger(); }},
        {"Channeling Editor", [](QtMainWindow& m) { m.channelEditorAction->trigger(); }},
        {"Select Channel Mode", [](QtMainWindow& m) { m.openImagechannelmsgbox_event(); }},
        {"Choose Slice", [](QtMainWindow& m) { m.saveImagemsgbox_event(); }},
        {"Measurement Editor", [](QtMainWindow& m) { press(m.measuringEditor->page, "New"); }},
        {"Scale Editor", [](QtMainWindow& m) { press(m.measuringEditor->page, "Set Scale"); }},
        {"Iso-Surface Properties", [](QtMainWindow& m) { press(m.volumeEditor->page, "New"); }},
        {"Gaussian Smooth Parameters", [](QtMainWindow& m) { press(m.filterEditor->page, "Gaussian Smooth"); }},
    };
    for (const auto& r : rows) {
        // A window of its own for each: a pop-up left open would be raised
        // instead of the next one.
        QtMainWindow m;
        ShownTitles shown;
        r.open(m);
        const QString title = QString::fromLatin1(r.title);
        QVERIFY2(shown.titles.contains(title),
                 qPrintable(QStringLiteral("%1 among: %2").arg(title, shown.titles.join(" | "))));
        QVERIFY2(!shown.titles.contains(QString()), r.title);
    }
    ModalDialogue::install(previous);
}

QTEST_MAIN(TestQtMainWindowCommands)
#include "tst_QtMainWindowCommands.moc"
