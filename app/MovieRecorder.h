#pragma once
// The five movies of the 3D view as frame schedules over a small host
// interface: which orientation, contrasts, section positions and clip-plane
// drag each frame gets, when the progress is pumped, which file each frame
// goes to, and what is put back at the end or on a cancel. The view
// implements the host (QtGLWidget_movie.cpp); tests drive the schedules with
// a recording host, without OpenGL.
//
// Before a movie that writes anything starts: a frame step below 1 is
// refused with an "ERROR: " line, the output directory must exist and be
// writable, and when files the movie would write exist already the user is
// asked first (nothing is deleted either way). A frame that cannot be saved
// stops the movie as a cancel would, with a "Warning..." naming the file.
#include <QColor>
#include <QString>
#include <QStringList>

class PlaneWidgetInCube;

// What the section movie changes on the view and puts back.
struct MovieLook
{
    QColor background, userBackground;
    float zoom = 0.0f;
    int volumeVisible = 1;
    int sectionMode = 0;
};

class MovieHost
{
public:
    virtual ~MovieHost();

    // The volume's size in voxels and its largest dimension (maxRes).
    virtual void volumeSize(int& w, int& h, int& d, int& maxRes) = 0;

    // The movie's progress dialogue; pump sets the value, lets the events
    // through once and tells whether the user cancelled.
    virtual void openProgress(int total) = 0;
    virtual bool pump(int value) = 0;
    virtual void closeProgress() = 0;

    // Orientation by Euler angles in degrees, keeping the view's scale, or
    // replacing the whole view transform.
    virtual void rotate(float ax, float ay, float az) = 0;
    virtual void setRotation(float ax, float ay, float az) = 0;
    // Draws the view at once.
    virtual void redraw() = 0;

    // Saves the frame just drawn under file (may finish later); false once
    // a frame could not be saved.
    virtual bool saveFrame(const QString& file) = 0;
    // Waits for the frames still being saved: the first file that failed,
    // or empty text.
    virtual QString finishFrames() = 0;
    // Why the last frame or section image was not saved ("file: cause").
    virtual QString saveFailure() { return QString(); }

    // Alpha-curve brightness and contrast of a transfer mode.
    virtual int brightness(int mode) = 0;
    virtual int contrast(int mode) = 0;
    virtual void setBrightContrast(int mode, int brightness, int contrast) = 0;

    // Section movie: the look, the section positions, the viewport set to
    // the view's size, a sub-directory, the slice views rebuilt, one slice
    // image saved (false when it was not).
    virtual MovieLook look() = 0;
    virtual void setLook(const MovieLook& look) = 0;
    virtual void setSections(int x, int y, int z) = 0;
    virtual void fitViewport() = 0;
    virtual void makeDirectory(const QString& path) = 0;
    virtual void redrawSlices() = 0;
    virtual bool saveSection(const QString& file, int axis, int index) = 0;

    // Clip movie: the user's planes and the view trackball's 4x4 transform.
    virtual PlaneWidgetInCube& clipPlanes() = 0;
    virtual void viewTransform(float m[16]) = 0;

    // Asks whether files that exist already may be overwritten.
    virtual bool confirmOverwrite(const QString& dir, const QStringList& existing) = 0;
    // A modal warning box; informative text below the text when not empty.
    virtual void warning(const QString& title, const QString& text, const QString& informative) = 0;
};

// What every movie slot receives from the movie editor.
struct MovieOptions
{
    int sampling = 8;
    int preview = 0;
    QString dir;
};

namespace Movie {

// First numbers of the frame files.
constexpr int kFirstFrame = 100000;
constexpr int kFirstYZSection = 200000; // sweep across x, in "YSections"
constexpr int kFirstXZSection = 100000; // sweep across y, in "XSections"
constexpr int kFirstXYSection = 300000; // sweep across z, in "ZSections"

QString frameFile(const QString& dir, int number);
QString sectionFile(const QString& dir, const char* subdirectory, int number);

void rotation(MovieHost& host, const MovieOptions& o, int x, int y, int z, float ang);
void fade(MovieHost& host, const MovieOptions& o, int x, int y, int z, float ang, int ch1, int ch2, int ch3);
void crossFade(MovieHost& host, const MovieOptions& o, int x, int y, int z, float ang, int ch1, int ch2,
               int ch3);
void orthoSections(MovieHost& host, const MovieOptions& o);
void clip(MovieHost& host, const MovieOptions& o, int x, int y, int z, float ang, int clipmode,
          int clipafterrot);

} // namespace Movie
