// Frame-rate corner with the view's own frame-rate meter and stb_easy_font's quads.
#include "host/FpsMeter.h"

#include <GL/gl.h>

#include <cstdio>

#define STB_EASY_FONT_IMPLEMENTATION
#include <stb/stb_easy_font.h>

void DrawFpsCorner(FrameRateMeter* meter, double now, double frameSeconds, int width, int height)
{
    // This frame is added before the rate is worked out, so that CalcFrameRate finds it in the
    // count.
    ++meter->fCount;
    CalcFrameRate(meter, now);

    static char text[64];
    // Both buffers are static and shared by every call, so calls must not overlap. snprintf cuts
    // the text to 63 characters, which the quads buffer has room for.
    static char quads[64 * 270];  // stb_easy_font needs about 270 bytes per character
    std::snprintf(text, sizeof text, "%.1f fps  %.1f ms", meter->frameRate, frameSeconds * 1000.0);
    const int count = stb_easy_font_print(0.0f, 0.0f, text, nullptr, quads, sizeof quads);

    // The attribute stack restores the matrix mode but not the matrices, hence the separate push
    // and pop for each. The vertex array is client state, outside this stack, and is turned off by
    // hand.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_TRANSFORM_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, width, height, 0.0, -1.0, 1.0);  // y down, as the font lays its quads out
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(8.0f, static_cast<float>(height) - 24.0f, 0.0f);
    glScalef(2.0f, 2.0f, 1.0f);
    glColor4f(1.0f, 1.0f, 0.4f, 1.0f);
    glEnableClientState(GL_VERTEX_ARRAY);
    // Each vertex takes 16 bytes, of which only x and y are read.
    glVertexPointer(2, GL_FLOAT, 16, quads);
    glDrawArrays(GL_QUADS, 0, count * 4);
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
}
