// The clip-plane services that the 3D view's input handlers call (picking is
// in QtGLWidget_measure.cpp). Until the clip-plane slots give it its
// behaviour, a plane drag only redraws.
#include "QtGLWidget.h"

void QtGLWidget::cutplane_interact(float) { redraw_event(); }
