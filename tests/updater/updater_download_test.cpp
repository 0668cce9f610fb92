// Downloading an offer through the dispatcher: the three events the page hears, the staged
// package kept only once its minisign signature holds (both forms), and nothing kept after a
// wrong key, a damaged package, a cut-off download or a build without a key. Each failure's text
// lands on the page's message for it.

#include <algorithm>
#include <cctype>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "updater/updater_rig.hpp"

namespace ostrel {
namespace {

using Json = nlohmann::ordered_json;
using testing::UpdaterRig;

// The page's choice of message for an update error, by the words of the error.
std::string page_message(std::string text)
{
    // Lower-casing first lets the lower-case words below match at any capitalisation. The unsigned
    // char parameter matters because tolower is undefined for negative values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    auto has = [&](const char* word) { return text.find(word) != std::string::npos; };
    // The first group that matches wins. A text with both "connection" and "signature" gives
    // "network", so the wording of a refusal decides which message the page shows.
    if (has("network") || has("connection") || has("timeout") || has("dns"))
        return "network";
    if (has("signature") || has("verify"))
        return "signature";
    // Words match inside longer ones too, so "rewrite" would count as "write".
    if (has("disk") || has("space") || has("write"))
        return "disk";
    return "failed";
}

std::string package_bytes() { return testing::zip_of({{"ostrel", std::string(300 * 1024, 'n')}, {"lib/new.so", "new"}}); }

TEST(UpdaterDownloadTest, AGoodPackageIsStagedWithItsThreeEvents)
{
    struct GoodCase {
        const char* name;
        // Chooses between minisign's two forms: a signature over a hash of the package, or over
        // its bytes directly.
        bool prehashed;
        fakes::PackageDelivery delivery;
    };
    // Two rows cover both signature forms and both ways of delivery, without trying each
    // combination.
    const GoodCase cases[] = {
        {"pre-hashed signature, with a length", true, fakes::PackageDelivery::WithLength},
        {"signature of the bytes, chunked without a length", false, fakes::PackageDelivery::Chunked},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        UpdaterRig rig;
        // What an earlier run that ended mid-download left behind.
        rig.home.write("staging/update-1.6.9.zip.part", "half a package");
        // The same bytes are signed, served and later compared with the staged file.
        const std::string bytes = package_bytes();
        rig.feed.set_package(bytes, test_case.delivery);
        const auto rid = rig.offer(rig.signer.sign(bytes, test_case.prehashed));

        auto answer = rig.call("download", {{"rid", rid}});
        ASSERT_TRUE(answer.ok) << answer.refusal();
        // Comparing the whole list shows that the older .part file is gone and that this download
        // left no partial file of its own.
        EXPECT_EQ(rig.staged_files(), std::vector<std::string>{"update-1.7.0.zip"});
        EXPECT_EQ(testing::read_text(rig.config().staging_folder / "update-1.7.0.zip"), bytes);

        auto events = rig.events->events();
        // Started, at least one Progress and Finished. The assertion also guards front() and
        // back() below.
        ASSERT_GE(events.size(), 3u);
        EXPECT_EQ(events.front()["event"], "Started");
        EXPECT_EQ(events.front()["rid"], rid);
        // Without a length from the server, the page is told null rather than a made-up size.
        if (test_case.delivery == fakes::PackageDelivery::WithLength)
            EXPECT_EQ(events.front()["data"]["contentLength"], bytes.size());
        else
            EXPECT_TRUE(events.front()["data"]["contentLength"].is_null());
        EXPECT_EQ(events.back()["event"], "Finished");
        std::size_t total = 0;
        // Skips the first and last events. Writing index + 1 < size avoids subtracting from an
        // unsigned size.
        for (std::size_t index = 1; index + 1 < events.size(); ++index) {
            EXPECT_EQ(events[index]["event"], "Progress");
            total += events[index]["data"]["chunkLength"].get<std::size_t>();
        }
        // The chunk lengths are the sizes of single pieces, not running totals, so their sum must
        // equal the package's size.
        EXPECT_EQ(total, bytes.size());
    }
}

TEST(UpdaterDownloadTest, NothingUnverifiedIsKept)
{
    struct BadCase {
        const char* name;
        const char* expected_message; // the page's message for the error
    };
    // The names also steer the branches below. Changing one here without its branch would leave
    // that row with a good package and signature.
    const BadCase cases[] = {
        {"signed with another key", "signature"},
        {"damaged after signing", "signature"},
        {"a trusted comment changed after signing", "signature"},
        {"not a signature at all", "signature"},
        {"cut off halfway", "network"},
        {"the package's server is unreachable", "network"},
        {"no key in this build", "signature"},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        const std::string name = test_case.name;
        // The second argument decides whether this rig's build has a public key.
        UpdaterRig rig({}, name != "no key in this build");
        std::string bytes = package_bytes();
        // Signed before any damage is done, so a later change to the bytes no longer fits the
        // signature.
        std::string signature = rig.signer.sign(bytes);
        auto delivery = fakes::PackageDelivery::WithLength;
        if (name == "signed with another key") {
            fakes::MinisignTestSigner other;
            signature = other.sign(bytes);
        } else if (name == "damaged after signing") {
            // Flips one bit in the middle and keeps the length, so a size check alone could not
            // notice it.
            bytes[bytes.size() / 2] ^= 0x20;
        } else if (name == "a trusted comment changed after signing") {
            // The same signature line under another trusted comment: the global signature fails.
            auto decoded = [](const std::string& text) {
                std::string out(text.size(), '\0');
                int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                             reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
                out.resize(static_cast<std::size_t>(length));
                // EVP_DecodeBlock counts the base64 padding as zero bytes in its length; these are
                // trimmed to get the signature text back.
                while (!out.empty() && out.back() == '\0')
                    out.pop_back();
                return out;
            };
            std::string file = decoded(signature);
            auto at = file.find("file:update.zip");
            ASSERT_NE(at, std::string::npos);
            // Both names are 15 characters long, so only the words of the comment change and the
            // layout of the file stays the same.
            file.replace(at, 15, "file:other.zip!");
            // Base64 needs four characters for every three bytes begun, plus one for the zero
            // EVP_EncodeBlock adds. For 100 bytes that is 4 * 34 + 1 = 137, and the resize to the
            // returned 136 drops the zero.
            std::string encoded(4 * ((file.size() + 2) / 3) + 1, '\0');
            encoded.resize(static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                                                    reinterpret_cast<const unsigned char*>(file.data()),
                                                                    static_cast<int>(file.size()))));
            signature = encoded;
        } else if (name == "not a signature at all") {
            signature = "bm90IGEgc2lnbmF0dXJl";
        } else if (name == "cut off halfway") {
            delivery = fakes::PackageDelivery::CutOff;
        }
        rig.feed.set_package(bytes, delivery);
        auto rid = rig.offer(signature);
        if (name == "the package's server is unreachable") {
            std::string closed_origin;
            {
                fakes::FakeUpdateFeed gone;
                closed_origin = gone.origin();
            }
            // Starts from the feed's good manifest and changes only the package's address, so the
            // check succeeds and the download is what fails.
            auto manifest = nlohmann::json::parse(rig.feed.api_manifest("1.7.0", signature));
            manifest["url"] = closed_origin + "/package.zip";
            rig.feed.answer(rig.api_path(), 200, manifest.dump());
            // The offer made above came from the earlier manifest, so a second check is needed to
            // get an id for the closed address.
            rid = rig.call("check", {{"timeout", 10000}}).value["rid"].get<std::int64_t>();
        }

        auto answer = rig.call("download", {{"rid", rid}});
        ASSERT_FALSE(answer.ok);
        EXPECT_EQ(page_message(answer.refusal()), test_case.expected_message) << answer.refusal();
        // The message's front() is evaluated only when the expectation fails, which means the list
        // is not empty.
        EXPECT_TRUE(rig.staged_files().empty()) << rig.staged_files().front();
        // Installing what was not kept is refused, and says so.
        auto install = rig.call("install", {{"rid", rid}});
        // The id is still a known offer here, so the refusal is about the absent package, not an
        // unknown id.
        EXPECT_FALSE(install.ok);
        EXPECT_NE(install.refusal().find("not been downloaded"), std::string::npos) << install.refusal();
    }
}

TEST(UpdaterDownloadTest, ABuildWithoutAKeyFetchesNothing)
{
    UpdaterRig rig({}, false);
    // The package is there to be fetched, so its absence from the requests shows the download was
    // refused before asking for it.
    rig.feed.set_package(package_bytes());
    const auto rid = rig.offer(rig.signer.sign(package_bytes()));
    auto answer = rig.call("download", {{"rid", rid}});
    ASSERT_FALSE(answer.ok);
    EXPECT_NE(answer.refusal().find("no public key for updates"), std::string::npos) << answer.refusal();
    auto paths = rig.feed.requested_paths();
    // Counts only the package's path, because making the offer may itself send requests to the
    // feed.
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/package.zip"), 0);
}

TEST(UpdaterDownloadTest, UnknownOffersAndMissingIdsAreRefused)
{
    UpdaterRig rig;
    // This rig has made no offer, so the id cannot be known. The whole text is compared, including
    // the id repeated in it.
    EXPECT_EQ(rig.call("download", {{"rid", 41}}).refusal(), "No update with the id 41 is known; check for updates again.");
    // An empty object rather than null, so what is tested is the absent key.
    EXPECT_EQ(rig.call("install", Json::object()).refusal(), "The update's id (rid) is missing.");
}

} // namespace
} // namespace ostrel
