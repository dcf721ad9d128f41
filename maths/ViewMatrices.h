// The projection and viewing matrices the scene loads, made without OpenGL:
// each is, bit for bit, what the GLU call named beside it leaves on an
// identity matrix, so a frame drawn through these draws what GLU's did.
#pragma once

#include "maths/NiftyMaths.h"

// gluPerspective: a vertical field of view in degrees, the width over the
// height, and the near and far planes. Arguments GLU refuses (no depth, no
// field, no width) leave the identity, as GLU leaves the matrix unchanged.
MATRIX PerspectiveMatrix(double fovy, double aspect, double zNear, double zFar);
// gluLookAt: the eye, the point looked at and the up vector. An eye on the
// point looked at, or an up vector along the line of sight, gives the
// degenerate matrix GLU gives.
MATRIX LookAtMatrix(VECTOR3D eye, VECTOR3D centre, VECTOR3D up);
