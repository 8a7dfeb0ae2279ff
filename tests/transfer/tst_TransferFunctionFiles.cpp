// The 8-bit editor's ".tfn" files through the histogram widget: save and
// open through the dialogue hook, the extension rule, failed saves and
// unreadable or malformed files that leave every curve as it was.
#include "FileDialogue.h"
#include "QtHistogram.h"
#include "RecordingFeedback.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Returns a copy, so a snapshot taken before a load is not changed by it. Modes start at 1 and the
// curve array at 0, hence the - 1.
std::vector<Vector> controls(const QtHistogram& h, int mode) { return h.curves[mode - 1].spline.controlPoints; }

// Exact comparison is fine here even after a trip through a text file, because the coordinates
// used in these tests are whole numbers that a float holds exactly.
bool same(const std::vector<Vector>& a, const std::vector<Vector>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z)
            return false;
    return true;
}

// Five points in every curve and non-default parameters.
void edit(QtHistogram& h)
{
    // Values depend on the index, so a file that mixed up two modes would be noticed: mode index 2
    // gets a point at x = 102, brightness 122 and minimum threshold 7, with invert off because the
    // index is even.
    for (int i = 0; i < TransferModeCount; ++i) {
        h.curves[i].insertPoint(100 + i, 50);
        h.curves[i].selected = -1;
        h.brightness[i] = 120 + i;
        h.thresholdMin[i] = 5 + i;
        h.invert[i] = i % 2 == 1;
    }
}

} // namespace

class TransferFunctionFiles : public QObject
{
    Q_OBJECT

private:
    // One directory serves the whole run, so each test uses file names of its own, and no test may
    // create "missing.tfn".
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

private slots:
    // Removes the file dialogue hook after each test. The hooks capture local variables by
    // reference and must not be called once their test has returned.
    void cleanup() { FileDialogue::install({}); }

    void saveThenOpenRestoresTheEditor()
    {
        QtHistogram a(nullptr, "histogram", 256.0f);
        edit(a);
        a.currentWorkingDir = dir.path();
        // The caption starts as "?", so finding it empty later proves that the hook ran and was
        // handed an empty one.
        QString askedCaption = QStringLiteral("?"), askedDir, askedFilter;
        FileDialogue::install([&](FileDialogue::Kind, QWidget*, const QString& caption, const QString& d,
                                  const QString& filter) -> QString {
            askedCaption = caption;
            askedDir = d;
            askedFilter = filter;
            // Answers without an extension, so the save has to add it: "state" ends up on disk as
            // "state.tfn".
            return path(QStringLiteral("state"));
        });
        a.tfunc_save_slot();
        QVERIFY(askedCaption.isEmpty());
        QCOMPARE(askedDir, dir.path());
        QCOMPARE(askedFilter, QStringLiteral("*.tfn"));
        QVERIFY(QFile::exists(path(QStringLiteral("state.tfn"))));

        // A second widget with default values, so whatever matches after the open must have come
        // from the file.
        QtHistogram b(nullptr, "histogram", 256.0f);
        FileDialogue::install([&](FileDialogue::Kind, QWidget*, const QString&, const QString&, const QString&) {
            return path(QStringLiteral("state.tfn"));
        });
        b.openTransferFunctions();
        for (int m = TF_L; m <= TF_BA; ++m) {
            QVERIFY(same(controls(b, m), controls(a, m)));
            // The file brings back control points, and the 256 samples have to be there again as
            // well for the curve to be drawn.
            QCOMPARE(b.curves[m - 1].spline.samples.size(), std::size_t(256));
            QCOMPARE(b.brightness[m - 1], a.brightness[m - 1]);
            QCOMPARE(b.thresholdMin[m - 1], a.thresholdMin[m - 1]);
            QCOMPARE(b.invert[m - 1], a.invert[m - 1]);
        }
    }

    // A dot in the fourth place from the end leaves the name alone, and anything else gets ".tfn"
    // added. So "x.txt" keeps its foreign extension and "x.ab" becomes "x.ab.tfn". In "dir.d/x"
    // the dot of the directory falls on that place, so nothing is added.
    void theExtensionRuleLooksOnlyAtTheFourthCharacterFromTheEnd()
    {
        const struct
        {
            const char* given;
            const char* used;
        } cases[] = {{"a", "a.tfn"},       {"abc", "abc.tfn"},     {"x.tfn", "x.tfn"}, {"x.ab", "x.ab.tfn"},
                     {"x.abcd", "x.abcd.tfn"}, {"x.txt", "x.txt"}, {".tfn", ".tfn"},   {"dir.d/x", "dir.d/x"}};
        for (const auto& c : cases)
            QCOMPARE(QtHistogram::withTransferFunctionExtension(QString::fromLatin1(c.given)),
                     QString::fromLatin1(c.used));
    }

    void anAppendedExtensionNeverOverwritesSilently()
    {
        RecordingFeedback feedback;
        QtHistogram h(nullptr, "histogram", 256.0f);
        QFile old(path(QStringLiteral("kept.tfn")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("precious");
        old.close();
        // "kept" turns into "kept.tfn", a name the user was never asked about. As that file
        // exists, the save must refuse, report it and return false.
        QVERIFY(!h.saveTransferFunctions(path(QStringLiteral("kept"))));
        QCOMPARE(feedback.messages.size(), std::size_t(1));
        QCOMPARE(feedback.messages[0].title, QStringLiteral("ERROR"));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("precious"));
        // Closed so that the same QFile can be opened again below and read from the start.
        old.close();
        // Chosen by its full name (the dialogue asked), it is replaced.
        QVERIFY(h.saveTransferFunctions(path(QStringLiteral("kept.tfn"))));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QVERIFY(old.readAll().startsWith("// Transfer Function File\n"));
    }

    void aFailedSaveShowsAnErrorBox()
    {
        RecordingFeedback feedback;
        QtHistogram h(nullptr, "histogram", 256.0f);
        // The directory is absent and the save does not create it, so it returns false and shows
        // one box.
        QVERIFY(!h.saveTransferFunctions(path(QStringLiteral("no/such/dir/x.tfn"))));
        QCOMPARE(feedback.messages.size(), std::size_t(1));
        QCOMPARE(feedback.messages[0].title, QStringLiteral("ERROR"));
        // A cancelled dialogue writes nothing and shows nothing.
        FileDialogue::install([](FileDialogue::Kind, QWidget*, const QString&, const QString&, const QString&) {
            return QString();
        });
        h.tfunc_save_slot();
        h.openTransferFunctions();
        // Still the one message from the failed save: an empty name from the hook ends both save
        // and open quietly.
        QCOMPARE(feedback.messages.size(), std::size_t(1));
    }

    void unreadableAndMalformedFilesLeaveEveryCurve()
    {
        // A null content means the file is not written, while "" writes an empty one. The last
        // case has a proper section name but a coordinate far beyond the range of a float.
        const struct
        {
            const char* name;
            const char* content; // null: no such file
        } cases[] = {{"missing.tfn", nullptr},
                     {"empty.tfn", ""},
                     {"other.tfn", "settings 1 2 3\nview_fps 1\n"},
                     {"huge.tfn", "TF_L_CONTROL_POINTS 1 1 2 "
                                  "99999999999999999999999999999999999999999999999999999999999999999999999999999999"
                                  "99999999999999999999999999999999999999999999999999999999999999999999999999999999"}};
        for (const auto& c : cases) {
            // New for each case, so the count of exactly one message belongs to that file alone.
            RecordingFeedback feedback;
            QtHistogram h(nullptr, "histogram", 256.0f);
            edit(h);
            const std::vector<Vector> before = controls(h, TF_GA);
            const QString name = path(QString::fromLatin1(c.name));
            if (c.content) {
                // The block closes the file, and so flushes it, before the widget reads it.
                QFile f(name);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(c.content);
            }
            h.loadTransferFunctions(name);
            // A load that fails halfway must not leave some curves replaced. GA stands for the
            // curves here, and the first brightness for the parameters.
            QVERIFY2(same(controls(h, TF_GA), before), c.name);
            QCOMPARE(h.brightness[0], 120);
            QCOMPARE(feedback.messages.size(), std::size_t(1));
            QCOMPARE(feedback.messages[0].title, QStringLiteral("ERROR"));
            QVERIFY(feedback.messages[0].informative.contains(QDir::toNativeSeparators(name)));
            // The curve still edits: its samples were kept too.
            QCOMPARE(h.curves[TF_GA - 1].spline.samples.size(), std::size_t(256));
        }
    }

    void curvesWithFewerThanThreePointsGetTheDefaultRamp()
    {
        RecordingFeedback feedback;
        QtHistogram h(nullptr, "histogram", 256.0f);
        edit(h);
        const QString name = path(QStringLiteral("partial.tfn"));
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // L has two points, R has three and the other modes have no section at all.
        f.write("TF_L_CONTROL_POINTS\n2\n0\t256\t0\n256\t0\t0\n\n"
                "TF_R_CONTROL_POINTS\n3\n0\t256\t0\n128\t0\t0\n256\t256\t0\n");
        f.close();
        h.loadTransferFunctions(name);
        // A missing or short section is not an error: the load goes through and shows no box.
        QVERIFY(feedback.messages.empty());
        const std::vector<Vector> ramp = {Vector(0, 256, 0), Vector(64, 192, 0), Vector(192, 64, 0), Vector(256, 0, 0)};
        QVERIFY(same(controls(h, TF_L), ramp));  // two points
        QVERIFY(same(controls(h, TF_BA), ramp)); // no section
        QCOMPARE(controls(h, TF_R).size(), std::size_t(3));
        // n is the index of the last control point, one less than their number.
        QCOMPARE(h.curves[TF_R - 1].spline.n, 2);
        // The tent's samples rise from the bottom edge towards the top.
        QCOMPARE(h.curves[TF_R - 1].spline.samples[0].y, 256.0f);
        // The middle control point pulls the curve up towards y = 0. The bound is loose, asking
        // only for a clear rise from 256.
        QVERIFY(h.curves[TF_R - 1].spline.samples[128].y < 200.0f);
        // 122 is what edit() gave index 2, 120 + 2. Only the curves fall back to a default.
        QCOMPARE(h.brightness[2], 122); // parameters absent from the file stay
    }
};

QTEST_MAIN(TransferFunctionFiles)
#include "tst_TransferFunctionFiles.moc"
