// The album media table of the file-type tables names the files the picture reader and the video
// reader take, no more and no fewer: an album must not take a file it cannot show, nor leave out one
// it can.
#include <gtest/gtest.h>

#include "Common/Utils/resources/USupportFile.h"
#include "platform/graphics/Image.h"
#include "platform/video/VideoAsset.h"

TEST(AlbumMediaTypes, AreWhatThePictureAndVideoReadersTake) {
    USupportFile::Table readers = platform::Image::pictureExtensions();
    readers.insert(platform::VideoAsset::videoExtensions().begin(), platform::VideoAsset::videoExtensions().end());
    EXPECT_EQ(USupportFile::albumMediaExtension(), readers);
}
