// Contact and evasion between cars: a corner of another car's footprint
// inside this car's footprint bounces both apart and sends this car into a
// skid; another car close ahead makes this car swerve and brake.
#include "data/Models.h"
#include "maths/Misc.h"
#include "world/Car.h"
#include "world/MainClass.h"

#include <cmath>
#include <cstdlib>

namespace {
bool StrictlyInside(const ONEMODEL& box, VECTOR3D p)
{
    return box.boxMax[0] > p.x && p.x > box.boxMin[0] && box.boxMax[2] > p.z && p.z > box.boxMin[2];
}
}  // namespace

bool ONECAR::CheckCollisions(MAINCLASS* world)
{
    waypoint = target;
    if (model == nullptr) return false;  // no footprint to hit or to be hit in

    const float s = world->carScale;
    const float length = model->boxMax[2] - model->boxMin[2];
    const VECTOR3D here = ScaleVector(position, s);

    for (int j = 0; j < world->numCars; ++j) {
        ONECAR& other = world->cars[j];
        if (&other == this || other.model == nullptr) continue;
        const VECTOR3D there = ScaleVector(other.position, s);
        // Squared distances throughout: the corner transforms only for cars
        // whose centres are within twice this car's length.
        const double d2 = DistanceBetweenVectors(here, there);

        if (d2 < 4.0 * length * length) {
            const ONEMODEL& box = *other.model;
            const VECTOR3D corners[4] = {
                MakePoint(box.boxMin[0], 0.0f, box.boxMin[2]), MakePoint(box.boxMax[0], 0.0f, box.boxMin[2]),
                MakePoint(box.boxMin[0], 0.0f, box.boxMax[2]), MakePoint(box.boxMax[0], 0.0f, box.boxMax[2])};
            for (const VECTOR3D& corner : corners) {
                const VECTOR3D offset =
                    SubtractVectors(AddVectors(MatrixRotatePoint(other.matrix, corner), there), here);
                const VECTOR3D p = MatrixInverseRotatePoint(matrix, offset);
                if (!StrictlyInside(*model, p)) continue;

                // Pushed apart by their centre offset in car units; both keep
                // three quarters of their speed.
                const VECTOR3D e = SubtractVectors(position, other.position);
                other.velocity = ScaleVector(SubtractVectors(other.velocity, e), 0.75);
                velocity = ScaleVector(AddVectors(velocity, e), 0.75);

                // The half that was struck spins away from the blow.
                const float v = static_cast<float>(VectorLength(other.localVelocity));
                if (p.z < 0.0f) {
                    rearSlipKick = p.x > 0.0f ? -v : v;
                    frontSlipKick = -0.5f * rearSlipKick;
                } else if (p.z > 0.0f) {
                    frontSlipKick = p.x > 0.0f ? -v : v;
                    rearSlipKick = -0.5f * frontSlipKick;
                }
                return true;
            }
        }

        // Evasion: the other car is ahead, near this car's line, and within the
        // distance this car covers in about sqrt(1.5 / s) seconds.
        if (VectorLengthNOSQRT(velocity) * 1.5 * s > d2) {
            const VECTOR3D ahead = MatrixInverseRotatePoint(matrix, SubtractVectors(there, here));
            if (ahead.z > 0.0f && std::fabs(ahead.x) < 3.0f * model->boxMax[0]) {
                VECTOR3D away = SubtractVectors(there, here);
                away.Normalize();
                target = SubtractVectors(position, ScaleVector(away, 60.0 * s));
                waypoint = target;
                targetTime = static_cast<float>((rand() % 50) / 10.0 + 1.0);
                brake = 0.85f * throttle;
                brakeTime = static_cast<float>((rand() % 100) / 100.0 + 0.25);
            }
        }
    }
    return false;
}
