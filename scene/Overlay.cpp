// The 2D overlay on top of the scene: a banner of two strips that slides in
// from the top or bottom edge for 20 s every 80 s, and a message that darkens
// the screen and fades a wide strip in and out on its own 80 s cycle.
#include "scene/SSMain.h"

#include "image/Texture.h"

#include <GL/gl.h>

#include <cstdlib>

namespace {

constexpr int kBannerTexture = 1;

// A textured quad in pixel units, origin at the bottom left.
void Strip(float x, float y, float w, float h)
{
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f), glVertex2f(x, y);
    glTexCoord2f(1.0f, 0.0f), glVertex2f(x + w, y);
    glTexCoord2f(1.0f, 1.0f), glVertex2f(x + w, y + h);
    glTexCoord2f(0.0f, 1.0f), glVertex2f(x, y + h);
    glEnd();
}

}  // namespace

void SSMAIN::DoOverlay()
{
    StepOverlay();
    DrawOverlay();
}

void SSMAIN::StepOverlay()
{
    const double dt = frameTime;

    // the timers count down in double, like the motion and the fade, and are
    // narrowed when stored
    bannerTimer = static_cast<float>(bannerTimer - dt);
    if (bannerTimer < 0.0f) {
        bannerTimer = 60.0f;
        if (!bannerShown) {
            // a new banner: its message strip first, then its side
            messageIndex = 4 + static_cast<uint32_t>(rand() % 4);
            bannerPos.x = (rand() % 2) != 0 ? static_cast<float>(width - 256) : 0.0f;
            bannerAtTop = !bannerAtTop;
            bannerPos.y = bannerAtTop ? static_cast<float>(height + 40) : -40.0f;
            bannerTimer = 20.0f;
        }
        bannerShown = !bannerShown;
    }

    float rest = 0.0f;
    if (bannerShown) rest = bannerAtTop ? static_cast<float>(height - 40) : 5.0f;
    else rest = bannerAtTop ? static_cast<float>(height + 40) : -40.0f;
    // the same fraction of the remaining distance per second, whatever the frame rate
    bannerPos.y = static_cast<float>(bannerPos.y + (rest - bannerPos.y) * dt);

    const MessageStep message = NextMessage(dt);
    messageTimer = message.timer;
    messageAlpha = message.alpha;
    plan.messageDrawn = message.drawn;
}

void SSMAIN::DrawOverlay()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glNormal3f(0.0f, 0.0f, 1.0f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);

    // an archive with fewer strips than these indices leaves them unbound (name 0)
    auto bind = [&](uint32_t index) {
        glBindTexture(GL_TEXTURE_2D, static_cast<int32_t>(index) < textureCount ? textures[index].texID : 0);
    };
    if (!darkening.covered) {  // else the opaque darkening below hides the strips
        bind(kBannerTexture);
        Strip(bannerPos.x, bannerPos.y, 256.0f, 32.0f);
        bind(messageIndex);
        Strip(static_cast<float>(width) * 0.5f - 256.0f, bannerPos.y, 512.0f, 32.0f);
    }
    glDisable(GL_BLEND);
    EndDarkening();  // the banner is under the darkening, the message over it

    // from here on a virtual canvas of 1024 x 768 whatever the screen's size
    glScalef(static_cast<float>(width) * (1.0f / 1024.0f), static_cast<float>(height) / 768.0f, 1.0f);

    if (plan.messageDrawn) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // An opaque darkening over the frame the scene cleared to opaque black
        // would change no pixel, and a partial one was applied by the scene's draws.
        if (!darkening.covered && !darkening.folded) {
            glColor4f(0.0f, 0.0f, 0.0f, messageAlpha);
            glDisable(GL_TEXTURE_2D);
            glBegin(GL_QUADS);
            glVertex2f(0.0f, 0.0f);
            glVertex2f(1024.0f, 0.0f);
            glVertex2f(1024.0f, 768.0f);
            glVertex2f(0.0f, 768.0f);
            glEnd();
            glEnable(GL_TEXTURE_2D);
        }
        glColor4f(1.0f, 1.0f, 1.0f, messageAlpha);
        bind(messageIndex);
        Strip(0.0f, 352.0f, 1024.0f, 64.0f);
        glDisable(GL_BLEND);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }

    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
}

SSMAIN::MessageStep SSMAIN::NextMessage(double dt) const
{
    MessageStep next;
    next.timer = static_cast<float>(messageTimer - dt);
    next.alpha = messageAlpha;
    next.drawn = true;
    if (next.timer < 0.0f) {
        if (next.alpha < 1.0f) next.alpha = static_cast<float>(next.alpha + 0.5 * dt);
        else next.alpha = 1.0f;
        if (next.timer < -20.0f) next.timer = 60.0f;
    } else if (next.alpha > 0.0f) {
        next.alpha = static_cast<float>(next.alpha - 0.5 * dt);
    } else {
        next.alpha = 0.0f;
        next.drawn = false;
    }
    if (knobs.heldMessageAlpha >= 0.0f) next.alpha = knobs.heldMessageAlpha;
    next.drawn = next.drawn && next.alpha > 0.0f;
    return next;
}
