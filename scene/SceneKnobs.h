// What a host may ask of a scene for measuring and checking its drawing,
// beside the user's settings: set once, before the scene's first frame, from
// --reference-draw, --message-alpha, --full-size-sky and --full-colour-sky
// (the benchmarks run with them too).
#pragma once

struct SceneKnobs {
    // Every layer drawn in full and in the plain way (sky under the whole
    // ground, the whole ground blended, the scene under an opaque message):
    // the picture the economical draws are checked against.
    bool referenceDraw = false;
    float heldMessageAlpha = -1.0f;  // >= 0: the message stays at this opacity
    // The sky's pictures at their own size whatever the view's: what the
    // pictures sized to a small view are checked against.
    bool fullSizeSky = false;
    // The sky's pictures at 8 bits a channel rather than packed into 16 bits a
    // texel: what the packed pictures are checked against.
    bool fullColourSky = false;
};
