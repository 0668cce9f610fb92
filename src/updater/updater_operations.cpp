/*
 * Carries out the page's update operations and answers each through its Responder. A check runs on
 * the blocking pool and stores what it finds in the Updater, whose rid then links the later calls.
 * Downloads and installs go through run_for_offer, which marks the offer busy before queuing the
 * work and frees it before answering. A download leaves the package's path in the Updater, and the
 * install takes it from there.
 */
#include <csignal>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "shell/app.hpp"
#include "updater/package_install.hpp"
#include "updater/update_check.hpp"
#include "updater/update_download.hpp"
#include "updater/updater.hpp"
#include "util/log.hpp"

namespace ostrel::updater {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::int64_t kDefaultCheckTimeoutMs = 60000;
constexpr std::int64_t kMaxCheckTimeoutMs = 600000;
// Progress pieces are gathered up to this many bytes or this long before an event goes out.
constexpr std::size_t kProgressBytes = 256 * 1024;
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

auto updater_logger() { return log::get("ostrel_lib::updater"); }

// A missing date or body is sent as null rather than left out, so the page finds the same five
// keys every time.
Json handle_json(std::int64_t rid, const UpdateOffer& offer, const std::string& current_version)
{
    return Json{{"rid", rid},
                {"version", offer.version},
                {"currentVersion", current_version},
                {"date", offer.pub_date ? Json(*offer.pub_date) : Json(nullptr)},
                {"body", offer.notes ? Json(*offer.notes) : Json(nullptr)}};
}

// The download's events for the page, with the progress pieces gathered.
class ProgressEvents {
public:
    ProgressEvents(App& app, std::int64_t rid) : m_app(app), m_rid(rid) {}

    // The three callbacks capture this, so the object must outlive the download that calls them;
    // download() keeps it on its stack for that whole call.
    DownloadListener listener()
    {
        DownloadListener listener;
        listener.started = [this](std::optional<std::uint64_t> length) {
            emit("Started", Json{{"contentLength", length ? Json(*length) : Json(nullptr)}});
            // The first interval counts from here. With m_last still at its initial value, the
            // first piece would normally be sent at once.
            m_last = std::chrono::steady_clock::now();
        };
        listener.progress = [this](std::size_t chunk) {
            // Four quick pieces of 65536 bytes reach 262144 and go out as one event. The time is
            // tested only when a piece arrives, so a stalled download sends nothing.
            m_pending += chunk;
            auto now = std::chrono::steady_clock::now();
            if (m_pending >= kProgressBytes || now - m_last >= kProgressInterval)
                flush(now);
        };
        listener.finished = [this] {
            // Sends the remainder below both limits first, so the chunk lengths add up to all the
            // bytes reported before the page sees the end.
            flush(std::chrono::steady_clock::now());
            emit("Finished", Json::object());
        };
        return listener;
    }

private:
    void flush(std::chrono::steady_clock::time_point now)
    {
        if (m_pending > 0)
            emit("Progress", Json{{"chunkLength", m_pending}});
        m_pending = 0;
        m_last = now;
    }

    void emit(const char* event, Json data)
    {
        m_app.emit(kDownloadProgressEvent, Json{{"rid", m_rid}, {"event", event}, {"data", std::move(data)}});
    }

    App& m_app;
    std::int64_t m_rid;
    std::size_t m_pending = 0;
    std::chrono::steady_clock::time_point m_last{};
};

Result<void> download(App& app, Updater& updater, std::int64_t rid)
{
    // This is a copy, so the Updater's mutex is not held while the download runs.
    auto offer = updater.offer(rid);
    if (!offer)
        return fail("No update with the id ", rid, " is known; check for updates again.");
    ProgressEvents events(app, rid);
    auto package = OSTREL_TRY(download_update(updater.config(), *offer, events.listener()));
    // Reached only after a successful download; a failed one leaves any earlier package path in
    // place.
    updater.set_package(rid, std::move(package));
    return ok();
}

// The test flavour's hook: the program kills itself after the install's step `step`.
StepTaken killed_after(std::optional<std::uint64_t> step)
{
    if (!step)
        return {};
    // The count sits behind a shared pointer so that copies of the callable count together. It is
    // raised before the comparison: with step 3 the third call kills the process, and SIGKILL
    // cannot be caught, so no clean-up runs.
    return [taken = std::make_shared<std::uint64_t>(0), step = *step] {
        if (++*taken == step)
            ::raise(SIGKILL);
    };
}

Result<void> install(Updater& updater, std::int64_t rid)
{
    auto package = updater.package(rid);
    if (!package)
        return fail("The update has not been downloaded yet; download it first.");
    const auto& config = updater.config();
    // A failed install returns here with the package file and its path kept, so the install can be
    // tried again without a new download.
    OSTREL_TRY_VOID(install_update_package(*package, config.program_folder, config.program_name,
                                           killed_after(config.install_killed_at)));
    // The update is already in place, so failing to delete the package does not turn success into
    // an error. The path is forgotten either way, and another install then needs a new download.
    std::error_code ignored;
    std::filesystem::remove(*package, ignored);
    updater.forget_package(rid);
    return ok();
}

// Runs `work` for the offer `rid` on the blocking pool and answers with its outcome.
void run_for_offer(App& app, const std::shared_ptr<Updater>& updater, std::shared_ptr<Responder> responder,
                   std::optional<std::int64_t> rid, std::function<Result<void>(Updater&, std::int64_t)> work,
                   const char* what)
{
    if (!rid) {
        responder->reject("The update's id (rid) is missing.");
        return;
    }
    // Marked on the calling thread, before the work is queued, so a second request is refused even
    // while the first still waits for a pool thread.
    if (auto begun = updater->begin_work(*rid); !begun) {
        responder->reject(begun.error().message());
        return;
    }
    // The captured shared pointers keep the Updater and the Responder alive until the work ends.
    // The pointer what is captured as it is, so callers must pass text that lives as long, such as
    // a literal.
    app.runtime().spawn_blocking([updater, responder = std::move(responder), rid = *rid, work = std::move(work), what] {
        auto done = work(*updater, rid);
        // Freed before the answer goes out: a page that starts the install as soon as the download
        // resolves would otherwise find the offer busy.
        updater->end_work(rid);
        if (done) {
            responder->resolve(nullptr);
            return;
        }
        updater_logger()->warn("[updater] {} failed: {}", what, done.error().message());
        responder->reject(done.error().message());
    });
}

} // namespace

void answer_can_update(const Updater& updater, Responder& responder) { responder.resolve(Json(can_update(updater.config()))); }

void answer_check(App& app, std::shared_ptr<Updater> updater, std::shared_ptr<Responder> responder,
                  CheckArguments arguments)
{
    // A missing timeout becomes 60000, 0 or a negative one becomes 1, and 900000 becomes 600000.
    const auto timeout = std::clamp<std::int64_t>(arguments.timeout_ms.value_or(kDefaultCheckTimeoutMs), 1,
                                                  kMaxCheckTimeoutMs);
    app.runtime().spawn_blocking([updater = std::move(updater), responder = std::move(responder), timeout] {
        auto found = check_for_update(updater->config(), std::chrono::milliseconds(timeout));
        // There are three outcomes: an error, success without an offer, and success with one. The
        // outer result must be tested before the inner optional.
        if (!found) {
            updater_logger()->warn("[updater] {}", found.error().message());
            responder->reject(found.error().message());
        } else if (!*found) {
            responder->resolve(nullptr);
        } else {
            // Each check that finds an offer stores a new entry, so checking twice gives two rids
            // even for the same version.
            const auto rid = updater->remember(**found);
            responder->resolve(handle_json(rid, **found, updater->config().current_version));
        }
    });
}

void answer_offer_work(App& app, std::shared_ptr<Updater> updater, std::shared_ptr<Responder> responder,
                       OfferWork work, OfferArguments arguments)
{
    switch (work) {
    case OfferWork::Download:
        // The callable holds app by reference, so the App must outlive the queued work.
        run_for_offer(app, updater, std::move(responder), arguments.rid,
                      [&app](Updater& self, std::int64_t rid) { return download(app, self, rid); }, "download");
        return;
    case OfferWork::Install:
        run_for_offer(app, updater, std::move(responder), arguments.rid, install, "install");
        return;
    case OfferWork::DownloadAndInstall:
        run_for_offer(app, updater, std::move(responder), arguments.rid,
                      [&app](Updater& self, std::int64_t rid) -> Result<void> {
                          // A failed download returns here and nothing is installed. The offer
                          // stays busy across both halves, so no other work gets in between.
                          OSTREL_TRY_VOID(download(app, self, rid));
                          return install(self, rid);
                      },
                      "download and install");
        return;
    }
}

} // namespace ostrel::updater
