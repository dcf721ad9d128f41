// The view matrices in GLU's arithmetic: gluPerspective works in double and
// hands its matrix to OpenGL, which narrows it to float; gluLookAt works in
// float after taking the eye-to-centre difference in double, and OpenGL then
// applies its translation in float. Each is then multiplied onto the identity
// as OpenGL multiplies matrices, term by term in the same order, so that even
// the sign of a zero comes out as OpenGL's.
#include "maths/ViewMatrices.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// a times b, column-major, each element summed in OpenGL's order
MATRIX MultiplyAsOpenGl(const MATRIX& a, const float b[16])
{
    MATRIX product;
    for (int r = 0; r < 4; ++r) {
        const float a0 = a.m[r], a1 = a.m[4 + r], a2 = a.m[8 + r], a3 = a.m[12 + r];
        for (int c = 0; c < 4; ++c)
            product.m[4 * c + r] = a0 * b[4 * c] + a1 * b[4 * c + 1] + a2 * b[4 * c + 2] + a3 * b[4 * c + 3];
    }
    return product;
}

// m times a translation by (x, y, z), as OpenGL's glTranslatef applies it
void TranslateAsOpenGl(MATRIX* m, float x, float y, float z)
{
    float* e = m->m;
    for (int r = 0; r < 4; ++r) e[12 + r] = e[r] * x + e[4 + r] * y + e[8 + r] * z + e[12 + r];
}

// in float, the length's square root taken in double, as GLU does; a zero
// vector stays as it is
void Normalise(float v[3])
{
    const float length = static_cast<float>(std::sqrt(static_cast<double>(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])));
    if (length == 0.0f) return;
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
}

void Cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

MATRIX PerspectiveMatrix(double fovy, double aspect, double zNear, double zFar)
{
    const double radians = fovy / 2 * kPi / 180;
    const double depth = zFar - zNear;
    const double sine = std::sin(radians);
    if (depth == 0 || sine == 0 || aspect == 0) return MATRIX();
    const double cotangent = std::cos(radians) / sine;
    float m[16] = {};
    m[0] = static_cast<float>(cotangent / aspect);
    m[5] = static_cast<float>(cotangent);
    m[10] = static_cast<float>(-(zFar + zNear) / depth);
    m[11] = -1.0f;
    m[14] = static_cast<float>(-2 * zNear * zFar / depth);
    return MultiplyAsOpenGl(MATRIX(), m);
}

MATRIX LookAtMatrix(VECTOR3D eye, VECTOR3D centre, VECTOR3D up)
{
    float forward[3] = {static_cast<float>(static_cast<double>(centre.x) - eye.x),
                        static_cast<float>(static_cast<double>(centre.y) - eye.y),
                        static_cast<float>(static_cast<double>(centre.z) - eye.z)};
    float upward[3] = {up.x, up.y, up.z};
    Normalise(forward);
    float side[3] = {};
    Cross(forward, upward, side);
    Normalise(side);
    Cross(side, forward, upward);  // up again, square to the other two
    MATRIX turn;
    turn.m[0] = side[0], turn.m[4] = side[1], turn.m[8] = side[2];
    turn.m[1] = upward[0], turn.m[5] = upward[1], turn.m[9] = upward[2];
    turn.m[2] = -forward[0], turn.m[6] = -forward[1], turn.m[10] = -forward[2];
    MATRIX view = MultiplyAsOpenGl(MATRIX(), turn.m);
    TranslateAsOpenGl(&view, -eye.x, -eye.y, -eye.z);
    return view;
}
