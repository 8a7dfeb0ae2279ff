// The movie schedules against a recording host: angles, contrasts, section
// positions, plane depths, progress and file names of each frame; the
// checks before a movie starts (step, directory, existing frames); cancel
// and save failures and what they put back.
#include "MovieRecorder.h"

#include "ConsoleCapture.h"
#include "PlaneWidgetInCube.h"
#include "TransferMode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

// Records what the movie schedules ask of their host and answers with values a test can set. Calls
// leave lines in a text trace, and a save also takes a snapshot of the angle, contrasts, sections
// and swept plane as they are at that moment. A test sets the sizes and a cancel or failure point,
// runs one Movie function to its end, then compares frames, pumps and trace with numbers worked
// out by hand. The counters are not reset between movies, so tests that compare several runs make
// a new host for each.
class FakeHost : public MovieHost
{
public:
    struct Frame
    {
        QString file;       // empty when previewing
        float angle[3];     // orientation when drawn
        int contrast[3];    // RA, GA, BA
        int sections[3];
        float planeDepth;   // of the swept plane, from where it started
        Vector planeNormal, planeCentre;
    };

    int w = 32, h = 32, d = 32, maxRes = 32;
    // Counts start at 0, so the default of -1 matches no pump, and likewise no save below.
    int cancelAtPump = -1; // the pump with this count (from 0) reports a cancel
    int failAtSave = -1;   // the save with this count (from 0) fails
    bool answer = true;    // to the overwrite question
    int sweptPlane = 1;

    std::vector<std::string> trace;
    // Filled by record() alone, which only the two save methods call, so a preview leaves it
    // empty.
    std::vector<Frame> frames;     // every frame drawn after a rotate/pump step
    std::vector<int> pumps;
    int progressTotal = -1;
    bool progressOpen = false;
    int progressOpened = 0;
    QStringList questions, warnings, details, madeDirectories, redrawnSlices;
    float angle[3] = {0, 0, 0};
    // Indexed by mode - 1. The last three entries belong to RA, GA and BA and differ from each
    // other, so a mixed-up channel shows in the expected numbers.
    int brightnessOf[8] = {100, 100, 100, 100, 100, 80, 90, 70};
    int contrastOf[8] = {100, 100, 100, 100, 100, 60, 120, 200};
    std::vector<std::vector<int>> contrastSets; // (mode, contrast) in order
    MovieLook current;
    int sections[3] = {5, 6, 7};
    PlaneWidgetInCube planes;
    // Where the swept plane stood before the movie, as the zero for planeDepth. startAt() sets it.
    Vector planeStart;
    float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int saves = 0;

    FakeHost()
    {
        current.background = QColor(10, 20, 30);
        current.userBackground = QColor(40, 50, 60);
        current.zoom = 3.5f;
        current.volumeVisible = 1;
        current.sectionMode = 1;
        // The box has the same size as the default w, h and d. A test that sweeps a plane through
        // a box of another size calls init_box() again.
        planes.init_box(32, 32, 32);
    }

    void volumeSize(int& W, int& H, int& D, int& M) override { W = w, H = h, D = d, M = maxRes; }
    void openProgress(int total) override
    {
        progressTotal = total;
        progressOpen = true;
        ++progressOpened;
        trace.push_back("open " + std::to_string(total));
    }
    bool pump(int value) override
    {
        trace.push_back("pump " + std::to_string(value));
        pumps.push_back(value);
        // The value was pushed just above, so size - 1 is this pump's own number: cancelAtPump = 5
        // cancels at the sixth pump.
        return int(pumps.size()) - 1 == cancelAtPump;
    }
    void closeProgress() override
    {
        progressOpen = false;
        trace.push_back("close");
    }
    void rotate(float ax, float ay, float az) override
    {
        angle[0] = ax, angle[1] = ay, angle[2] = az;
        // The trace cuts angles to whole degrees. Exact angles are in the frames.
        trace.push_back("rotate " + std::to_string(int(ax)) + " " + std::to_string(int(ay)) + " " +
                        std::to_string(int(az)));
    }
    void setRotation(float ax, float ay, float az) override
    {
        angle[0] = ax, angle[1] = ay, angle[2] = az;
        // Does not begin with "rotate", so turning the view back is not counted among the rotate
        // lines.
        trace.push_back("setRotation");
    }
    void redraw() override { trace.push_back("redraw"); }
    bool saveFrame(const QString& file) override
    {
        trace.push_back("save " + QFileInfo(file).fileName().toStdString());
        // Recorded before the result is decided, so the frame that fails is in the list too:
        // failAtSave = 3 leaves four frames.
        record(file);
        return saves++ != failAtSave;
    }
    QString finishFrames() override
    {
        trace.push_back("finish");
        // saves > failAtSave means the failing save has been reached. Each save records one frame,
        // so the same number finds its file. An empty string means that nothing failed.
        return failAtSave >= 0 && saves > failAtSave ? frames[failAtSave].file : QString();
    }
    int brightness(int mode) override { return brightnessOf[mode - 1]; }
    int contrast(int mode) override { return contrastOf[mode - 1]; }
    void setBrightContrast(int mode, int b, int c) override
    {
        EXPECT_EQ(b, brightnessOf[mode - 1]) << "brightness must stay";
        contrastOf[mode - 1] = c;
        contrastSets.push_back({mode, c});
    }
    MovieLook look() override { return current; }
    void setLook(const MovieLook& l) override { current = l; }
    void setSections(int x, int y, int z) override
    {
        sections[0] = x, sections[1] = y, sections[2] = z;
        trace.push_back("sections " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z));
    }
    void fitViewport() override { trace.push_back("fitViewport"); }
    void makeDirectory(const QString& path) override
    {
        madeDirectories << QFileInfo(path).fileName();
        // The folder is really made on disk, although the frames in it never are. mkdir() makes
        // one level only, so the parent must exist.
        QDir().mkdir(path);
    }
    // No sweep uses -9, so a schedule that set its positions before this call would leave -9 in
    // its frames.
    void redrawSlices() override
    {
        // The slice views write their own positions back.
        sections[0] = sections[1] = sections[2] = -9;
        trace.push_back("slices");
    }
    bool saveSection(const QString& file, int axis, int index) override
    {
        trace.push_back("section " + std::to_string(axis) + " " + std::to_string(index) + " " +
                        QFileInfo(file).fileName().toStdString());
        record(file);
        return saves++ != failAtSave;
    }
    PlaneWidgetInCube& clipPlanes() override { return planes; }
    void viewTransform(float m[16]) override { std::copy(transform, transform + 16, m); }
    bool confirmOverwrite(const QString&, const QStringList& existing) override
    {
        // Appends the file names one by one, so the size of questions is the number of files
        // named, not of times asked.
        questions << existing;
        return answer;
    }
    void warning(const QString& title, const QString& text, const QString& informative) override
    {
        warnings << title + "|" + text;
        details << informative;
    }
    QString saveFailure() override { return QStringLiteral("cause of the failure"); }

    QStringList fileNames() const
    {
        QStringList l;
        for (const Frame& f : frames)
            l << QFileInfo(f.file).fileName();
        return l;
    }

private:
    void record(const QString& file)
    {
        Frame f;
        f.file = file;
        for (int k = 0; k < 3; ++k) {
            f.angle[k] = angle[k];
            // Entries 5 to 7 are modes 6 to 8, because the arrays are indexed by mode - 1.
            f.contrast[k] = contrastOf[5 + k];
            f.sections[k] = sections[k];
        }
        // A distance has no sign, so a plane moving the wrong way gives the same depths. Rounding
        // lets the tests compare whole numbers.
        f.planeDepth = planes.planes.size() > 1 ? std::round((planes.planes[sweptPlane].centre - planeStart).length())
                                                : 0.0f;
        if (planes.planes.size() > 1)
            f.planeNormal = planes.planes[sweptPlane].normal, f.planeCentre = planes.planes[sweptPlane].centre;
        frames.push_back(f);
    }
};

class Movies : public ::testing::Test
{
protected:
    MovieOptions options(int step = 8, int preview = 0)
    {
        MovieOptions o;
        o.sampling = step;
        o.preview = preview;
        // A preview gets a text that names no directory, so a preview run also shows that it is
        // not held up by the directory check.
        o.dir = preview ? QStringLiteral("No Output Directory Selected!!!") : dir.path();
        return o;
    }
    // Counts how often a trace line occurs.
    int count(const std::string& line) const
    {
        int n = 0;
        for (const auto& t : host.trace)
            n += t == line;
        return n;
    }
    QTemporaryDir dir;
    FakeHost host;
};

QString numbered(int first, int n)
{
    QStringList l;
    // numbered(100000, 2) gives "100000.png 100001.png", the form in which fileNames() is joined.
    for (int k = 0; k < n; ++k)
        l << QString::number(first + k) + QStringLiteral(".png");
    return l.join(' ');
}

} // namespace

TEST_F(Movies, RotationOf360InStepsOf8WritesFortySixFramesFromZeroToThreeSixty)
{
    Movie::rotation(host, options(), 0, 1, 0, 360.0f);
    // 360 / 8 = 45 steps, and both ends are drawn, which makes 46 frames.
    ASSERT_EQ(host.frames.size(), 46u);
    EXPECT_EQ(host.fileNames().join(' '), numbered(100000, 46));
    for (int k = 0; k < 46; ++k) {
        EXPECT_EQ(host.frames[k].angle[1], float(8 * k));
        EXPECT_EQ(host.frames[k].angle[0], 0.0f);
        EXPECT_EQ(QFileInfo(host.frames[k].file).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    }
    // The progress runs in degrees, not frames. Opening it is trace[0], so the first frame's steps
    // begin at trace[1].
    EXPECT_EQ(host.progressTotal, 360);
    EXPECT_EQ(host.pumps.front(), 0);
    EXPECT_EQ(host.pumps.back(), 360);
    // Rotate, pump, then draw and save: a frame is whole or not there.
    EXPECT_EQ(host.trace[1], "rotate 0 0 0");
    EXPECT_EQ(host.trace[2], "pump 0");
    EXPECT_EQ(host.trace[3], "redraw");
    EXPECT_EQ(host.trace[4], "save 100000.png");
    EXPECT_FALSE(host.progressOpen);
    EXPECT_EQ(host.angle[1], 360.0f) << "a normal end stays at the last angle";
}

TEST_F(Movies, RotationFrameCountsAnglesAndAxes)
{
    struct Case
    {
        int x, y, z;
        float ang;
        int step;
        int frames;
        int rotates;
    };
    // For an angle of 0 or more the count is the whole part of angle / step, plus 1: 100 / 16
    // gives 6, so 7 frames from 0 to 96. An angle below the step leaves the frame at 0, and a
    // negative one gives none.
    const Case cases[] = {
        {0, 0, 0, 360.0f, 8, 46, 0}, // no axis: never turned
        {1, 0, 1, 100.0f, 16, 7, 7},
        {0, 1, 0, 0.0f, 8, 1, 1},
        {0, 1, 0, -10.0f, 8, 0, 0},
        {0, 1, 0, 7.0f, 8, 1, 1},
        {0, 1, 0, 8.0f, 8, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ang);
        FakeHost fresh;
        Movie::rotation(fresh, options(c.step), c.x, c.y, c.z, c.ang);
        EXPECT_EQ(int(fresh.frames.size()), c.frames);
        int rotates = 0;
        for (const auto& t : fresh.trace)
            rotates += t.rfind("rotate", 0) == 0;
        EXPECT_EQ(rotates, c.rotates);
        EXPECT_EQ(fresh.progressOpened, 1);
        EXPECT_FALSE(fresh.progressOpen) << "closed also when nothing was recorded";
    }
}

TEST_F(Movies, CancelAndAFailedSaveStopAtTheFrameAndTurnTheViewBack)
{
    // The pump comes before the save, so the cancel at pump 5 keeps frames 0 to 4 and the frame at
    // 40 degrees is not written.
    host.cancelAtPump = 5;
    Movie::rotation(host, options(), 0, 1, 0, 360.0f);
    EXPECT_EQ(host.fileNames().join(' '), numbered(100000, 5));
    EXPECT_EQ(host.angle[1], 0.0f);
    EXPECT_TRUE(host.warnings.isEmpty());

    FakeHost failing;
    failing.failAtSave = 3;
    Movie::rotation(failing, options(), 0, 1, 0, 360.0f);
    EXPECT_EQ(failing.frames.size(), 4u) << "nothing is recorded after the failed frame";
    EXPECT_EQ(failing.angle[1], 0.0f);
    // A cancel is the user's wish and gives no warning, while a failed save gives one that names
    // the file.
    ASSERT_EQ(failing.warnings.size(), 1);
    EXPECT_TRUE(failing.warnings[0].startsWith(QStringLiteral("Warning...|")));
    EXPECT_TRUE(failing.warnings[0].contains(QStringLiteral("100003.png")));
    EXPECT_EQ(failing.details, QStringList{QStringLiteral("cause of the failure")}); // the host's cause, below
}

TEST_F(Movies, PreviewRendersEveryFrameAndWritesNothing)
{
    Movie::rotation(host, options(8, 1), 0, 1, 0, 360.0f);
    EXPECT_EQ(host.saves, 0);
    // One redraw for each of the 46 frames and one more that belongs to no frame.
    EXPECT_EQ(count("redraw"), 46 + 1);
    EXPECT_EQ(host.pumps.size(), 46u);
    EXPECT_TRUE(host.warnings.isEmpty());
}

TEST_F(Movies, RefusedBeforeTheStart)
{
    EXPECT_NE(printedBy([&] { Movie::rotation(host, options(0), 0, 1, 0, 360.0f); }).find("ERROR: "),
              std::string::npos);
    EXPECT_EQ(host.progressOpened, 0) << "a step of 0 never ends";
    // A negative step, tried on another schedule, to show that the check is not in the rotation
    // alone.
    EXPECT_NE(printedBy([&] { Movie::orthoSections(host, options(-3)); }).find("ERROR: "), std::string::npos);
    EXPECT_EQ(host.progressOpened, 0);

    MovieOptions missing = options();
    missing.dir = QDir(dir.path()).filePath(QStringLiteral("not-there"));
    Movie::rotation(host, missing, 0, 1, 0, 360.0f);
    EXPECT_EQ(host.progressOpened, 0);
    // One warning in all, for the directory: the refused steps above went to the console and
    // raised none.
    ASSERT_EQ(host.warnings.size(), 1);
    EXPECT_TRUE(host.warnings[0].contains(QStringLiteral("not-there")));
}

TEST_F(Movies, ExistingFramesAreOverwrittenOnlyWhenTheUserSaysSo)
{
    // The movie would write 100000 to 100045, so 100007 is in its way and 100046 is the first
    // number past its end.
    QFile old(QDir(dir.path()).filePath(QStringLiteral("100007.png")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    QFile other(QDir(dir.path()).filePath(QStringLiteral("100046.png")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    host.answer = false;
    Movie::rotation(host, options(), 0, 1, 0, 360.0f);
    ASSERT_EQ(host.questions.size(), 1) << "100046 is beyond this movie and is not named";
    EXPECT_EQ(QFileInfo(host.questions[0]).fileName(), QStringLiteral("100007.png"));
    EXPECT_EQ(host.progressOpened, 0);
    EXPECT_EQ(host.saves, 0);
    EXPECT_TRUE(QFileInfo::exists(old.fileName())) << "nothing is deleted";

    // This host answers yes by default. The first run wrote and deleted nothing, so the same file
    // is asked about again.
    FakeHost yes;
    Movie::rotation(yes, options(), 0, 1, 0, 360.0f);
    EXPECT_EQ(yes.frames.size(), 46u);
    EXPECT_EQ(yes.questions.size(), 1);
}

TEST_F(Movies, FadeOutOverTheFirstThirdAndBackOverTheLast)
{
    // RA fades; GA and BA are left alone.
    Movie::fade(host, options(), 0, 1, 0, 1080.0f, 0, 1, 1);
    // 1080 / 8 = 135 steps, so 136 frames. The thirds are 360 degrees long.
    ASSERT_EQ(host.frames.size(), 136u);
    const int C = 60;
    // Angle to expected contrast. At 8 it is 60 * (1 - 8/360) = 58.7, cut to 58, and at 352 it is
    // 1.3, cut to 1. From 360 to 720 nothing is set, so that 1 stays. At 728 the way back gives 60
    // * 8/360, again 1, and at 1080 the full 60 is reached.
    std::map<int, int> expected = {
        {0, C}, {8, int(float(C) * (1.0f - 8.0f / 360.0f))}, {352, int(float(C) * (1.0f - 352.0f / 360.0f))},
        {360, int(float(C) * (1.0f - 352.0f / 360.0f))}, {720, int(float(C) * (1.0f - 352.0f / 360.0f))},
        {728, int(float(C) * 8.0f / 360.0f)}, {1080, C}};
    for (const auto& [a, c] : expected) {
        SCOPED_TRACE(a);
        // Frames lie 8 degrees apart, so the one for angle a has index a / 8.
        EXPECT_EQ(host.frames[a / 8].contrast[0], c);
        EXPECT_EQ(host.frames[a / 8].angle[1], float(a));
    }
    for (const auto& f : host.frames) {
        EXPECT_EQ(f.contrast[1], 120);
        EXPECT_EQ(f.contrast[2], 200);
    }
    EXPECT_EQ(host.contrastOf[5], 60);
    EXPECT_EQ(host.angle[1], 1080.0f);
}

TEST_F(Movies, FadeComparesTheThirdsStrictly)
{
    // 720 in steps of 240: frames at 0, 240 (= T), 480 (= 2T), 720.
    Movie::fade(host, options(16), 0, 0, 0, 720.0f, 1, 0, 1);
    // The last three entries are left out: they are the restore at the end, one for each channel.
    std::vector<std::vector<int>> sets(host.contrastSets.begin(), host.contrastSets.end() - 3);
    // Frames at 0..224 set GA; 240 to 480 set nothing; 496..720 set it again.
    int during = 0;
    for (const auto& s : sets) {
        EXPECT_EQ(s[0], TF_GA);
        ++during;
    }
    // 0 to 224 in steps of 16 is 15 frames, and so is 496 to 720.
    EXPECT_EQ(during, 15 + 15);
    // Frame 15 is at 15 * 16 = 240 and still has the contrast of 224. The exact result is 8, so
    // the float expression is kept instead of the number: a rounding error just below 8 would be
    // cut to 7.
    EXPECT_EQ(host.frames[15].contrast[1], int(120.0f * (1.0f - 224.0f / 240.0f))) << "240 is not below T";
    EXPECT_EQ(host.frames[30].contrast[1], int(120.0f * (1.0f - 224.0f / 240.0f))) << "480 is not above 2T";

    FakeHost none;
    Movie::fade(none, options(), 0, 1, 0, 360.0f, 1, 1, 1);
    // A 1 keeps a channel out of the fade, and here all three are kept out.
    EXPECT_EQ(none.contrastSets.size(), 3u) << "no channel fades: only the restore at the end";
    EXPECT_EQ(none.frames.size(), 46u);
}

TEST_F(Movies, CancellingAFadeInItsMiddleThirdRestoresTheContrasts)
{
    // Pump 60 is at 480 degrees, inside the middle third of 360 to 720. RA and GA are faded almost
    // to 0 there, so a missing restore could not go unnoticed.
    host.cancelAtPump = 60;
    Movie::fade(host, options(), 0, 1, 0, 1080.0f, 0, 0, 1);
    EXPECT_EQ(host.frames.size(), 60u);
    EXPECT_EQ(host.contrastOf[5], 60);
    EXPECT_EQ(host.contrastOf[6], 120);
    EXPECT_EQ(host.angle[1], 0.0f);
}

TEST_F(Movies, CrossFadeHandsTheChannelsOnInTwoTransitions)
{
    // 0, 1, 2 is the order of the channels: RA hands over to GA in the first half of the turn, GA
    // to BA in the second.
    Movie::crossFade(host, options(), 0, 1, 0, 360.0f, 0, 1, 2);
    // 0..180 and 180..360 in steps of 8: 23 frames each.
    ASSERT_EQ(host.frames.size(), 46u);
    const auto& first = host.frames[0];
    EXPECT_EQ(first.contrast[0], 60);
    EXPECT_EQ(first.contrast[1], 0);
    EXPECT_EQ(first.contrast[2], 0);
    // Frame 11 is 11 * 8 = 88 degrees into a transition of 180: RA is at 60 * (1 - 88/180) = 30.7,
    // cut to 30, and GA at 120 * 88/180 = 58.7, cut to 58.
    const auto& mid = host.frames[11]; // s = 88
    EXPECT_EQ(mid.contrast[0], int((1.0f - 88.0f / 180.0f) * 60.0f));
    EXPECT_EQ(mid.contrast[1], int(120.0f * (88.0f / 180.0f)));
    // The first transition ends at 176, and the second starts at exactly 180 instead of going on
    // to 184.
    const auto& second = host.frames[23]; // v = 180
    EXPECT_EQ(second.angle[1], 180.0f);
    EXPECT_EQ(second.contrast[1], 120);
    EXPECT_EQ(second.contrast[2], 0);
    // 180 + 22 * 8 = 356 is the last frame, so BA gets to 200 * 176/180 = 195.6, cut to 195, and
    // never to its full 200 before the restore.
    const auto& last = host.frames[45]; // v = 356
    EXPECT_EQ(last.contrast[2], int(200.0f * ((356.0f - 180.0f) / 180.0f)));
    EXPECT_EQ(host.progressTotal, 360);
    EXPECT_EQ(host.contrastOf[5], 60);
    EXPECT_EQ(host.contrastOf[6], 120);
    EXPECT_EQ(host.contrastOf[7], 200);
}

TEST_F(Movies, CrossFadeWithoutAngleOrWithFewChannels)
{
    Movie::crossFade(host, options(), 0, 1, 0, 0.0f, 0, 1, 2);
    // Without an angle each transition is 100 long: 0 to 96 in steps of 8 is 13 frames, twice.
    EXPECT_EQ(host.frames.size(), 26u) << "0..100 and 100..200";
    EXPECT_EQ(host.progressTotal, 0);
    for (const auto& t : host.trace)
        EXPECT_NE(t.rfind("rotate", 0), 0u) << "an angle of 0 does not turn";

    // 3 chooses no channel. With none or only one chosen there is no pair to fade between, so no
    // contrast is touched, yet the progress is still opened and closed.
    for (auto chosen : {std::vector<int>{3, 3, 3}, std::vector<int>{1, 3, 3}}) {
        FakeHost one;
        Movie::crossFade(one, options(), 0, 1, 0, 360.0f, chosen[0], chosen[1], chosen[2]);
        EXPECT_TRUE(one.frames.empty());
        EXPECT_TRUE(one.contrastSets.empty());
        EXPECT_EQ(one.progressOpened, 1);
        EXPECT_FALSE(one.progressOpen);
    }
}

TEST_F(Movies, OrthogonalSectionsSweepEachAxisIntoItsOwnFolder)
{
    host.w = 64, host.h = 64, host.d = 32, host.maxRes = 64;
    Movie::orthoSections(host, options());
    QStringList names;
    for (const auto& f : host.frames)
        names << QDir(dir.path()).relativeFilePath(f.file);
    QStringList expected;
    // The sweep along x (axis 0) comes first and goes into YSections with numbers from 200000. The
    // one along y goes into XSections from 100000.
    for (int k = 0; k < 8; ++k)
        expected << QStringLiteral("YSections/%1.png").arg(200000 + k);
    for (int k = 0; k < 8; ++k)
        expected << QStringLiteral("XSections/%1.png").arg(100000 + k);
    for (int k = 0; k < 4; ++k)
        expected << QStringLiteral("ZSections/%1.png").arg(300000 + k);
    EXPECT_EQ(names.join(' ').toStdString(), expected.join(' ').toStdString());
    // Here the progress counts frames: 64/8 + 64/8 + 32/8 = 20.
    EXPECT_EQ(host.progressTotal, 20);
    EXPECT_EQ(host.pumps.size(), 20u);
    EXPECT_EQ(host.pumps.back(), 20);
    EXPECT_EQ(host.madeDirectories.join(' '), QStringLiteral("XSections YSections ZSections"));
    // The sweep's positions go in after the slice views wrote theirs.
    EXPECT_EQ(host.frames[3].sections[0], 24);
    // Frame 3 belongs to the x sweep, so y is still 0. Frame 10 is the third of the y sweep, at 2
    // * 8 = 16, and frame 19 the fourth of the z sweep, at 3 * 8 = 24.
    EXPECT_EQ(host.frames[3].sections[1], 0);
    EXPECT_EQ(host.frames[10].sections[1], 16);
    EXPECT_EQ(host.frames[19].sections[2], 24);
    // 7 * 8 = 56 is the last position: a sweep stops below the size, so 64 is not drawn.
    EXPECT_NE(std::find(host.trace.begin(), host.trace.end(), "section 0 56 200007.png"), host.trace.end());
    EXPECT_NE(std::find(host.trace.begin(), host.trace.end(), "section 2 24 300003.png"), host.trace.end());
    // Look restored, volume shown, overlay off.
    EXPECT_EQ(host.current.background, QColor(10, 20, 30));
    EXPECT_EQ(host.current.userBackground, QColor(40, 50, 60));
    EXPECT_EQ(host.current.zoom, 3.5f);
    EXPECT_EQ(host.current.volumeVisible, 1);
    // The host starts with 1 here, so unlike the rest of the look this value is not put back but
    // switched off.
    EXPECT_EQ(host.current.sectionMode, 0);
    // The host started at 0, so the turn made for the sections stays after the movie.
    EXPECT_EQ(host.angle[0], 90.0f);
    EXPECT_EQ(host.angle[2], 90.0f);
}

TEST_F(Movies, OrthogonalSectionStepsPreviewAndCancel)
{
    host.w = 64, host.h = 20, host.d = 8;
    Movie::orthoSections(host, options(7));
    // Sizes that the step does not divide round up: x goes 0 to 63 in 10 positions, y has 0, 7 and
    // 14, and z has 0 and 7.
    EXPECT_EQ(host.progressTotal, 10 + 3 + 2);
    EXPECT_EQ(host.frames.size(), 15u);
    EXPECT_EQ(QFileInfo(host.frames[9].file).fileName(), QStringLiteral("200009.png")) << "x = 63";

    FakeHost preview;
    preview.w = 64, preview.h = 64, preview.d = 32;
    Movie::orthoSections(preview, options(8, 1));
    EXPECT_TRUE(preview.frames.empty());
    EXPECT_TRUE(preview.madeDirectories.isEmpty());
    EXPECT_EQ(preview.pumps.size(), 20u);
    // A preview still redraws the slices at each of its 20 positions. Only the folders and files
    // are left out.
    EXPECT_EQ(std::count(preview.trace.begin(), preview.trace.end(), "slices"), 20);

    FakeHost cancelled;
    cancelled.w = 64, cancelled.h = 64, cancelled.d = 32;
    cancelled.cancelAtPump = 9;
    Movie::orthoSections(cancelled, options());
    // The sections save first and pump afterwards, the other way round from a rotation, so the
    // cancel at pump 9 keeps ten frames and not nine.
    EXPECT_EQ(cancelled.frames.size(), 10u) << "saved before the pump";
    EXPECT_EQ(cancelled.current.sectionMode, 0);
    EXPECT_EQ(cancelled.current.zoom, 3.5f);
}

namespace {

// Depth of the swept plane per frame of a clip movie.
std::vector<int> depths(const FakeHost& host, std::size_t from = 0)
{
    std::vector<int> out;
    // from skips the frames of a turn that comes before the sweep.
    for (std::size_t k = from; k < host.frames.size(); ++k)
        out.push_back(int(host.frames[k].planeDepth));
    return out;
}

void startAt(FakeHost& host, int plane)
{
    host.sweptPlane = plane;
    // Takes the plane's present centre as depth 0, so it must come after init_box() and any drag,
    // and before the movie.
    host.planeStart = host.planes.planes[plane].centre;
}

} // namespace

TEST_F(Movies, ClipMovieSlidesThePlaneInAndBackOut)
{
    // The size and the plane box are changed together: the schedule asks for the one and moves
    // planes in the other.
    host.d = 96;
    host.planes.init_box(32, 32, 96);
    startAt(host, 1);
    Movie::clip(host, options(), 0, 0, 0, 0.0f, 3, 0);
    std::vector<int> expected;
    for (int q = 0; q <= 96; q += 8)
        expected.push_back(q);
    // The way out starts at 96 again, so the deepest position is drawn twice: 13 frames in and 13
    // out.
    for (int q = 96; q >= 0; q -= 8)
        expected.push_back(q);
    EXPECT_EQ(depths(host), expected);
    EXPECT_EQ(host.progressTotal, 26);
    EXPECT_EQ(host.fileNames().join(' '), numbered(100000, 26));

    FakeHost deep;
    deep.d = 100;
    deep.planes.init_box(32, 32, 100);
    startAt(deep, 1);
    Movie::clip(deep, options(), 0, 0, 0, 0.0f, 3, 0);
    const std::vector<int> got = depths(deep);
    ASSERT_EQ(got.size(), 26u);
    EXPECT_EQ(got[12], 96);
    // 100 is not a multiple of 8: the way in ends at 96, but the way out starts at the full 100
    // and goes down to 100 - 12 * 8 = 4.
    EXPECT_EQ(got[13], 100);
    EXPECT_EQ(got.back(), 4);
}

TEST_F(Movies, ClipMoviePlanesPerAxisAndTurnDuringTheSweep)
{
    struct Case
    {
        int mode, plane, frames;
    };
    // Mode 1 moves plane 3 through the width, mode 2 plane 5 through the height and mode 3 plane 1
    // through the depth. Each way has size / 8 + 1 frames, so 32, 16 and 8 give 5, 3 and 2.
    for (const Case& c : {Case{1, 3, 2 * 5}, Case{2, 5, 2 * 3}, Case{3, 1, 2 * 2}}) {
        SCOPED_TRACE(c.mode);
        FakeHost fresh;
        fresh.w = 32, fresh.h = 16, fresh.d = 8;
        fresh.planes.init_box(32, 16, 8);
        startAt(fresh, c.plane);
        Movie::clip(fresh, options(), 0, 1, 0, 90.0f, c.mode, 0);
        EXPECT_EQ(int(fresh.frames.size()), c.frames);
        EXPECT_GT(fresh.frames[1].planeDepth, 0.0f) << "the chosen plane moves";
        // r grows by (ang / u) * 0.5 * s per frame.
        const float u = float(c.mode == 1 ? 32 : (c.mode == 2 ? 16 : 8));
        // The half spreads the angle over the way in and the way out. For mode 1 the second frame
        // is at 90 / 32 * 0.5 * 8 = 11.25 degrees, for mode 3 at 45.
        EXPECT_FLOAT_EQ(fresh.frames[1].angle[1], 90.0f / u * 0.5f * 8.0f);
    }
}

TEST_F(Movies, ClipAfterRotationTurnsFirstThenSweepsWithTheViewFixed)
{
    host.d = 32;
    startAt(host, 1);
    Movie::clip(host, options(), 0, 1, 0, 360.0f, 3, 1);
    ASSERT_EQ(host.frames.size(), 46u + 10u);
    // 2 * 32 / 8 + 360 + 2 = 370: 360 for the degrees of the turn and one for each of the 10
    // frames of the sweep.
    EXPECT_EQ(host.progressTotal, int(2.0f * 32 / 8 + 360 + 2));
    for (std::size_t k = 46; k < host.frames.size(); ++k)
        EXPECT_EQ(host.frames[k].angle[1], 360.0f);
    EXPECT_EQ(depths(host, 46), (std::vector<int>{0, 8, 16, 24, 32, 32, 24, 16, 8, 0}));
    // The sweep goes on with the turn's numbering, so its first frame does not overwrite 100000.
    EXPECT_EQ(QFileInfo(host.frames[46].file).fileName(), QStringLiteral("100046.png"));
    // The progress never goes back: the sweep goes on from the turn's 360 to the total.
    ASSERT_EQ(host.pumps.size(), 46u + 10u);
    EXPECT_TRUE(std::is_sorted(host.pumps.begin(), host.pumps.end()));
    EXPECT_EQ(host.pumps[45], 360);
    EXPECT_EQ(host.pumps.back(), 370);
    EXPECT_LE(host.pumps.back(), host.progressTotal);
}

TEST_F(Movies, ClipMovieGivesTheUserTheirPlanesBackAfterTheEndOrACancel)
{
    // -1 lets the movie end, 3 cancels during the turn, and 50 cancels in the sweep, which follows
    // the turn's 46 pumps.
    for (int cancelAt : {-1, 3, 50}) {
        SCOPED_TRACE(cancelAt);
        FakeHost fresh;
        fresh.cancelAtPump = cancelAt;
        // The user's own arrangement: plane 2 slid in and selected, inverted.
        fresh.planes.toggle_select(2);
        fresh.planes.begin_drag(Vector(0.0f, 0.0f, 0.0f, 0.0f), 3);
        fresh.planes.drag(Vector(0.0f, -5.0f, 0.0f, 0.0f));
        fresh.planes.end_drag();
        fresh.planes.invert = 1;
        // Taken after the drag, so the test asks for the user's own position and not for the one
        // init_box() gave.
        const Vector before = fresh.planes.planes[2].centre;
        startAt(fresh, 1);
        Movie::clip(fresh, options(), 0, 1, 0, 360.0f, 3, 1);
        EXPECT_EQ(fresh.planes.planes[2].centre, before);
        EXPECT_EQ(fresh.planes.selected[2], 1);
        // -1 means not selected: the plane that the movie swept must not stay selected.
        EXPECT_EQ(fresh.planes.selected[1], -1);
        EXPECT_EQ(fresh.planes.invert, 1);
        EXPECT_EQ(fresh.planes.hidden, 0);
        EXPECT_FALSE(fresh.progressOpen);
        // Only a cancel turns the view back. After a normal end it stays at the last angle.
        if (cancelAt >= 0) {
            EXPECT_EQ(fresh.angle[1], 0.0f);
        }
    }
    // While the movie ran only the swept plane moved: the user's selected
    // plane 2 stayed where it was.
}

TEST_F(Movies, ViewAlignedClipPlaneFacesTheViewerAndAnEmptyVolumeGivesNoFrames)
{
    host.w = 10, host.h = 20, host.d = 30;
    // A view turned 90 degrees about y.
    float m[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    // Multiplying (0, 0, -1) with the matrix in groups of four gives the expected normal: the
    // first group, 0 0 -1, gives x = 1, and the third, 1 0 0, gives z = 0. This is the inverse of
    // the view's turn. The turn itself would give x = -1.
    std::copy(m, m + 16, host.transform);
    startAt(host, 1);
    Movie::clip(host, options(16), 0, 0, 0, 0.0f, 0, 0);
    // u = 45: frames at 0, 16, 32 in; 45, 29, 13 out.
    ASSERT_EQ(host.frames.size(), 6u);
    // (0, 0, -1) turned by the view: plane 1 now faces along +x.
    EXPECT_NEAR(host.frames[0].planeNormal.x, 1.0f, 1e-5f);
    EXPECT_NEAR(host.frames[0].planeNormal.z, 0.0f, 1e-5f);
    // The third frame is 2 * 16 = 32 deep, and all of that shows in x, so the plane slides along
    // its turned normal.
    EXPECT_NEAR(host.frames[2].planeCentre.x - host.frames[0].planeCentre.x, 32.0f, 1e-3f) << "slid along it";
    // A new host's plane 1 has not been turned by a movie, so it serves as the measure.
    EXPECT_EQ(host.planes.planes[1].normal, FakeHost().planes.planes[1].normal) << "plane 1 is given back";

    FakeHost empty;
    // With a depth of 0 the sweep in mode 3 has no length. It must end without a frame and leave
    // no plane hidden.
    empty.d = 0;
    Movie::clip(empty, options(), 0, 1, 0, 360.0f, 3, 0);
    EXPECT_TRUE(empty.frames.empty());
    EXPECT_EQ(empty.planes.hidden, 0);
}
