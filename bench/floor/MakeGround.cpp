// Writes a photo-sized JPEG for bench/frame-cost.py's start-up run: a smooth
// picture with fine detail, so that it decodes like a photograph.
// Usage: bench_MakeGround FILE.jpg WIDTH HEIGHT
#include "platform/PictureCodec.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Fills an RGB buffer from formulas, encodes it as JPEG in memory and writes that to the named
// file. The pixels depend only on width and height, so equal arguments give equal pictures.
int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_MakeGround FILE.jpg WIDTH HEIGHT\n");
        return 2;
    }
    const int w = std::atoi(argv[2]), h = std::atoi(argv[3]);
    // atoi yields 0 for text that is not a number, which the lower bound turns away.
    if (w < 1 || h < 1 || w > 16384 || h > 16384) {
        std::fprintf(stderr, "bench_MakeGround: sizes from 1 to 16384\n");
        return 2;
    }
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            const double wave = std::sin(x * 0.013) * std::cos(y * 0.021);
            // wave stays between -1 and 1, so red runs from 20 to 220 and fits a byte.
            p[0] = static_cast<unsigned char>(120 + 100 * wave);
            p[1] = static_cast<unsigned char>((x * 7 + y * 3) & 0xff);
            p[2] = static_cast<unsigned char>(((x ^ y) * 5) & 0xff);
        }
    }
    std::vector<unsigned char> jpeg;
    std::string error;
    if (!EncodeJpeg(rgb.data(), w, h, w * 3, 90, &jpeg, &error)) {
        std::fprintf(stderr, "bench_MakeGround: %s\n", error.c_str());
        return 1;
    }
    FILE* f = std::fopen(argv[1], "wb");
    // fclose counts too, as buffered bytes may fail only when flushed.
    if (f == nullptr || std::fwrite(jpeg.data(), 1, jpeg.size(), f) != jpeg.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "bench_MakeGround: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
