// ListingBytesTest.cpp — the listing a browser gets, byte for byte, for a fixture of fixed names,
// sizes, dates and locks: the first answer, the kept one that follows it, and the answers after
// a setting or a lock changed. The texts below were recorded from the server
// before its listing was made faster; whatever is kept between requests, a browser must get the
// same bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/services/SoftUtil.h"
#include "Common/Utils/settings/LoginPasswordUtil.h"
#include "Common/Utils/text/StringUtil.h"
#include "ShareServerFixture.h"

namespace {

namespace fs = std::filesystem;

// 2001-09-09 01:46:40 UTC.
constexpr time_t kFixedTime = 1000000000;

void setFixedTime(const fs::path& path) {
    const timespec times[2] = {{kFixedTime, 0}, {kFixedTime, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

struct ListingBytes : sharetest::ShareServer {
    void SetUp() override {
        sharetest::ShareServer::SetUp();
        // Trip: two files, a folder of two items and a locked folder of one; the root: Trip and a note.
        sharetest::writeFile(docs / "Trip" / "a.txt", "abc");
        sharetest::writeFile(docs / "Trip" / "b c#'x.txt", "0123456789");
        sharetest::writeFile(docs / "Trip" / "Sub" / "one.txt", "1");
        sharetest::writeFile(docs / "Trip" / "Sub" / "two.txt", "22");
        sharetest::writeFile(docs / "Trip" / "Locked" / "secret.txt", "s");
        sharetest::writeFile(docs / "note.txt", "n");
        ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "Trip" / "Locked").string(), "pw"));
        for (const fs::path& p : {docs / "Trip" / "a.txt", docs / "Trip" / "b c#'x.txt", docs / "Trip" / "Sub",
                                  docs / "Trip" / "Locked", docs / "Trip", docs / "note.txt"})
            setFixedTime(p);
    }
    // Asks twice: the first answer is made, the second one comes from what the first one kept.
    std::string listTwice(const std::string& target) {
        auto first = get(target);
        auto second = get(target);
        EXPECT_EQ(first.status, 200) << target;
        EXPECT_EQ(first.body, second.body) << target;
        return first.body;
    }
};

// A listing as recorded: the text before the entries, each entry by its name ("@ID@" for its
// place, "@SIZE@" for a folder's size, which the file system decides), and the text after them.
struct Recorded {
    std::string head;
    std::vector<std::pair<std::string, std::string>> entries;
    std::string tail;
};

void replaceAll(std::string& text, const std::string& what, const std::string& with) {
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += with.size())
        text.replace(at, what.size(), with);
}

// The answer the recorded listing of `folder` stands for: its entries in the order the folder
// gives its names (the listing keeps that order; the page sorts), numbered in that order.
std::string expected(const Recorded& r, const fs::path& folder) {
    std::string text = r.head;
    size_t id = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        auto it = std::find_if(r.entries.begin(), r.entries.end(), [&](const auto& e) { return e.first == name; });
        if (it == r.entries.end()) continue;
        std::string item = it->second;
        replaceAll(item, "@ID@", std::to_string(id++));
        struct stat st {};
        if (::lstat(entry.path().c_str(), &st) == 0) replaceAll(item, "@SIZE@", std::to_string(st.st_size));
        text += (id > 1 ? "," : "") + item;
    }
    text += r.tail;
    replaceAll(text, "@TITLE@", StringUtil::jsonCharFilter(SoftUtil::title()));
    return text;
}

const Recorded kRoot = {
    "{'isSecret':0,'isSame':1,'isDelete':0,'guid':'G1','detail':'Please enter the "
    "password','root':0,'accesstype':15,'itemtext':'items','deletetext':'Delete','ConfirmDelete':'Delete the selected "
    "items?','title':'@TITLE@','items':[",
    {{"note.txt",
      "{'name':'note.txt','url':'/note.txt?type=file&guid=G1','downloadurl':'/"
      "note.txt?type=downloadtemp&guid=G1','iconurl':'','isdir':0,'id':@ID@,'filesize':1,'modDate':'2001-09-09 "
      "01:46:40','ispass':0,'count':0}"},
     {"Trip",
      "{'name':'Trip','url':'/"
      "Trip?type=child&guid=G1','downloadurl':'','iconurl':'','isdir':1,'id':@ID@,'filesize':@SIZE@,'modDate':'2001-09-"
      "09 01:46:40','ispass':0,'count':4}"}},
    "],'dir':'/'}"};

const Recorded kTrip = {
    "{'isSecret':0,'isSame':1,'isDelete':0,'guid':'G1','detail':'Please enter the "
    "password','root':0,'accesstype':15,'itemtext':'items','deletetext':'Delete','ConfirmDelete':'Delete the selected "
    "items?','title':'@TITLE@','items':[",
    {{"Sub",
      "{'name':'Sub','url':'/Trip/"
      "Sub?type=child&guid=G1','downloadurl':'','iconurl':'','isdir':1,'id':@ID@,'filesize':@SIZE@,'modDate':'2001-09-"
      "09 01:46:40','ispass':0,'count':2}"},
     {"Locked",
      "{'name':'Locked','url':'/Trip/"
      "Locked?type=child&guid=G1','downloadurl':'','iconurl':'','isdir':1,'id':@ID@,'filesize':@SIZE@,'modDate':'2001-"
      "09-09 01:46:40','ispass':1,'count':0}"},
     {"b c#'x.txt",
      "{'name':'b "
      "c#\\'x.txt','url':'/Trip/b%20c%23%27x.txt?type=file&guid=G1','downloadurl':'/Trip/"
      "b%20c%23%27x.txt?type=downloadtemp&guid=G1','iconurl':'','isdir':0,'id':@ID@,'filesize':10,'modDate':'2001-09-"
      "09 01:46:40','ispass':0,'count':0}"},
     {"a.txt",
      "{'name':'a.txt','url':'/Trip/a.txt?type=file&guid=G1','downloadurl':'/Trip/"
      "a.txt?type=downloadtemp&guid=G1','iconurl':'','isdir':0,'id':@ID@,'filesize':3,'modDate':'2001-09-09 "
      "01:46:40','ispass':0,'count':0}"}},
    "],'dir':'/Trip'}"};

// Trip as a browser that opened its locked folder sees it: that folder's count shows.
Recorded tripOpened() {
    Recorded r = kTrip;
    for (auto& [name, text] : r.entries)
        if (name == "Locked") replaceAll(text, "'ispass':1,'count':0", "'ispass':1,'count':1");
    return r;
}

// Trip as another browser sees it, asked with a slash after the folder's name: its own guid in
// every link, and the folder named as it was asked.
Recorded tripForAnotherBrowser() {
    Recorded r = kTrip;
    replaceAll(r.head, "'guid':'G1'", "'guid':'G2'");
    for (auto& [name, text] : r.entries) replaceAll(text, "guid=G1", "guid=G2");
    r.tail = "],'dir':'/Trip/'}";
    return r;
}

const Recorded kSecret = {
    "{'isSecret':1,'isSame':0,'isDelete':0,'guid':'G1','detail':'Please enter the "
    "password','root':1,'accesstype':15,'itemtext':'items','deletetext':'Delete','ConfirmDelete':'Delete the selected "
    "items?','title':'@TITLE@','dir':'/Trip'}",
    {},
    ""};

// The root as a browser that gave the sharing password sees it: the entries are the root's own.
const Recorded kSecretOpened = {
    "{'isSecret':1,'isSame':1,'isDelete':0,'guid':'G1','detail':'Please enter the "
    "password','root':0,'accesstype':15,'itemtext':'items','deletetext':'Delete','ConfirmDelete':'Delete the selected "
    "items?','title':'@TITLE@','items':[",
    kRoot.entries, kRoot.tail};

}  // namespace

TEST_F(ListingBytes, AListingIsTheSameBytesFirstAndKept) {
    struct Case {
        const char* what;
        std::string target;
        Recorded recorded;
        fs::path folder;
    };
    const std::vector<Case> cases = {
        {"the root", "/?type=list&guid=G1", kRoot, docs},
        {"a folder", "/Trip?type=list&guid=G1", kTrip, docs / "Trip"},
        {"a folder with a locked folder opened", "/Trip?type=list&guid=G1", tripOpened(), docs / "Trip"},
        {"a folder for another browser", "/Trip/?type=list&guid=G2", tripForAnotherBrowser(), docs / "Trip"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        if (i == 2) {
            // This browser opens the locked folder: its count shows from now on.
            ASSERT_EQ(get("/Trip/Locked?type=list&guid=G1&password=pw").status, 200);
        }
        EXPECT_EQ(listTwice(c.target), expected(c.recorded, c.folder)) << c.what;
    }
}

TEST_F(ListingBytes, AChangedSettingChangesTheBytes) {
    EXPECT_EQ(listTwice("/Trip?type=list&guid=G1"), expected(kTrip, docs / "Trip"));
    ASSERT_TRUE(LoginPasswordUtil::saveWifiPassword("share"));
    EXPECT_EQ(listTwice("/Trip?type=list&guid=G1"), expected(kSecret, docs)) << "a sharing password set";
    EXPECT_EQ(listTwice("/?type=list&guid=G1&password=share"), expected(kSecretOpened, docs)) << "and given";
    LoginPasswordUtil::removePassword(LoginPasswordUtil::kWifiPasswordKey);
    EXPECT_EQ(listTwice("/Trip?type=list&guid=G1"), expected(kTrip, docs / "Trip")) << "the sharing password removed";
}
