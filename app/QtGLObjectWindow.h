#pragma once
// The central widget of the main window: the 3D view on the left and, in a
// column on the right, the YZ, XY and XZ slice views with their sliders and
// slice numbers and the cursor line; below, the information line and the
// logo. It keeps an RGBA copy of each current slice, shown by its slice view
// and uploaded as the section texture the renderer draws in the 3D view
// (XY 22, XZ 21, YZ 20), and saves PNG snapshots of the rendering and the
// slices. A slice copy is one pass over a slice plus a texture upload with
// its mipmaps.
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <vector>

class QLabel;
class QSlider;
class QtGLWidget;
class QtSliceFrame;

// Which image a snapshot saves.
enum SliceSaveMode {
    SAVE_NONE = 0,
    SAVE_RENDERING = 1,
    SAVE_XY = 2,
    SAVE_XZ = 3,
    SAVE_YZ = 4,
};

class QtGLObjectWindow : public QWidget
{
    Q_OBJECT

public:
    QtGLObjectWindow(QWidget* parent = nullptr, const char* name = nullptr);

    // Prepares the slice views for the current volume: new slice buffers,
    // the middle slices copied, the sliders set to the volume's size.
    void createSliceFrames();

    QtGLWidget* glWidget;
    QtSliceFrame *xyFrame, *xzFrame, *yzFrame;
    QSlider *zSlider, *ySlider, *xSlider;
    QLabel *xyNumberLabel, *xzNumberLabel, *yzNumberLabel;
    QLabel* cursorLabel;
    QLabel* infoLabel;
    std::vector<unsigned char> xyImage, xzImage, yzImage;
    QPixmap xyPixmap, xzPixmap, yzPixmap;
    int fullView;

signals:
    void histogram_signal(int*);

public slots:
    void makeXYPixmapEvent(int z);
    void makeXZPixmapEvent(int y);
    void makeYZPixmapEvent(int x);
    void frames_redraw_slot();
    void saveimageEvent(QString fn, int mode);
    void save_sectionimage_slot(QString fn, int axis, int index);

private:
    // Copy of slice `index` of plane 0 XY, 1 XZ, 2 YZ.
    void copySlice(int plane, int index);
    // Uploads the plane's buffer as its section texture (context current).
    void uploadSection(int plane);

    // The volume size the slice buffers were made for by createSliceFrames.
    int builtWidth = 0, builtHeight = 0, builtDepth = 0;
};
