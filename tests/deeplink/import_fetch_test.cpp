// The checked download of an approved deep-link import against a loopback TLS fake of a web host,
// with the resolver and the address rule replaced in this test only; and the refusals of the real
// rule, offline.

#include "deeplink/import_fetch.hpp"

#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "deeplink/import_requests.hpp"
#include "deeplink/security.hpp"
#include "fakes/fake_web_host.hpp"
#include "filesystem/write_guard.hpp"
#include "runtime/runtime.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::deeplink {
namespace {

using fakes::WebReply;

// Each scripted test gives the fake host canned replies, runs fetch_deeplink_import or
// confirm_deeplink_request against it, and compares the saved file or the refusal text with what
// is expected. The fixture holds the folder, the host and one policy that every fetch receives, so
// a test changes the rules by assigning to policy before it fetches. The plain tests after the
// fixture's need no host: they run the system policy, the address rule and the wipe of the
// download root on their own.
constexpr const char* kHost = "files.example.test";
constexpr const char* kOtherHost = "mirror.example.test";

class ImportFetch : public ::testing::Test {
protected:
    ImportFetch() : web({kHost, kOtherHost})
    {
        web.write_ca_file((temp / "ca.pem").string());
        // Both names lead to the same loopback address, so only the host name in the URL tells
        // them apart. Any other name fails here, so a test cannot reach a real host through the
        // resolver by mistake.
        policy.resolve = [](const std::string& host, std::uint16_t) -> Result<std::vector<IpAddress>> {
            if (host == kHost || host == kOtherHost)
                return std::vector<IpAddress>{IpAddress::v4(127, 0, 0, 1)};
            return fail("Name or service not known");
        };
        policy.is_blocked = [](const std::string&, const IpAddress&) { return false; };
        policy.extra_ca_file = (temp / "ca.pem").string();
        // The folder is only named here, not created, so a test can also see whether a refused
        // fetch left anything behind.
        policy.temp_root = temp / "downloads";
    }

    std::string url(const std::string& path, const char* host = kHost) const { return web.origin(host) + path; }

    FetchResult<std::filesystem::path> fetch(const std::string& path) const
    {
        return fetch_deeplink_import(url(path), policy);
    }

    // Gives the message of a refusal for comparison. An unexpected success is recorded as a
    // failure and returned as an empty string, so the caller's comparison fails too. EXPECT is
    // needed because the ASSERT macros return without a value and do not compile in a function
    // that returns a string.
    std::string refusal(const std::string& path) const
    {
        auto fetched = fetch(path);
        EXPECT_FALSE(fetched) << path << " gave " << (fetched ? fetched->string() : "");
        return fetched ? std::string() : fetched.error().message;
    }

    // Download folders left under the root.
    std::size_t folders_left() const
    {
        // A directory_iterator throws on a missing folder, and a fetch that was refused early may
        // never have created the root.
        if (!std::filesystem::exists(policy.temp_root))
            return 0;
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(policy.temp_root),
                                                      std::filesystem::directory_iterator()));
    }

    // Members are destroyed in reverse order, so the host goes before the folder that holds its CA
    // file. The constructor body relies on the same order, since it uses the folder and the host
    // to fill in the policy.
    testing::TempDir temp;
    fakes::FakeWebHost web;
    FetchPolicy policy;
};

TEST_F(ImportFetch, FollowsFiveRedirectsAbsoluteOrRelativeAndRefusesASixth)
{
    // /hop0 → /hop1 → … → /hop6, which serves the file; the statuses and Location forms vary.
    const int statuses[] = {301, 302, 303, 307, 308, 300};
    // Six redirects are scripted, /hop0 to /hop5. Starting at /hop1 uses five of them and reaches
    // the file; starting at /hop0 needs all six and goes one over the limit.
    for (int hop = 0; hop < 6; ++hop) {
        const std::string next = "/hop" + std::to_string(hop + 1);
        // Even hops send a relative Location and odd hops an absolute one on the other name. So
        // /hop1 moves to the mirror, /hop2 stays there because its relative address resolves
        // against the current host, and /hop5 ends at /hop6 on the mirror.
        web.script("/hop" + std::to_string(hop),
                   {WebReply::redirect(statuses[hop], hop % 2 == 0 ? next : url(next, kOtherHost))});
    }
    web.script("/hop6", {WebReply::file("%PDF-1.4 body", "application/pdf")});

    auto five = fetch("/hop1");
    ASSERT_TRUE(five) << five.error().message << " (" << five.error().cause << ")";
    // The name comes from the last address, not the one that was asked for: /hop6 has no
    // extension, so the content type adds .pdf.
    EXPECT_EQ(five->filename(), "hop6.pdf");
    EXPECT_EQ(testing::read_text(*five), "%PDF-1.4 body");
    EXPECT_EQ(five->parent_path().parent_path(), policy.temp_root);
    EXPECT_TRUE(five->parent_path().filename().string().starts_with("imp_"));
    // The prefix imp_ takes 4 characters, which leaves 12 that tell one download folder from
    // another.
    EXPECT_EQ(five->parent_path().filename().string().size(), 16u);

    EXPECT_EQ(refusal("/hop0"), "Too many redirects");
    EXPECT_EQ(folders_left(), 1u); // only the successful download

    // Every hop went out with the product's user agent, to the host of its own address (the last
    // redirect led to the other name).
    for (const auto& request : web.requests())
        EXPECT_EQ(request.user_agent, "Quorvane/1.6.1") << request.path;
    EXPECT_EQ(web.requests().back().host, std::string(kOtherHost) + ":" + std::to_string(web.port()));
}

TEST_F(ImportFetch, RedirectAndStatusRefusals)
{
    web.script("/to-http", {WebReply::redirect(302, "http://files.example.test/a.pdf")});
    // A 304 also counts as a redirect here, so without a Location it gets the redirect message and
    // not the HTTP status one.
    web.script("/no-location", {WebReply::redirect(304, "")});
    web.script("/bad-location", {[] {
                   auto reply = WebReply::redirect(302, "");
                   // The header is added by hand so that its raw non-ASCII bytes reach the client
                   // unescaped. Such a value is treated as if no Location had been sent.
                   reply.headers.emplace_back("Location", "/caf\xC3\xA9.pdf");
                   return reply;
               }()});
    web.script("/gone.pdf", {WebReply{.status = 404, .headers = {}, .body = "no"}});
    // No reason phrase is registered for 599, so the message must still be complete with a
    // placeholder.
    web.script("/odd.pdf", {WebReply{.status = 599, .headers = {}, .body = "?"}});
    EXPECT_EQ(refusal("/to-http"), "Import URLs must use https (a redirect left https)");
    EXPECT_EQ(refusal("/no-location"), "Redirect without a Location header");
    EXPECT_EQ(refusal("/bad-location"), "Redirect without a Location header");
    EXPECT_EQ(refusal("/gone.pdf"), "Download failed: HTTP 404 Not Found");
    EXPECT_EQ(refusal("/odd.pdf"), "Download failed: HTTP 599 <unknown status code>");
    EXPECT_EQ(folders_left(), 0u);
}

TEST_F(ImportFetch, SizeLimitDeclaredAndStreamedLeavesNoFolder)
{
    WebReply declared_over = WebReply::file("x", "application/pdf");
    // Only the declared length is too large; the body is one byte. The refusal can therefore come
    // only from the header, not from counting what arrives.
    declared_over.declared_length = kMaxImportBytes + 1;
    web.script("/declared.pdf", {declared_over});
    WebReply streamed_over = WebReply::file("", "application/pdf");
    streamed_over.generated_size = kMaxImportBytes + 1;
    // With no length announced, the limit can be noticed only by counting bytes as they arrive,
    // after the download has begun.
    streamed_over.send_length = false;
    web.script("/streamed.pdf", {streamed_over});
    WebReply cut_short = WebReply::file(std::string(1000, 'c'), "application/pdf");
    // The body stops at 1,000 of the 100,000 declared bytes. A short transfer must be an error,
    // and its partial file must not stay.
    cut_short.declared_length = 100'000;
    web.script("/cut.pdf", {cut_short});

    EXPECT_EQ(refusal("/declared.pdf"), "File exceeds the 50 MB import limit");
    EXPECT_EQ(refusal("/streamed.pdf"), "File exceeds the 50 MB import limit");
    EXPECT_EQ(refusal("/cut.pdf"), "Download interrupted");
    // Checked before the successful fetch below, which leaves a folder of its own.
    EXPECT_EQ(folders_left(), 0u);

    WebReply at_limit = WebReply::file("", "application/pdf");
    // Exactly the limit is still accepted, so the comparison in the download must be "greater
    // than", both for the declared length and for the counted bytes.
    at_limit.generated_size = kMaxImportBytes;
    web.script("/limit.pdf", {at_limit});
    auto accepted = fetch("/limit.pdf");
    ASSERT_TRUE(accepted) << accepted.error().message;
    EXPECT_EQ(std::filesystem::file_size(*accepted), kMaxImportBytes);
}

TEST_F(ImportFetch, NamesComeFromTheAddressThenTheContentType)
{
    struct Case {
        std::string path;
        std::string content_type;
        std::string name; // a prefix when it ends in "-"
    };
    // An importable extension in the address wins and is lowercased: /report.PDF sent as text/html
    // stays report.pdf. Otherwise the content type decides, with its parameters, case and outer
    // spaces ignored, so /download.php becomes download.pdf. A stem with no usable characters, as
    // in the Cyrillic name or the bare slash, is replaced by a generated one, and dots at the
    // edges of a stem are dropped.
    const Case cases[] = {
        {"/docs/Contract%20Terms%20final.PDF", "", "Contract Terms final.pdf"},
        {"/report.PDF", "text/html", "report.pdf"},
        {"/get", "application/pdf; charset=x", "get.pdf"},
        {"/download.php", " Application/PDF ", "download.pdf"},
        {"/x.exe", "text/plain", "x.txt"},
        {"/files/%D0%B4%D0%BE%D0%BA.docx", "", "import-"},
        {"/", "text/html", "import-"},
        {"/..hidden..txt", "", "hidden.txt"},
    };
    for (const auto& c : cases) {
        const std::string route = c.path.substr(0, c.path.find('?'));
        // The fake is scripted under the decoded path, so the two percent-encoded addresses need
        // their plain spelling here while the fetch below keeps the encoded one.
        web.script(route == "/docs/Contract%20Terms%20final.PDF" ? "/docs/Contract Terms final.PDF"
                   : route == "/files/%D0%B4%D0%BE%D0%BA.docx"   ? "/files/док.docx"
                                                                 : route,
                   {WebReply::file("body", c.content_type)});
        auto fetched = fetch(c.path);
        ASSERT_TRUE(fetched) << c.path << ": " << fetched.error().message;
        const std::string name = fetched->filename().string();
        if (c.name.back() == '-') {
            EXPECT_TRUE(name.starts_with(c.name)) << name;
            // A generated name is the prefix, 8 characters and the extension: for the .docx case 7
            // + 8 + 5 = 20.
            EXPECT_EQ(name.size(), c.name.size() + 8 + std::filesystem::path(name).extension().string().size()) << name;
        } else {
            EXPECT_EQ(name, c.name);
        }
    }
    // (The fake's server names a type for any body it sends, so only an empty body goes without one.)
    web.script("/y.exe", {WebReply::file("", "")});
    EXPECT_EQ(refusal("/y.exe"), "This file type can't be imported");
    // A generic type adds no extension, so it cannot make up for .exe in the address.
    web.script("/z.exe", {WebReply::file("body", "application/octet-stream")});
    EXPECT_EQ(refusal("/z.exe"), "This file type can't be imported");
}

TEST_F(ImportFetch, AProxyVariableChangesNothing)
{
    // A proxy at a dead address: the download must not go there, and the pinning must hold.
    const char* names[] = {"https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"};
    for (const char* name : names)
        ::setenv(name, "http://127.0.0.1:9", 1);
    web.script("/p.md", {WebReply::file("# Hi", "text/markdown")});
    auto fetched = fetch("/p.md");
    // The variables belong to the whole process. They are removed before the assertions because a
    // failing ASSERT returns at once and would leave them set for later tests.
    for (const char* name : names)
        ::unsetenv(name);
    ASSERT_TRUE(fetched) << fetched.error().message << " (" << fetched.error().cause << ")";
    EXPECT_EQ(testing::read_text(*fetched), "# Hi");
}

TEST_F(ImportFetch, EveryResolvedAddressIsCheckedBeforeAnyConnection)
{
    policy.is_blocked = [](const std::string&, const IpAddress& address) { return is_blocked_import_address(address); };
    web.script("/a.pdf", {WebReply::file("body", "application/pdf")});
    EXPECT_EQ(refusal("/a.pdf"), std::string("Import blocked: ") + kHost + " resolves to a private or local address");

    policy.resolve = [](const std::string&, std::uint16_t) -> Result<std::vector<IpAddress>> {
        // The public address comes first and the private one second. One blocked address anywhere
        // in the answer must refuse the whole host, or the outcome would depend on the order of
        // the records.
        return std::vector<IpAddress>{IpAddress::v4(93, 184, 216, 34), IpAddress::v4(10, 0, 0, 1)};
    };
    EXPECT_EQ(refusal("/a.pdf"), std::string("Import blocked: ") + kHost + " resolves to a private or local address");
    // A lookup that succeeds with no addresses is reported like a failed one.
    policy.resolve = [](const std::string&, std::uint16_t) -> Result<std::vector<IpAddress>> { return std::vector<IpAddress>{}; };
    EXPECT_EQ(refusal("/a.pdf"), std::string("Could not resolve host ") + kHost);
    // The fake saw no request although /a.pdf was scripted, so the refusals came before any HTTP
    // exchange.
    EXPECT_TRUE(web.requests().empty());
}

TEST(ImportFetchSystemRule, RefusesLocalAddressesOffline)
{
    testing::TempDir temp;
    FetchPolicy policy = system_fetch_policy();
    // Only the download root is changed; the resolver and the address rule stay those of the
    // system policy.
    policy.temp_root = temp / "downloads";
    struct Case {
        const char* url;
        const char* message;
    };
    const Case cases[] = {
        {"https://127.0.0.1/a.pdf", "Import blocked: the URL points to a private or local address"},
        {"https://[::1]/a.pdf", "Import blocked: the URL points to a private or local address"},
        {"https://[::ffff:10.0.0.1]/a.pdf", "Import blocked: the URL points to a private or local address"},
        {"https://169.254.169.254/latest", "Import blocked: the URL points to a private or local address"},
        {"https://0x7f.1/a.pdf", "Import blocked: "}, // another spelling of 127.0.0.1
        {"https://localhost/a.pdf", "Import blocked: localhost resolves to a private or local address"},
        {"https://LOCALHOST:8443/a.pdf", "Import blocked: localhost resolves to a private or local address"},
        {"http://example.com/a.pdf", "Import URLs must use https (a redirect left https)"},
        {"not a url", "Invalid import URL"},
    };
    for (const auto& c : cases) {
        auto fetched = fetch_deeplink_import(c.url, policy);
        ASSERT_FALSE(fetched) << c.url;
        // A prefix is enough because the 0x7f.1 entry leaves open whether the spelling is refused
        // as an address in the URL or after it has been resolved.
        EXPECT_TRUE(fetched.error().message.starts_with(c.message)) << c.url << ": " << fetched.error().message;
    }
    EXPECT_FALSE(std::filesystem::exists(policy.temp_root));
}

TEST(ImportFetchSystemRule, BlockedAddressTable)
{
    const std::pair<const char*, bool> cases[] = {
        {"0.0.0.0", true}, {"10.1.2.3", true}, {"100.64.0.1", true}, {"100.128.0.1", false}, {"127.255.0.1", true},
        {"169.254.0.1", true}, {"172.16.0.1", true}, {"172.32.0.1", false}, {"192.0.0.8", true}, {"192.0.2.1", true},
        {"192.168.1.1", true}, {"198.18.0.1", true}, {"198.20.0.1", false}, {"198.51.100.1", true},
        {"203.0.113.9", true}, {"224.0.0.1", true}, {"255.255.255.255", true}, {"93.184.216.34", false},
        {"8.8.8.8", false}, {"::", true}, {"::1", true}, {"fe80::1", true}, {"febf::1", true}, {"fec0::1", false},
        {"ff02::1", true}, {"fd00::1", true}, {"2001:db8::1", true}, {"2001::1", true}, {"2001:0:4136:e378::1", true},
        {"2001:4860::8888", false}, {"2002:0a00:0001::", true}, {"2002:5db8:d822::", false},
        {"64:ff9b::10.0.0.1", true}, {"64:ff9b::8.8.8.8", false}, {"64:ff9b:1::8.8.8.8", true}, {"100::1", true},
        {"100:0:0:1::1", false}, {"::ffff:10.0.0.1", true}, {"::ffff:8.8.8.8", false}, {"::10.0.0.1", true},
        {"::8.8.8.8", false}, {"::ffff:0:127.0.0.1", true}, {"::ffff:0:8.8.8.8", false}, {"2606:4700::1111", false},
    };
    for (const auto& [text, blocked] : cases) {
        auto address = IpAddress::parse(text);
        ASSERT_TRUE(address) << text;
        EXPECT_EQ(is_blocked_import_address(*address), blocked) << text;
    }
    EXPECT_FALSE(IpAddress::parse("example.com"));
    // Brackets as written in a URL are accepted and dropped, and a mapped address is printed with
    // its IPv4 part in dotted form.
    EXPECT_EQ(IpAddress::parse("[::ffff:10.0.0.1]")->text(), "::ffff:10.0.0.1");
}

TEST_F(ImportFetch, TheConfirmationLimitStopsTheTransferAndTheRequestIsGone)
{
    WebReply slow = WebReply::file("late", "application/pdf");
    // The reply takes 5 seconds against a limit of 300 ms, so the limit is what ends the wait.
    slow.delay = std::chrono::milliseconds(5000);
    web.script("/slow.pdf", {slow});
    Runtime runtime(2, 2);
    DeeplinkSecurity security("/nowhere", {});
    WriteGuard guard(temp / "gestures.json", {}, WriteGuardConfig{temp / "data", std::nullopt, {}, {}});
    const std::string id = *security.create_pending_import(url("/slow.pdf"));
    ConfirmServices services{runtime, security, guard, policy, std::chrono::milliseconds(300)};
    auto answer = confirm_deeplink_request(services, id, true);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().message(), "Download timed out");
    // The request is used up by the approval even though its download failed, so the same id
    // cannot start a second download. Confirming it again is not an error: the answer is an empty
    // value.
    EXPECT_EQ(security.pending_count(), 0u);
    EXPECT_EQ(confirm_deeplink_request(services, id, true).value(), std::nullopt);

    // A granted, displayable path for an approved request that downloads.
    web.script("/fine.md", {WebReply::file("# Fine", "")});
    const std::string fine = *security.create_pending_import(url("/fine.md"));
    // The short limit served only the timeout case; keeping it could cut off this download on a
    // slow machine.
    services.time_limit = kConfirmTimeLimit;
    auto path = confirm_deeplink_request(services, fine, true);
    ASSERT_TRUE(path) << path.error().message();
    ASSERT_TRUE(*path);
    EXPECT_TRUE(path->value().ends_with("/fine.md"));
    // The path must also be granted in the write guard, not just returned.
    EXPECT_TRUE(guard.is_write_allowed(path->value()));
    // The runtime is declared before security and guard and so is destroyed after them. Shutting
    // it down here happens while both still exist.
    runtime.shutdown();
}

TEST(ImportFetchWipe, RemovesTheRootAndIgnoresAMissingOne)
{
    testing::TempDir temp;
    const auto root = temp / "ostrel-deeplink-imports-1";
    wipe_deeplink_import_temp_dir(root); // nothing there: nothing happens
    temp.write("ostrel-deeplink-imports-1/imp_0123456789ab/a.pdf", "x");
    wipe_deeplink_import_temp_dir(root);
    EXPECT_FALSE(std::filesystem::exists(root));
    // The name ends in the effective user id, so two users on one machine get different roots.
    EXPECT_EQ(deeplink_import_temp_root().filename(), "ostrel-deeplink-imports-" + std::to_string(::geteuid()));
}

} // namespace
} // namespace ostrel::deeplink
