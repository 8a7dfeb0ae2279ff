#pragma once
// One orthogonal slice view (XY, XZ or YZ) beside the 3D view: paints the
// window's current slice image scaled to the view, the lines of the two other
// slices, a border in its plane's colour and the marker of the last click; a
// left click picks a voxel and reports it with its colour.
//
// Image pixels: XY columns x and rows y, XZ columns x and rows z, YZ columns
// y and rows z, each increasing with the volume coordinate (the section
// textures use the same layout, s along the first axis and t the second).
#include <QLabel>
#include <QPixmap>

class QtGLObjectWindow;

class QtSliceFrame : public QLabel
{
    Q_OBJECT

public:
    QtSliceFrame(QtGLObjectWindow* parent, const char* name);

    int clicked;
    int axis; // 0 XY, 1 XZ, 2 YZ
    int sliceX, sliceY, sliceZ;
    int clickSliceX, clickSliceY, clickSliceZ;
    int clickX, clickY;
    QPixmap* framePixmap;

    // Colour of a plane: XY red, XZ light blue, YZ green.
    static QColor planeColour(int axis);

signals:
    void sliceframe_selected_signal(int);
    void sliceframe_pixel_signal(int, int, int, int, int, int, int, int, int, int);

public slots:
    void sliceframe_selected_slot(int);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QPixmap blackPixmap;
};
