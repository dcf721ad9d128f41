// Image lumps through Tarvo's decoders, with their alerts caught as text.
#include "tools/tarvo-pack/LumpImage.h"

#include "data/CarFile.h"
#include "data/ResFile.h"
#include "image/TGALoader.h"
#include "platform/Alert.h"

namespace {

// Catches the decoders' alerts for as long as it lives.
struct AlertCatcher {
    std::string text;

    AlertCatcher() { SetAlertRecorder(&AlertCatcher::Record, this); }
    ~AlertCatcher() { SetAlertRecorder(nullptr, nullptr); }
    AlertCatcher(const AlertCatcher&) = delete;
    AlertCatcher& operator=(const AlertCatcher&) = delete;

    static void Record(void* user, const char* title, const char* message)
    {
        std::string& text = static_cast<AlertCatcher*>(user)->text;
        if (text.empty()) text = std::string("\"") + message + "\"";
    }
};

template <typename Reader>
bool Decode(Reader* reader, int index, uint32_t type, Texture* texture, std::string* why)
{
    AlertCatcher alerts;
    if (type == 1) {
        if (!reader->SeekLump(index)) {
            *why = "the lump cannot be reached";
            return false;
        }
        if (!LoadTGA2(texture, &reader->stream)) {
            *why = alerts.text.empty() ? "the TGA decoder refused it" : alerts.text;
            return false;
        }
        return true;
    }
    *why = "lump type " + std::to_string(type) + " is not an image";
    return false;
}

}  // namespace

bool DecodeLumpImage(DATAFILE* reader, int index, uint32_t type, Texture* texture, std::string* why)
{
    return Decode(reader, index, type, texture, why);
}

bool DecodeLumpImage(RESFILE* reader, int index, uint32_t type, Texture* texture, std::string* why)
{
    return Decode(reader, index, type, texture, why);
}
