// The slow SVG and the JPEG marker fixtures.
#include "support/HostilePictures.h"

namespace {

// The builders write small picture files whose declared work or size is far larger than their
// bytes. Be16 stores the high byte first, as JPEG's marker fields demand, and JpegBomb is
// JpegHeaders with huge dimensions.
void Be16(std::vector<unsigned char>& b, int v)
{
    b.push_back(static_cast<unsigned char>(v >> 8));
    b.push_back(static_cast<unsigned char>(v));
}

}  // namespace

std::string SlowSvg()
{
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='2000' height='2000'>"
                      "<filter id='f'><feTurbulence baseFrequency='0.01' numOctaves='1000'/></filter>";
    for (int i = 0; i < 20; ++i) svg += "<rect width='2000' height='2000' filter='url(#f)'/>";
    return svg + "</svg>";
}

std::vector<unsigned char> JpegHeaders(int frameMarker, int width, int height,
                                       const std::vector<JpegComponent>& components, size_t scanComponents)
{
    std::vector<unsigned char> b = {0xFF, 0xD8, 0xFF, static_cast<unsigned char>(frameMarker)};
    // The length counts itself: 8 fixed bytes plus 3 per component, so 17 for three.
    Be16(b, 8 + 3 * static_cast<int>(components.size()));
    b.push_back(8);  // sample precision
    Be16(b, height);
    Be16(b, width);
    b.push_back(static_cast<unsigned char>(components.size()));
    for (const JpegComponent& c : components)
        b.insert(b.end(), {static_cast<unsigned char>(c.id), static_cast<unsigned char>(c.sampling), 0});
    b.insert(b.end(), {0xFF, 0xDA});
    Be16(b, 6 + 2 * static_cast<int>(scanComponents));
    b.push_back(static_cast<unsigned char>(scanComponents));
    // Reads the leading components, so scanComponents must not exceed their number.
    for (size_t i = 0; i < scanComponents; ++i) b.insert(b.end(), {static_cast<unsigned char>(components[i].id), 0});
    const bool progressive = frameMarker == 0xC2;
    // A progressive file's first scan holds only DC coefficients and ends at 0, while a baseline
    // scan runs to 63.
    b.insert(b.end(), {0, static_cast<unsigned char>(progressive ? 0 : 63), 0});  // Ss, Se, Ah/Al
    b.insert(b.end(), {0x00, 0x00, 0xFF, 0xD9});
    return b;
}

std::vector<unsigned char> JpegBomb() { return JpegHeaders(0xC2, 65500, 65500, {{1, 0x22}, {2, 0x11}, {3, 0x11}}, 3); }
