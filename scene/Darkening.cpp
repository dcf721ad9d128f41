// The message's partial darkening folded into the scene's own draws: a black
// quad of opacity a blended over the finished frame scales every pixel by
// 1 - a, and so does black fog of that constant factor applied to each draw
// of the scene, the blended ones included (a blend is linear in what lies
// beneath). The screen is then filled once less; the pixels differ from the
// quad's by rounding only, as the scaling happens before each draw's own
// rounding rather than once after the last. The ground, most of the screen,
// takes the factor in its vertex colour instead, which scales its texels the
// same way as the fog and costs the fill nothing; the skid marks are black
// and fog towards black leaves them as they are.
#include "scene/SSMain.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>

void SSMAIN::BeginDarkening(float alpha)
{
    darkening.folded = alpha > 0.0f && alpha < 1.0f;
    if (!darkening.folded) return;
    // the factor the blend would use: the quad's alpha as stored in eight bits
    const float kept = 1.0f - std::round(alpha * 255.0f) / 255.0f;
    darkening.kept = kept;
    const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, 0.0f);
    glFogf(GL_FOG_END, 1.0f);
    glFogfv(GL_FOG_COLOR, black);
    // every vertex takes the current fog coordinate: the factor is the same everywhere
    glFogi(GL_FOG_COORD_SRC, GL_FOG_COORD);
    glFogCoordf(1.0f - kept);
    glEnable(GL_FOG);
}

void SSMAIN::EndDarkening()
{
    darkening.kept = 1.0f;
    if (!darkening.folded) return;
    glDisable(GL_FOG);
    glFogi(GL_FOG_COORD_SRC, GL_FRAGMENT_DEPTH);
}
