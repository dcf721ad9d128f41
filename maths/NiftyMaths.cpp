// The vector, matrix and quaternion operations: float arithmetic, double roots
// and trigonometry narrowed to float when stored, double quaternions.
#include "maths/NiftyMaths.h"

#include "maths/DiagnosticFile.h"
#include "maths/Misc.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kDegPerRad = 57.29577951308232;

// The float is widened before multiplying, so the product and quotient keep double precision up to
// the sine or cosine that takes them.
double Radians(float degrees) { return static_cast<double>(degrees) * kPi / 180.0; }
}  // namespace

VECTOR3D& VECTOR3D::operator/=(float s)
{
    x /= s;
    y /= s;
    z /= s;
    return *this;
}

// The squares are summed in float, only the root is taken in double, and the result is narrowed
// again. A zero vector is left as it is, whereas NormalizeVector has no such test.
void VECTOR3D::Normalize()
{
    const float length = static_cast<float>(std::sqrt(static_cast<double>(x * x + y * y + z * z)));
    if (length == 0.0f) return;
    x /= length;
    y /= length;
    z /= length;
}

// A new matrix starts as the identity. MatrixFromAngle and QuatToRotationMatrix count on this:
// they write only the nine rotation elements and leave the translation and the bottom row to this
// constructor.
MATRIX::MATRIX() { Identity(); }

void MATRIX::Zero()
{
    for (float& e : m) e = 0.0f;
}

void MATRIX::Identity()
{
    Zero();
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// Elements are stored column by column, so the fourth column, m[12] to m[14], holds the
// translation. The rotation part is left alone.
void MATRIX::SetTranslation(VECTOR3D t)
{
    m[12] = t.x;
    m[13] = t.y;
    m[14] = t.z;
}

void QUAT::Identity() { *this = QUAT(); }

// Exact comparison of the components, with no tolerance: q and -q compare unequal although they
// turn a vector alike.
bool QUAT::IsEqualTo(QUAT q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }

VECTOR3D AddVectors(VECTOR3D a, VECTOR3D b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

VECTOR3D SubtractVectors(VECTOR3D a, VECTOR3D b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

VECTOR3D MultiplyVectors(VECTOR3D a, VECTOR3D b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

VECTOR3D DivideVectors(VECTOR3D a, VECTOR3D b) { return {a.x / b.x, a.y / b.y, a.z / b.z}; }

VECTOR3D ScaleVector(VECTOR3D v, double s)
{
    return {static_cast<float>(v.x * s), static_cast<float>(v.y * s), static_cast<float>(v.z * s)};
}

// Summed in float and widened only on return, so the double carries no more than float precision.
double VectorDotProduct(VECTOR3D a, VECTOR3D b)
{
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z;
    return dot;
}

// The order of the arguments sets the sign: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and swapped
// it gives (0, 0, -1).
VECTOR3D VectorCrossProduct(VECTOR3D a, VECTOR3D b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double VectorLength(VECTOR3D v)
{
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    return std::sqrt(static_cast<double>(squared));
}

// The sum is a float, so a component beyond about 1.8e19 makes the result infinite.
double VectorLengthNOSQRT(VECTOR3D v)
{
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    return squared;
}

bool VectorFinite(VECTOR3D v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool CompareVectors(VECTOR3D a, VECTOR3D b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// v must not be zero: the division by its length is unconditional, and 0 / 0 gives NaN in every
// component.
VECTOR3D NormalizeVector(VECTOR3D v)
{
    const double length = VectorLength(v);
    return {static_cast<float>(v.x / length), static_cast<float>(v.y / length),
            static_cast<float>(v.z / length)};
}

// The result is the squared distance, with no root taken: (0, 0, 0) and (3, 4, 0) give 25. A limit
// it is compared with has to be squared too.
double DistanceBetweenVectors(VECTOR3D a, VECTOR3D b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    const float squared = dx * dx + dy * dy + dz * dz;
    return squared;
}

// The turn that takes the z axis onto the direction from a to b, as a unit axis multiplied by the
// angle in degrees; the components are not three successive turns. From (0, 0, 0) to (10, 0, 0)
// the axis is (0, 1, 0) and the angle 90, which gives (0, 90, 0).
VECTOR3D AngleBetweenVectors(VECTOR3D a, VECTOR3D b)
{
    VECTOR3D d = SubtractVectors(b, a);
    // nudged off the z axis so that the turning axis below is never undefined
    if (std::fabs(d.x) < 1.0f) d.x = static_cast<float>(d.x + 0.1);
    // Equal points have no direction, so one is made up: with the nudge above, d becomes (0.1, 0,
    // 1), and the result is about 5.7 degrees about y rather than zero.
    if (CompareVectors(a, b)) d.z = static_cast<float>(d.z + 1.0);
    const double length = VectorLength(d);

    // up (0, 0, 1) cross d
    VECTOR3D axis = {-d.y, d.x, 0.0f};
    const double axisLength = VectorLength(axis);
    if (axisLength != 0.0) {
        axis = {static_cast<float>(axis.x / axisLength), static_cast<float>(axis.y / axisLength),
                static_cast<float>(axis.z / axisLength)};
    }
    const double angle = std::acos(d.z / length) * 180.0 / kPi;
    return {static_cast<float>(axis.x * angle), static_cast<float>(axis.y * angle),
            static_cast<float>(axis.z * angle)};
}

// A rotation whose third column is the unit direction from b to a, the reverse of the direction
// AngleBetweenVectors uses. Equal points fall back to f = (0, 0, 1), which yields the identity.
MATRIX MatrixAngleBetweenVectors(VECTOR3D a, VECTOR3D b)
{
    VECTOR3D f = SubtractVectors(a, b);
    if (f.x == 0.0f && f.y == 0.0f && f.z == 0.0f) f.z = 1.0f;
    f = NormalizeVector(f);
    // looking straight up or down: (0, 1, 0) would be parallel to f
    const VECTOR3D up = (f.x == 0.0f && f.z == 0.0f) ? VECTOR3D{-f.y, 0.0f, 0.0f} : VECTOR3D{0.0f, 1.0f, 0.0f};
    const VECTOR3D s = NormalizeVector(VectorCrossProduct(up, f));
    const VECTOR3D t = NormalizeVector(VectorCrossProduct(s, f));

    MATRIX out;
    out.Zero();
    out.m[0] = s.x;
    out.m[1] = s.y;
    out.m[2] = s.z;
    // t is s cross f, so its negative is f cross s. That sign makes the three columns a
    // right-handed set; with +t the matrix would mirror.
    out.m[4] = -t.x;
    out.m[5] = -t.y;
    out.m[6] = -t.z;
    out.m[8] = f.x;
    out.m[9] = f.y;
    out.m[10] = f.z;
    out.m[15] = 1.0f;
    return out;
}

// Element (r, c) is row r of a times column c of b, so the product applies b first and then a.
MATRIX MultiplyMatrix(MATRIX a, MATRIX b)
{
    MATRIX out;
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[4 * k + r] * b.m[4 * c + k];
            out.m[4 * c + r] = sum;
        }
    }
    return out;
}

// All 16 elements are added, the bottom row included: two identities give 2 at m[15], an element
// MatrixPointMultiply does not read.
MATRIX AddMatrix(MATRIX a, MATRIX b)
{
    MATRIX out;
    for (int i = 0; i < 16; ++i) out.m[i] = a.m[i] + b.m[i];
    return out;
}

MATRIX SubtractMatrix(MATRIX a, MATRIX b)
{
    MATRIX out;
    for (int i = 0; i < 16; ++i) out.m[i] = a.m[i] - b.m[i];
    return out;
}

MATRIX TransposeMatrix(MATRIX m)
{
    MATRIX out;
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) out.m[4 * c + r] = m.m[4 * r + c];
    }
    return out;
}

VECTOR3D MatrixRotatePoint(MATRIX m, VECTOR3D p)
{
    const float* e = m.m;
    return {e[0] * p.x + e[4] * p.y + e[8] * p.z, e[1] * p.x + e[5] * p.y + e[9] * p.z,
            e[2] * p.x + e[6] * p.y + e[10] * p.z};
}

// Multiplies by the transpose of the 3x3 part. This undoes MatrixRotatePoint only for a pure
// rotation; a matrix that scales by 2 would scale by 2 again.
VECTOR3D MatrixInverseRotatePoint(MATRIX m, VECTOR3D p)
{
    const float* e = m.m;
    return {e[0] * p.x + e[1] * p.y + e[2] * p.z, e[4] * p.x + e[5] * p.y + e[6] * p.z,
            e[8] * p.x + e[9] * p.y + e[10] * p.z};
}

VECTOR3D MatrixTranslatePoint(MATRIX m, VECTOR3D p) { return {p.x + m.m[12], p.y + m.m[13], p.z + m.m[14]}; }

VECTOR3D MatrixInverseTranslatePoint(MATRIX m, VECTOR3D p)
{
    return {p.x - m.m[12], p.y - m.m[13], p.z - m.m[14]};
}

// Rotation first, then translation. To undo it, call MatrixInverseTranslatePoint before
// MatrixInverseRotatePoint.
VECTOR3D MatrixPointMultiply(MATRIX m, VECTOR3D p) { return MatrixTranslatePoint(m, MatrixRotatePoint(m, p)); }

// Angles are in degrees, applied about x, then y, then z as in Rotate, but with x and z turning
// the other way: 90 about x takes (0, 1, 0) to (0, 0, -1) here and to (0, 0, 1) there.
MATRIX MatrixFromAngle(VECTOR3D a)
{
    const double cx = std::cos(Radians(a.x));
    const double sx = std::sin(Radians(a.x));
    const double cy = std::cos(Radians(a.y));
    const double sy = std::sin(Radians(a.y));
    const double cz = std::cos(Radians(a.z));
    const double sz = std::sin(Radians(a.z));

    // Rz(-az) Ry(ay) Rx(-ax): the x and z senses are the ones the car and
    // camera code were tuned with
    MATRIX out;
    out.m[0] = static_cast<float>(cy * cz);
    out.m[1] = static_cast<float>(-cy * sz);
    out.m[2] = static_cast<float>(-sy);
    out.m[4] = static_cast<float>(cx * sz - sx * sy * cz);
    out.m[5] = static_cast<float>(sx * sy * sz + cx * cz);
    out.m[6] = static_cast<float>(-sx * cy);
    out.m[8] = static_cast<float>(cx * sy * cz + sx * sz);
    out.m[9] = static_cast<float>(sx * cz - cx * sy * sz);
    out.m[10] = static_cast<float>(cx * cy);
    return out;
}

// Reads back the angles of MatrixFromAngle. The arcsine keeps y within 90 degrees of zero, so an
// equivalent triple may come back: (0, 120, 0) returns as (180, 60, 180).
VECTOR3D AngleFromMatrix(MATRIX m)
{
    const float ay = static_cast<float>(-std::asin(static_cast<double>(m.m[2])));
    const double cy = std::cos(static_cast<double>(ay));
    double ax = 0.0;
    double az = 0.0;
    // Below this cosine y is within about 0.3 degrees of straight up or down, and the divisions
    // would magnify rounding noise. In the other branch (30, 90, 50) comes back as (0, 90, 20).
    if (std::fabs(cy) > 0.005) {
        ax = std::atan2(-m.m[6] / cy, m.m[10] / cy) * kDegPerRad;
        az = std::atan2(-m.m[1] / cy, m.m[0] / cy) * kDegPerRad;
    } else {
        // gimbal lock: x and z turn about the same axis, so give it all to z
        az = std::atan2(static_cast<double>(m.m[4]), static_cast<double>(m.m[5])) * kDegPerRad;
    }
    // clamp wraps rather than limits, so -90 becomes 270.
    return {static_cast<float>(clamp(ax, 0.0, 360.0)), static_cast<float>(clamp(ay * kDegPerRad, 0.0, 360.0)),
            static_cast<float>(clamp(az, 0.0, 360.0))};
}

// Each printed line is one column of the matrix, so the translation appears in the fourth line.
// Matrices are appended one after another; when the file cannot be opened, nothing is written.
void SaveMatrix(MATRIX m)
{
    const std::string path = DiagnosticFilePath("test.txt");
    if (path.empty()) return;
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (file == nullptr) return;
    std::fprintf(file, "\n");
    for (int row = 0; row < 4; ++row) {
        for (int i = 0; i < 4; ++i) std::fprintf(file, "%4.5f ", m.m[4 * row + i]);
        std::fprintf(file, "\n");
    }
    std::fclose(file);
}

// Degrees about x, then y, then z, in the same senses as Rotate. The result therefore does not
// match MatrixFromAngle, whose x and z turns are reversed.
QUAT RotationToQuat(VECTOR3D a)
{
    const double hx = Radians(a.x) * 0.5;
    const double hy = Radians(a.y) * 0.5;
    const double hz = Radians(a.z) * 0.5;
    const double sx = std::sin(hx);
    const double cx = std::cos(hx);
    const double sy = std::sin(hy);
    const double cy = std::cos(hy);
    const double sz = std::sin(hz);
    const double cz = std::cos(hz);

    QUAT q;
    q.x = sx * cy * cz - cx * sy * sz;
    q.y = cx * sy * cz + sx * cy * sz;
    q.z = cx * cy * sz - sx * sy * cz;
    q.w = cx * cy * cz + sx * sy * sz;
    return q;
}

// q must have unit length: the diagonal terms are shortened on that assumption, and any other
// length distorts the matrix.
MATRIX QuatToRotationMatrix(QUAT q)
{
    MATRIX out;
    out.m[0] = static_cast<float>(1.0 - 2.0 * (q.y * q.y + q.z * q.z));
    out.m[1] = static_cast<float>(2.0 * (q.x * q.y + q.z * q.w));
    out.m[2] = static_cast<float>(2.0 * (q.x * q.z - q.y * q.w));
    out.m[4] = static_cast<float>(2.0 * (q.x * q.y - q.z * q.w));
    out.m[5] = static_cast<float>(1.0 - 2.0 * (q.x * q.x + q.z * q.z));
    out.m[6] = static_cast<float>(2.0 * (q.y * q.z + q.x * q.w));
    out.m[8] = static_cast<float>(2.0 * (q.x * q.z + q.y * q.w));
    out.m[9] = static_cast<float>(2.0 * (q.y * q.z - q.x * q.w));
    out.m[10] = static_cast<float>(1.0 - 2.0 * (q.x * q.x + q.y * q.y));
    return out;
}

// t = 0 gives a, and t = 1 gives b or its negative, which is the same rotation.
QUAT QuatSlerp(const QUAT* a, const QUAT* b, double t)
{
    QUAT to = *b;
    double cosom = a->x * to.x + a->y * to.y + a->z * to.z + a->w * to.w;
    if (cosom < 0.0) {
        // q and -q are the same rotation: take the shorter arc
        cosom = -cosom;
        to = {-to.x, -to.y, -to.z, -to.w};
    }
    double s0 = 1.0 - t;
    double s1 = t;
    // The linear weights stay when the quaternions are less than about 0.26 degrees apart. The
    // test also keeps a cosine that rounding has pushed above 1 away from acos, which would return
    // NaN.
    if (1.0 - cosom > 0.00001) {
        const double omega = std::acos(cosom);
        const double sinom = std::sin(omega);
        s0 = std::sin((1.0 - t) * omega) / sinom;
        s1 = std::sin(t * omega) / sinom;
    }
    // nearly equal: sin(omega) would vanish, so blend linearly
    QUAT out;
    out.x = s0 * a->x + s1 * to.x;
    out.y = s0 * a->y + s1 * to.y;
    out.z = s0 * a->z + s1 * to.z;
    out.w = s0 * a->w + s1 * to.w;
    return out;
}

// As with MultiplyMatrix, the product turns by b first and then by a.
QUAT MultiplyQuats(QUAT a, QUAT b)
{
    QUAT out;
    out.w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
    out.x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
    out.y = a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z;
    out.z = a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x;
    return out;
}

// Negating the vector part gives the inverse only for a unit quaternion.
QUAT InverseQuat(QUAT q) { return {-q.x, -q.y, -q.z, q.w}; }

// The angle is in radians, unlike the degrees of RotationToQuat, and the axis must have unit
// length for the result to have it.
QUAT AxisAndAngleToQuat(VECTOR3D axis, double angle)
{
    const double s = std::sin(angle * 0.5);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5)};
}

QUAT QuatFromMatrix(MATRIX m)
{
    const float* e = m.m;
    const float trace = e[0] + e[5] + e[10];
    QUAT out;
    // Here s is twice w, and 0.5 / s turns the differences of mirrored elements into x, y and z.
    // The identity has trace 3, so s = 2 and w = 1.
    if (trace > 0.0f) {
        double s = std::sqrt(trace + 1.0);
        out.w = s * 0.5;
        s = 0.5 / s;
        out.x = (e[6] - e[9]) * s;
        out.y = (e[8] - e[2]) * s;
        out.z = (e[1] - e[4]) * s;
        return out;
    }
    // build from the largest diagonal element, where the root is best conditioned
    int i = 0;
    // Element 5 * i is the i-th diagonal one. A half turn about y has the diagonal (-1, 1, -1): i
    // becomes 1, s is 2, and the result is y = 1 with the rest 0.
    if (e[5] > e[0]) i = 1;
    if (e[10] > e[5 * i]) i = 2;
    constexpr int kNext[3] = {1, 2, 0};
    const int j = kNext[i];
    const int k = kNext[j];
    double q[3] = {0.0, 0.0, 0.0};
    double s = std::sqrt((e[5 * i] - (e[5 * j] + e[5 * k])) + 1.0);
    q[i] = s * 0.5;
    if (s != 0.0) s = 0.5 / s;
    // j and k follow i cyclically, which keeps the sign of this difference right for whichever
    // axis was chosen.
    out.w = (e[4 * j + k] - e[4 * k + j]) * s;
    q[j] = (e[4 * i + j] + e[4 * j + i]) * s;
    q[k] = (e[4 * i + k] + e[4 * k + i]) * s;
    out.x = q[0];
    out.y = q[1];
    out.z = q[2];
    return out;
}
