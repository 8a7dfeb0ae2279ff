/*
 * Plays each movie as a loop that sets up the view through the host, pumps the progress and
 * records frames. The public functions pass that loop as a body to run(), which checks the
 * options, plays the body once against a dry-run host to list its files, asks about those that
 * exist and then plays it on the real host. Because the body can run twice, it keeps its state in
 * locals and reaches the view only through the host it is handed. Frames numbers the frames and
 * turns a failed save into a stop, after which the body does its clean-up.
 */
#include "MovieRecorder.h"

#include "PlaneWidgetInCube.h"
#include "TransferMode.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <functional>

MovieHost::~MovieHost() = default;

namespace Movie {

QString frameFile(const QString& dir, int number)
{
    return QDir(dir).filePath(QString::number(number) + QStringLiteral(".png"));
}

QString sectionFile(const QString& dir, const char* subdirectory, int number)
{
    return QDir(QDir(dir).filePath(QString::fromLatin1(subdirectory)))
        .filePath(QString::number(number) + QStringLiteral(".png"));
}

namespace {

// Frame numbers and the recording of one frame.
struct Frames
{
    Frames(MovieHost& host, const MovieOptions& options) : host(host), options(options) {}
    MovieHost& host;
    const MovieOptions& options;
    int number = kFirstFrame;
    QString failed; // a slice image that was not saved

    // Draws the frame and saves it unless previewing; false: stop the movie.
    bool record()
    {
        host.redraw();
        bool ok = true;
        if (!options.preview)
            ok = host.saveFrame(frameFile(options.dir, number));
        // Counts on in a preview and after a failed save too, so the number follows the frames
        // drawn, not the files written.
        ++number;
        return ok;
    }
    bool recordSection(const char* subdirectory, int sectionNumber, int axis, int index)
    {
        if (options.preview)
            return true;
        const QString file = sectionFile(options.dir, subdirectory, sectionNumber);
        if (host.saveSection(file, axis, index))
            return true;
        // Kept for run(), which names this slice image in its warning ahead of a frame reported by
        // finishFrames().
        failed = file;
        return false;
    }
};

// The orientation of a frame at angle a about the chosen axes; none chosen
// leaves the view as it is.
void rotationRule(MovieHost& host, int x, int y, int z, float a)
{
    if (x || y || z)
        host.rotate(x ? a : 0.0f, y ? a : 0.0f, z ? a : 0.0f);
}

// Stands in for the view while a movie is played through once to list the
// files it will write: it draws, asks and changes nothing.
class DryRunHost : public MovieHost
{
public:
    // Copies the planes, so the clip movie can drag them in the dry run without moving the user's.
    explicit DryRunHost(MovieHost& real) : real(real), planes(real.clipPlanes()) {}

    // Passes on the real size, because the number of files of a section or clip movie depends on
    // it.
    void volumeSize(int& w, int& h, int& d, int& maxRes) override { real.volumeSize(w, h, d, maxRes); }
    void openProgress(int) override {}
    // Never cancels, so the body runs to its end and lists the files of the whole movie.
    bool pump(int) override { return false; }
    void closeProgress() override {}
    void rotate(float, float, float) override {}
    void setRotation(float, float, float) override {}
    void redraw() override {}
    bool saveFrame(const QString& file) override
    {
        files << file;
        return true;
    }
    QString finishFrames() override { return QString(); }
    int brightness(int mode) override { return real.brightness(mode); }
    int contrast(int mode) override { return real.contrast(mode); }
    void setBrightContrast(int, int, int) override {}
    MovieLook look() override { return real.look(); }
    void setLook(const MovieLook&) override {}
    void setSections(int, int, int) override {}
    void fitViewport() override {}
    void makeDirectory(const QString&) override {}
    void redrawSlices() override {}
    bool saveSection(const QString& file, int, int) override
    {
        files << file;
        return true;
    }
    PlaneWidgetInCube& clipPlanes() override { return planes; }
    void viewTransform(float m[16]) override { real.viewTransform(m); }
    bool confirmOverwrite(const QString&, const QStringList&) override { return true; }
    void warning(const QString&, const QString&, const QString&) override {}

    QStringList files;

private:
    MovieHost& real;
    PlaneWidgetInCube planes;
};

using Body = std::function<void(MovieHost&, Frames&)>;

// What every movie does around its own frames.
void run(MovieHost& host, const MovieOptions& o, const Body& body)
{
    if (o.sampling < 1) {
        // A step of 0 would never reach the end of a sweep.
        std::printf("ERROR: movie frame step %d, it must be 1 or more; no frames recorded [Movie, "
                    "MovieRecorder.cpp]\n",
                    o.sampling);
        std::fflush(stdout);
        return;
    }
    if (!o.preview) {
        const QFileInfo info(o.dir);
        // The empty path needs its own test: QDir takes it for the current directory, and the
        // frames would land there.
        if (o.dir.isEmpty() || !info.isDir() || !info.isWritable()) {
            host.warning(QStringLiteral("Warning..."),
                         QStringLiteral("The output directory \"%1\" does not exist or cannot be written to.\n")
                             .arg(o.dir),
                         QString());
            return;
        }
        DryRunHost dry(host);
        // The dry run has its own Frames, so the numbers of the real run start again at
        // kFirstFrame and match the names just listed.
        Frames dryFrames(dry, o);
        body(dry, dryFrames);
        QStringList existing;
        for (const QString& f : dry.files)
            if (QFileInfo::exists(f))
                existing << f;
        if (!existing.isEmpty() && !host.confirmOverwrite(o.dir, existing))
            return;
    }
    Frames frames(host, o);
    body(host, frames);
    // Frames may still be saving when the body ends, so a failure among the last ones shows only
    // here. A cancelled movie passes through here as well.
    const QString unsaved = host.finishFrames();
    const QString failed = frames.failed.isEmpty() ? unsaved : frames.failed;
    if (!failed.isEmpty())
        host.warning(QStringLiteral("Warning..."),
                     QStringLiteral("The movie frame \"%1\" could not be saved; the movie was stopped.\n")
                         .arg(QDir::toNativeSeparators(failed)),
                     host.saveFailure());
}

void channelContrasts(MovieHost& host, int saved[3])
{
    // Relies on the transfer modes of the three channels following each other from TF_RA.
    for (int k = 0; k < 3; ++k)
        saved[k] = host.contrast(TF_RA + k);
}

void setContrast(MovieHost& host, int channel, int contrast)
{
    // The host sets both values together, so the current brightness is read and handed back
    // unchanged.
    host.setBrightContrast(TF_RA + channel, host.brightness(TF_RA + channel), contrast);
}

void restoreContrasts(MovieHost& host, const int saved[3])
{
    for (int k = 0; k < 3; ++k)
        setContrast(host, k, saved[k]);
}

} // namespace

void rotation(MovieHost& host, const MovieOptions& o, int x, int y, int z, float ang)
{
    run(host, o, [&](MovieHost& h, Frames& frames) {
        h.openProgress(std::max(0, int(ang)));
        // The angle is computed from k each time, so no rounding error builds up. With ang 45 and
        // a step of 8 the frames are at 0, 8, 16, 24, 32 and 40; 45 itself gets none. A negative
        // ang gives no frame at all.
        for (int k = 0;; ++k) {
            const float a = float(k * o.sampling);
            if (!(a <= ang))
                break;
            rotationRule(h, x, y, z, a);
            // The pump comes first, so a cancel at this angle leaves its frame undrawn and
            // unsaved.
            if (h.pump(int(a)) || !frames.record()) {
                h.rotate(0.0f, 0.0f, 0.0f);
                h.redraw();
                break;
            }
        }
        h.closeProgress();
        h.redraw();
    });
}

void fade(MovieHost& host, const MovieOptions& o, int x, int y, int z, float ang, int ch1, int ch2, int ch3)
{
    // Printed outside the body, which would print it twice when the movie writes files.
    std::printf("%d %d %d\n", ch1, ch2, ch3);
    std::fflush(stdout);
    // A channel fades when its argument is 0; with another value its contrast stays as it is.
    const bool fading[3] = {ch1 == 0, ch2 == 0, ch3 == 0};
    run(host, o, [&](MovieHost& h, Frames& frames) {
        int saved[3];
        channelContrasts(h, saved);
        h.openProgress(std::max(0, int(ang)));
        const float third = ang / 3.0f;
        for (int k = 0;; ++k) {
            const float a = float(k * o.sampling);
            if (!(a <= ang))
                break;
            // Out over the first third, back over the last; the middle
            // third keeps the last contrast of the first.
            for (int c = 0; c < 3; ++c) {
                if (!fading[c])
                    continue;
                // With ang 90, a step of 8 and a saved contrast of 100, the contrast is 73 at
                // angle 8 and about 20 at 24. It keeps that value from 32 to 56, then restarts at
                // 13 at 64 and reaches 93 at 88. With ang 0 neither branch is taken, so there is
                // no division by a zero third.
                if (a < third)
                    setContrast(h, c, int(float(saved[c]) * (1.0f - a / third)));
                else if (a > 2.0f * third)
                    setContrast(h, c, int(float(saved[c]) * (a - 2.0f * third) / third));
            }
            rotationRule(h, x, y, z, a);
            if (h.pump(int(a)) || !frames.record()) {
                h.rotate(0.0f, 0.0f, 0.0f);
                restoreContrasts(h, saved);
                h.redraw();
                break;
            }
        }
        // Needed after a full run too: the last frame can fall short of ang and leave a contrast
        // below the saved one, such as 93 of 100 in the example above.
        restoreContrasts(h, saved);
        h.redraw();
        h.closeProgress();
        h.redraw();
    });
}

void crossFade(MovieHost& host, const MovieOptions& o, int x, int y, int z, float ang, int ch1, int ch2, int ch3)
{
    std::printf("%d %d %d\n", ch1, ch2, ch3);
    std::fflush(stdout);
    run(host, o, [&](MovieHost& h, Frames& frames) {
        h.openProgress(std::max(0, int(ang)));
        // The value 3 stands for no channel and is left out of the count. Other numbers outside 0
        // to 2 are counted, but valid() keeps them from being used as an index.
        const int chosen[3] = {ch1, ch2, ch3};
        int n = 0;
        for (int c : chosen)
            if (c != 3)
                ++n;
        // One channel has no second to hand over to: no transition length.
        if (n < 2) {
            h.closeProgress();
            h.redraw();
            return;
        }
        float span = ang;
        bool turning = true;
        // Without an angle the view stands still, and the fades get a schedule of 200 steps of
        // their own instead. With three channels each transition is then 100 long.
        if (span == 0.0f) {
            span = 200.0f;
            turning = false;
        }
        const float length = span / float(n - 1);
        int saved[3];
        channelContrasts(h, saved);
        // All three channels go to 0, also those not chosen, so each one stays there until a
        // transition fades it in. The saved values must be read before this.
        for (int k = 0; k < 3; ++k)
            setContrast(h, k, 0);
        h.redraw();

        auto valid = [](int c) { return c >= 0 && c <= 2; };
        // One frame of a transition: `out` fades out, `in` fades in.
        auto frame = [&](int out, int in, float at, float t) {
            // The two contrasts change in opposite directions. At t = 0.25, saved values of 80 for
            // out and 40 for in give 60 and 10.
            if (valid(out))
                setContrast(h, out, int((1.0f - t) * float(saved[out])));
            if (valid(in))
                setContrast(h, in, int(float(saved[in]) * t));
            if (turning)
                rotationRule(h, x, y, z, at);
            if (h.pump(int(at)) || !frames.record()) {
                h.rotate(0.0f, 0.0f, 0.0f);
                restoreContrasts(h, saved);
                h.redraw();
                return false;
            }
            return true;
        };
        bool going = true;
        // First transition, ch1 to ch2. With ang 90 and three channels length is 45, so a step of
        // 8 puts its frames at 0 to 40.
        for (int k = 0; going; ++k) {
            const float s = float(k * o.sampling);
            if (!(s <= length))
                break;
            going = frame(ch1, ch2, s, s / length);
        }
        // Second transition, ch2 to ch3. It starts at length, not at the next step of the first:
        // in the example its frames are at 45, 53 and so on to 85. A stop in the first transition
        // clears going and skips this loop.
        const int start = int(length);
        for (int k = 0; going; ++k) {
            const float v = float(start + k * o.sampling);
            if (!(v <= 2.0f * length))
                break;
            going = frame(ch2, ch3, v, (v - length) / length);
        }
        restoreContrasts(h, saved);
        h.redraw();
        h.closeProgress();
        h.redraw();
    });
}

void orthoSections(MovieHost& host, const MovieOptions& o)
{
    run(host, o, [&](MovieHost& h, Frames& frames) {
        int w, ht, d, maxRes;
        h.volumeSize(w, ht, d, maxRes);
        const int s = o.sampling;
        // Rounds up, to match the positions visited below: 100 voxels at a step of 8 give 13
        // images, at 0 to 96. The sum over the axes is the progress total.
        auto steps = [s](int n) { return n > 0 ? (n + s - 1) / s : 0; };

        const MovieLook saved = h.look();
        MovieLook look = saved;
        look.background = look.userBackground = QColor(0, 0, 0);
        look.zoom = -0.85f * float(maxRes) / 2.0f;
        h.setLook(look);
        h.openProgress(steps(w) + steps(ht) + steps(d));
        h.fitViewport();
        if (!o.preview)
            for (const char* sub : {"XSections", "YSections", "ZSections"})
                h.makeDirectory(QDir(o.dir).filePath(QString::fromLatin1(sub)));
        h.setRotation(0.0f, 0.0f, 0.0f);
        h.setSections(0, 0, 0);
        look.volumeVisible = 0;
        look.sectionMode = 2; // textured sections only
        h.setLook(look);
        h.redraw();

        struct Sweep
        {
            int size;
            const char* subdirectory;
            int first;
            float ax, az; // orientation before the sweep
        };
        // Across x the YZ images, across y the XZ ones, across z the XY ones.
        const Sweep sweeps[3] = {{w, "YSections", kFirstYZSection, 0.0f, 0.0f},
                                 {ht, "XSections", kFirstXZSection, 90.0f, 0.0f},
                                 {d, "ZSections", kFirstXYSection, 90.0f, 90.0f}};
        int made = 0;
        int position[3] = {0, 0, 0};
        bool going = true;
        for (int axis = 0; axis < 3 && going; ++axis) {
            const Sweep& sweep = sweeps[axis];
            // The first sweep uses the orientation and sections set above. The later ones must
            // clear the position the previous sweep left behind, or two planes would be off zero
            // at once.
            if (axis > 0) {
                position[0] = position[1] = position[2] = 0;
                h.setSections(0, 0, 0);
                h.rotate(sweep.ax, 0.0f, sweep.az);
                h.redraw();
            }
            int k = 0;
            // p counts voxels and k images, so the file numbers have no gaps: at a step of 8, x
            // positions 0, 8 and 16 become 200000, 200001 and 200002.
            for (int p = 0; p < sweep.size; p += s, ++k) {
                h.redrawSlices();
                // The slice views put their own positions back into the
                // sections when they redraw: the sweep's go in after them.
                position[axis] = p;
                h.setSections(position[0], position[1], position[2]);
                h.redraw();
                // Clearing going ends the outer loop as well, so a failed image or a cancel skips
                // the remaining axes but still reaches the clean-up below.
                if (!frames.recordSection(sweep.subdirectory, sweep.first + k, axis, p)) {
                    going = false;
                    break;
                }
                position[axis] += s;
                if (h.pump(++made)) {
                    going = false;
                    break;
                }
            }
        }
        h.setSections(position[0], position[1], position[2]);
        // Background and zoom return to the user's values, while the volume is switched on and the
        // section mode set to 0 whatever they were before.
        look = saved;
        look.volumeVisible = 1;
        look.sectionMode = 0;
        h.setLook(look);
        h.redraw();
        h.closeProgress();
    });
}

void clip(MovieHost& host, const MovieOptions& o, int x, int y, int z, float ang, int clipmode, int clipafterrot)
{
    if (clipmode < 0 || clipmode > 3) {
        std::printf("ERROR: clip movie mode %d is not 0 to 3; no frames recorded [Movie, MovieRecorder.cpp]\n",
                    clipmode);
        std::fflush(stdout);
        return;
    }
    run(host, o, [&](MovieHost& h, Frames& frames) {
        int w, ht, d, maxRes;
        h.volumeSize(w, ht, d, maxRes);
        const int s = o.sampling;
        // Chooses the plane to drag and the depth u of its sweep. Mode 3 keeps the defaults, plane
        // 1 across d. Mode 0 also drags plane 1, but over one and a half times the largest
        // dimension: 768 for a volume of 512 x 512 x 100.
        int plane = 1, u = d;
        if (clipmode == 2)
            plane = 5, u = ht;
        else if (clipmode == 1)
            plane = 3, u = w;
        else if (clipmode == 0)
            u = std::max({int(1.5f * float(d)), int(1.5f * float(ht)), int(1.5f * float(w))});
        // No depth to sweep (and no turn per frame to divide out).
        if (u <= 0)
            return;

        // A reference, so the changes below act on the host's own planes; in the dry run these are
        // its copy.
        PlaneWidgetInCube& planes = h.clipPlanes();
        // The user's planes come back after the movie, also after a cancel.
        const PlaneWidgetInCube userPlanes = planes;
        planes.invert = 0;
        planes.hidden = 1;
        if (clipmode == 0) {
            float m[16];
            h.viewTransform(m);
            const float e = float(u) / 2.0f;
            // A square of side u at z = u / 2, carried through the view's transform, so that mode
            // 0 cuts relative to the current orientation. With u = 768 the corners start at plus
            // or minus 384.
            Vector c[4] = {Vector(-e, e, e), Vector(e, e, e), Vector(e, -e, e), Vector(-e, -e, e)};
            for (Vector& p : c)
                matrix4_transform_point(m, p);
            CutPlane facing(c[0], c[1], c[2], c[3], 1);
            for (int k = 0; k < 4; ++k)
                facing.baseCorners[k] = facing.corners[k] = c[k];
            facing.normal = Vector();
            facing.normal.planeNormal(c[0], c[1], c[3]);
            facing.update_equation();
            facing.update(Vector(0.0f, 0.0f, 0.0f));
            // Takes the slot of plane 1, the one mode 0 selects and drags below. The copy in
            // userPlanes brings the old plane back.
            if (planes.planes.size() > 1)
                planes.planes[1] = facing;
        }
        // Spreads ang over the way in and the way out. With ang 180, u 100 and s 10 there are 20
        // steps of 9 degrees.
        const float turn = ang == 0.0f ? 0.0f : (ang / float(u)) * 0.5f * float(s);
        const float extra = clipafterrot ? ang : 0.0f;
        // Each pass of the sweep includes its starting position, hence the 2 added: u 100 at a
        // step of 10 gives 11 frames in and 11 out, 22 in all.
        h.openProgress(int(2.0f * float(u) / float(s) + extra + 2.0f));

        // Once the planes are changed, the body must leave through finish or stop, or the user's
        // planes would stay lost. The planes go back before the redraw, so that it shows them. A
        // full run keeps its last orientation; only stop turns the view back to zero.
        auto finish = [&] {
            h.closeProgress();
            planes = userPlanes;
            h.redraw();
        };
        auto stop = [&] {
            h.rotate(0.0f, 0.0f, 0.0f);
            finish();
        };

        // With clipafterrot 1 the whole turn is recorded first, with the planes not yet dragged,
        // and the sweep then runs at the last angle. With 0 the turn happens during the sweep
        // instead.
        if (clipafterrot == 1 && ang >= 0.0f) {
            for (int k = 0;; ++k) {
                const float a = float(k * s);
                if (!(a <= ang))
                    break;
                rotationRule(h, x, y, z, a);
                if (h.pump(int(a)) || !frames.record()) {
                    stop();
                    return;
                }
            }
        }

        // Only the swept plane moves, whatever the user had selected.
        for (int i = 0; i < 6; ++i)
            planes.selected[i] = -1;
        planes.toggle_select(plane);
        Vector point(0.0f, 0.0f, 0.0f, 0.0f);
        planes.begin_drag(point, 3);

        // The sweep's progress goes on from where the turn left it.
        int made = clipafterrot == 1 && ang >= 0.0f ? int(ang) : 0;
        float r = 0.0f;
        // Unlike in the turn above, the frame is recorded before the pump, so a cancel during the
        // sweep comes after the current frame has been handed over for saving.
        auto sweepFrame = [&](int q) {
            if (clipafterrot == 0)
                rotationRule(h, x, y, z, r);
            // The drag point is set to q itself, counted from the start of the drag at 0, not to
            // the change since the last frame.
            point.y = float(q);
            planes.drag(point);
            if (!frames.record())
                return false;
            if (h.pump(++made))
                return false;
            r += turn;
            return true;
        };
        for (int q = 0; q >= -u; q -= s)
            if (!sweepFrame(q)) {
                stop();
                return;
            }
        // Starts at -u even when the first pass stopped short of it: with u 105 and s 10 that pass
        // ends at -100, and this one runs from -105 to -5.
        for (int q = -u; q <= 0; q += s)
            if (!sweepFrame(q)) {
                stop();
                return;
            }
        finish();
    });
}

} // namespace Movie
