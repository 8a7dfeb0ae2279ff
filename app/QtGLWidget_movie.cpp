// The 3D view's movie slots: the schedules are MovieRecorder's; here the
// view stands in as their host (the renderer's state, the redraw, the
// frame grab, the progress dialogue, the slice views' images) and the frames
// go to a writer that encodes and writes them on worker threads while the
// next frame is rendered.
#include "QtGLWidget.h"

#include "Feedback.h"
#include "ModalDialogue.h"
#include "MovieFrameWriter.h"
#include "MovieRecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <memory>

namespace {

// Adapts the view to the interface the movie schedules call. Each slot below makes one on its
// stack, so the progress dialogue and the frame writer last for one movie. It keeps a reference to
// the view and owns neither the view nor the parent widget.
class ViewMovieHost : public MovieHost
{
public:
    ViewMovieHost(QtGLWidget& view, QWidget* parent) : view(view), parent(parent) {}

    void volumeSize(int& w, int& h, int& d, int& maxRes) override
    {
        const VolumeData& v = view.volumeData;
        w = v.width, h = v.height, d = v.depth, maxRes = v.maxRes;
    }

    void openProgress(int total) override
    {
        progress = Feedback::startProgress(QStringLiteral("Saving Movie Frames..."), total, 10, parent);
    }
    // Returns true once the user has cancelled, and false when no dialogue is open. The events
    // must be processed here, otherwise the click on Cancel would not arrive while the movie runs.
    // Other events get in as well, which is why QtMainWindow::busy() asks for running progress
    // dialogues.
    bool pump(int value) override
    {
        if (!progress)
            return false;
        progress->setValue(value);
        QCoreApplication::processEvents();
        return progress->wasCanceled();
    }
    void closeProgress() override
    {
        progress.reset();
        // Every movie ends here: a drag after it turns on from the last frame.
        view.renderer.takeRotationFromTransform();
    }

    void rotate(float ax, float ay, float az) override { view.renderer.setRotationKeepScale(ax, ay, az); }
    void setRotation(float ax, float ay, float az) override { view.renderer.setRotation(ax, ay, az); }
    // redraw_event draws the frame into the view's framebuffer before it
    // returns, so the grab that follows reads this frame.
    void redraw() override { view.redraw_event(); }

    bool saveFrame(const QString& file) override
    {
        // Without OpenGL an empty image goes to the writer, whose answer is returned like that for
        // a real frame.
        const QImage frame = view.glReady() ? view.calls().grabFrame() : QImage();
        return writer.write(frame, file);
    }
    QString finishFrames() override { return writer.finish(); }

    // Modes count from 1 and the renderer's arrays from 0, so mode 1 reads brightness[0]. A mode
    // of 0 would read before the array.
    int brightness(int mode) override { return view.renderer.brightness[mode - 1]; }
    int contrast(int mode) override { return view.renderer.contrast[mode - 1]; }
    void setBrightContrast(int mode, int b, int c) override
    {
        // The lambda captures the view's pointer and not this host, because runGL may keep the
        // work until OpenGL exists and the host lives only as long as the slot.
        QtGLWidget* v = &view;
        view.runGL([v, mode, b, c] { v->calls().setBrightContrast(mode, b, c); });
    }

    // Takes a copy of the five fields that setLook writes back. A field added to one must be added
    // to the other, or a saved look would not restore it.
    MovieLook look() override
    {
        const VolumeRenderer& r = view.renderer;
        MovieLook l;
        l.background = r.background;
        l.userBackground = r.userBackground;
        l.zoom = r.zoom;
        l.volumeVisible = r.volumeVisible;
        l.sectionMode = r.sectionMode;
        return l;
    }
    void setLook(const MovieLook& l) override
    {
        VolumeRenderer& r = view.renderer;
        r.background = l.background;
        r.userBackground = l.userBackground;
        r.zoom = l.zoom;
        r.volumeVisible = l.volumeVisible;
        r.sectionMode = l.sectionMode;
    }
    // Only stores the positions. Nothing is drawn until redraw() or redrawSlices() is called.
    void setSections(int x, int y, int z) override
    {
        view.renderer.sectionX = x;
        view.renderer.sectionY = y;
        view.renderer.sectionZ = z;
    }
    void fitViewport() override
    {
        VolumeRenderer& r = view.renderer;
        r.viewportWidth = view.width();
        r.viewportHeight = view.height();
        // The trackball keeps its own viewport size, which must change together with the
        // renderer's, or drags would be scaled for the old window.
        r.trackball.setViewportSize(float(view.width()), float(view.height()));
    }
    // Creates only the last level of the path, so the parent directory must exist. A directory
    // already there is left as it is.
    void makeDirectory(const QString& path) override { QDir().mkdir(path); }
    void redrawSlices() override { emit view.frames_redraw_signal(); }
    bool saveSection(const QString& file, int axis, int index) override
    {
        // The signal returns nothing, so the receiver reports through these two members. They are
        // reset before the emit so that the outcome of the previous image cannot count for this
        // one. Without an answer the value stays -1 and the call reports failure.
        view.sectionImageSaved = -1;
        view.sectionImageFailure.clear();
        emit view.save_sectionimage_signal(file, axis, index);
        return view.sectionImageSaved == 1;
    }

    PlaneWidgetInCube& clipPlanes() override { return view.renderer.clipPlanes; }
    // Copies the sixteen values out, so the caller's matrix stays put when the trackball turns.
    void viewTransform(float m[16]) override { std::copy(view.renderer.trackball.transform, view.renderer.trackball.transform + 16, m); }

    // Needs a list with at least one file, as first() is read without a test. Returns true only
    // for a click on Overwrite.
    bool confirmOverwrite(const QString& dir, const QStringList& existing) override
    {
        // The directory and the file name are put in by one call of arg. In two calls, a directory
        // name containing %3 would have been taken for the next placeholder.
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning..."),
                        QStringLiteral("%1 of the files this movie writes exist already in \"%2\" (the first: "
                                       "\"%3\").\nOverwrite them?")
                            .arg(existing.size())
                            .arg(QDir::toNativeSeparators(dir), QFileInfo(existing.first()).fileName()),
                        QMessageBox::NoButton, parent);
        QPushButton* overwrite = box.addButton(QStringLiteral("Overwrite"), QMessageBox::AcceptRole);
        QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        // Cancel is both the default and the escape button, so Enter, Escape and closing the box
        // keep the existing files.
        box.setDefaultButton(cancel);
        box.setEscapeButton(cancel);
        ModalDialogue::run(&box);
        return box.clickedButton() == overwrite;
    }
    void warning(const QString& title, const QString& text, const QString& informative) override
    {
        Feedback::showWarning(title, text, informative);
    }
    QString saveFailure() override
    {
        // saveSection empties the view's text before each image, so a text found here comes from
        // the last section tried. Otherwise the writer's details are used.
        return view.sectionImageFailure.isEmpty() ? writer.failureDetails() : view.sectionImageFailure;
    }

private:
    QtGLWidget& view;
    QWidget* parent;
    // Null before openProgress and after closeProgress, which pump() allows for.
    std::unique_ptr<Progress> progress;
    MovieFrameWriter writer;
};

MovieOptions options(int sampling, int preview, const QString& dn)
{
    MovieOptions o;
    o.sampling = sampling;
    o.preview = preview;
    o.dir = dn;
    return o;
}

} // namespace

void QtGLWidget::movie_orthosectmovie_slot(QWidget* parent, int sampling, int preview, QString dn)
{
    // The host ends with this block, so the schedule has to be finished when the call below
    // returns. The slot therefore occupies the GUI thread for the whole movie, and events are
    // handled only where the host pumps them or opens a dialogue.
    ViewMovieHost host(*this, parent);
    Movie::orthoSections(host, options(sampling, preview, dn));
}

void QtGLWidget::movie_rotmovie_slot(QWidget* parent, int sampling, int preview, QString dn, int x, int y, int z,
                                     float ang)
{
    ViewMovieHost host(*this, parent);
    Movie::rotation(host, options(sampling, preview, dn), x, y, z, ang);
}

void QtGLWidget::movie_crossfademovie_slot(QWidget* parent, int sampling, int preview, QString dn, int x, int y,
                                           int z, float ang, int ch1, int ch2, int ch3)
{
    ViewMovieHost host(*this, parent);
    Movie::crossFade(host, options(sampling, preview, dn), x, y, z, ang, ch1, ch2, ch3);
}

void QtGLWidget::movie_fademovie_slot(QWidget* parent, int sampling, int preview, QString dn, int x, int y, int z,
                                      float ang, int ch1, int ch2, int ch3)
{
    ViewMovieHost host(*this, parent);
    Movie::fade(host, options(sampling, preview, dn), x, y, z, ang, ch1, ch2, ch3);
}

void QtGLWidget::movie_clipmovie_slot(QWidget* parent, int sampling, int preview, QString dn, int x, int y, int z,
                                      float ang, int clipmode, int clipafterrot)
{
    ViewMovieHost host(*this, parent);
    Movie::clip(host, options(sampling, preview, dn), x, y, z, ang, clipmode, clipafterrot);
}
