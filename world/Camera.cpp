// The camera director: the overview from above the ground's centre, eased
// towards its targets and handed to gluLookAt once per frame.
#include "world/Camera.h"

#include <GL/gl.h>
#include <GL/glu.h>

CAMERA::CAMERA() = default;

void CAMERA::Move(MAINCLASS* world, double dt)
{
    const float t = static_cast<float>(dt);
    modeTime = static_cast<float>(modeTime - dt);

    // overview: the eye and the up vector sit on their targets once the snap time is over
    snapTime = static_cast<float>(snapTime - dt);
    if (snapTime < 0.0f) {
        eyePos = eyeTarget;
        upVector = upTarget;
    }

    rate = static_cast<float>(rate + (rateTarget - rate) * dt);
    eyePos.x += (eyeTarget.x - eyePos.x) * t * rate;
    eyePos.y += ((eyeTarget.y < 0.0f ? -eyeTarget.y : eyeTarget.y) - eyePos.y) * t * rate;
    eyePos.z += (eyeTarget.z - eyePos.z) * t * rate;
    lookPos.x += (lookTarget.x - lookPos.x) * t * rate;
    lookPos.y += (lookTarget.y - lookPos.y) * t * rate;
    lookPos.z += (lookTarget.z - lookPos.z) * t * rate;
    upVector.x += (upTarget.x - upVector.x) * t * rate;
    upVector.y += (upTarget.y - upVector.y) * t * rate;
    upVector.z += (upTarget.z - upVector.z) * t * rate;
    gluLookAt(eyePos.x, eyePos.y, eyePos.z, lookPos.x, lookPos.y, lookPos.z, upVector.x, upVector.y, upVector.z);
}
