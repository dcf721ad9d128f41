// Painters of Tarvo's own pictures: the banner and message strips with their
// text, the logo and the other decorations, the car shadow and the default
// ground picture. Each returns a canvas (row 0 at the top).
#pragma once

#include "tools/resgen/Canvas.h"
#include "tools/resgen/TextRaster.h"

#include <string>

// text: "Name|secondary words" (the part after '|' is optional, in a lighter face).
Canvas PaintBanner(const FontSet& fonts, const std::string& text, int width, int height);
// One line on a soft dark panel fitted to it; `commands` in the monospaced face.
Canvas PaintStrip(const FontSet& fonts, const std::string& text, int width, int height);
// text: "Name|subtitle": large name over a smaller subtitle.
Canvas PaintLogo(const FontSet& fonts, const std::string& text, int width, int height);
// A round badge with a letter or two in the middle.
Canvas PaintEmblem(const FontSet& fonts, const std::string& text, int width, int height);
// Black, with the shape in the alpha: a soft rounded rectangle, clear at the border.
Canvas PaintShadow(int width, int height);
// A chequered ribbon with soft ends.
Canvas PaintChequer(int width, int height);
// A calm picture of layered hills at dusk for the ground when there is no other.
Canvas PaintBackground(int width, int height);
