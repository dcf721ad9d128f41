// JPEG through TurboJPEG: decoding to RGB rows, at a reduced scale when the
// caller needs less than the full size, and encoding RGB rows to JPEG bytes.
#include "platform/PictureFormats.h"

#include <turbojpeg.h>

#include <cstdint>
#include <string>

namespace {
// Owns a TurboJPEG instance for one call.
struct TjHandle {
    tjhandle handle;
    explicit TjHandle(tjhandle h) : handle(h) {}
    ~TjHandle()
    {
        if (handle != nullptr) tjDestroy(handle);
    }
    TjHandle(const TjHandle&) = delete;
    TjHandle& operator=(const TjHandle&) = delete;
};

// The reduction whose result is the smallest that is still at least the
// wanted size in both directions; never an enlargement.
// The bytes of DCT coefficients the decoder buffers for the whole picture
// before it can give out a row: a progressive file, or one whose first scan
// does not hold every component, keeps 64 two-byte coefficients per block of
// every component, whatever the output scale. 0 for a file decoded row by row
// (or one whose frame cannot be found, which the decoder then refuses).
uint64_t WholeImageCoefficientBytes(const unsigned char* bytes, size_t length)
{
    struct Component {
        int h = 1;
        int v = 1;
    };
    Component components[4];
    int count = 0;
    int width = 0;
    int height = 0;
    bool progressive = false;
    bool frame = false;
    size_t i = 2;  // past SOI
    while (i + 4 <= length) {
        if (bytes[i] != 0xFF) return 0;
        const unsigned char marker = bytes[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        const size_t segment = (static_cast<size_t>(bytes[i + 2]) << 8) | bytes[i + 3];
        if (segment < 2 || i + 2 + segment > length) return 0;
        const unsigned char* d = bytes + i + 4;
        const bool isFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (isFrame && segment >= 8) {
            height = (d[1] << 8) | d[2];
            width = (d[3] << 8) | d[4];
            count = d[5];
            if (count < 1 || count > 4 || segment < 8 + 3u * count) return 0;
            for (int c = 0; c < count; ++c) {
                components[c].h = (d[7 + 3 * c] >> 4) & 15;
                components[c].v = d[7 + 3 * c] & 15;
                if (components[c].h < 1 || components[c].v < 1) return 0;
            }
            progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            frame = true;
        }
        if (marker == 0xDA) {  // the first scan: what follows is entropy-coded data
            if (!frame) return 0;
            const bool everyComponent = segment >= 3 && d[0] >= count;
            if (!progressive && everyComponent) return 0;
            int hMax = 1;
            int vMax = 1;
            for (int c = 0; c < count; ++c) {
                hMax = components[c].h > hMax ? components[c].h : hMax;
                vMax = components[c].v > vMax ? components[c].v : vMax;
            }
            uint64_t total = 0;
            for (int c = 0; c < count; ++c) {
                // blocks across and down, rounded up to whole sampling units as the decoder does
                const uint64_t across = (static_cast<uint64_t>(width) * components[c].h + hMax * 8 - 1) / (hMax * 8);
                const uint64_t down = (static_cast<uint64_t>(height) * components[c].v + vMax * 8 - 1) / (vMax * 8);
                const uint64_t h = components[c].h;
                const uint64_t v = components[c].v;
                total += ((across + h - 1) / h * h) * ((down + v - 1) / v * v) * 64 * 2;
            }
            return total;
        }
        i += 2 + segment;
    }
    return 0;
}

tjscalingfactor ChooseScale(int width, int height, PictureSize want)
{
    tjscalingfactor best = {1, 1};
    if (want.width <= 0 || want.height <= 0) return best;
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    long long bestArea = static_cast<long long>(width) * height;
    for (int i = 0; factors != nullptr && i < count; ++i) {
        const tjscalingfactor f = factors[i];
        if (f.num > f.denom) continue;
        const int w = TJSCALED(width, f);
        const int h = TJSCALED(height, f);
        const long long area = static_cast<long long>(w) * h;
        if (w >= want.width && h >= want.height && area < bestArea) {
            best = f;
            bestArea = area;
        }
    }
    return best;
}
}  // namespace

bool DecodeJpeg(const unsigned char* bytes, size_t length, const SizeWanted& wanted, DecodedPicture* out,
                std::string* error)
{
    TjHandle tj(tjInitDecompress());
    if (tj.handle == nullptr) {
        *error = "JPEG decoder unavailable";
        return false;
    }
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourspace = 0;
    const auto size = static_cast<unsigned long>(length);
    if (tjDecompressHeader3(tj.handle, bytes, size, &width, &height, &subsampling, &colourspace) != 0) {
        *error = std::string("JPEG: ") + tjGetErrorStr2(tj.handle);
        return false;
    }
    if (!PictureSidesAllowed(width, height, error)) return false;
    // a 563-byte progressive file can claim 65500 x 65500 and so ask for gigabytes
    const uint64_t coefficients = WholeImageCoefficientBytes(bytes, length);
    if (coefficients > kMaxDecoderBytes) {
        *error = "JPEG: a " + std::to_string(width) + " x " + std::to_string(height) + " picture of this kind needs " +
                 std::to_string(coefficients >> 20) + " MiB to decode, more than " +
                 std::to_string(kMaxDecoderBytes >> 20) + " MiB";
        return false;
    }
    out->own = {width, height};

    const tjscalingfactor scale = ChooseScale(width, height, wanted.For(out->own));
    if (!AllocatePicture(TJSCALED(width, scale), TJSCALED(height, scale), 24, out, error)) return false;
    // a progressive file of endless scans would keep the decoder busy for minutes
    if (tjDecompress2(tj.handle, bytes, size, out->pixels.data(), out->width, out->stride, out->height, TJPF_RGB,
                      TJFLAG_LIMITSCANS) != 0 &&
        tjGetErrorCode(tj.handle) != TJERR_WARNING) {
        // a warning (a file cut short, say) still leaves a usable picture
        *error = std::string("JPEG: ") + tjGetErrorStr2(tj.handle);
        return false;
    }
    return true;
}

bool EncodeJpeg(const unsigned char* rgb, int width, int height, int stride, int quality,
                std::vector<unsigned char>* out, std::string* error)
{
    TjHandle tj(tjInitCompress());
    if (tj.handle == nullptr || rgb == nullptr || width <= 0 || height <= 0 || stride < width * 3) {
        if (error != nullptr) *error = "JPEG: nothing to encode";
        return false;
    }
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    if (tjCompress2(tj.handle, rgb, width, stride, height, TJPF_RGB, &jpeg, &size, TJSAMP_420, quality, 0) != 0) {
        if (error != nullptr) *error = std::string("JPEG: ") + tjGetErrorStr2(tj.handle);
        tjFree(jpeg);
        return false;
    }
    out->assign(jpeg, jpeg + size);
    tjFree(jpeg);
    return true;
}
