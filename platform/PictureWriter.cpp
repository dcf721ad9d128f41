// Chooses the encoder by the file name's extension and writes atomically.
#include "platform/PictureWriter.h"

#include "platform/AtomicFile.h"
#include "platform/PictureCodec.h"

#include <cctype>
#include <vector>

namespace {

// JPEG quality of a written picture: high enough that skid marks and the
// cars' edges keep their look.
constexpr int kJpegQuality = 92;

// Returns the last extension in lower case with its dot, or an empty string when there is none. A
// dot before the last slash belongs to a folder, so "shots.v2/car" gives nothing while
// "shots.v2/Car.PNG" gives ".png".
std::string LowerExtension(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    std::string ext = path.substr(dot);
    // std::tolower is undefined for negative values other than EOF, and a byte of a UTF-8 name can
    // be negative as a plain char, hence the inner cast.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

}  // namespace

PictureFileFormat PictureFormatOfName(const std::string& path)
{
    const std::string ext = LowerExtension(path);
    if (ext == ".png") return PictureFileFormat::Png;
    if (ext == ".jpg" || ext == ".jpeg") return PictureFileFormat::Jpeg;
    return PictureFileFormat::Unknown;
}

std::string PictureNameProblem(const std::string& path)
{
    if (PictureFormatOfName(path) != PictureFileFormat::Unknown) return std::string();
    return "\"" + path + "\" must end in .png (PNG) or .jpg or .jpeg (JPEG)";
}

bool WritePictureFile(const std::string& path, const unsigned char* rgb, int width, int height, int stride,
                      std::string* error)
{
    switch (PictureFormatOfName(path)) {
    case PictureFileFormat::Png:
        return WritePngFile(path, rgb, width, height, stride, 24, error);
    case PictureFileFormat::Jpeg: {
        std::vector<unsigned char> jpeg;
        std::string why;
        // The JPEG is complete in memory before the file system is touched, so a failed encode
        // leaves no file behind. The encoder knows nothing of the path, so it is put in front of
        // the reason here.
        if (!EncodeJpeg(rgb, width, height, stride, kJpegQuality, &jpeg, &why)) {
            if (error != nullptr) *error = path + ": " + why;
            return false;
        }
        return WriteFileAtomically(path, jpeg.data(), jpeg.size(), error);
    }
    case PictureFileFormat::Unknown:
        break;
    }
    // Reached only for Unknown, the one case in which PictureNameProblem returns a text, so the
    // message is not empty.
    if (error != nullptr) *error = PictureNameProblem(path);
    return false;
}
