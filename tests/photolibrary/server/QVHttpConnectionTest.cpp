// The photo flavour of the web interface on a real loopback server: the root with its three
// sections, library albums and their exports, uploads routed by kind and place, album folders, and
// zip and delete of mixed selections, with the sharing and local-documents passwords in force.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <thread>

#include "../wifishare/server/ShareServerFixture.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "Common/Utils/media/UAudioCommonUtil.h"
#include "Common/Utils/photos/PhotoLibraryUtil.h"
#include "Common/Utils/photos/UPickPhotoUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/services/FileOpertion.h"
#include "Common/Utils/services/FolderNotifications.h"
#include "Common/Utils/services/SoftUtil.h"
#include "Common/Utils/settings/LoginPasswordUtil.h"
#include "Common/Utils/text/DateUtil.h"
#include "MediaFixtures.h"
#include "TestFiles.h"
#include "ZipFixtures.h"
#include "photolibrary/server/QVHttpConnection.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PercentCoding.h"
#include "platform/foundation/RunLoop.h"
#include "platform/photos/PhotoLibrary.h"

using namespace sharetest;

PZ_LSAN_IGNORE_MEDIA_LIBRARY_CACHES()

namespace {

const char* kGuid = "0123-abcd";

std::string enc(const std::string& s) { return platform::PercentCoding::encodeComponent(s); }

struct PhotoShare : ShareServer {
    fs::path src;
    std::optional<platform::photos::AssetCollection> holiday;

    WiFiShare::ConnectionFactory connectionFactory() override {
        return [] { return std::make_shared<QVHttpConnection>(); };
    }
    void SetUp() override {
        ShareServer::SetUp();
        auto lib = platform::photos::PhotoLibrary::shared();
        ASSERT_TRUE(lib);
        lib->setAuthorizationStatus(platform::photos::AuthorizationStatus::Authorized);
        src = container.home() / "src";
        fs::create_directories(src);
        ASSERT_TRUE(fixtures::writeQuadrantPicture((src / "sun.jpg").string(), 40, 30));
        holiday = UPickPhotoUtil::createAlbum("Holiday");
        ASSERT_TRUE(holiday);
        ASSERT_TRUE(UPickPhotoUtil::addAssetToGroupWithURL((src / "sun.jpg").string(), &*holiday));
    }
    std::string list(const std::string& path, const std::string& extra = "") {
        auto r = get(path + "?type=list&guid=" + kGuid + extra);
        EXPECT_EQ(r.status, 200);
        return r.body;
    }
    static size_t libraryCount(const platform::photos::AssetCollection* album) {
        return PhotoLibraryUtil::loadFetchResults(album).size();
    }
    // Starts a zip of the form `body` in `path` and fetches the archive; its entry names (and, when
    // asked, the archive's own name).
    std::vector<std::string> zipAndFetch(const std::string& path, const std::string& body,
                                         std::string* archiveName = nullptr) {
        const std::string sep = path.find('?') == std::string::npos ? "?" : "&";
        auto started =
            post(path + sep + "type=zip&guid=" + kGuid, body, {{"Content-Type", "application/x-www-form-urlencoded"}});
        EXPECT_EQ(started.status, 200) << started.body;
        EXPECT_EQ(field(started.body, "isSame"), "1") << started.body;
        std::string status;
        EXPECT_TRUE(eventually([&] {
            status = get(path + sep + "type=status&guid=" + kGuid).body;
            return field(status, "isFinished") == "1";
        }));
        const std::string archive = field(status, "path");
        EXPECT_FALSE(archive.empty()) << status;
        if (archiveName) *archiveName = archive.substr(archive.rfind('/') + 1);
        auto fetched = get(archive + "?type=supportfile&guid=" + kGuid);
        EXPECT_EQ(fetched.status, 200);
        const fs::path out = container.home() / "fetched.zip";
        writeFile(out, fetched.body);
        EXPECT_EQ(std::system(("unzip -tq '" + out.string() + "' >/dev/null").c_str()), 0);
        std::vector<std::string> names = fixtures::entriesReadByUnzip(out.string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The size the listing shows for an entry (a folder's own size too).
uint64_t sizeOnDisk(const fs::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return static_cast<uint64_t>(st.st_size);
}

// The date the listing shows for a file.
std::string modDate(const fs::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    const auto date = platform::Date::dateWithTimeIntervalSince1970(static_cast<double>(st.st_mtim.tv_sec) +
                                                                    static_cast<double>(st.st_mtim.tv_nsec) / 1e9);
    return DateUtil::stringDateFormatter("yyyy-MM-dd HH:mm:ss").stringFromDate(date);
}

}  // namespace

TEST_F(PhotoShare, TheRootListsAlbumsThenTheLibraryThenTheLocalDocuments) {
    fs::create_directories(docs / ".Trip's");
    ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Trip's" / "a.jpg").string(), 20, 20));
    writeFile(docs / ".Trip's" / "notes.txt", "not shown in an album");
    writeFile(docs / "box.zip", "PK");
    writeFile(docs / "loose.txt", "not an album");
    const std::string body = list("/");

    const std::string types = [] {
        std::string t;
        QVHttpConnection c;
        c.appendSettingsToOutPut(t);
        return t;
    }();
    const std::string sysThumb = FileUtil::getApplicationSupportRelativePath(FileOpertion::getSysThumbnailDirectory());
    const std::string localThumb =
        FileUtil::getApplicationSupportRelativePath(FileOpertion::getLocalThumbnailDirectory());
    const std::string all = BasicLocalizedString("All Photos");
    const std::string expected =
        "{'isSecret':0,'isSame':1" + types + ",'isDelete':0,'guid':'" + kGuid + "','detail':'" +
        FileBundleLocalizedString("Please input password") + "','root':0,'accesstype':15,'itemtext':'" +
        FileBundleLocalizedString("items") + "','deletetext':'" + FileBundleLocalizedString("Delete") +
        "','ConfirmDelete':'" + FileBundleLocalizedString("ConfirmDelete") + "','title':'" + SoftUtil::title() + "'" +
        ",'items':[{'name':'.Trip\\'s','url':'/.Trip%27s?type=child&guid=" + kGuid + "','downloadurl':'','iconurl':'" +
        localThumb + "/.Trip%27s_thumb/.Trip%27s_75_75.jpg?type=supportfile'" +
        ",'isdir':1,'id':0,'filesize':" + std::to_string(sizeOnDisk(docs / ".Trip's")) + ",'modDate':'" +
        modDate(docs / ".Trip's") + "','ispass':0,'count':1}]" +
        ",'PhotoZelto_Local_Photo':'items','PhotoZelto_System_Photo':'sysitems','PhotoZelto_Local_Document':'"
        "docitems'" +
        ",'sysitems':[{'name':'" + all + "','url':'/" + enc(all) + "?type=child&guid=" + kGuid +
        "&isSystem=1','downloadurl':'/" + enc(all) + "?type=downloadtemp&guid=" + kGuid + "','iconurl':'" + sysThumb +
        "/" + enc(all) + "_thumb/" + enc(all) + "_75_75.jpg?type=supportfile','isdir':1,'id':0,'filesize':0," +
        "'modDate':'','ispass':0,'count':1}" + ",{'name':'Holiday','url':'/Holiday?type=child&guid=" + kGuid +
        "&isSystem=1','downloadurl':'/Holiday?type=downloadtemp&guid=" + kGuid + "','iconurl':'" + sysThumb +
        "/Holiday_thumb/Holiday_75_75.jpg?type=supportfile','isdir':1,'id':1,'filesize':0,'modDate':'','ispass':0,"
        "'count':1}";
    // The library's smart albums follow; then the one local-documents entry and the path.
    ASSERT_EQ(body.substr(0, expected.size()), expected);
    const std::string docitems = ",'docitems':[{'name':'" + FileBundleLocalizedString("PhotoZelto_Local_Document") +
                                 "','url':'PhotoZelto_Local_Document?type=child&guid=" + kGuid +
                                 "','downloadurl':'/PhotoZelto_Local_Document?type=downloadtemp&guid=" + kGuid +
                                 "','iconurl':'AlbumThumbnail.png','isdir':1,'id':0,'filesize':0,'modDate':''," +
                                 "'ispass':0,'count':1}],'dir':'/'}";
    ASSERT_GE(body.size(), docitems.size());
    EXPECT_EQ(body.substr(body.size() - docitems.size()), docitems);

    // The album folder's cover and the library covers are there to fetch.
    EXPECT_EQ(get(localThumb + "/.Trip%27s_thumb/.Trip%27s_75_75.jpg?type=supportfile&guid=" + kGuid).status, 200);
    EXPECT_EQ(get(sysThumb + "/Holiday_thumb/Holiday_75_75.jpg?type=supportfile&guid=" + kGuid).status, 200);

    // An album lists its pictures without extensions, nothing else.
    const std::string album = list("/.Trip%27s");
    EXPECT_NE(album.find("{'name':'a','url':'/.Trip%27s/a.jpg?type=file&guid="), std::string::npos) << album;
    EXPECT_EQ(album.find("notes"), std::string::npos);

    // The local-documents entry lists the archives of the root, relative to the page.
    const std::string local = list("/PhotoZelto_Local_Document");
    EXPECT_NE(local.find(",'docitems':[{'name':'box','url':'box.zip?type=file','downloadurl':'box.zip?type="
                         "downloadtemp','iconurl':'/archive.png','isdir':0,'id':0"),
              std::string::npos)
        << local;
}

TEST_F(PhotoShare, ALibraryAlbumListsItsItemsWhichAreExportedOnRequest) {
    const std::string body = list("/Holiday", "&isSystem=1");
    EXPECT_EQ(body.rfind("{'isSecret':0,'isSame':1,'isDelete':0,'guid':'" + std::string(kGuid) +
                             "','detail':'','root':0,'isSystem':1,'supporttypes':{",
                         0),
              0u)
        << body;
    EXPECT_EQ(field(body, "accesstype"), "7");
    // The types the page lets a user choose: the archives, then the pictures and videos.
    std::string types;
    for (const auto& e : UAudioCommonUtil::supportFileTypesAndArchiveType())
        types += (types.empty() ? "'" : ",'") + e + "':''";
    EXPECT_NE(body.find("'supporttypes':{" + types + "}"), std::string::npos) << body;
    for (const char* e : {"zip", "rar", "jpg", "heic", "mp4", "3gp"})
        EXPECT_NE(types.find(std::string("'") + e + "'"), std::string::npos) << e;
    auto items = PhotoLibraryUtil::loadFetchResults(&*holiday);
    ASSERT_EQ(items.size(), 1u);
    const std::string id = items[0].localIdentifier;
    const std::string url = "/Holiday/sun.jpg?type=filesys&asserturl=" + enc(id) + "&assertname=sun.jpg";
    EXPECT_NE(body.find("{'name':'sun','url':'" + url + "','downloadurl':'/Holiday/sun.jpg?type=downloadtempsys"),
              std::string::npos)
        << body;
    EXPECT_NE(body.find("'isdir':0,'id':1,"), std::string::npos) << "ids count from 1";
    EXPECT_TRUE(body.ends_with("],'dir':'/Holiday'}")) << body;

    const auto before = namesIn(fs::path(TempDirectoryUtil::tempDirectory()));
    auto shown = get(url + "&guid=" + kGuid);
    EXPECT_EQ(shown.status, 200);
    EXPECT_EQ(shown.header("Content-Type"), "image/jpeg");
    EXPECT_GT(shown.body.size(), 100u);
    // A name that is a path only names the download; nothing is written anywhere but scratch.
    auto download = get("/Holiday/sun.jpg?type=downloadtempsys&asserturl=" + enc(id) +
                        "&assertname=" + enc("../../evil.jpg") + "&guid=" + kGuid);
    EXPECT_EQ(download.status, 200);
    EXPECT_EQ(download.header("Content-Disposition").value_or("").find("evil"), std::string::npos);
    EXPECT_NE(download.header("Content-Disposition").value_or("").find("attachment"), std::string::npos);
    EXPECT_FALSE(fs::exists(docs / "evil.jpg"));
    EXPECT_FALSE(fs::exists(container.home() / "evil.jpg"));
    // No export outlives its request.
    EXPECT_EQ(namesIn(fs::path(TempDirectoryUtil::tempDirectory())), before);
    // An identifier that is a path is no item.
    EXPECT_EQ(get("/x.jpg?type=filesys&asserturl=" + enc((src / "sun.jpg").string()) + "&guid=" + kGuid).status, 404);
    // The album downloadurl names nothing (albums come as zips).
    EXPECT_EQ(get("/Holiday?type=downloadtemp&guid=" + std::string(kGuid)).status, 404);
}

TEST_F(PhotoShare, TheSharingPasswordGuardsTheLibraryToo) {
    ASSERT_TRUE(LoginPasswordUtil::saveWifiPassword("pw"));
    auto items = PhotoLibraryUtil::loadFetchResults(&*holiday);
    const std::string id = enc(items[0].localIdentifier);
    EXPECT_EQ(field(list("/Holiday", "&isSystem=1"), "isSame"), "0");
    EXPECT_EQ(list("/Holiday", "&isSystem=1").find("sun"), std::string::npos);
    EXPECT_EQ(get("/Holiday/sun.jpg?type=filesys&asserturl=" + id + "&guid=" + kGuid).status, 403);
    EXPECT_EQ(get("/Holiday/sun.jpg?type=downloadtempsys&asserturl=" + id + "&guid=" + kGuid).status, 403);
    EXPECT_EQ(post("/Holiday?type=upload&isSystem=1&guid=" + std::string(kGuid), "x",
                   {{"Ajaxupload", "1"}, {"X-File-Name", "new.jpg"}})
                  .status,
              403);
    EXPECT_EQ(post("/?type=zip&guid=" + std::string(kGuid), "sysitems0=" + enc("/Holiday?type=child"),
                   {{"Content-Type", "application/x-www-form-urlencoded"}})
                  .status,
              403);
    EXPECT_EQ(libraryCount(&*holiday), 1u);
    // Once given, everything opens.
    EXPECT_EQ(field(list("/", "&password=pw"), "isSame"), "1");
    EXPECT_EQ(get("/Holiday/sun.jpg?type=filesys&asserturl=" + id + "&guid=" + kGuid).status, 200);
}

TEST_F(PhotoShare, UploadsLandByKindAndPlace) {
    const std::string picture = fixtures::readText(src / "sun.jpg");
    auto upload = [&](const std::string& where, const std::string& name, const std::string& bytes) {
        return post(where + (where.find('?') == std::string::npos ? "?" : "&") + "type=upload&guid=" + kGuid, bytes,
                    {{"Ajaxupload", "1"}, {"X-File-Name", enc(name)}});
    };
    fs::create_directories(docs / ".Trip");
    EXPECT_EQ(upload("/", "Beach.JPG", picture).status, 200);
    EXPECT_EQ(namesIn(docs / ".Default Album"), (std::vector<std::string>{"Beach.jpg"}));
    EXPECT_EQ(sha256(fixtures::readText(docs / ".Default Album" / "Beach.jpg")), sha256(picture));
    ShareThumbnails::shared().waitUntilIdle();
    EXPECT_TRUE(fs::exists(
        ThumbnailCache::getThumbFileForPath((docs / ".Default Album" / "Beach.jpg").string(), false, false)));
    EXPECT_TRUE(fs::exists(ThumbnailCache::getScreenFilePath((docs / ".Default Album" / "Beach.jpg").string(), false)));
    EXPECT_EQ(upload("/.Trip", "Beach.jpg", picture).status, 200);
    EXPECT_EQ(upload("/.Trip", "Beach.jpg", picture).status, 200);
    EXPECT_EQ(namesIn(docs / ".Trip"), (std::vector<std::string>{"Beach 2.jpg", "Beach.jpg"}));
    // Archives go to the root, wherever they were sent: the local documents list them. Other files
    // would land where nothing lists them: refused.
    EXPECT_EQ(upload("/.Trip", "Pack.ZIP", "PK\x05\x06" + std::string(18, '\0')).status, 200);
    EXPECT_EQ(upload("/.Trip", "notes.txt", "hello").status, 415);
    EXPECT_TRUE(fs::is_regular_file(docs / "Pack.zip"));
    EXPECT_FALSE(fs::exists(docs / "notes.txt"));
    // A picture sent to a library album goes into the library and that album, not into Documents.
    const size_t all = libraryCount(nullptr);
    EXPECT_EQ(upload("/Holiday?isSystem=1", "Dune.jpg", picture).status, 200);
    EXPECT_EQ(libraryCount(&*holiday), 2u);
    EXPECT_EQ(libraryCount(nullptr), all + 1);
    EXPECT_FALSE(fs::exists(docs / "Dune.jpg"));
    EXPECT_EQ(filesBelow(staging), 0u);
}

// Uploads that arrive while the main loop is busy (here: not turning) tell the listings of their
// album's parent once, when it turns, however many they are and however many clients sent them.
TEST_F(PhotoShare, UploadsThatArriveTogetherTellTheirAlbumsParentOnce) {
    fs::create_directories(platform::Container::documents() / ".Trip");
    const std::string picture = fixtures::readText(src / "sun.jpg");
    std::vector<std::string> told;
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        FolderNotifications::kParentChange, [&told](const platform::Notification& n) {
            if (const auto* parent = n.objectAs<std::string>()) told.push_back(*parent);
        });
    constexpr int kClients = 4, kEach = 5;
    std::vector<int> statuses(size_t(kClients * kEach), 0);
    std::vector<std::thread> clients;
    for (int k = 0; k < kClients; ++k)
        clients.emplace_back([&, k] {
            auto peer = client();
            for (int i = 0; i < kEach; ++i)
                statuses[size_t(k * kEach + i)] =
                    peer->request("POST", "/.Trip?type=upload&guid=" + std::string(kGuid),
                                  {{"Ajaxupload", "1"}, {"X-File-Name", "u" + std::to_string(k * kEach + i) + ".jpg"}},
                                  picture)
                        .status;
        });
    for (auto& t : clients) t.join();
    for (int status : statuses) EXPECT_EQ(status, 200);
    EXPECT_TRUE(told.empty()) << "told before the main loop turned";
    platform::RunLoop::main().pump();
    EXPECT_EQ(told, (std::vector<std::string>{"/"}));
    platform::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(PhotoShare, UploadNamesAreKeptAsSentAndATakenLongNameGetsAFreeNameThatFits) {
    fs::create_directories(docs / ".Trip");
    const std::string picture = fixtures::readText(src / "sun.jpg");
    const std::string target = "/.Trip?type=upload&guid=" + std::string(kGuid);
    // The longest name a file may have: 251 bytes before ".jpg"; its free name is shortened to fit.
    const std::string longStem(251, 'a');
    const std::string longFree = std::string(255 - 6, 'a') + " 2.jpg";
    const struct {
        bool multipart;
        std::string sent;
        std::string stored;
    } cases[] = {
        // A backslash is a character of a name a client sends raw...
        {false, "back\\slash.jpg", "back\\slash.jpg"},
        {false, "back\\slash.jpg", "back\\slash 2.jpg"},
        // ...while a browser's file name is the last part of a Windows path.
        {true, "C:\\Users\\me\\win.jpg", "win.jpg"},
        {false, longStem + ".jpg", longStem + ".jpg"},
        {false, longStem + ".jpg", longFree},
        // A name of dots before its extension is a name like any other, and so is its free name.
        {false, "..jpg", "..jpg"},
        {true, "..jpg", ". 2.jpg"},
        {false, "..double.jpg", "..double.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        const auto reply = c.multipart
                               ? post(target,
                                      "--M\r\nContent-Disposition: form-data; name=\"f\"; filename=\"" + c.sent +
                                          "\"\r\nContent-Type: image/jpeg\r\n\r\n" + picture + "\r\n--M--\r\n",
                                      {{"Content-Type", "multipart/form-data; boundary=M"}})
                               : post(target, picture, {{"Ajaxupload", "1"}, {"X-File-Name", enc(c.sent)}});
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(sha256(fixtures::readText(docs / ".Trip" / c.stored)), sha256(picture));
    }
    EXPECT_EQ(namesIn(docs / ".Trip").size(), std::size(cases));
    EXPECT_EQ(filesBelow(staging), 0u);
}

TEST_F(PhotoShare, UploadsNoListingWouldShowAreRefusedBeforeAnythingIsWritten) {
    fs::create_directories(docs / ".Trip" / "Day 1");
    const std::string picture = fixtures::readText(src / "sun.jpg");
    auto everything = [&] {
        std::vector<std::string> all;
        for (const auto& e : fs::recursive_directory_iterator(docs)) all.push_back(e.path().string());
        std::sort(all.begin(), all.end());
        return all;
    };
    const auto before = everything();
    const size_t library = libraryCount(nullptr);
    const std::string places[] = {"/", "/.Trip", "/.Trip/Day%201", "/PhotoZelto_Local_Document", "/Holiday?isSystem=1"};
    const std::string names[] = {"notes.txt", "README", "photo.jpg.txt", "page.html"};
    for (const auto& place : places) {
        const std::string target =
            place + (place.find('?') == std::string::npos ? "?" : "&") + "type=upload&guid=" + kGuid;
        for (const auto& name : names) {
            SCOPED_TRACE(place + " " + name);
            const std::string text = QVHttpConnection::uploadRefusalText(name);
            // Raw; raw from a client that waits for "100 Continue" (answered before its body);
            // multipart after a picture (the whole request is refused).
            auto rawReply = post(target, "hello", {{"Ajaxupload", "1"}, {"X-File-Name", enc(name)}});
            http->close();
            ASSERT_TRUE(http->sendRaw("POST " + target + " HTTP/1.1\r\nHost: " + http->hostHeader() +
                                      "\r\nAjaxupload: 1\r\nX-File-Name: " + enc(name) +
                                      "\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n"));
            auto waiting = http->readReply();
            http->close();
            const std::string form = "--M\r\nContent-Disposition: form-data; name=\"a\"; filename=\"ok.jpg\"\r\n\r\n" +
                                     picture + "\r\n--M\r\nContent-Disposition: form-data; name=\"b\"; filename=\"" +
                                     name + "\"\r\n\r\nhello\r\n--M--\r\n";
            auto multi = post(target, form, {{"Content-Type", "multipart/form-data; boundary=M"}});
            http->close();
            for (const auto* reply : {&rawReply, &waiting, &multi}) {
                EXPECT_EQ(reply->status, 415);
                EXPECT_EQ(reply->body, text);
                EXPECT_EQ(reply->header("Content-Type"), "text/plain; charset=utf-8");
            }
        }
    }
    EXPECT_EQ(everything(), before) << "nothing of a refused request lands";
    EXPECT_EQ(libraryCount(nullptr), library);
    EXPECT_EQ(filesBelow(staging), 0u);
    // The text names the file and every type uploads may have, as the listing gives them.
    const std::string text = QVHttpConnection::uploadRefusalText("notes.txt");
    EXPECT_EQ(text.rfind("\xE2\x80\x9Cnotes.txt\xE2\x80\x9D", 0), 0u) << text;
    std::string types;
    for (const auto& e : UAudioCommonUtil::supportFileTypesAndArchiveType()) types += (types.empty() ? "" : ", ") + e;
    EXPECT_NE(text.find("(" + types + ")."), std::string::npos) << text;
    for (const char* e : {"jpg", "png", "heic", "mp4", "mov", "zip", "rar"})
        EXPECT_NE(types.find(e), std::string::npos) << e;
}

TEST_F(PhotoShare, FolderCoversAreThereToFetchForWhoMaySeeThem) {
    fs::create_directories(docs / ".Trip" / "Day 1");
    fs::create_directories(docs / ".Trip" / "Empty");
    ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Trip" / "Day 1" / "a.jpg").string(), 20, 20));
    fs::create_directories(docs / ".Locked");
    ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Locked" / "secret.jpg").string(), 20, 20));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / ".Locked").string(), "pw"));
    auto iconOf = [&](const std::string& listing, const std::string& name) {
        const size_t at = listing.find("{'name':'" + name + "'");
        return at == std::string::npos ? std::string("<none>") : field(listing.substr(at), "iconurl");
    };
    // Folders in an album: each has its cover, an empty one the stand-in picture.
    const std::string album = list("/.Trip");
    for (const char* folder : {"Day 1", "Empty"}) {
        const std::string icon = iconOf(album, folder);
        ASSERT_NE(icon.find("?type=supportfile"), std::string::npos) << album;
        auto cover = get(icon + "&guid=" + kGuid);
        EXPECT_EQ(cover.status, 200) << folder;
        EXPECT_EQ(cover.header("Content-Type"), "image/jpeg") << folder;
    }
    // A locked album gives its cover only to a browser that opened it.
    EXPECT_EQ(iconOf(list("/"), ".Locked"), "");
    list("/.Locked", "&password=pw");
    const std::string opened = iconOf(list("/"), ".Locked");
    ASSERT_NE(opened.find("?type=supportfile"), std::string::npos);
    EXPECT_EQ(get(opened + "&guid=" + kGuid).status, 200);

    // A cover gone since its album's listing was made (the thumbnails were cleared; nothing in the
    // album changed) is made again when it is fetched.
    const std::string coverFile =
        ThumbnailCache::getThumbFileForPath((docs / ".Trip" / "Day 1").string(), false, false);
    ASSERT_TRUE(fs::remove(coverFile));
    const std::string icon = iconOf(list("/.Trip"), "Day 1");
    ASSERT_NE(icon.find("?type=supportfile"), std::string::npos);
    auto cover = get(icon + "&guid=" + kGuid);
    EXPECT_EQ(cover.status, 200);
    EXPECT_EQ(cover.header("Content-Type"), "image/jpeg");
}

TEST_F(PhotoShare, NewFoldersAtTheRootAreAlbums) {
    auto createdir = [&](const std::string& where, const std::string& name) {
        return post(where + (where.find('?') == std::string::npos ? "?" : "&") + "type=createdir&guid=" + kGuid,
                    "name0=" + enc(name), {{"Content-Type", "application/x-www-form-urlencoded"}});
    };
    EXPECT_EQ(createdir("/", "Trip").status, 200);
    EXPECT_EQ(createdir("/", "Trip").status, 200);
    EXPECT_EQ(createdir("/", ".Own").status, 200);
    EXPECT_EQ(createdir("/.Trip", "inner").status, 200);
    // From a library album: a plain folder in the root.
    EXPECT_EQ(createdir("/Holiday?isSystem=1", "plain").status, 200);
    for (auto bad : {".", "..", "a/b", "", " ", "  \t", "\xC2\xA0", "\xE3\x80\x80 "}) createdir("/", bad);
    createdir("/.Trip", "   ");
    EXPECT_EQ(namesIn(docs), (std::vector<std::string>{".Own", ".Trip", ".Trip 2", "plain"}));
    EXPECT_EQ(namesIn(docs / ".Trip"), (std::vector<std::string>{"inner"}));
}

// One rule for a new folder's name: the name as given, with "." in front at the root. A backslash
// or a control character stays in it wherever it is made; a name that cannot be made as given is
// not made at all (the answer is the listing as it was), never made under another name.
TEST_F(PhotoShare, ANewFolderIsNamedAsGivenAtTheRootAsInAnAlbum) {
    fs::create_directories(docs / ".Trip");
    auto createdir = [&](const std::string& where, const std::string& name) {
        return post(where + "?type=createdir&guid=" + kGuid, "name0=" + enc(name),
                    {{"Content-Type", "application/x-www-form-urlencoded"}});
    };
    const std::string fits(255, 'x');  // a name, but not with the dot of an album in front
    const struct {
        std::string given;
        bool madeAtRoot;
        bool madeInAlbum;
    } cases[] = {
        {"back\\slash", true, true},
        {"tab\there", true, true},
        {"bell\x07", true, true},
        {".dot\\ted", true, true},
        {fits, false, true},
        {fits + "x", false, false},
        {"a/b", false, false},
        {" \t ", false, false},
        // An album "..." would show as "..", a name the album form refuses: not made at the root,
        // rather than made under another name; a folder inside an album shows as it is named.
        {"...", false, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.given.size() > 20 ? std::to_string(k.given.size()) + " bytes" : k.given);
        for (const std::string where : {"/", "/.Trip"}) {
            const bool root = where == "/";
            const fs::path folder = root ? docs : docs / ".Trip";
            const std::string before = list(where);
            const auto namesBefore = namesIn(folder);
            auto made = createdir(where, k.given);
            EXPECT_EQ(made.status, 200) << where;
            const std::string name = root && k.given[0] != '.' ? "." + k.given : k.given;
            if (root ? k.madeAtRoot : k.madeInAlbum) {
                EXPECT_TRUE(fs::is_directory(folder / name)) << where;
                auto expected = namesBefore;
                expected.push_back(name);
                std::sort(expected.begin(), expected.end());
                EXPECT_EQ(namesIn(folder), expected) << where;
            } else {
                EXPECT_EQ(namesIn(folder), namesBefore) << where;
                EXPECT_EQ(made.body, before) << where;
            }
        }
    }
}

// A name with a backslash before its extension is a picture like any other: its album lists it
// and counts it, at the root as inside.
// The page's new folder made in the root of Documents (from a library album or the local
// documents, which make theirs there) never takes a name the program keeps for itself: not the local
// documents' entry, whose lock is stored under its name, nor Open-in's "Inbox", which the program
// empties. Refused as "." and ".." are; at the root itself the name is an album's, and so made.
TEST_F(PhotoShare, NoNewFolderTakesANameTheProgramKeepsForItself) {
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "PhotoZelto_Local_Document").string(), "lp"));
    ASSERT_EQ(field(list("/PhotoZelto_Local_Document", "&password=lp"), "isSame"), "1");
    const std::string form = "application/x-www-form-urlencoded";
    for (const std::string place : {"/Holiday?isSystem=1&", "/PhotoZelto_Local_Document?", "/?"}) {
        for (const std::string name : {"PhotoZelto_Local_Document", "Inbox"}) {
            SCOPED_TRACE(place + " " + name);
            auto r = post(place + "type=createdir&guid=" + kGuid, "name0=" + enc(name), {{"Content-Type", form}});
            EXPECT_EQ(r.status, 200) << r.body;
            EXPECT_FALSE(fs::exists(docs / name));
        }
    }
    EXPECT_EQ(namesIn(docs), (std::vector<std::string>{".Inbox", ".PhotoZelto_Local_Document"}));
    EXPECT_EQ(FileManagerUtil::getFilePassword((docs / "PhotoZelto_Local_Document").string()),
              std::optional<std::string>("lp"));
    const std::string root = list("/");
    const size_t at = root.find("'docitems':[{");
    ASSERT_NE(at, std::string::npos) << root;
    EXPECT_EQ(root.find("{'name'", root.find('}', at)), std::string::npos) << "one local documents entry: " << root;
}

TEST_F(PhotoShare, ABackslashInAPictureNameLeavesItListedAndCounted) {
    fs::create_directories(docs / ".A");
    for (const char* name : {"a\\b.jpg", "end\\.jpg", "\\.PNG"})
        ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".A" / name).string(), 20, 20)) << name;
    const std::string album = list("/.A");
    // Listed without their extensions, a backslash written twice.
    for (const char* listed : {"{'name':'a\\\\b','url':'", "{'name':'end\\\\','url':'", "{'name':'\\\\','url':'"})
        EXPECT_NE(album.find(listed), std::string::npos) << listed << "\n" << album;
    const std::string root = list("/");
    const size_t at = root.find("{'name':'.A'");
    ASSERT_NE(at, std::string::npos) << root;
    EXPECT_EQ(field(root.substr(at), "count"), "3") << root;
}

// A file is listed without its extension; a folder has none and is listed whole, however many
// dots its name holds: an album made as "Paris 2024.06", and a folder inside it.
TEST_F(PhotoShare, AFolderIsListedWithItsWholeName) {
    auto createdir = [&](const std::string& where, const std::string& name) {
        return post(where + "?type=createdir&guid=" + kGuid, "name0=" + enc(name),
                    {{"Content-Type", "application/x-www-form-urlencoded"}});
    };
    ASSERT_EQ(createdir("/", "Paris 2024.06").status, 200);
    ASSERT_TRUE(fs::is_directory(docs / ".Paris 2024.06"));
    ASSERT_EQ(createdir("/.Paris%202024.06", "Day 1.morning").status, 200);
    ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Paris 2024.06" / "tower.top.jpg").string(), 20, 20));

    const std::string root = list("/");
    EXPECT_NE(root.find("{'name':'.Paris 2024.06','url':'/.Paris%202024.06?type=child&guid="), std::string::npos)
        << root;
    const std::string album = list("/.Paris%202024.06");
    EXPECT_NE(album.find("{'name':'Day 1.morning','url':'/.Paris%202024.06/Day%201.morning?type=child&guid="),
              std::string::npos)
        << album;
    EXPECT_NE(album.find("{'name':'tower.top','url':'/.Paris%202024.06/tower.top.jpg?type=file&guid="),
              std::string::npos)
        << album;
}

TEST_F(PhotoShare, MixedSelectionsZipAndDelete) {
    fs::create_directories(docs / ".Trip");
    ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Trip" / "a.jpg").string(), 20, 20));
    writeFile(docs / "box.zip", "PK\x05\x06" + std::string(18, '\0'));
    writeFile(docs / "keep.txt", "stays");
    const std::string form = "items0=" + enc("/.Trip?type=child&guid=x") + "&docitems0=" + enc("box.zip?type=file") +
                             "&sysitems0=" + enc("/Holiday?type=child&guid=x&isSystem=1");
    std::string archiveName;
    const auto names = zipAndFetch("/", form, &archiveName);
    // Named and laid out as the album list's zip: the album without its leading dot.
    EXPECT_EQ(archiveName, "Trip.zip");
    const bool hasPicture = std::find(names.begin(), names.end(), "Trip/a.jpg") != names.end();
    const bool hasBox = std::find(names.begin(), names.end(), "box.zip") != names.end();
    const bool hasLibrary =
        std::any_of(names.begin(), names.end(), [](const std::string& n) { return n.rfind("Holiday/sun", 0) == 0; });
    EXPECT_TRUE(hasPicture && hasBox && hasLibrary) << ::testing::PrintToString(names);
    // The library's exports went with the job.
    EXPECT_EQ(filesBelow(ShareZipJobs::zipDirectory()), 0u);

    // A library album title chosen twice (the page names albums by their titles, which two albums may
    // share): two folders of the archive, the second named apart as the album list names it.
    const auto twins = zipAndFetch("/", "sysitems0=" + enc("/Holiday?type=child&guid=x&isSystem=1") +
                                            "&sysitems1=" + enc("/Holiday?type=child&guid=x&isSystem=1"));
    const auto under = [&](const std::string& folder) {
        return std::count_if(twins.begin(), twins.end(),
                             [&](const std::string& n) { return n.rfind(folder + "/", 0) == 0; });
    };
    EXPECT_GT(under("Holiday"), 0) << ::testing::PrintToString(twins);
    EXPECT_GT(under("Holiday_sys2"), 0) << ::testing::PrintToString(twins);

    // Items of a library album.
    auto items = PhotoLibraryUtil::loadFetchResults(&*holiday);
    const auto inAlbum =
        zipAndFetch("/Holiday?isSystem=1", "sysitems0=" + enc("/Holiday/sun.jpg?type=filesys&asserturl=" +
                                                              enc(items[0].localIdentifier) + "&assertname=sun.jpg"));
    ASSERT_EQ(inAlbum.size(), 1u);
    EXPECT_EQ(inAlbum[0].rfind("sun", 0), 0u);

    // A value without "?" names nothing (never Documents itself); then a real delete.
    auto del = [&](const std::string& body) {
        return post("/?type=delete&guid=" + std::string(kGuid), body,
                    {{"Content-Type", "application/x-www-form-urlencoded"}});
    };
    EXPECT_EQ(del("items0=" + enc("/") + "&items1=" + enc("/.Trip") + "&docitems0=" + enc("box.zip")).status, 200);
    EXPECT_TRUE(fs::exists(docs / ".Trip"));
    EXPECT_TRUE(fs::exists(docs / "box.zip"));
    EXPECT_EQ(del("items0=" + enc("/.Trip?type=child") + "&docitems0=" + enc("box.zip?type=file") +
                  "&sysitems0=" + enc("/Holiday?type=child&isSystem=1"))
                  .status,
              200);
    EXPECT_EQ(namesIn(docs), (std::vector<std::string>{"keep.txt"}));
    EXPECT_EQ(libraryCount(&*holiday), 1u) << "albums chosen at the root are not deleted";
}

// Every item chosen on the page goes into its zip under a name of its own that climbs nowhere, as
// the archive's other readers read it: an album and a plain folder of one name, an album whose
// folder is "..." (shown as ".."), the items of two folders, one name in two folders, an album
// named with 254 bytes (its zip named shorter, to fit).
TEST_F(PhotoShare, EveryItemOfAPageZipGoesInUnderANameOfItsOwnThatClimbsNowhere) {
    const std::string longName(254, 'x');
    const std::pair<std::string, int> pictures[] = {
        {".Videos/same.jpg", 20}, {"Videos/same.jpg", 22}, {".../p.jpg", 24},   {".A/a.jpg", 26},
        {".B/b.jpg", 28},         {".A/same.jpg", 30},     {".B/same.jpg", 32}, {"." + longName + "/p.jpg", 34},
    };
    for (const auto& [path, size] : pictures) {
        fs::create_directories((docs / path).parent_path());
        ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / path).string(), size, size)) << path;
    }
    const struct {
        const char* what;
        std::string at;
        std::string form;
        std::string archive;  // "": not checked
        std::vector<std::string> entries;
        std::vector<std::pair<std::string, std::string>> from;  // an entry, the picture it holds
    } cases[] = {
        {"an album and a folder of one name",
         "/",
         "items0=" + enc("/.Videos?type=child") + "&items1=" + enc("/Videos?type=child"),
         "Videos.zip",
         {"Videos 2/", "Videos 2/same.jpg", "Videos/", "Videos/same.jpg"},
         {{"Videos/same.jpg", ".Videos/same.jpg"}, {"Videos 2/same.jpg", "Videos/same.jpg"}}},
        {"an album whose folder is ...", "/", "items0=" + enc("/...?type=child"), "", {".../", ".../p.jpg"}, {}},
        {"the items of two folders",
         "/.A",
         "items0=" + enc("/.A/a.jpg?type=file") + "&items1=" + enc("/.B/b.jpg?type=file"),
         "a.zip",
         {"a.jpg", "b.jpg"},
         {{"b.jpg", ".B/b.jpg"}}},
        {"one name in two folders",
         "/.A",
         "items0=" + enc("/.A/same.jpg?type=file") + "&items1=" + enc("/.B/same.jpg?type=file"),
         "same.zip",
         {"same 2.jpg", "same.jpg"},
         {{"same.jpg", ".A/same.jpg"}, {"same 2.jpg", ".B/same.jpg"}}},
        {"an album named with 254 bytes",
         "/",
         "items0=" + enc("/." + longName + "?type=child"),
         std::string(251, 'x') + ".zip",
         {longName + "/", longName + "/p.jpg"},
         {}},
    };
    // An entry's bytes as unzip reads them from the archive fetched last.
    const auto entryBytes = [&](const std::string& name) {
        std::string bytes;
        const std::string command = "unzip -p '" + (container.home() / "fetched.zip").string() + "' '" + name + "'";
        FILE* p = ::popen(command.c_str(), "r");
        char buffer[4096];
        size_t n;
        while (p && (n = std::fread(buffer, 1, sizeof buffer, p)) > 0) bytes.append(buffer, n);
        if (p) ::pclose(p);
        return bytes;
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        std::string archive;
        EXPECT_EQ(zipAndFetch(k.at, k.form, &archive), k.entries);
        if (!k.archive.empty()) {
            EXPECT_EQ(archive, k.archive);
        }
        for (const auto& [entry, picture] : k.from)
            EXPECT_TRUE(entryBytes(entry) == fixtures::readText(docs / picture)) << entry;
    }
}

// The page's progress bar follows a zip: polled as the page polls, the bytes written so far never
// go back, never pass the total, and reach it when the zip is done, for an album, the local
// documents and the library alike, also when every picture is far smaller than a report step.
TEST_F(PhotoShare, PollsDuringAZipSeeTheBytesWrittenGrowToTheTotal) {
    const int kPictures = 200;
    fs::create_directories(docs / ".Many");
    const fs::path camera = container.home() / "camera";
    fs::create_directories(camera);
    for (int i = 0; i < kPictures; ++i) {
        const std::string name = "p" + std::to_string(i) + ".jpg";
        ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Many" / name).string(), 40 + i % 9, 30));
        fs::copy_file(docs / ".Many" / name, camera / name);
        // The same pictures in folders of an album: what goes in is the pictures, not the folders.
        const fs::path folder = docs / ".Nested" / ("f" + std::to_string(i % 20)) / "deeper";
        fs::create_directories(folder);
        fs::copy_file(docs / ".Many" / name, folder / name);
        writeFile(docs / ("d" + std::to_string(i) + ".zip"), randomBytes(3000 + 17 * static_cast<size_t>(i), i));
    }
    const auto imported = platform::photos::PhotoLibrary::shared()->importFolder(camera.string(), "Many");
    ASSERT_EQ(imported.imported, static_cast<size_t>(kPictures));

    std::string documents;
    for (int i = 0; i < kPictures; ++i)
        documents += (i ? "&" : "") + std::string("docitems") + std::to_string(i) + "=" +
                     enc("d" + std::to_string(i) + ".zip?type=file");
    const struct {
        const char* what;
        std::string form;
    } cases[] = {
        {"an album", "items0=" + enc("/.Many?type=child")},
        {"an album of folders", "items0=" + enc("/.Nested?type=child")},
        {"the local documents", documents},
        {"a library album", "sysitems0=" + enc("/Many?type=child&isSystem=1")},
    };
    for (const auto& c : cases) {
        auto started = post("/?type=zip&guid=" + std::string(kGuid), c.form,
                            {{"Content-Type", "application/x-www-form-urlencoded"}});
        ASSERT_EQ(started.status, 200) << c.what;
        std::vector<std::pair<uint64_t, uint64_t>> seen;  // (bytes written, total) of each poll
        std::string status;
        ASSERT_TRUE(eventually([&] {
            status = get("/?type=status&guid=" + std::string(kGuid)).body;
            seen.emplace_back(std::stoull(field(status, "currentSize")), std::stoull(field(status, "totalSize")));
            return field(status, "isFinished") == "1";
        })) << c.what;
        EXPECT_EQ(field(status, "error"), "") << c.what;
        for (size_t i = 1; i < seen.size(); ++i)
            EXPECT_GE(seen[i].first, seen[i - 1].first) << c.what << ": poll " << i << " went back";
        for (const auto& [written, total] : seen) EXPECT_LE(written, total) << c.what;
        EXPECT_GT(seen.back().second, uint64_t{kPictures} * 600) << c.what << ": " << status;
        EXPECT_EQ(seen.back().first, seen.back().second) << c.what << ": " << status;
        EXPECT_EQ(field(status, "status"), BasicLocalizedString("Loading...") + " 100.0%") << c.what;
    }
}

TEST_F(PhotoShare, TheLocalDocumentsPasswordGuardsEveryRootArchive) {
    writeFile(docs / "box.zip", "PK\x05\x06" + std::string(18, '\0'));
    writeFile(docs / "free.txt", "no archive");
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "PhotoZelto_Local_Document").string(), "lp"));
    EXPECT_NE(list("/").find("'iconurl':'AlbumThumbnail.png','isdir':1,'id':0,'filesize':0,'modDate':'','ispass':1"),
              std::string::npos);
    EXPECT_EQ(field(list("/PhotoZelto_Local_Document"), "isSame"), "0");
    EXPECT_EQ(get("/box.zip?type=file&guid=" + std::string(kGuid)).status, 403);
    EXPECT_EQ(get("/box.zip?type=downloadtemp&guid=" + std::string(kGuid)).status, 403);
    EXPECT_EQ(get("/free.txt?type=file&guid=" + std::string(kGuid)).status, 200) << "only archives belong to it";
    auto zip = post("/?type=zip&guid=" + std::string(kGuid), "docitems0=" + enc("box.zip?type=file"),
                    {{"Content-Type", "application/x-www-form-urlencoded"}});
    EXPECT_EQ(field(zip.body, "isSame"), "0");
    auto del = post("/?type=delete&guid=" + std::string(kGuid), "docitems0=" + enc("box.zip?type=file"),
                    {{"Content-Type", "application/x-www-form-urlencoded"}});
    EXPECT_EQ(field(del.body, "isSame"), "0");
    EXPECT_TRUE(fs::exists(docs / "box.zip"));
    // The password opens the entry and its archives.
    EXPECT_EQ(field(list("/PhotoZelto_Local_Document", "&password=lp"), "isSame"), "1");
    EXPECT_EQ(get("/box.zip?type=file&guid=" + std::string(kGuid)).status, 200);
}

TEST_F(PhotoShare, ArchivesLandAmongLockedLocalDocumentsOnlyFromABrowserThatOpenedThem) {
    fs::create_directories(docs / ".Trip");
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "PhotoZelto_Local_Document").string(), "lp"));
    const std::string emptyZip = "PK\x05\x06" + std::string(18, '\0');
    const std::string picture = fixtures::readText(src / "sun.jpg");
    enum class Body { Raw, Multipart, Chunked };
    int n = 0;
    for (const std::string place : {"/", "/.Trip", "/PhotoZelto_Local_Document"}) {
        for (const bool opened : {false, true}) {
            for (const Body body : {Body::Raw, Body::Multipart, Body::Chunked}) {
                const std::string guid = "G" + std::to_string(++n);
                const std::string name = "pack" + std::to_string(n) + ".zip";
                SCOPED_TRACE(place + (opened ? " opened " : " not opened ") + name);
                // The browser opens the local documents with their password, as the page does.
                if (opened) {
                    const auto listing = get("/PhotoZelto_Local_Document?type=list&guid=" + guid + "&password=lp");
                    ASSERT_EQ(field(listing.body, "isSame"), "1");
                }
                const std::string target = place + "?type=upload&guid=" + guid;
                HttpReply reply;
                if (body == Body::Raw) {
                    reply = post(target, emptyZip, {{"Ajaxupload", "1"}, {"X-File-Name", name}});
                } else if (body == Body::Multipart) {
                    // A picture first: a refused archive after it fails the whole request.
                    const std::string form = "--M\r\nContent-Disposition: form-data; name=\"a\"; filename=\"" + name +
                                             ".jpg\"\r\n\r\n" + picture +
                                             "\r\n--M\r\nContent-Disposition: form-data; name=\"b\"; "
                                             "filename=\"" +
                                             name + "\"\r\n\r\n" + emptyZip + "\r\n--M--\r\n";
                    reply = post(target, form, {{"Content-Type", "multipart/form-data; boundary=M"}});
                } else {
                    ASSERT_TRUE(http->sendRaw("POST " + target + " HTTP/1.1\r\nHost: " + http->hostHeader() +
                                              "\r\nAjaxupload: 1\r\nX-File-Name: " + name +
                                              "\r\nTransfer-Encoding: chunked\r\n\r\n16\r\n" + emptyZip +
                                              "\r\n0\r\n\r\n"));
                    reply = http->readReply();
                }
                http->close();
                EXPECT_EQ(reply.status, opened ? 200 : 403) << reply.body;
                EXPECT_EQ(fs::exists(docs / name), opened);
                // The picture of the form lands in the album shown (the default album at the root
                // and for the local documents), only with the rest of the request.
                const fs::path album = place == "/.Trip" ? docs / ".Trip" : docs / ".Default Album";
                EXPECT_EQ(fs::exists(album / (name + ".jpg")), opened && body == Body::Multipart);
                EXPECT_FALSE(fs::exists(docs / ".Trip" / name));
                EXPECT_EQ(filesBelow(staging), 0u);
            }
        }
    }
}

TEST_F(PhotoShare, NoWriteReachesAGuardedPlaceFromABrowserThatNeverGaveItsPassword) {
    const std::string picture = fixtures::readText(src / "sun.jpg");
    const std::string emptyZip = "PK\x05\x06" + std::string(18, '\0');
    fs::create_directories(docs / ".Locked" / "inner");
    ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Locked" / "a.jpg").string(), 20, 20));
    ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Locked" / "inner" / "b.jpg").string(), 20, 20));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / ".Locked").string(), "pw"));
    writeFile(docs / "box.zip", emptyZip);
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "PhotoZelto_Local_Document").string(), "lp"));
    // An open album beside them: a selection posted to a guarded place reaches nothing elsewhere.
    fs::create_directories(docs / ".Trip");
    ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Trip" / "t.jpg").string(), 20, 20));
    auto everything = [&] {
        std::vector<std::string> all;
        for (const auto& e : fs::recursive_directory_iterator(docs))
            all.push_back(e.path().string() + (e.is_regular_file() ? " " + std::to_string(e.file_size()) : ""));
        std::sort(all.begin(), all.end());
        return all;
    };
    const auto before = everything();
    const std::string form = "application/x-www-form-urlencoded";
    // What the page writes with, each as it sends it from the place it shows.
    const struct {
        const char* what;
        std::string query;
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
    } writes[] = {
        {"createdir", "createdir", "name0=Probe1", {{"Content-Type", form}}},
        {"upload of a picture", "upload", picture, {{"Ajaxupload", "1"}, {"X-File-Name", "new.jpg"}}},
        {"upload of an archive", "upload", emptyZip, {{"Ajaxupload", "1"}, {"X-File-Name", "new.zip"}}},
        {"upload of a form",
         "upload",
         "--M\r\nContent-Disposition: form-data; name=\"f\"; filename=\"form.jpg\"\r\n\r\n" + picture + "\r\n--M--\r\n",
         {{"Content-Type", "multipart/form-data; boundary=M"}}},
        {"delete",
         "delete",
         "items0=" + enc("/.Locked/a.jpg?type=file") + "&items1=" + enc("/.Trip/t.jpg?type=file") +
             "&docitems0=" + enc("box.zip?type=file"),
         {{"Content-Type", form}}},
        {"zip",
         "zip",
         "items0=" + enc("/.Locked/a.jpg?type=file") + "&items1=" + enc("/.Trip/t.jpg?type=file") +
             "&docitems0=" + enc("box.zip?type=file"),
         {{"Content-Type", form}}},
    };
    // A locked album, the locked local documents, and a folder inside each (there or not: a locked
    // place does not tell what it holds).
    const char* places[] = {"/.Locked", "/.Locked/inner", "/.Locked/missing", "/PhotoZelto_Local_Document",
                            "/PhotoZelto_Local_Document/inner"};
    int n = 0;
    for (const char* place : places) {
        for (const auto& write : writes) {
            SCOPED_TRACE(std::string(write.what) + " at " + place);
            const std::string guid = "W" + std::to_string(++n);
            auto reply = post(std::string(place) + "?type=" + write.query + "&guid=" + guid, write.body, write.headers);
            http->close();
            EXPECT_EQ(reply.status, 403) << reply.body;
            EXPECT_EQ(everything(), before);
            EXPECT_FALSE(share->getDownloadItem(guid)) << "no zip job";
        }
    }
    EXPECT_EQ(filesBelow(staging), 0u);
    // Nor does reading tell which names a locked album holds.
    for (const char* item : {"/.Locked/a.jpg", "/.Locked/none.jpg", "/.Locked/inner/b.jpg", "/.Locked/no/b.jpg"})
        for (const char* type : {"file", "downloadtemp"})
            EXPECT_EQ(get(std::string(item) + "?type=" + type + "&guid=W1").status, 403) << item << " " << type;
    // The same requests, from a browser that gave the passwords, do write.
    ASSERT_EQ(field(list("/.Locked", "&password=pw"), "isSame"), "1");
    ASSERT_EQ(field(list("/PhotoZelto_Local_Document", "&password=lp"), "isSame"), "1");
    for (const char* place : {"/.Locked/inner", "/PhotoZelto_Local_Document"}) {
        SCOPED_TRACE(place);
        const auto& createdir = writes[0];
        EXPECT_EQ(post(std::string(place) + "?type=createdir&guid=" + kGuid, createdir.body, createdir.headers).status,
                  200);
        const auto& upload = writes[1];
        EXPECT_EQ(post(std::string(place) + "?type=upload&guid=" + kGuid, upload.body, upload.headers).status, 200);
    }
    EXPECT_TRUE(fs::is_directory(docs / ".Locked" / "inner" / "Probe1"));
    EXPECT_TRUE(fs::is_regular_file(docs / ".Locked" / "inner" / "new.jpg"));
    EXPECT_TRUE(fs::is_directory(docs / "Probe1")) << "made in the root of Documents, as the page asked there";
    EXPECT_TRUE(fs::is_regular_file(docs / ".Default Album" / "new.jpg"));
}

TEST_F(PhotoShare, EverySelectionKeyNamingARootArchiveAsksTheLocalDocumentsPassword) {
    fs::create_directories(docs / ".Trip");
    ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Trip" / "a.jpg").string(), 20, 20));
    const std::string emptyZip = "PK\x05\x06" + std::string(18, '\0');
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "PhotoZelto_Local_Document").string(), "lp"));
    // However the archive is named, alone or beside an album of the same selection; a climbing
    // name names nothing at all.
    const struct {
        std::string body;
        bool namesIt;
        bool entry = false;  // the entry itself: a zip holds its archives, a delete deletes none
    } bodies[] = {
        {"items0=" + enc("/secret.zip?type=file"), true},
        {"items0=" + enc("/./secret.zip?type=file"), true},
        {"items0=" + enc("//secret.zip?type=file"), true},
        {"items0=" + enc("/%73ecret.zip?type=file"), true},
        {"items0=" + enc("/.Trip?type=child") + "&items1=" + enc("/secret.zip?type=file"), true},
        {"docitems0=" + enc("secret.zip?type=file"), true},
        {"docitems0=" + enc("PhotoZelto_Local_Document?type=child"), true, true},
        {"items0=" + enc("/.Trip/../secret.zip?type=file"), false},
    };
    int n = 0;
    for (const std::string action : {"zip", "delete"}) {
        for (const auto& [body, namesIt, entry] : bodies) {
            for (const bool withPassword : {false, true}) {
                SCOPED_TRACE(action + " " + body + (withPassword ? " with the password" : ""));
                writeFile(docs / "secret.zip", emptyZip);
                const std::string guid = "G" + std::to_string(++n);
                auto r = post("/?type=" + action + "&guid=" + guid + (withPassword ? "&password=lp" : ""), body,
                              {{"Content-Type", "application/x-www-form-urlencoded"}});
                ASSERT_EQ(r.status, 200);
                if (entry && action == "delete") {
                    // The entry holds nothing of its own: no archive goes, its lock stays.
                    EXPECT_EQ(field(r.body, "isSame"), "1") << r.body;
                    EXPECT_TRUE(fs::exists(docs / "secret.zip"));
                    EXPECT_EQ(FileManagerUtil::getFilePassword((docs / "PhotoZelto_Local_Document").string()),
                              std::optional<std::string>("lp"));
                    const std::string root = list("/");
                    const size_t at = root.find("'docitems':[{");
                    ASSERT_NE(at, std::string::npos) << root;
                    EXPECT_NE(root.find("'ispass':1", at), std::string::npos) << root;
                    continue;
                }
                if (!namesIt) {
                    EXPECT_EQ(field(r.body, "isSame"), "1");
                    EXPECT_TRUE(fs::exists(docs / "secret.zip"));
                    continue;
                }
                if (!withPassword) {
                    EXPECT_EQ(field(r.body, "isSame"), "0") << r.body;
                    EXPECT_EQ(field(r.body, "dir"), FileBundleLocalizedString("PhotoZelto_Local_Document"));
                    EXPECT_TRUE(fs::exists(docs / "secret.zip"));
                    EXPECT_TRUE(fs::exists(docs / ".Trip" / "a.jpg"));
                    EXPECT_EQ(field(get("/?type=status&guid=" + guid).body, "path"), "") << "no zip job";
                    continue;
                }
                if (action == "delete") {
                    EXPECT_FALSE(fs::exists(docs / "secret.zip")) << r.body;
                } else {
                    EXPECT_EQ(field(r.body, "isSame"), "1") << r.body;
                    std::string status;
                    EXPECT_TRUE(eventually([&] {
                        status = get("/?type=status&guid=" + guid).body;
                        return field(status, "isFinished") == "1";
                    }));
                    EXPECT_NE(field(status, "path"), "") << status;
                }
                if (!fs::exists(docs / ".Trip")) {
                    fs::create_directories(docs / ".Trip");
                    ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Trip" / "a.jpg").string(), 20, 20));
                }
            }
        }
    }
}

// A zip of a locked album made among the local documents carries the album's lock (the album
// list's Compress makes it so). Every page action on it asks that lock, after the local documents'
// when they are locked too, however the page names it: a zip or a delete of it, and a zip of the
// whole entry. With its password given, each goes on.
TEST_F(PhotoShare, AnArchiveLockedOfItsOwnAsksItsPasswordForEveryPageAction) {
    const std::string picture = fixtures::readText(src / "sun.jpg");
    const std::string form = "application/x-www-form-urlencoded";
    const struct {
        const char* action;
        std::string body;
    } asks[] = {
        {"zip", "docitems0=" + enc("/Trip.zip?type=file")},
        {"zip", "items0=" + enc("/Trip.zip?type=file")},
        {"zip", "docitems0=" + enc("PhotoZelto_Local_Document?type=child")},
        {"delete", "docitems0=" + enc("/Trip.zip?type=file")},
        {"delete", "items0=" + enc("/Trip.zip?type=file")},
    };
    int n = 0;
    for (const bool documentsLocked : {false, true}) {
        for (const auto& ask : asks) {
            SCOPED_TRACE(std::string(ask.action) + " " + ask.body +
                         (documentsLocked ? ", the local documents locked and opened" : ""));
            fs::remove(docs / "Trip.zip");
            ASSERT_TRUE(fixtures::writeStoredZip((docs / "Trip.zip").string(), {{"Trip/S.jpg", picture}}));
            ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "Trip.zip").string(), "trip"));
            ASSERT_TRUE(
                FileManagerUtil::saveFilePassword((docs / "PhotoZelto_Local_Document").string(),
                                                  documentsLocked ? std::optional<std::string>("docs") : std::nullopt));
            const std::string guid = "T" + std::to_string(++n);
            // The browser gave the local documents' password, and only that one.
            if (documentsLocked) {
                const auto opened = get("/PhotoZelto_Local_Document?type=list&guid=" + guid + "&password=docs");
                ASSERT_EQ(field(opened.body, "isSame"), "1");
            }
            const std::string target = std::string("/?type=") + ask.action + "&guid=" + guid;
            auto refused = post(target, ask.body, {{"Content-Type", form}});
            ASSERT_EQ(refused.status, 200);
            EXPECT_EQ(field(refused.body, "isSame"), "0") << refused.body;
            EXPECT_EQ(field(refused.body, "dir"), "Trip.zip") << "the page asks the archive's password";
            EXPECT_TRUE(fs::exists(docs / "Trip.zip"));
            EXPECT_EQ(field(get("/?type=status&guid=" + guid).body, "path"), "") << "no zip job";

            auto done = post(target + "&password=trip", ask.body, {{"Content-Type", form}});
            ASSERT_EQ(done.status, 200);
            if (std::string(ask.action) == "delete") {
                EXPECT_FALSE(fs::exists(docs / "Trip.zip")) << done.body;
                continue;
            }
            EXPECT_EQ(field(done.body, "isSame"), "1") << done.body;
            std::string status;
            ASSERT_TRUE(eventually([&] {
                status = get("/?type=status&guid=" + guid).body;
                return field(status, "isFinished") == "1";
            }));
            auto fetched = get(field(status, "path") + "?type=supportfile&guid=" + guid);
            ASSERT_EQ(fetched.status, 200) << status;
            const fs::path out = container.home() / "fetched.zip";
            writeFile(out, fetched.body);
            EXPECT_EQ(fixtures::entriesReadByUnzip(out.string()), std::vector<std::string>{"Trip.zip"});
        }
    }
}

// A picture or video sent to the root of Documents (or to the local documents) lands in the default
// album: a lock on that album guards what is added to it so, as it does when the picture is sent to
// the album itself, before a byte is written and again when the body has arrived.
TEST_F(PhotoShare, APictureSentToTheRootLandsInALockedDefaultAlbumOnlyForABrowserThatOpenedIt) {
    const std::string picture = fixtures::readText(src / "sun.jpg");
    fs::create_directories(docs / ".Default Album");
    ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Default Album" / "a.jpg").string(), 20, 20));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / ".Default Album").string(), "album"));
    auto send = [&](const std::string& place, const std::string& guid, bool raw) {
        const std::string target = place + "?type=upload&guid=" + guid;
        if (raw) return post(target, picture, {{"Ajaxupload", "1"}, {"X-File-Name", "intruder.jpg"}});
        return post(target,
                    "--M\r\nContent-Disposition: form-data; name=\"f\"; filename=\"intruder.jpg\"\r\n\r\n" + picture +
                        "\r\n--M--\r\n",
                    {{"Content-Type", "multipart/form-data; boundary=M"}});
    };
    int n = 0;
    for (const std::string place : {"/", "/PhotoZelto_Local_Document", "/.Default%20Album"}) {
        for (const bool raw : {true, false}) {
            SCOPED_TRACE(place + (raw ? " raw" : " multipart"));
            auto reply = send(place, "U" + std::to_string(++n), raw);
            http->close();
            EXPECT_EQ(reply.status, 403) << reply.body;
            EXPECT_EQ(namesIn(docs / ".Default Album"), std::vector<std::string>{"a.jpg"});
            EXPECT_EQ(filesBelow(staging), 0u);
        }
    }
    // A browser that opened the album sends to the root as to the album.
    ASSERT_EQ(field(list("/.Default%20Album", "&password=album"), "isSame"), "1");
    EXPECT_EQ(send("/", kGuid, true).status, 200);
    EXPECT_EQ(namesIn(docs / ".Default Album"), (std::vector<std::string>{"a.jpg", "intruder.jpg"}));
}

// The root is the root however the path spells it, encoded or not: a picture sent there goes to the
// locked default album only for a browser that opened it, and is never put loose in Documents
// (where the album would take it in, past its lock); a folder made there is an album.
TEST_F(PhotoShare, TheRootHoweverSpelledIsTheRootForUploadsAndNewFolders) {
    const std::string picture = fixtures::readText(src / "sun.jpg");
    fs::create_directories(docs / ".Default Album");
    ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Default Album" / "a.jpg").string(), 20, 20));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / ".Default Album").string(), "album"));
    const std::vector<std::string> inDocuments = namesIn(docs);
    const char* spellings[] = {"/.", "/./", "/.//", "/%2E", "/%2e/", "/%2E%2F"};
    int n = 0;
    for (const std::string root : spellings) {
        for (const bool raw : {true, false}) {
            SCOPED_TRACE(root + (raw ? " raw" : " multipart"));
            const std::string target = root + "?type=upload&guid=U" + std::to_string(++n);
            auto reply =
                raw ? post(target, picture, {{"Ajaxupload", "1"}, {"X-File-Name", "intruder.jpg"}})
                    : post(target,
                           "--M\r\nContent-Disposition: form-data; name=\"f\"; filename=\"intruder.jpg\"\r\n\r\n" +
                               picture + "\r\n--M--\r\n",
                           {{"Content-Type", "multipart/form-data; boundary=M"}});
            http->close();
            EXPECT_EQ(reply.status, 403) << reply.body;
            EXPECT_EQ(namesIn(docs / ".Default Album"), std::vector<std::string>{"a.jpg"});
            EXPECT_EQ(namesIn(docs), inDocuments);
            EXPECT_EQ(filesBelow(staging), 0u);
        }
    }
    // A browser that opened the album sends to the root as to the album, however spelled.
    ASSERT_EQ(field(list("/.Default%20Album", "&password=album"), "isSame"), "1");
    EXPECT_EQ(post("/%2E?type=upload&guid=" + std::string(kGuid), picture,
                   {{"Ajaxupload", "1"}, {"X-File-Name", "opened.jpg"}})
                  .status,
              200);
    EXPECT_EQ(namesIn(docs / ".Default Album"), (std::vector<std::string>{"a.jpg", "opened.jpg"}));
    EXPECT_EQ(namesIn(docs), inDocuments);
    // A folder made at the root, however spelled, is an album.
    for (const std::string root : spellings) {
        SCOPED_TRACE(root);
        EXPECT_EQ(post(root + "?type=createdir&guid=" + kGuid, "name0=Trip",
                       {{"Content-Type", "application/x-www-form-urlencoded"}})
                      .status,
                  200);
    }
    std::vector<std::string> withAlbums = inDocuments;
    for (const char* album : {".Trip", ".Trip 2", ".Trip 3", ".Trip 4", ".Trip 5", ".Trip 6"})
        withAlbums.push_back(album);
    std::sort(withAlbums.begin(), withAlbums.end());
    EXPECT_EQ(namesIn(docs), withAlbums);
}

TEST_F(PhotoShare, ALockedPlaceDoesNotTellHowMuchItHolds) {
    fs::create_directories(docs / ".Locked");
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Locked" / name).string(), 20, 20));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / ".Locked").string(), "pw"));
    for (const char* name : {"a.zip", "b.zip"}) writeFile(docs / name, "PK\x05\x06" + std::string(18, '\0'));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "PhotoZelto_Local_Document").string(), "lp"));
    auto countOf = [&](const std::string& listing, const std::string& name) {
        const size_t at = listing.find("{'name':'" + name + "'");
        return at == std::string::npos ? std::string("<none>") : field(listing.substr(at), "count");
    };
    const std::string documents = FileBundleLocalizedString("PhotoZelto_Local_Document");
    std::string root = list("/");
    EXPECT_EQ(countOf(root, ".Locked"), "0") << root;
    EXPECT_EQ(countOf(root, documents), "0") << root;
    list("/.Locked", "&password=pw");
    list("/PhotoZelto_Local_Document", "&password=lp");
    root = list("/");
    EXPECT_EQ(countOf(root, ".Locked"), "3") << root;
    EXPECT_EQ(countOf(root, documents), "2") << root;
}

// Two browsers have given the sharing password, the second also the password of the album .L2; then
// something happens to the locks. A lock that goes with its album (deleted from the page, with its
// password, or on the device) or is taken off leaves every browser as it was; a password that is
// set or changed has to be given again by everyone.
TEST_F(PhotoShare, OnlyASetOrChangedPasswordMakesTheBrowsersGiveTheirsAgain) {
    ASSERT_TRUE(LoginPasswordUtil::saveWifiPassword("share"));
    const std::string form = "application/x-www-form-urlencoded";
    const struct {
        const char* what;
        std::function<void(const std::string& browserA)> happen;
        bool everyoneAgain;
    } cases[] = {
        {"the page deletes the locked album .L1 with its password",
         [&](const std::string& a) {
             auto r = post("/?type=delete&guid=" + a + "&password=pw1", "items0=" + enc("/.L1?type=child"),
                           {{"Content-Type", form}});
             EXPECT_EQ(r.status, 200);
             EXPECT_EQ(field(r.body, "isSame"), "1") << "the answer is the root's listing: " << r.body;
             EXPECT_NE(r.body.find("'name':'.L2'"), std::string::npos) << r.body;
             EXPECT_FALSE(fs::exists(docs / ".L1"));
         },
         false},
        {"the device deletes the locked album .L1",
         [&](const std::string&) { FileManagerUtil::removePath((docs / ".L1").string()); }, false},
        {"the device takes the lock off .L1",
         [&](const std::string&) {
             ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / ".L1").string(), std::nullopt));
         },
         false},
        {"the device changes the password of .L2",
         [&](const std::string&) { ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / ".L2").string(), "new")); },
         true},
        {"the device locks another album",
         [&](const std::string&) {
             fs::create_directories(docs / ".L3");
             ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / ".L3").string(), "pw3"));
         },
         true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* album : {".L1", ".L2"}) {
            fs::create_directories(docs / album);
            ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / album / "p.jpg").string(), 20, 20));
        }
        ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / ".L1").string(), "pw1"));
        ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / ".L2").string(), "pw2"));
        const std::string a = "A" + std::to_string(++n), b = "B" + std::to_string(n);
        auto isSame = [&](const std::string& guid, const std::string& path) {
            return field(get(path + "?type=list&guid=" + guid).body, "isSame");
        };
        ASSERT_EQ(field(get("/?type=list&guid=" + a + "&password=share").body, "isSame"), "1");
        ASSERT_EQ(field(get("/?type=list&guid=" + b + "&password=share").body, "isSame"), "1");
        ASSERT_EQ(field(get("/.L2?type=list&guid=" + b + "&password=pw2").body, "isSame"), "1");

        c.happen(a);
        const std::string kept = c.everyoneAgain ? "0" : "1";
        EXPECT_EQ(isSame(a, "/"), kept);
        EXPECT_EQ(isSame(b, "/"), kept);
        EXPECT_EQ(isSame(b, "/.L2"), kept);
        EXPECT_EQ(isSame(a, "/.L2"), "0") << "nobody gains a lock it never opened";
        fs::remove_all(docs / ".L3");
        ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / ".L3").string(), std::nullopt));
    }
}

TEST_F(PhotoShare, AFolderThatIsNoAlbumListsAndCountsEverythingAsTheApplicationDoes) {
    for (const char* name : {"t1.txt", "t2.txt", "t3.txt"}) writeFile(docs / "Text files bak" / name, name);
    writeFile(docs / "Text files bak" / "old" / "t0.txt", "older");
    fs::create_directories(docs / ".Trip" / "Day 1");
    ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Trip" / "a.jpg").string(), 20, 20));
    writeFile(docs / ".Trip" / "notes.txt", "not shown in an album");
    writeFile(docs / ".Trip" / "Day 1" / "notes.txt", "nor in a folder of one");
    auto countOf = [&](const std::string& listing, const std::string& name) {
        const size_t at = listing.find("{'name':'" + name + "'");
        return at == std::string::npos ? std::string("<none>") : field(listing.substr(at), "count");
    };
    const std::string root = list("/");
    const struct {
        const char* listed;  // the folder's listing
        const char* parent;  // where the folder is listed, with its count
        const char* name;
        const char* count;
        std::vector<std::string> shown, hidden;
    } cases[] = {
        {"/Text%20files%20bak", "/", "Text files bak", "4", {"'t1'", "'t3'", "'old'"}, {}},
        {"/Text%20files%20bak/old", "/Text%20files%20bak", "old", "1", {"'t0'"}, {}},
        {"/.Trip", "/", ".Trip", "2", {"'a'", "'Day 1'"}, {"notes"}},
        {"/.Trip/Day%201", "/.Trip", "Day 1", "0", {}, {"notes"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.listed);
        EXPECT_EQ(countOf(std::string(k.parent) == "/" ? root : list(k.parent), k.name), k.count);
        const std::string listing = list(k.listed);
        for (const auto& name : k.shown) EXPECT_NE(listing.find("{'name':" + name), std::string::npos) << listing;
        for (const auto& name : k.hidden) EXPECT_EQ(listing.find(name), std::string::npos) << listing;
    }
}

TEST_F(PhotoShare, ALinkIsNeverAnAlbumsCover) {
    auto solid = [](double r, double g, double b) {
        const auto bytes = platform::Image::filled(32, 32, platform::Color{r, g, b, 1}).pngData();
        return std::string(bytes.begin(), bytes.end());
    };
    writeFile(docs / ".Locked" / "secret.png", solid(1, 0, 0));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / ".Locked").string(), "pw"));
    // However it got there, a link first by name into the locked album, then a picture of its own.
    writeFile(docs / ".Open" / "b.png", solid(0, 0, 1));
    fs::create_symlink("../.Locked/secret.png", docs / ".Open" / "a.png");
    const std::string root = list("/");
    const size_t at = root.find("{'name':'.Open'");
    ASSERT_NE(at, std::string::npos) << root;
    auto cover = get(field(root.substr(at), "iconurl") + "&guid=" + kGuid);
    ASSERT_EQ(cover.status, 200);
    const auto picture = platform::Image::withData(std::vector<uint8_t>(cover.body.begin(), cover.body.end()));
    ASSERT_TRUE(picture);
    const auto centre = picture.pixelAt(picture.pixelWidth() / 2, picture.pixelHeight() / 2);
    EXPECT_GT(centre.blue, 0.8) << "the cover is the album's own picture";
    EXPECT_LT(centre.red, 0.2);
    EXPECT_EQ(get("/.Open/a.png?type=file&guid=" + std::string(kGuid)).status, 404) << "nor is the link served";
}

// Keeps the thumbnail pool from starting anything while it lives.
struct HeldThumbnails {
    HeldThumbnails() { ShareThumbnails::shared().holdForTesting(true); }
    ~HeldThumbnails() { ShareThumbnails::shared().holdForTesting(false); }
    HeldThumbnails(const HeldThumbnails&) = delete;
    HeldThumbnails& operator=(const HeldThumbnails&) = delete;
};

// An album's picture and video locked on their own (a copy out of a locked archive, say): the
// listing gives a browser that has not given their password no address of their thumbnails and has
// none made; one that gave it (here with a zip of the picture) gets the picture's, which no other
// browser is served.
TEST_F(PhotoShare, APictureLockedOnItsOwnShowsItsThumbnailOnlyToABrowserThatGaveItsPassword) {
    const fs::path trip = docs / ".Trip";
    fs::create_directories(trip);
    for (auto name : {"a.png", "b.png"}) ASSERT_TRUE(fixtures::writeQuadrantPicture((trip / name).string(), 40, 30));
    ASSERT_TRUE(fixtures::writeTestVideo((trip / "v.mp4").string(), 64, 48, 2));
    for (auto name : {"b.png", "v.mp4"}) ASSERT_TRUE(FileManagerUtil::saveFilePassword((trip / name).string(), "pw"));
    auto thumbnailOf = [&](const std::string& name) {
        return ThumbnailCache::getThumbFileForPath((trip / name).string(), false, false);
    };
    // The listing names the files without their extensions.
    auto iconOf = [&](const std::string& listing, const std::string& name) {
        const size_t at = listing.find("{'name':'" + name + "'");
        return at == std::string::npos ? std::string("<none>") : field(listing.substr(at), "iconurl");
    };
    {
        HeldThumbnails held;
        const std::string listing = list("/.Trip");
        EXPECT_NE(iconOf(listing, "a").find("?type=supportfile"), std::string::npos) << listing;
        EXPECT_TRUE(ShareThumbnails::shared().isPending(thumbnailOf("a.png"))) << "asked for by the listing";
        for (auto name : {"b", "v"}) EXPECT_EQ(iconOf(listing, name), "") << listing;
        EXPECT_FALSE(ShareThumbnails::shared().isPending(thumbnailOf("b.png")));
    }

    auto zip = post("/?type=zip&guid=" + std::string(kGuid) + "&password=pw", "items0=" + enc("/.Trip/b.png?type=file"),
                    {{"Content-Type", "application/x-www-form-urlencoded"}});
    ASSERT_EQ(field(zip.body, "isSame"), "1") << zip.body;
    ASSERT_TRUE(
        eventually([&] { return field(get("/?type=status&guid=" + std::string(kGuid)).body, "isFinished") == "1"; }));
    const std::string listing = list("/.Trip");
    EXPECT_EQ(iconOf(listing, "v"), "") << listing;
    const std::string icon = iconOf(listing, "b");
    ASSERT_NE(icon.find("?type=supportfile"), std::string::npos) << listing;
    EXPECT_NE(get(icon + "&guid=stranger").status, 200);
    const HttpReply thumbnail = get(icon + "&guid=" + std::string(kGuid));
    EXPECT_EQ(thumbnail.status, 200);
    EXPECT_TRUE(platform::Image::withData(std::vector<uint8_t>(thumbnail.body.begin(), thumbnail.body.end())));
}

TEST_F(PhotoShare, UploadsAreAnsweredBeforeTheirThumbnailsAndHugePicturesGetNone) {
    // Four hundred million pixels in a file of some tens of kilobytes.
    const fs::path hugeFile = container.home() / "huge.png";
    ASSERT_TRUE(fixtures::writeBlackBitmapPng(hugeFile.string(), 20000, 20000));
    const std::string huge = fixtures::readText(hugeFile);
    ASSERT_LT(huge.size(), size_t(1) << 20);
    const std::string picture = fixtures::readText(src / "sun.jpg");
    const fs::path album = docs / ".Default Album";
    auto thumbnailOf = [&](const std::string& name) {
        return fs::path(ThumbnailCache::getThumbFileForPath((album / name).string(), false, false));
    };
    auto previewOf = [&](const std::string& name) {
        return fs::path(ThumbnailCache::getScreenFilePath((album / name).string(), false));
    };
    constexpr int kHuge = 6;
    std::vector<std::string> names;
    for (int i = 0; i < kHuge; ++i) names.push_back("huge" + std::to_string(i) + ".png");
    names.push_back("small.jpg");
    std::string listed;
    {
        // Nothing leaves the thumbnail pool: whatever is made before an answer is made on a request thread.
        HeldThumbnails held;
        std::vector<HttpReply> replies(names.size());
        {
            std::vector<std::thread> uploads;
            for (size_t i = 0; i < names.size(); ++i)
                uploads.emplace_back([&, i] {
                    auto c = client();
                    replies[i] = c->request("POST", std::string("/?type=upload&guid=") + kGuid,
                                            {{"Ajaxupload", "1"}, {"X-File-Name", names[i]}},
                                            names[i] == "small.jpg" ? picture : huge);
                });
            for (auto& t : uploads) t.join();
        }
        for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(replies[i].status, 200) << names[i];
        auto other = client();
        auto listing = other->get(std::string("/.Default%20Album?type=list&guid=") + kGuid);
        EXPECT_EQ(listing.status, 200);
        listed = listing.body;
        for (const auto& name : names) {
            EXPECT_NE(listing.body.find("'url':'/.Default%20Album/" + name + "?"), std::string::npos)
                << name << " " << listing.body;
            EXPECT_FALSE(fs::exists(thumbnailOf(name))) << name << ": made before the answer";
        }
    }
    ShareThumbnails::shared().waitUntilIdle();
    EXPECT_TRUE(fs::exists(thumbnailOf("small.jpg")));
    EXPECT_TRUE(fs::exists(previewOf("small.jpg")));
    for (int i = 0; i < kHuge; ++i) {
        EXPECT_EQ(sha256(fixtures::readText(album / names[i])), sha256(huge)) << "the upload itself is kept";
        EXPECT_FALSE(fs::exists(thumbnailOf(names[i]))) << names[i];
        EXPECT_FALSE(fs::exists(previewOf(names[i]))) << names[i];
    }
    // Fetched, a huge picture's thumbnail is not made on the request thread either.
    const size_t at = listed.find("{'name':'" + fs::path(names[0]).stem().string() + "'");
    ASSERT_NE(at, std::string::npos) << listed;
    EXPECT_EQ(get(field(listed.substr(at), "iconurl") + "&guid=" + kGuid).status, 404);
    EXPECT_FALSE(fs::exists(thumbnailOf(names[0])));
}

TEST_F(PhotoShare, TheRootListingAnswersBeforeTheCoversAreMadeAndAHugePicturesAlbumShowsThePlaceholder) {
    // Four hundred million pixels in a file of some tens of kilobytes, uploaded six times at once
    // into an album; another album's only picture has no thumbnail yet either.
    const fs::path hugeFile = container.home() / "huge.png";
    ASSERT_TRUE(fixtures::writeBlackBitmapPng(hugeFile.string(), 20000, 20000));
    const std::string huge = fixtures::readText(hugeFile);
    fs::create_directories(docs / ".Race");
    fs::create_directories(docs / ".Trip");
    ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Trip" / "a.jpg").string(), 40, 30));
    auto coverOf = [&](const std::string& album) {
        return fs::path(ThumbnailCache::getThumbFileForPath((docs / album).string(), false, false));
    };
    std::string listed;
    {
        // Nothing leaves the thumbnail pool: a cover there before the answer was made on the request thread.
        HeldThumbnails held;
        std::vector<std::thread> uploads;
        std::vector<int> statuses(6);
        for (size_t i = 0; i < statuses.size(); ++i)
            uploads.emplace_back([&, i] {
                const std::string name = "huge" + std::to_string(i) + ".png";
                statuses[i] = client()
                                  ->request("POST", std::string("/.Race?type=upload&guid=") + kGuid,
                                            {{"Ajaxupload", "1"}, {"X-File-Name", name}}, huge)
                                  .status;
            });
        for (auto& t : uploads) t.join();
        for (int status : statuses) EXPECT_EQ(status, 200);
        listed = list("/");
        for (const char* album : {".Race", ".Trip"}) {
            EXPECT_NE(listed.find("{'name':'" + std::string(album) + "'"), std::string::npos) << listed;
            EXPECT_FALSE(fs::exists(coverOf(album))) << album << ": made before the answer";
        }
    }
    // Each cover comes when it is fetched: the album of huge pictures shows the placeholder of a
    // picture that cannot be shown, without any of them decoded for it.
    auto coverFetched = [&](const std::string& album) {
        const size_t at = listed.find("{'name':'" + album + "'");
        return get(field(listed.substr(at), "iconurl") + "&guid=" + kGuid);
    };
    const HttpReply race = coverFetched(".Race");
    EXPECT_EQ(race.status, 200);
    const auto placeholder = ThumbnailCache::getDefaultImage(false).jpegData(0.8);
    EXPECT_TRUE(race.body == std::string(placeholder.begin(), placeholder.end()))
        << "a cover of " << race.body.size() << " bytes, not the placeholder's " << placeholder.size();
    for (int i = 0; i < 6; ++i) {
        const std::string picture = (docs / ".Race" / ("huge" + std::to_string(i) + ".png")).string();
        EXPECT_FALSE(fs::exists(ThumbnailCache::getThumbFileForPath(picture, false, false))) << picture;
    }
    const HttpReply trip = coverFetched(".Trip");
    EXPECT_EQ(trip.status, 200);
    EXPECT_TRUE(platform::Image::withData(std::vector<uint8_t>(trip.body.begin(), trip.body.end())));
}
