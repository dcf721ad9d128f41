// The default ground picture, used when no desktop picture can be had: a
// JPEG at a desktop's size and shape that the platform decoder reads.
#include "platform/PictureCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(DefaultBackground, DecodesAsAWideDesktopSizedPicture)
{
    const char* share = std::getenv("TARVO_SHARE_DIR");
    const std::string path = std::string(share != nullptr ? share : "stage/share/tarvo") + "/backgrounds/default.jpg";
    DecodedPicture picture;
    std::string error;
    ASSERT_TRUE(DecodePictureFile(path.c_str(), nullptr, &picture, &error)) << error;
    EXPECT_GE(picture.own.width, 1920);
    EXPECT_GE(picture.own.height, 1080);
    EXPECT_GT(picture.own.width, picture.own.height);
    EXPECT_EQ(picture.bitsPerPixel, 24);
}
