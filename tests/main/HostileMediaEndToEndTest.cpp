// HostileMediaEndToEndTest.cpp — small files that ask a decoder for gigabytes or minutes (a picture
// of 16-bit samples, one of 64 samples a pixel, a JPEG of 16000 x 16000 named as a video, a movie
// declaring 80 million samples, a PDF of nested drawings named as a picture, a progressive JPEG
// with the longest list of scans, a HEIC picture declaring 64 x 64 over a far larger coded picture)
// lie where a person puts them: an album, the photo library, a zip, an upload. The built program,
// driven as a person drives it, shows what it can of them within a bound of memory (its own and its
// decode helpers' together, watched while it runs), answers every command, gives up a decode that
// runs past its processor time or holds more than its header asked room for, and ends at once when
// asked to, whatever is decoding.
#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AppRunner.h"
#include "CachedPictures.h"
#include "HostileMedia.h"
#include "HttpTestClient.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "TestTime.h"
#include "ZipFixtures.h"

namespace fs = std::filesystem;

namespace {

// Far above what the program takes to show these screens, far below what decoding the files
// takes (2 to 5 GB each).
constexpr uint64_t kHostileResidentBound = uint64_t(1) << 30;

// What the log says of a decode given up past its processor time.
constexpr const char* kPastItsProcessorTime = "it took more processor time than a decode of its size may take";

AppRun runHostileWithinBound(const TestContainer& c, const std::string& script, double seconds = 60) {
    AppRunOptions options;
    options.script = script;
    options.residentLimitBytes = residentBoundOfThisBuild(kHostileResidentBound);
    options.timeoutSeconds = testSeconds(seconds);
    return runAppWith({"--home", c.home().string()}, options);
}

void expectAnsweredWithinHostileBound(const AppRun& r) {
    const uint64_t bound = residentBoundOfThisBuild(kHostileResidentBound);
    EXPECT_FALSE(r.residentLimitPassed) << "killed past " << bound << " bytes resident\n" << r.output;
    EXPECT_FALSE(r.timedOut) << r.output << r.errors;
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("PhotoZelto stopped."), std::string::npos) << r.output;
    EXPECT_LT(r.peakResidentBytes, bound);
}

// A JPEG of w x h black pixels, however the path names it.
bool writeBlackJpeg(const std::string& path, int w, int h) {
    (void)platform::Image::filled(1, 1, platform::Color::blackColor());  // starts libvips
    const std::string written = path + ".written.jpg";
    try {
        vips::VImage::black(w, h, vips::VImage::option()->set("bands", 3)).jpegsave(written.c_str());
    } catch (const vips::VError&) {
        return false;
    }
    std::error_code ec;
    fs::rename(written, path, ec);
    return !ec;
}

struct HostileFile {
    const char* name;
    std::function<bool(const std::string&)> write;
    const char* count;  // what the album's grid counts it as
};

const std::vector<HostileFile>& hostileFiles() {
    static const std::vector<HostileFile> files = {
        {"clip.mp4", [](const std::string& p) { return writeBlackJpeg(p, 16000, 16000); }, "0 photos, 1 videos"},
        {"clip.mov", [](const std::string& p) { return hostile::writeDeclaredMovie(p, 80'000'000); },
         "0 photos, 1 videos"},
        {"deep.png", [](const std::string& p) { return hostile::writeZeroPng(p, 16384, 8192, 16, 6, true); },
         "1 photos, 0 videos"},
        {"many.tif", [](const std::string& p) { return hostile::writeZeroTiff(p, 8192, 4096, 64); },
         "1 photos, 0 videos"},
        {"a.jpg", [](const std::string& p) { return hostile::writeNestedDrawingsPdf(p); }, "1 photos, 0 videos"},
        // Progressive: its coefficients alone, held whole, take 768 MiB.
        {"pano.jpg", [](const std::string& p) { return hostile::writeSlowProgressiveJpeg(p, 16384, 8192); },
         "1 photos, 0 videos"},
    };
    return files;
}

}  // namespace

// The album list makes its albums' covers, the album's grid their thumbnails and previews: each of
// these files as an album's only item gets the placeholder, within bounded memory, while the
// program answers every command and quits when asked.
TEST(HostileMediaEndToEnd, AnAlbumHoldingOneShowsItsListAndGridWithinBoundedMemory) {
    for (const auto& f : hostileFiles()) {
        SCOPED_TRACE(f.name);
        TestContainer c;
        const fs::path album = c.home() / "Documents" / ".Holiday";
        fs::create_directories(album);
        ASSERT_TRUE(f.write((album / f.name).string()));
        const AppRun r = runHostileWithinBound(c, "wait idle\ntap Holiday\nwait idle\nback\nwait idle\nquit\n");
        expectAnsweredWithinHostileBound(r);
        const std::string grid = transcriptAfter(r.output, "wait idle", r.output.find("> tap Holiday"));
        EXPECT_NE(grid.find("Tile \"" + std::string(f.name) + "\""), std::string::npos) << r.output;
        EXPECT_NE(grid.find(f.count), std::string::npos) << grid;
    }
}

// The same pictures brought into the device photo library: the import reads only their headers,
// and the library's album shows them within bounded memory.
TEST(HostileMediaEndToEnd, TheLibraryHoldingThemShowsItsAlbumWithinBoundedMemory) {
    TestContainer c;
    const fs::path folder = c.outside() / "from";
    fs::create_directories(folder);
    ASSERT_TRUE(hostile::writeZeroPng((folder / "deep.png").string(), 16384, 8192, 16, 6, true));
    ASSERT_TRUE(hostile::writeZeroTiff((folder / "many.tif").string(), 8192, 4096, 64));
    const AppRun imported =
        runApp({"--home", c.home().string(), "--import-photos", folder.string(), "--album", "Holiday"});
    ASSERT_EQ(imported.exitCode, 0) << imported.output << imported.errors;
    const AppRun r = runHostileWithinBound(c, "wait idle\ntap Holiday\nwait idle\nback\nwait idle\nquit\n");
    expectAnsweredWithinHostileBound(r);
    const std::string grid = transcriptAfter(r.output, "wait idle", r.output.find("> tap Holiday"));
    EXPECT_NE(grid.find("deep.png"), std::string::npos) << r.output;
    EXPECT_NE(grid.find("many.tif"), std::string::npos) << r.output;
}

// A movie declaring 80 million samples does not play, in an album's viewer or opened from a zip,
// and the player says so within bounded memory.
TEST(HostileMediaEndToEnd, AMovieThatDeclaresMillionsOfSamplesDoesNotPlayWhereverItIsOpened) {
    TestContainer c;
    const fs::path trip = c.home() / "Documents" / ".Trip";
    fs::create_directories(trip);
    ASSERT_TRUE(hostile::writeDeclaredMovie((trip / "clip.mov").string(), 80'000'000));
    std::string movie = fixtures::readText(trip / "clip.mov");
    ASSERT_TRUE(fixtures::writeStoredZip((c.home() / "Documents" / "movies.zip").string(), {{"clip.mov", movie}}));

    const AppRun inAlbum = runHostileWithinBound(c,
                                                 "tap Trip\nwait idle\ntap clip.mov\nwait idle\n"
                                                 "tap playVideo.png\nwait idle\nquit\n");
    expectAnsweredWithinHostileBound(inAlbum);
    EXPECT_NE(transcriptAfter(inAlbum.output, "wait idle", inAlbum.output.find("> tap playVideo.png"))
                  .find("Cannot play this file"),
              std::string::npos)
        << inAlbum.output;
    const AppRun inZip = runHostileWithinBound(c,
                                               "tap Documents\ntap movies.zip\nalert \"View File\"\nwait idle\n"
                                               "tap clip.mov\nwait idle\nquit\n");
    expectAnsweredWithinHostileBound(inZip);
    // The archive's player goes on past a file that does not play, and closes at the end of its list.
    EXPECT_NE(inZip.errors.find("clip.mov could not be played"), std::string::npos) << inZip.errors;
}

// Three uploads from the page of a 16000 x 16000 JPEG named clip.mp4: the server makes their
// thumbnails (placeholders) within bounded memory and lists them.
TEST(HostileMediaEndToEnd, UploadsOfAHugeFrameAreThumbnailedWithinBoundedMemory) {
    TestContainer c;
    fs::create_directories(c.home() / "Documents" / ".Holiday");
    const std::string clip = (c.outside() / "clip.mp4").string();
    ASSERT_TRUE(writeBlackJpeg(clip, 16000, 16000));
    const std::string bytes = fixtures::readText(clip);
    AppRunOptions options;
    const std::string listening = "listening on 127.0.0.1:";
    options.signalWhenLogged = listening;
    options.signal = SIGTERM;
    options.residentLimitBytes = residentBoundOfThisBuild(kHostileResidentBound);
    options.timeoutSeconds = testSeconds(90);
    std::vector<int> uploads;
    std::string listing, thumbnail;
    options.whileRunning = [&](const std::string&, const std::string& log) {
        HttpTestClient client("127.0.0.1", uint16_t(std::stoi(log.substr(log.find(listening) + listening.size()))));
        for (const char* name : {"clip1.mp4", "clip2.mp4", "clip3.mp4"})
            uploads.push_back(client
                                  .request("POST", "/.Holiday?type=upload&guid=G",
                                           {{"Ajaxupload", "1"}, {"X-File-Name", name}}, bytes)
                                  .status);
        listing = client.get("/.Holiday?type=list&guid=G").body;
        const size_t icon = listing.find("'iconurl':'");
        if (icon != std::string::npos) {
            const size_t start = icon + 11;
            thumbnail = std::to_string(client.get(listing.substr(start, listing.find('\'', start) - start)).status);
        }
    };
    const AppRun r = runAppWith({"--home", c.home().string(), "--no-console", "--log", "info"}, options);
    EXPECT_FALSE(r.residentLimitPassed) << r.errors.substr(0, 4000);
    EXPECT_FALSE(r.timedOut) << r.errors.substr(0, 4000);
    EXPECT_EQ(r.exitCode, 0) << r.errors.substr(0, 4000);
    EXPECT_EQ(uploads, (std::vector<int>{200, 200, 200}));
    EXPECT_NE(listing.find("clip3"), std::string::npos) << listing;
    EXPECT_EQ(thumbnail, "200") << listing;
    EXPECT_EQ(fixtures::namesIn(c.home() / "Documents" / ".Holiday"),
              (std::vector<std::string>{"clip1.mp4", "clip2.mp4", "clip3.mp4"}));
}

// A progressive JPEG of 4096 x 4096 whose decode takes minutes: the grid's decode of it is given up
// once it has used the processor time a picture of its size may take, the tile keeps the
// placeholder, the other tile is drawn, and the program quits when asked.
TEST(HostileMediaEndToEnd, ADecodeOfMinutesIsGivenUpAndTheGridGoesOn) {
    TestContainer c;
    const fs::path album = c.home() / "Documents" / ".Holiday";
    fs::create_directories(album);
    ASSERT_TRUE(fixtures::writeQuadrantPicture((album / "a.png").string(), 64, 48));
    ASSERT_TRUE(hostile::writeSlowProgressiveJpeg((album / "slow.jpg").string(), 4096, 4096, 8));
    // Processor time is what bounds the decode: on a busy machine it takes longer to use it up.
    const AppRun r = runHostileWithinBound(c, "tap Holiday\nwait idle 300\nquit\n", 360);
    expectAnsweredWithinHostileBound(r);
    EXPECT_NE(r.errors.find("slow.jpg: given up: " + std::string(kPastItsProcessorTime)), std::string::npos)
        << r.errors;
    EXPECT_NE(transcriptAfter(r.output, "wait idle 300").find("Tile \"a.png\" image"), std::string::npos) << r.output;
}

// Pictures that their decoder (ImageMagick, for BMP and icons) would hold at gigabytes: none is
// spilled into a scratch file, in the system's temporary folder or anywhere, nor left there when
// its decode ends, while a small one of the same types shows.
TEST(HostileMediaEndToEnd, ALargePictureLeavesNoScratchFileAnywhere) {
    TestContainer c;
    const fs::path album = c.home() / "Documents" / ".Holiday";
    fs::create_directories(album);
    ASSERT_TRUE(fixtures::writeQuadrantPicture((album / "good.bmp").string(), 64, 48));
    // 10000 x 10000 in 800 KB, and an icon holding a 15000 x 8000 picture of 16-bit samples: past
    // the bound as their decoder holds them. 6000 x 6000: within it, past what ImageMagick keeps in
    // memory.
    ASSERT_TRUE(hostile::writeRunLengthBmp((album / "huge.bmp").string(), 10000, 10000));
    ASSERT_TRUE(hostile::writeRunLengthBmp((album / "large.bmp").string(), 6000, 6000));
    ASSERT_TRUE(hostile::writeIconOfPng((album / "huge.ico").string(), hostile::zeroPng(15000, 8000, 16, 6, false)));
    const fs::path systemTemporary = c.outside() / "tmp";
    fs::create_directories(systemTemporary);
    const char* before = std::getenv("TMPDIR");
    const std::string kept = before ? before : "";
    ::setenv("TMPDIR", systemTemporary.c_str(), 1);
    const AppRun r = runHostileWithinBound(c, "wait idle\ntap Holiday\nwait idle\nquit\n", 120);
    if (before) ::setenv("TMPDIR", kept.c_str(), 1);
    else ::unsetenv("TMPDIR");
    expectAnsweredWithinHostileBound(r);
    EXPECT_NE(transcriptAfter(r.output, "wait idle", r.output.find("> tap Holiday")).find("Tile \"good.bmp\" image"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(fixtures::namesIn(systemTemporary), std::vector<std::string>{});
    for (const auto& e : fs::recursive_directory_iterator(c.home()))
        EXPECT_EQ(e.path().filename().string().rfind("magick-", 0), std::string::npos) << e.path();
}

namespace {

// The decode helpers of the program running on `home` (the helpers of other tests' programs are
// left alone).
std::vector<pid_t> decodeHelpersOf(const fs::path& home) {
    std::vector<pid_t> helpers;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string pid = e.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = fixtures::readText(e.path() / "stat");
        const size_t name = stat.find(" (photozelto-deco) ");
        if (name == std::string::npos) continue;
        const std::string parent = stat.substr(name + 21, stat.find(' ', name + 21) - (name + 21));
        std::string command = fixtures::readText(fs::path("/proc") / parent / "cmdline");
        std::replace(command.begin(), command.end(), '\0', ' ');
        if (command.find(" " + home.string() + " ") != std::string::npos) helpers.push_back(std::stoi(pid));
    }
    return helpers;
}

// Sends `sig`, as something outside the program would, to the decode helpers of the program
// running on `home`; answers how many.
int signalDecodeHelpersOf(const fs::path& home, int sig) {
    int signalled = 0;
    for (pid_t helper : decodeHelpersOf(home))
        if (::kill(helper, sig) == 0) ++signalled;
    return signalled;
}

int killDecodeHelpersOf(const fs::path& home) { return signalDecodeHelpersOf(home, SIGKILL); }

// The fields of a process's stat line after its command: state, parent, process group, session.
struct ProcessPlace {
    char state = 0;
    pid_t parent = 0, group = 0, session = 0;
};
std::optional<ProcessPlace> placeOf(pid_t pid) {
    const std::string stat = fixtures::readText(fs::path("/proc") / std::to_string(pid) / "stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream rest(stat.substr(close + 1));
    ProcessPlace place;
    if (!(rest >> place.state >> place.parent >> place.group >> place.session)) return std::nullopt;
    return place;
}

// The pictures the thumbnail cache of `home` holds.
std::vector<fs::path> cachedPicturesOf(const fs::path& home) {
    std::vector<fs::path> cached;
    for (const auto& e : fs::recursive_directory_iterator(home / "Library"))
        if (e.is_regular_file() && e.path().extension() == ".jpg") cached.push_back(e.path());
    return cached;
}

// Whether a picture file of the cache is one of the slow JPEG's (writeSlowProgressiveJpeg: every
// coefficient zero, a plain mid grey), not the placeholder of a picture that cannot be shown (a
// light icon on its background).
bool isOfTheSlowPicture(const fs::path& path) {
    (void)platform::Image::filled(1, 1, platform::Color::blackColor());  // starts libvips
    try {
        const vips::VImage picture = vips::VImage::new_from_file(path.c_str());
        return std::abs(picture.avg() - 128) < 8 && picture.deviate() < 8;
    } catch (const vips::VError&) {
        return false;
    }
}

// The end of a run's log, for a failure's message.
std::string logTail(const AppRun& r) { return r.errors.substr(r.errors.size() > 6000 ? r.errors.size() - 6000 : 0); }

// An album holding one picture whose decode takes a while (writeSlowProgressiveJpeg of `side` x
// `side`, its scans `rounds` times), and the program run on it with its debug log: `whileDecoding`
// runs once a helper is decoding the picture (the album list asks for its cover at once), and then
// `signal`, when given, is sent to the program (`toGroup`: to its whole process group).
class SlowPictureAlbum {
public:
    SlowPictureAlbum(uint32_t side, int rounds) : slow_((c_.home() / "Documents" / ".Holiday" / "slow.jpg").string()) {
        fs::create_directories(c_.home() / "Documents" / ".Holiday");
        written_ = hostile::writeSlowProgressiveJpeg(slow_, side, side, rounds);
    }
    bool written() const { return written_; }
    const fs::path& home() const { return c_.home(); }

    AppRun runWhileDecoding(const std::function<void()>& whileDecoding, int signal = 0, bool toGroup = false) const {
        AppRunOptions options;
        options.script = "wait idle\nquit\n";
        options.timeoutSeconds = testSeconds(60);
        options.signalWhenLogged = "decoding " + slow_ + " in helper";
        options.signal = signal;
        options.signalGroup = toGroup;
        options.whileRunning = [&whileDecoding](const std::string&, const std::string&) { whileDecoding(); };
        return runAppWith({"--home", c_.home().string(), "--log", "debug"}, options);
    }

private:
    TestContainer c_;
    std::string slow_;
    bool written_ = false;
};

}  // namespace

// A decode ended from outside the program (its helper killed) says nothing of the picture: the
// album's cover and the picture's thumbnail show the placeholder, but it is not kept as theirs,
// and the next showing reads the picture again.
TEST(HostileMediaEndToEnd, APictureWhoseDecodeIsKilledFromOutsideIsNotKeptAsAPlaceholder) {
    const SlowPictureAlbum album(4096, 8);
    ASSERT_TRUE(album.written());
    int killed = 0;
    const AppRun r = album.runWhileDecoding([&] { killed = killDecodeHelpersOf(album.home()); });
    const std::string tail = logTail(r);
    EXPECT_FALSE(r.timedOut) << tail;
    EXPECT_EQ(r.exitCode, 0) << tail;
    ASSERT_GT(killed, 0) << tail;
    EXPECT_NE(r.errors.find("slow.jpg: given up: it was stopped"), std::string::npos) << tail;
    EXPECT_EQ(cachedPicturesOf(album.home()), std::vector<fs::path>{})
        << "a placeholder kept for a decode that was killed";
}

// SIGTERM, with the console or without it, ends the program at once while a picture decodes for
// minutes: its decode is stopped, not waited for nor left to run out its processor time.
TEST(HostileMediaEndToEnd, SigtermEndsTheProgramAtOnceWhileAPictureDecodes) {
    for (const bool console : {true, false}) {
        SCOPED_TRACE(console ? "with the console: the grid's thumbnail" : "without it: the page's thumbnail");
        TestContainer c;
        const fs::path album = c.home() / "Documents" / ".Holiday";
        fs::create_directories(album);
        // The album's cover is the first picture by name; the slow one is decoded for its thumbnail.
        ASSERT_TRUE(fixtures::writeQuadrantPicture((album / "a.png").string(), 64, 48));
        const std::string slow = (album / "slow.jpg").string();
        ASSERT_TRUE(hostile::writeSlowProgressiveJpeg(slow, 8192, 8192));
        AppRunOptions options;
        options.signal = SIGTERM;
        options.residentLimitBytes = residentBoundOfThisBuild(kHostileResidentBound);
        // Far shorter than the decode (minutes), or than its bound of processor time, takes.
        options.timeoutSeconds = testSeconds(30);
        std::vector<std::string> args{"--home", c.home().string(), "--log", "debug"};
        // Sent once a helper is decoding the slow picture.
        const std::string decoding = "decoding " + slow;
        const std::string listening = "listening on 127.0.0.1:";
        if (console) {
            options.script = "tap Holiday\nwait idle\nquit\n";
            options.signalWhenLogged = decoding;
        } else {
            args.push_back("--no-console");
            options.signalWhenLogged = listening;
            options.signalAfterLogged = decoding;
            options.whileRunning = [&listening](const std::string&, const std::string& log) {
                HttpTestClient client("127.0.0.1",
                                      uint16_t(std::stoi(log.substr(log.find(listening) + listening.size()))));
                const std::string listing = client.get("/.Holiday?type=list&guid=G").body;
                const size_t entry = listing.find("'name':'slow'");
                const size_t icon = listing.find("'iconurl':'", entry);
                ASSERT_NE(icon, std::string::npos) << listing;
                const size_t start = icon + 11;
                // The thumbnail is made when it is asked for: the request waits for it while the
                // program is told to end.
                ASSERT_TRUE(client.sendRaw("GET " + listing.substr(start, listing.find('\'', start) - start) +
                                           " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
            };
        }
        const AppRun r = runAppWith(args, options);
        const std::string tail = r.errors.substr(r.errors.size() > 6000 ? r.errors.size() - 6000 : 0);
        ASSERT_NE(r.errors.find(decoding), std::string::npos) << tail;
        EXPECT_FALSE(r.timedOut) << tail;
        EXPECT_EQ(r.exitCode, 0) << tail;
        EXPECT_FALSE(r.residentLimitPassed);
        EXPECT_NE(r.errors.find("given up: its job was stopped"), std::string::npos) << tail;
        EXPECT_EQ(r.errors.find(kPastItsProcessorTime), std::string::npos)
            << "stopped by the end of the program, not by its bound";
    }
}

// The camera stand-in hands over the picture taken as its file, decoded by the import's job: a
// picture whose decode takes minutes neither holds the screen nor the program's end, and no picture
// of the album or the camera is decoded on the main loop.
TEST(HostileMediaEndToEnd, APictureTakenIsDecodedOffTheMainLoop) {
    TestContainer c;
    fs::create_directories(c.home() / "Documents" / ".Holiday");
    const fs::path camera = c.home() / "device" / "Camera";
    fs::create_directories(camera);
    const std::string slow = (camera / "slow.jpg").string();
    ASSERT_TRUE(hostile::writeSlowProgressiveJpeg(slow, 8192, 8192));
    AppRunOptions options;
    options.script = "tap Holiday\ntap Camera\ntap slow.jpg\nscreen\nquit\n";
    options.residentLimitBytes = residentBoundOfThisBuild(kHostileResidentBound);
    options.timeoutSeconds = testSeconds(30);
    const AppRun r = runAppWith({"--home", c.home().string(), "--log", "debug"}, options);
    const std::string tail = r.errors.substr(r.errors.size() > 6000 ? r.errors.size() - 6000 : 0);
    EXPECT_FALSE(r.timedOut) << tail;
    EXPECT_EQ(r.exitCode, 0) << r.output << tail;
    EXPECT_FALSE(r.residentLimitPassed);
    EXPECT_NE(r.output.find("> screen"), std::string::npos) << r.output;
    EXPECT_EQ(r.errors.find("on the main thread"), std::string::npos) << tail;
    EXPECT_EQ(r.errors.find(kPastItsProcessorTime), std::string::npos)
        << "stopped by the end of the program, not by its bound";
}

namespace {

// What the decode helpers may hold at once: the most that the decodes running together may hold
// (1.5 GiB, less on a machine of less than 6 GiB) and each helper's own code and data, some 40 MB.
constexpr uint64_t kHelpersTogetherBound = uint64_t(2) << 30;

}  // namespace

// An album of two panoramas of 16384 x 8192 (interlaced PNGs of half a megabyte, each held whole
// while it is decoded, some 700 MB) beside an ordinary picture is shown on the screen while a
// browser lists it: the grid's workers and the page's thumbnails ask for their decodes side by
// side. The large decodes wait for room rather than all running at once, so the helpers together
// stay within one budget (watched from /proc as they run), and every picture still decodes whole.
TEST(HostileMediaEndToEnd, DecodesSideBySideHoldTogetherNoMoreThanOneBudget) {
    TestContainer c;
    const fs::path album = c.home() / "Documents" / ".Holiday";
    fs::create_directories(album);
    // The album's cover, the first picture by name.
    ASSERT_TRUE(fixtures::writeQuadrantPicture((album / "a.png").string(), 64, 48));
    const std::string panorama = hostile::zeroPng(16384, 8192, 8, 6, true);
    for (const char* name : {"pano1.png", "pano2.png"}) {
        std::ofstream f(album / name, std::ios::binary);
        f.write(panorama.data(), std::streamsize(panorama.size()));
        ASSERT_TRUE(f) << name;
    }
    AppRunOptions options;
    options.script = "tap Holiday\nwait idle 300\nquit\n";
    options.helpersResidentLimitBytes = residentBoundOfThisBuild(kHelpersTogetherBound);
    options.timeoutSeconds = testSeconds(360);
    const std::string listening = "listening on 127.0.0.1:";
    options.signalWhenLogged = listening;
    std::string listing;
    options.whileRunning = [&](const std::string&, const std::string& log) {
        // The listing queues the thumbnails of the page and answers at once.
        HttpTestClient client("127.0.0.1", uint16_t(std::stoi(log.substr(log.find(listening) + listening.size()))));
        listing = client.get("/.Holiday?type=list&guid=G").body;
    };
    const AppRun r = runAppWith({"--home", c.home().string(), "--log", "info"}, options);
    const std::string tail = r.errors.substr(r.errors.size() > 6000 ? r.errors.size() - 6000 : 0);
    EXPECT_FALSE(r.residentLimitPassed) << "killed with the helpers holding " << r.peakHelpersResidentBytes
                                        << " bytes at once\n"
                                        << tail;
    EXPECT_LT(r.peakHelpersResidentBytes, residentBoundOfThisBuild(kHelpersTogetherBound));
    EXPECT_FALSE(r.timedOut) << tail;
    EXPECT_EQ(r.exitCode, 0) << tail;
    EXPECT_NE(listing.find("pano2"), std::string::npos) << listing;
    const std::string grid = transcriptAfter(r.output, "wait idle 300");
    for (const char* name : {"a.png", "pano1.png", "pano2.png"})
        EXPECT_NE(grid.find("Tile \"" + std::string(name) + "\" image"), std::string::npos) << name << "\n" << grid;
    EXPECT_EQ(r.errors.find("given up"), std::string::npos) << tail;
}

namespace {

// What one decode helper may hold at its most while it reads a movie: its own code and data (some
// 40 MB) and a first frame of 4000 x 4000 in 4:4:4 decoded (some 180 MB), far below what decoding a
// frame of each of hundreds of tracks holds (gigabytes).
constexpr uint64_t kHelperOfAMovieBound = uint64_t(512) << 20;

// An H.264 frame of 4000 x 4000 in 4:4:4, `tracks` tracks of an MP4 pointing at it.
bool writeTracksSharingALargeFrame(const std::string& path, uint32_t tracks) {
    std::string avcC, frame;
    return fixtures::encodeH264Frame(4000, 4000, AV_PIX_FMT_YUV444P, avcC, frame) &&
           hostile::writeTracksSharingAFrame(path, avcC, frame, 4000, 4000, tracks);
}

}  // namespace

// Eight copies of a movie of a few hundred kilobytes whose 300 tracks all point at one frame of
// 4000 x 4000, beside the same movie of one track, in an album shown on the screen while a browser
// lists it, and then brought into the photo library: reading a movie's streams decodes a frame of
// each, so that each copy would take its helper to gigabytes before it asked for any room. Each
// helper is held to the room its decode was granted from its start, and the helpers together to the
// one budget (watched from /proc as they run); the movie of one track still shows its frame.
TEST(HostileMediaEndToEnd, AMovieOfManyTracksSharingOneFrameHoldsNoMoreThanTheBudgetFromItsStart) {
    TestContainer c;
    const fs::path album = c.home() / "Documents" / ".Holiday";
    fs::create_directories(album);
    ASSERT_TRUE(fixtures::writeQuadrantPicture((album / "a.png").string(), 64, 48));
    ASSERT_TRUE(writeTracksSharingALargeFrame((album / "one.mp4").string(), 1));
    const fs::path many = c.outside() / "many.mp4";
    ASSERT_TRUE(writeTracksSharingALargeFrame(many.string(), 300));
    ASSERT_LT(fs::file_size(many), uint64_t(1) << 20);
    for (int i = 1; i <= 8; ++i) fs::copy_file(many, album / ("many" + std::to_string(i) + ".mp4"));

    AppRunOptions options;
    options.script = "tap Holiday\nwait idle 300\nquit\n";
    options.helpersResidentLimitBytes = residentBoundOfThisBuild(kHelpersTogetherBound);
    options.helperResidentLimitBytes = residentBoundOfThisBuild(kHelperOfAMovieBound);
    options.timeoutSeconds = testSeconds(360);
    const std::string listening = "listening on 127.0.0.1:";
    options.signalWhenLogged = listening;
    std::string listing;
    options.whileRunning = [&](const std::string&, const std::string& log) {
        // The listing queues the thumbnails of the page and answers at once.
        HttpTestClient client("127.0.0.1", uint16_t(std::stoi(log.substr(log.find(listening) + listening.size()))));
        listing = client.get("/.Holiday?type=list&guid=G").body;
    };
    const AppRun r = runAppWith({"--home", c.home().string(), "--log", "info"}, options);
    const std::string tail = logTail(r);
    EXPECT_FALSE(r.residentLimitPassed) << "killed with the helpers holding " << r.peakHelpersResidentBytes
                                        << " bytes at once, one " << r.peakHelperResidentBytes << "\n"
                                        << tail;
    EXPECT_LT(r.peakHelpersResidentBytes, residentBoundOfThisBuild(kHelpersTogetherBound));
    EXPECT_LT(r.peakHelperResidentBytes, residentBoundOfThisBuild(kHelperOfAMovieBound));
    EXPECT_FALSE(r.timedOut) << tail;
    EXPECT_EQ(r.exitCode, 0) << tail;
    EXPECT_NE(listing.find("many8"), std::string::npos) << listing;
    const std::string grid = transcriptAfter(r.output, "wait idle 300");
    EXPECT_NE(grid.find("1 photos, 9 videos"), std::string::npos) << grid;
    // The frame's left half is light.
    const std::vector<double> left =
        fixtures::colourAtTopLeft(fixtures::cachedThumbnailOf(c.home(), "Holiday", "one.mp4"));
    ASSERT_FALSE(left.empty()) << tail;
    EXPECT_GT(left[0], 200) << tail;

    AppRunOptions import;
    import.helpersResidentLimitBytes = residentBoundOfThisBuild(kHelpersTogetherBound);
    import.helperResidentLimitBytes = residentBoundOfThisBuild(kHelperOfAMovieBound);
    import.timeoutSeconds = testSeconds(120);
    const AppRun imported =
        runAppWith({"--home", c.home().string(), "--import-photos", album.string(), "--album", "Movies"}, import);
    EXPECT_FALSE(imported.residentLimitPassed)
        << "killed with the helpers holding " << imported.peakHelpersResidentBytes << " bytes at once, one "
        << imported.peakHelperResidentBytes << "\n"
        << logTail(imported);
    EXPECT_FALSE(imported.timedOut) << logTail(imported);
    // The movie of one track is brought in with its frame; those of 300 are refused as damaged files are.
    EXPECT_NE(imported.output.find("2 imported, 8 refused"), std::string::npos) << imported.output;
    EXPECT_NE(imported.output.find("imported " + (album / "one.mp4").string()), std::string::npos) << imported.output;
}

namespace {

// What one decode helper may hold at its most while it decodes a picture that declares 64 x 64:
// its own code and data (some 40 MB) and the little any decode may take past the room it was given,
// far below what decoding the real picture of 4096 x 4096 behind that header holds (over 160 MB).
constexpr uint64_t kHelperOfASmallPictureBound = uint64_t(120) << 20;

// That bound in this build's terms: a sanitizer's runtime holds a hundred megabytes and more of its
// own in each helper, and lets a decode take far more past its room there (decode::mostGrowthFor),
// so that under it the bound only keeps the run from taking the machine's memory.
uint64_t helperOfASmallPictureBoundOfThisBuild() {
#if defined(__SANITIZE_THREAD__)
    return kHelperOfASmallPictureBound * 3 + (uint64_t(512) << 20);
#else
    return residentBoundOfThisBuild(kHelperOfASmallPictureBound);
#endif
}

}  // namespace

// HEIC pictures whose header (`ispe`) declares 64 x 64 over a coded picture of 4096 x 4096: each
// asks room for a few kilobytes, while its decoder would hold over a hundred megabytes. Shown in
// an album's grid, no helper holds much more than its decode was given room for (each helper's peak
// watched from /proc as the program runs): each decode is stopped once past it, and leaves the
// placeholder that a damaged file leaves, kept as the picture's thumbnail (it is not decoded again).
// The same picture with its header true still shows itself.
TEST(HostileMediaEndToEnd, PicturesDeclaringASmallSizeHoldNoMoreThanTheRoomTheyAskedFor) {
    TestContainer c;
    const fs::path truthful = c.outside() / "true.heic";
    ASSERT_TRUE(fixtures::writeQuadrantPicture(truthful.string(), 4096, 4096));
    const std::string lying = hostile::heicDeclaring(fixtures::readText(truthful), 64, 64);
    ASSERT_FALSE(lying.empty());
    const fs::path album = c.home() / "Documents" / ".Holiday";
    fs::create_directories(album);
    ASSERT_TRUE(fixtures::writeQuadrantPicture((album / "a.png").string(), 64, 48));
    const std::vector<std::string> liars = {"l1.heic", "l2.heic", "l3.heic"};
    for (const auto& name : liars) fixtures::writeText(album / name, lying);
    fixtures::writeText(album / "damaged.heic", "no picture at all");

    AppRunOptions options;
    options.script = "tap Holiday\nwait idle\nquit\n";
    options.helperResidentLimitBytes = helperOfASmallPictureBoundOfThisBuild();
    options.timeoutSeconds = testSeconds(120);
    const AppRun r = runAppWith({"--home", c.home().string()}, options);
    const std::string tail = logTail(r);
    EXPECT_FALSE(r.residentLimitPassed) << "killed with a helper holding " << r.peakHelperResidentBytes << " bytes\n"
                                        << tail;
    EXPECT_LT(r.peakHelperResidentBytes, helperOfASmallPictureBoundOfThisBuild());
    EXPECT_FALSE(r.timedOut) << tail;
    EXPECT_EQ(r.exitCode, 0) << r.output << tail;
    const std::string placeholder =
        fixtures::readText(fixtures::cachedThumbnailOf(c.home(), "Holiday", "damaged.heic"));
    ASSERT_FALSE(placeholder.empty()) << r.output << tail;
    for (const auto& name : liars)
        EXPECT_EQ(fixtures::readText(fixtures::cachedThumbnailOf(c.home(), "Holiday", name)), placeholder) << name;
    EXPECT_TRUE(fixtures::isRedAtTopLeft(fixtures::cachedThumbnailOf(c.home(), "Holiday", "a.png"))) << tail;

    const fs::path truthfulAlbum = c.home() / "Documents" / ".True";
    fs::create_directories(truthfulAlbum);
    fs::rename(truthful, truthfulAlbum / "true.heic");
    const AppRun shown = runApp({"--home", c.home().string()}, "tap True\nwait idle\nquit\n", testSeconds(120));
    EXPECT_EQ(shown.exitCode, 0) << shown.output << logTail(shown);
    EXPECT_TRUE(fixtures::isRedAtTopLeft(fixtures::cachedThumbnailOf(c.home(), "True", "true.heic"))) << logTail(shown);
}

// A decode ended from outside the program by a signal (SIGTERM from a person or a service manager,
// SIGINT, SIGHUP, SIGPIPE, as SIGKILL above) says nothing of the picture: its placeholder is not
// kept, and the next launch shows the picture itself.
TEST(HostileMediaEndToEnd, APictureWhoseDecodeIsStoppedByAnySignalFromOutsideIsShownAtTheNextLaunch) {
    for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
        SCOPED_TRACE(sig);
        // A good picture whose decode takes a few seconds: the signal finds it decoding.
        const SlowPictureAlbum album(2048, 1);
        ASSERT_TRUE(album.written());
        int signalled = 0;
        const AppRun r = album.runWhileDecoding([&] { signalled = signalDecodeHelpersOf(album.home(), sig); });
        const std::string tail = logTail(r);
        EXPECT_FALSE(r.timedOut) << tail;
        EXPECT_EQ(r.exitCode, 0) << tail;
        ASSERT_GT(signalled, 0) << tail;
        EXPECT_NE(r.errors.find("slow.jpg: given up: it was stopped from outside (signal " + std::to_string(sig) + ")"),
                  std::string::npos)
            << tail;
        for (const auto& cached : cachedPicturesOf(album.home()))
            EXPECT_TRUE(isOfTheSlowPicture(cached))
                << "a placeholder kept for a decode stopped from outside: " << cached;

        const AppRun again = runApp({"--home", album.home().string()}, "wait idle\ntap Holiday\nwait idle\nquit\n");
        EXPECT_EQ(again.exitCode, 0) << again.errors;
        const std::vector<fs::path> cached = cachedPicturesOf(album.home());
        EXPECT_NE(std::find_if(cached.begin(), cached.end(),
                               [](const fs::path& p) { return p.filename() == "slow_75_75.jpg"; }),
                  cached.end())
            << again.errors;
        for (const auto& picture : cached) EXPECT_TRUE(isOfTheSlowPicture(picture)) << picture;
    }
}

// Ctrl-C in the terminal sends SIGINT to its whole foreground process group: it reaches the
// program, not its decode helpers, which run in a session of their own. The program ends the
// decode it was waiting for itself, quits, and keeps no placeholder for the picture.
TEST(HostileMediaEndToEnd, CtrlCReachesTheProgramWhichEndsItsDecodesItself) {
    const SlowPictureAlbum album(4096, 1);
    ASSERT_TRUE(album.written());
    std::vector<pid_t> sharing;
    const AppRun r = album.runWhileDecoding(
        [&] {
            for (pid_t helper : decodeHelpersOf(album.home())) {
                const auto place = placeOf(helper);
                const auto program = place ? placeOf(place->parent) : std::nullopt;
                if (place && program && (place->group == program->group || place->session == program->session))
                    sharing.push_back(helper);
            }
        },
        SIGINT, true);
    const std::string tail = logTail(r);
    EXPECT_FALSE(r.timedOut) << tail;
    EXPECT_EQ(r.exitCode, 0) << tail;
    EXPECT_EQ(sharing, std::vector<pid_t>{}) << "helpers in the program's process group or session";
    EXPECT_NE(r.errors.find("slow.jpg: given up: its job was stopped"), std::string::npos) << tail;
    EXPECT_EQ(r.errors.find("stopped from outside"), std::string::npos) << tail;
    EXPECT_EQ(r.errors.find("the decoder failed"), std::string::npos) << tail;
    for (const auto& cached : cachedPicturesOf(album.home()))
        EXPECT_TRUE(isOfTheSlowPicture(cached)) << "a placeholder kept for a decode the program ended: " << cached;
}

// The helpers end with the program however it ends: killed, it leaves none decoding on (the
// program's end of a helper's socket closes with it, which ends the helper, in its own session too).
TEST(HostileMediaEndToEnd, TheDecodeHelpersEndWhenTheProgramIsKilled) {
    // Its decode takes minutes: only the program's end can end it within the test's time.
    const SlowPictureAlbum album(4096, 8);
    ASSERT_TRUE(album.written());
    std::vector<pid_t> helpers;
    const AppRun r = album.runWhileDecoding([&] { helpers = decodeHelpersOf(album.home()); }, SIGKILL);
    EXPECT_EQ(r.exitCode, 128 + SIGKILL);
    ASSERT_FALSE(helpers.empty()) << logTail(r);
    // Each helper is gone, or has ended and waits to be reaped by whoever adopted it.
    auto running = [&helpers] {
        std::vector<pid_t> left;
        for (pid_t helper : helpers) {
            const std::string stat = fixtures::readText(fs::path("/proc") / std::to_string(helper) / "stat");
            const auto place = placeOf(helper);
            if (stat.find(" (photozelto-deco) ") != std::string::npos && place && place->state != 'Z')
                left.push_back(helper);
        }
        return left;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(testSeconds(20));
    while (!running().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(running(), std::vector<pid_t>{}) << "helpers decoding on after the program was killed";
}
