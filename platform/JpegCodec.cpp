// JPEG through TurboJPEG: decoding to RGB rows, at a reduced scale when the
// caller needs less than the full size, and encoding RGB rows to JPEG bytes.
#include "platform/PictureFormats.h"

#include <turbojpeg.h>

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
    out->own = {width, height};

    const tjscalingfactor scale = ChooseScale(width, height, wanted ? wanted(out->own) : PictureSize{});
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
