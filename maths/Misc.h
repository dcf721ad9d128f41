// Small shared helpers: record constructors, the angle wrap, in-place rotation,
// the loaders' error entry points, the modal alert and a few diagnostics.
#pragma once

#include "maths/NiftyMaths.h"

#include <cstdint>

struct COLOUR {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

VECTOR3D MakePoint(float x, float y, float z);
point2d Make2DPoint(float x, float y);
COLOUR MakeColour(float r, float g, float b, float a);

// Wraps an angle into [lo, hi) by whole turns of hi; it never clamps.
double clamp(double v, double lo, double hi);

// Rotates v in place about x, then y, then z, by angles in degrees.
void Rotate(VECTOR3D* v, float ax, float ay, float az);
VECTOR3D CalculateNormal(VECTOR3D a, VECTOR3D b, VECTOR3D c);

// The loaders hand their message here and return their failure result;
// nothing is shown or logged.
void ERRORCLOSE(const char* message);
void ERRORBOX(const char* message);

// A modal alert with one "OK" button, through the platform's alert service.
// owner and type are ignored; text is shown literally.
void MessageBox(void* owner, const char* text, const char* title, int type);

// A frame-rate meter: each view keeps its own, so that each corner shows the
// rate of its own frames.
struct FrameRateMeter {
    uint32_t fCount = 0;         // frames counted
    double frameRate = 0.0;      // frames a second over the last quarter second or more
    double lastcountTime = 0.0;
    uint32_t lastcountFrame = 0;
};
// Measures again once a quarter second has passed since the last measure.
void CalcFrameRate(FrameRateMeter* meter, double now);

// Diagnostics: append one line each to the user's debug file.
void DEBUGp3d(VECTOR3D v);
void DEBUGstr(const char* s);
void DEBUG(double d);
