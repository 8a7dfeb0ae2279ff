// The picking and clip-plane services that the 3D view's input handlers call.
// The clip-plane and measuring features give them their behaviour; until then
// nothing is hit and a plane drag only redraws.
#include "QtGLWidget.h"

bool QtGLWidget::pick_selected_cutplane(int, int) { return false; }

bool QtGLWidget::pick_any_cutplane(int, int) { return false; }

void QtGLWidget::pick_measure_point(int, int, int) {}

void QtGLWidget::cutplane_interact(float) { redraw_event(); }
