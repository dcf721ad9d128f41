// Vectors, column-major 4x4 matrices and double quaternions, the maths every
// moving part of the scene is built on. Operands by value, results by value;
// angles in degrees except where a function says radians.
#pragma once

struct VECTOR3D {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    VECTOR3D& operator/=(float s);  // no test of s
    void Normalize();               // a zero vector is left as it is
};

struct point2d {
    float x = 0.0f;
    float y = 0.0f;
};

// m[4c + r] is row r of column c, exactly as glMultMatrixf takes it.
struct MATRIX {
    float m[16];

    MATRIX();  // identity
    void Zero();
    void Identity();
    void SetTranslation(VECTOR3D t);
};

struct QUAT {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 1.0;

    void Identity();
    bool IsEqualTo(QUAT q) const;
};

// Vectors: arithmetic in float, roots and trigonometry in double.
VECTOR3D AddVectors(VECTOR3D a, VECTOR3D b);
VECTOR3D SubtractVectors(VECTOR3D a, VECTOR3D b);
VECTOR3D MultiplyVectors(VECTOR3D a, VECTOR3D b);
VECTOR3D DivideVectors(VECTOR3D a, VECTOR3D b);
VECTOR3D ScaleVector(VECTOR3D v, double s);
double VectorDotProduct(VECTOR3D a, VECTOR3D b);
VECTOR3D VectorCrossProduct(VECTOR3D a, VECTOR3D b);
double VectorLength(VECTOR3D v);
double VectorLengthNOSQRT(VECTOR3D v);
bool CompareVectors(VECTOR3D a, VECTOR3D b);
bool VectorFinite(VECTOR3D v);  // no component infinite or NaN
VECTOR3D NormalizeVector(VECTOR3D v);
double DistanceBetweenVectors(VECTOR3D a, VECTOR3D b);  // squared: no square root
VECTOR3D AngleBetweenVectors(VECTOR3D a, VECTOR3D b);
MATRIX MatrixAngleBetweenVectors(VECTOR3D a, VECTOR3D b);

// Matrices: MultiplyMatrix(A, B) applies B first, then A.
MATRIX MultiplyMatrix(MATRIX a, MATRIX b);
MATRIX AddMatrix(MATRIX a, MATRIX b);
MATRIX SubtractMatrix(MATRIX a, MATRIX b);
MATRIX TransposeMatrix(MATRIX m);
VECTOR3D MatrixRotatePoint(MATRIX m, VECTOR3D p);
VECTOR3D MatrixInverseRotatePoint(MATRIX m, VECTOR3D p);
VECTOR3D MatrixTranslatePoint(MATRIX m, VECTOR3D p);
VECTOR3D MatrixInverseTranslatePoint(MATRIX m, VECTOR3D p);
VECTOR3D MatrixPointMultiply(MATRIX m, VECTOR3D p);
MATRIX MatrixFromAngle(VECTOR3D a);
VECTOR3D AngleFromMatrix(MATRIX m);
void SaveMatrix(MATRIX m);

// Quaternions, in double.
QUAT RotationToQuat(VECTOR3D a);
MATRIX QuatToRotationMatrix(QUAT q);
QUAT QuatSlerp(const QUAT* a, const QUAT* b, double t);
QUAT MultiplyQuats(QUAT a, QUAT b);
QUAT InverseQuat(QUAT q);
QUAT AxisAndAngleToQuat(VECTOR3D axis, double angle);  // radians
QUAT QuatFromMatrix(MATRIX m);
