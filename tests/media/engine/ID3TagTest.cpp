// ID3TagTest.cpp — the cover picture of an MP3 file: tags built byte by byte (version 2.3 and 2.4
// frame sizes, text encodings, damaged frames) and tags written by the FFmpeg muxer.
#include "media/engine/ID3Tag.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "MediaFixtures.h"
#include "TestContainer.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes picture() { return platform::Image::filled(3, 2, platform::Color::redColor()).pngData(); }

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// The syncsafe form puts seven bits in each byte and leaves the top bit clear: 300 is written 00
// 00 02 2C, against 00 00 01 2C in the plain form. Four such bytes hold 28 bits; higher ones are
// dropped.
Bytes size32(uint64_t n, bool syncsafe) {
    if (syncsafe)
        return {uint8_t((n >> 21) & 0x7f), uint8_t((n >> 14) & 0x7f), uint8_t((n >> 7) & 0x7f), uint8_t(n & 0x7f)};
    return {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
}

// A frame: identifier, size (as the version writes it, or `claimed` when given), flags, data.
Bytes frame(const std::string& id, const Bytes& data, bool syncsafe, std::optional<uint64_t> claimed = {}) {
    Bytes out = text(id);
    // A claimed size changes only this field. The data appended below keeps its real length, which
    // is how a frame that lies about its size is made.
    append(out, size32(claimed.value_or(data.size()), syncsafe));
    append(out, {0, 0});
    append(out, data);
    return out;
}

// An attached-picture frame's data: encoding, MIME type, picture type, description, picture.
Bytes apicData(uint8_t encoding, const Bytes& description, const Bytes& pictureBytes) {
    // With braces this is a vector holding the one encoding byte; parentheses would make a vector
    // of that many zeros.
    Bytes out{encoding};
    append(out, text("image/png"));
    out.push_back(0);
    out.push_back(3);  // front cover
    // The description has to bring its own terminator, as its width depends on the encoding: one
    // zero byte, or two for UTF-16. An empty description is therefore passed as {0}.
    append(out, description);
    append(out, pictureBytes);
    return out;
}

// "ID3", version, revision 0, flags 0, tag size (syncsafe), then the frames and some audio bytes.
Bytes tag(uint8_t version, const std::vector<Bytes>& frames) {
    Bytes body;
    for (const auto& f : frames) append(body, f);
    Bytes out = text("ID3");
    append(out, {version, 0, 0});
    // The tag's own size is syncsafe in both versions, unlike the frame sizes, and counts the
    // frames alone, without the ten header bytes or the audio after them.
    append(out, size32(body.size(), true));
    append(out, body);
    append(out, Bytes(64, 0xAB));
    return out;
}

std::string write(TestContainer& tc, const std::string& name, const Bytes& bytes) {
    const std::string path = (tc.home() / name).string();
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before a reader opens it. Opening it also empties the file, which lets the cases share
    // one name.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

}  // namespace

TEST(ID3Tag, FindsTheCoverInTheFramesOfATag) {
    TestContainer tc;
    const Bytes png = picture();
    // A title of 200 bytes makes the 2.3 and 2.4 size forms differ (200 is 0x000000C8 plain and
    // 0x00000148 syncsafe): a reader using the wrong form walks into the middle of a frame.
    const Bytes longTitle = [] {
        Bytes t{0};
        append(t, Bytes(199, 'T'));
        return t;
    }();
    Bytes utf16Description{0xFF, 0xFE, 'C', 0, 'o', 0, 'v', 0, 0, 0};  // "Cov", little-endian with a mark
    Bytes utf16BigDescription{0xFE, 0xFF, 0, 'C', 0, 'o', 0, 0};       // "Co", big-endian with a mark
    Bytes utf16Unmarked{'C', 0, 'o', 0, 0, 0};                         // no mark: the encoding byte decides
    Bytes utf8Description{0xEF, 0xBB, 0xBF, 0xC3, 0xA9, 0};            // "é" with a mark
    // A std::string with the zero added by hand is used for the one-byte descriptions, because a
    // string made from a plain literal stops before its terminator.
    struct Case {
        const char* name;
        uint8_t version;
        std::vector<Bytes> frames;
    } cases[] = {
        {"v2.3 after a title",
         3,
         {frame("TIT2", longTitle, false), frame("APIC", apicData(0, text(std::string("desc") + '\0'), png), false)}},
        {"v2.4 syncsafe sizes",
         4,
         {frame("TIT2", longTitle, true), frame("APIC", apicData(3, text(std::string("d") + '\0'), png), true)}},
        {"lower-case identifier", 3, {frame("apic", apicData(0, {0}, png), false)}},
        {"UTF-16 description with a mark", 3, {frame("APIC", apicData(1, utf16Description, png), false)}},
        {"UTF-16 big-endian description with a mark", 3, {frame("APIC", apicData(1, utf16BigDescription, png), false)}},
        {"UTF-16 description without a mark", 4, {frame("APIC", apicData(2, utf16Unmarked, png), true)}},
        {"UTF-8 description with a mark", 3, {frame("APIC", apicData(3, utf8Description, png), false)}},
        {"empty frame passed over", 3, {frame("APIC", {}, false), frame("APIC", apicData(0, {0}, png), false)}},
    };
    for (const auto& c : cases) {
        ID3Tag reader(write(tc, "song.mp3", tag(c.version, c.frames)));
        auto cover = reader.getMp3AlbumWorkImage();
        ASSERT_TRUE(cover) << c.name;
        // Compared byte for byte, so a description read one byte too short or too long fails here
        // even if the result could still be decoded as a picture.
        EXPECT_EQ(*cover, png) << c.name;
    }
}

TEST(ID3Tag, AnswersNoneWithoutACoverAndNeverReadsOutsideTheFile) {
    TestContainer tc;
    const Bytes png = picture();
    Bytes notAPicture = apicData(0, {0}, text("these bytes are no picture"));
    Bytes cut = tag(3, {frame("APIC", apicData(0, {0}, png), false)});
    // Takes off the 64 audio bytes and then half of the picture. The sizes in the tag and the
    // frame still promise the whole of it.
    cut.resize(cut.size() - 64 - png.size() / 2);  // the picture cut in half
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"no picture frame", tag(3, {frame("TIT2", text(std::string("\0Song", 5)), false)})},
        {"data that is no picture", tag(3, {frame("APIC", notAPicture, false)})},
        {"size past the end of the file", tag(3, {frame("APIC", apicData(0, {0}, png), false, 0xFFFFFF00u)})},
        {"picture cut short", cut},
        {"invalid text encoding", tag(3, {frame("APIC", apicData(7, {0}, png), false)})},
        {"frame of the encoding byte alone", tag(3, {frame("APIC", {0}, false)})},
        {"shorter than a header", text("ID3\3")},
        {"empty file", {}},
    };
    for (const auto& c : cases) {
        ID3Tag reader(write(tc, "song.mp3", c.bytes));
        EXPECT_FALSE(reader.getMp3AlbumWorkImage()) << c.name;
        // Even for an empty file the start of the audio is never placed before the end of a
        // header.
        EXPECT_GE(reader.iStart(), ID3Tag::kHeaderSize) << c.name;
    }
    ID3Tag missing((tc.home() / "absent.mp3").string());
    EXPECT_EQ(missing.iLength(), 0u);
    EXPECT_FALSE(missing.getMp3AlbumWorkImage());
}

TEST(ID3Tag, ReadTextConsumesUpToItsTerminatorAndNoFurther) {
    TestContainer tc;
    struct Case {
        const char* name;
        Bytes bytes;
        uint8_t encoding;
        int64_t max;
        std::string expected;
        int64_t consumed;
    } cases[] = {
        {"ASCII", text(std::string("abc\0zz", 6)), 0, 6, "abc", 4},
        {"Latin-1 byte", Bytes{0xE9, 0, 'z'}, 0, 3, "\xC3\xA9", 2},
        {"UTF-16 little-endian mark", Bytes{0xFF, 0xFE, 'h', 0, 'i', 0, 0, 0, 'z'}, 0, 9, "hi", 8},
        {"UTF-16 big-endian mark", Bytes{0xFE, 0xFF, 0, 'h', 0, 0, 'z'}, 0, 7, "h", 6},
        {"UTF-8 mark", Bytes{0xEF, 0xBB, 0xBF, 'o', 'k', 0}, 0, 6, "ok", 6},
        {"no terminator within the maximum", text("abcdef"), 0, 3, "abc", 3},
        {"UTF-16 cut by the maximum", Bytes{0xFF, 0xFE, 'a', 0, 'b'}, 0, 5, "a", 5},
    };
    for (const auto& c : cases) {
        ID3Tag reader(write(tc, "t.bin", c.bytes));
        // More than any case consumes, so the difference from 100 is exactly what the reader took
        // off.
        int64_t remaining = 100;
        auto s = reader.readText(c.max, c.encoding, remaining, true);
        ASSERT_TRUE(s) << c.name;
        EXPECT_EQ(*s, c.expected) << c.name;
        EXPECT_EQ(100 - remaining, c.consumed) << c.name;
    }
    ID3Tag reader(write(tc, "t.bin", text("abc")));
    int64_t remaining = 5;
    // A maximum of 0 gives no text at all, not an empty one, and leaves the count of remaining
    // bytes alone.
    EXPECT_FALSE(reader.readText(0, 0, remaining, true));
    EXPECT_EQ(remaining, 5);
}

TEST(ID3Tag, ReadsTheCoverOfFilesTheMuxerWrote) {
    TestContainer tc;
    const Bytes png = platform::Image::filled(4, 4, platform::Color::whiteColor()).pngData();
    // These tags do not come from the helpers above, so a misreading of the format shared by
    // helpers and reader would show up here.
    for (int version : {3, 4}) {
        const std::string path = (tc.home() / ("cover" + std::to_string(version) + ".mp3")).string();
        ASSERT_TRUE(fixtures::writeTestAudio(path, 0.5, "Song", png, version)) << version;
        ID3Tag reader(path);
        auto cover = reader.getMp3AlbumWorkImage();
        ASSERT_TRUE(cover) << version;
        EXPECT_EQ(*cover, png) << version;
    }
    const std::string plain = (tc.home() / "plain.mp3").string();
    ASSERT_TRUE(fixtures::writeTestAudio(plain, 0.5, "Song"));
    EXPECT_FALSE(ID3Tag(plain).getMp3AlbumWorkImage());
}
