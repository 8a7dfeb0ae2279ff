/*
 * Fills in the eye, target and up vectors; the other parameters keep the header's defaults.
 */
#include "Camera.h"

Camera::Camera() : eye(Vector::ZAxis), target(Vector::Origin), up(Vector::YAxis) {}

Camera::Camera(const Vector& eye_, const Vector& target_, const Vector& up_)
    : eye(eye_), target(target_), up(up_.normalized())
{
}
