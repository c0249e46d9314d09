// ShareServerFixture.h — a share server on a free loopback port over a fresh container, a client
// for it, and the small helpers the upload and zip tests share.
#pragma once
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "Common/Utils/services/TempDirectoryUtil.h"
#include "HttpTestClient.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/Application.h"
#include "wifishare/server/ShareThumbnails.h"
#include "wifishare/server/ShareZipJobs.h"
#include "wifishare/server/WiFiShare.h"

namespace sharetest {

namespace fs = std::filesystem;

inline std::string sha256(const std::string& bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : digest) out += {hex[c >> 4], hex[c & 15]};
    return out;
}

inline std::string randomBytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string out(n, '\0');
    for (auto& c : out) c = static_cast<char>(gen() & 0xff);
    return out;
}

inline void writeFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// The names in a folder (none when it is missing).
inline std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Every regular file below a folder.
inline size_t filesBelow(const fs::path& folder) {
    size_t n = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        n += it->is_regular_file();
    return n;
}

// Waits for a real event, polling; false when `seconds` passed first.
inline bool eventually(const std::function<bool()>& done, double seconds = 30) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A field of the single-quoted notation: a quoted text without its escapes, or a number.
inline std::string field(const std::string& text, const std::string& name) {
    const std::string key = "'" + name + "':";
    const size_t at = text.find(key);
    if (at == std::string::npos) return "<none>";
    size_t start = at + key.size();
    if (text[start] == '\'') {
        std::string out;
        for (size_t i = start + 1; i < text.size() && text[i] != '\''; ++i) {
            if (text[i] == '\\') ++i;
            out += text[i];
        }
        return out;
    }
    return text.substr(start, text.find_first_of(",}]", start) - start);
}

struct ShareServer : ::testing::Test {
    TestContainer container;
    fs::path docs = platform::Container::documents();
    fs::path staging = TempDirectoryUtil::httpServerDirectory(false);
    std::shared_ptr<WiFiShare> share;
    std::unique_ptr<HttpTestClient> http;

    // The connection objects the server makes (UHTTPConnection when empty).
    virtual WiFiShare::ConnectionFactory connectionFactory() { return {}; }

    void SetUp() override {
        ASSERT_TRUE(WiFiShare::setListenAddress("127.0.0.1:0"));
        WiFiShareBase::removeAllLoginGuid();
        WiFiShareBase::resetThrottleForTesting();
        share = WiFiShare::create(connectionFactory());
        share->startHttpServer();
        ASSERT_TRUE(share->isRunning());
        http = client();
    }
    void TearDown() override {
        http.reset();
        share->stopHttpServer();
        ShareThumbnails::shared().waitUntilIdle();
        platform::RunLoop::setVirtualClock(false);
        platform::ui::Application::shared().reset();
    }
    std::unique_ptr<HttpTestClient> client() const {
        return std::make_unique<HttpTestClient>("127.0.0.1", share->port());
    }
    // Stops and starts the server: its threads start afresh (they see mounts made since).
    void restart() {
        http.reset();
        share->stopHttpServer();
        share->startHttpServer();
        ASSERT_TRUE(share->isRunning());
        http = client();
    }
    HttpReply get(const std::string& target) { return http->get(target); }
    HttpReply post(const std::string& target, const std::string& body,
                   const std::vector<std::pair<std::string, std::string>>& headers = {}) {
        return http->request("POST", target, headers, body);
    }
};

}  // namespace sharetest
