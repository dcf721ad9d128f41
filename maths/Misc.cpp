// Small helpers: record constructors, the angle wrap, in-place rotation, the
// loaders' silent error entry points, the modal alert and the debug dumps.
#include "maths/Misc.h"

#include "maths/DiagnosticFile.h"
#include "platform/Alert.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace {
constexpr double kPi = 3.141592653589793;

// Beyond this many turns the wrap loop would be slow or, once hi is below the
// spacing of doubles, never end.
constexpr double kMaxLoopTurns = 1024.0;

void AppendDebugLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

void AppendDebugLine(const char* format, ...)
{
    const std::string path = DiagnosticFilePath("debug.txt");
    if (path.empty()) return;
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (file == nullptr) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(file, format, args);
    va_end(args);
    std::fclose(file);
}
}  // namespace

VECTOR3D MakePoint(float x, float y, float z) { return {x, y, z}; }

point2d Make2DPoint(float x, float y) { return {x, y}; }

COLOUR MakeColour(float r, float g, float b, float a) { return {r, g, b, a}; }

double clamp(double v, double lo, double hi)
{
    // an infinite or NaN angle has no place in the range: hand it back rather
    // than loop for ever
    if (!std::isfinite(v)) return v;
    if (std::fabs(v) > kMaxLoopTurns * std::fabs(hi)) v = std::fmod(v, hi);
    while (v < lo) v += hi;
    while (v >= hi) v -= hi;
    return v;
}

void Rotate(VECTOR3D* v, float ax, float ay, float az)
{
    if (ax == 0.0f && ay == 0.0f && az == 0.0f) return;
    const float rx = static_cast<float>(ax * kPi / 180.0);
    const float ry = static_cast<float>(ay * kPi / 180.0);
    const float rz = static_cast<float>(az * kPi / 180.0);
    if (ax != 0.0f) {
        const double c = std::cos(static_cast<double>(rx));
        const double s = std::sin(static_cast<double>(rx));
        const float y = static_cast<float>(c * v->y - s * v->z);
        const float z = static_cast<float>(s * v->y + c * v->z);
        v->y = y;
        v->z = z;
    }
    if (ay != 0.0f) {
        const double c = std::cos(static_cast<double>(ry));
        const double s = std::sin(static_cast<double>(ry));
        const float x = static_cast<float>(c * v->x + s * v->z);
        const float z = static_cast<float>(c * v->z - s * v->x);
        v->x = x;
        v->z = z;
    }
    if (az != 0.0f) {
        const double c = std::cos(static_cast<double>(rz));
        const double s = std::sin(static_cast<double>(rz));
        const float x = static_cast<float>(c * v->x - s * v->y);
        const float y = static_cast<float>(s * v->x + c * v->y);
        v->x = x;
        v->y = y;
    }
}

VECTOR3D CalculateNormal(VECTOR3D a, VECTOR3D b, VECTOR3D c)
{
    return VectorCrossProduct(SubtractVectors(a, b), SubtractVectors(b, c));
}

// A screen saver has nobody to read a loader's complaint: the loader's
// failure result is what counts.
void ERRORCLOSE(const char* message) {}

void ERRORBOX(const char* message) {}

void MessageBox(void* owner, const char* text, const char* title, int type) { ShowAlert(title, text); }

void CalcFrameRate(FrameRateMeter* meter, double now)
{
    if (now < 0.25) return;
    if (now > meter->lastcountTime + 0.25) {
        meter->frameRate = (meter->fCount - meter->lastcountFrame) / (now - meter->lastcountTime);
        meter->lastcountTime = now;
        meter->lastcountFrame = meter->fCount;
    }
}

void DEBUGp3d(VECTOR3D v) { AppendDebugLine("%f,%f,%f\n", v.x, v.y, v.z); }

void DEBUGstr(const char* s) { AppendDebugLine("%s\n", s); }

void DEBUG(double d) { AppendDebugLine("%f\n", d); }
