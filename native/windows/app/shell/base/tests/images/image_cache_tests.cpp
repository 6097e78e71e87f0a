#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>
#include <string>

#include "native/windows/app/shell/base/image_cache.h"

namespace {

using qv::Closure;
using qv::ImageCache;
using qv::Picture;

const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "picture";

// Files in a map, the network in a map, decoding by a marker, and the two
// queues (new threads, UI thread) run by hand.
class ScriptedBackend final : public qv::ImageBackend {
  public:
    std::map<std::string, std::string> files, web;
    std::vector<std::string> downloads, removed;
    std::set<std::string> undecodable;

    std::string readFile(const std::string& p) override {
        auto it = files.find(p);
        return it == files.end() ? std::string() : it->second;
    }
    void writeFile(const std::string& p, const std::string& b) override { files[p] = b; }
    void removeFile(const std::string& p) override {
        removed.push_back(p);
        files.erase(p);
    }
    std::string download(const std::string& url) override {
        downloads.push_back(url);
        auto it = web.find(url);
        return it == web.end() ? std::string() : it->second;
    }
    std::unique_ptr<Picture> decode(const std::string& b) override {
        if (undecodable.count(b) || !qv::looksLikeImage(b)) return nullptr;
        return std::make_unique<Picture>();
    }
};

struct Harness {
    std::shared_ptr<ScriptedBackend> backend = std::make_shared<ScriptedBackend>();
    std::deque<Closure> threads, ui;
    ImageCache cache{backend, [this](Closure c) { ui.push_back(std::move(c)); },
                     [this](Closure c) {
                         threads.push_back(std::move(c));
                         return true;
                     }};
    Harness() { cache.setImagesFolder("C:\\img"); }
    void runAll() {
        while (!threads.empty() || !ui.empty()) {
            while (!threads.empty()) {
                auto t = std::move(threads.front());
                threads.pop_front();
                t();
            }
            while (!ui.empty()) {
                auto t = std::move(ui.front());
                ui.pop_front();
                t();
            }
        }
    }
    std::string path(const std::string& url) { return "C:\\img\\" + qv::imageFileName(url); }
};

TEST(ImageCacheNames, FnvHexWithoutLeadingZeros) {
    struct Case {
        const char* input;
        const char* want;
    };
    // Reference values of 64-bit FNV-1a.
    const Case cases[] = {
        {"", "cbf29ce484222325"}, {"a", "af63dc4c8601ec8c"}, {"foobar", "85944171f73967e8"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(qv::imageFileName(c.input), c.want);
    }
    // Some address hashes to a value with zero top bits: its name is short.
    bool sawShort = false;
    for (int i = 0; i < 5000 && !sawShort; ++i) {
        sawShort = qv::imageFileName("https://x/" + std::to_string(i)).size() < 16;
    }
    EXPECT_TRUE(sawShort);
}

TEST(ImageCacheNames, Normalisation) {
    EXPECT_EQ(qv::normalizeImageAddress("  https://a/b.png\t\n"), "https://a/b.png");
    EXPECT_EQ(qv::normalizeImageAddress("//cdn/x.jpg"), "https://cdn/x.jpg");
    EXPECT_EQ(qv::normalizeImageAddress(" \r\n"), "");
}

TEST(ImageCache, OneDownloadPerAddressAndSpacesDoNotMatter) {
    Harness h;
    h.backend->web["https://a/p.png"] = kPng;
    EXPECT_EQ(h.cache.getImage(" https://a/p.png "), nullptr);
    EXPECT_EQ(h.cache.getImage("https://a/p.png"), nullptr);
    EXPECT_EQ(h.threads.size(), 1u);
    h.runAll();
    EXPECT_NE(h.cache.getImage("https://a/p.png\n"), nullptr);
    EXPECT_EQ(h.backend->downloads.size(), 1u);
    EXPECT_EQ(h.backend->files[h.path("https://a/p.png")], kPng) << "the body is kept on disk";
}

TEST(ImageCache, ProtocolRelativeAddressIsFetchedOverHttps) {
    Harness h;
    h.backend->web["https://cdn/x.png"] = kPng;
    h.cache.getImage("//cdn/x.png");
    h.runAll();
    EXPECT_EQ(h.backend->downloads, std::vector<std::string>{"https://cdn/x.png"});
    EXPECT_TRUE(h.backend->files.count(h.path("https://cdn/x.png")));
    EXPECT_NE(h.cache.getImage("https://cdn/x.png"), nullptr);
}

TEST(ImageCache, FailuresStayFailedAndAreNotKeptOnDisk) {
    struct Case {
        const char* name;
        std::string body;
    };
    const Case cases[] = {
        {"seven bytes", std::string("\x89PNG\r\n\x1a", 7)},
        {"empty response", ""},
        {"an error page", "<html>404 Not Found</html>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.backend->web["https://a/bad"] = c.body;
        h.cache.getImage("https://a/bad");
        h.runAll();
        EXPECT_TRUE(h.cache.isFailed("https://a/bad"));
        EXPECT_FALSE(h.backend->files.count(h.path("https://a/bad"))) << "nothing trusted on disk";
        EXPECT_EQ(h.cache.getImage("https://a/bad"), nullptr);
        EXPECT_TRUE(h.threads.empty()) << "no second download in this run";
    }
}

TEST(ImageCache, UndecodableDiskCopyFailsThisRunAndIsRemoved) {
    Harness h;
    std::string broken = std::string("\x89PNG\r\n\x1a\n", 8) + "truncated";
    h.backend->undecodable.insert(broken);
    h.backend->files[h.path("https://a/p.png")] = broken;
    h.cache.getImage("https://a/p.png");
    h.runAll();
    EXPECT_TRUE(h.cache.isFailed("https://a/p.png"));
    EXPECT_TRUE(h.backend->downloads.empty()) << "the disk copy was used, not the network";
    EXPECT_EQ(h.backend->removed, std::vector<std::string>{h.path("https://a/p.png")});
}

// 181 pictures load one after the other; with the first one asked for again
// after every load, it stays and the least recently used one goes instead.
// The evicted one comes back from its disk copy, not the network.
TEST(ImageCache, KeepsAtMost180LeastRecentlyUsedAndReloadsFromDisk) {
    struct Case {
        const char* name;
        bool firstInUse;
        int evicted;
    };
    const Case cases[] = {
        {"nothing asked for again: the first loaded goes", false, 0},
        {"the first one in use: the second goes", true, 1},
    };
    auto url = [](int i) { return "https://a/" + std::to_string(i) + ".png"; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        for (int i = 0; i < 181; ++i) {
            h.backend->web[url(i)] = kPng;
            h.cache.getImage(url(i));
            h.runAll();
            if (c.firstInUse) {
                EXPECT_NE(h.cache.getImage(url(0)), nullptr) << i;
            }
        }
        EXPECT_EQ(h.cache.size(), 180u);
        for (int i = 0; i < 181; ++i) {
            if (i == c.evicted) continue;
            EXPECT_NE(h.cache.getImage(url(i)), nullptr) << i;
        }
        EXPECT_EQ(h.cache.getImage(url(c.evicted)), nullptr) << "evicted";
        h.runAll();
        EXPECT_NE(h.cache.getImage(url(c.evicted)), nullptr);
        EXPECT_EQ(h.backend->downloads.size(), 181u)
            << "reloaded from its disk file, not the network";
    }
}

// find only looks: it fetches nothing and leaves the eviction order as it was.
TEST(ImageCache, FindNeitherFetchesNorKeepsAPictureInUse) {
    auto url = [](int i) { return "https://a/" + std::to_string(i) + ".png"; };
    Harness h;
    for (int i = 0; i < 180; ++i) {
        h.backend->web[url(i)] = kPng;
        h.cache.getImage(url(i));
        h.runAll();
    }
    EXPECT_EQ(h.cache.find(" https://a/nowhere.png "), nullptr);
    EXPECT_EQ(h.cache.find(""), nullptr);
    h.runAll();
    EXPECT_EQ(h.backend->downloads.size(), 180u) << "find fetched something";
    EXPECT_EQ(h.cache.find(" " + url(7) + " "), h.cache.find(url(7)));
    // The first one loaded, though just found, is still the one that goes.
    ASSERT_NE(h.cache.find(url(0)), nullptr);
    h.backend->web[url(180)] = kPng;
    h.cache.getImage(url(180));
    h.runAll();
    EXPECT_EQ(h.cache.find(url(0)), nullptr);
    EXPECT_NE(h.cache.find(url(1)), nullptr);
}

TEST(ImageCache, OutOfRangeDiskCopyIsFetchedAgain) {
    // The backend reports a 0-byte or 20 MiB file as no bytes at all.
    Harness h;
    h.backend->files[h.path("https://a/p.png")] = "";
    h.backend->web["https://a/p.png"] = kPng;
    h.cache.getImage("https://a/p.png");
    h.runAll();
    EXPECT_EQ(h.backend->downloads.size(), 1u);
    EXPECT_EQ(h.backend->files[h.path("https://a/p.png")], kPng) << "the file is rewritten";
}

TEST(ImageCache, ClearDisposesPicturesButKeepsFailures) {
    Harness h;
    h.backend->web["https://a/p.png"] = kPng;
    h.cache.getImage("https://a/p.png");
    h.cache.getImage("https://a/missing.png");
    h.runAll();
    h.cache.clear();
    EXPECT_EQ(h.cache.size(), 0u);
    EXPECT_TRUE(h.cache.isFailed("https://a/missing.png"));
}

TEST(ImageCache, AThreadThatCannotStartDoesNotLeaveTheAddressPending) {
    auto backend = std::make_shared<ScriptedBackend>();
    ImageCache cache(
        backend, [](Closure) {}, [](Closure) { return false; });
    EXPECT_EQ(cache.getImage("https://a/p.png"), nullptr);
    EXPECT_TRUE(cache.isFailed("https://a/p.png"));
}

}  // namespace
