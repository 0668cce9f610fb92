/*
 * Installs one quantisation of a model: it claims the (model id, quant) pair, answers from disk
 * when the sidecar matches, and otherwise downloads into the part file, checks it, renames it and
 * writes the sidecar. The claims live in one process-wide set, which cancel_running_download also
 * reads to see whether an attempt runs and to wait for its end. A watcher thread turns the pair's
 * cancel signal into a stop request for the transfer. The sidecar comes last, because a model file
 * without a readable sidecar does not count as installed.
 */
#include "downloads/install_model.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "downloads/embedding_length_check.hpp"
#include "downloads/local_names.hpp"
#include "downloads/model_download.hpp"
#include "engine/curated_model_list.hpp"
#include "engine/installed_model.hpp"
#include "hub/download_cancel_registry.hpp"
#include "hub/download_progress.hpp"
#include "hub/hub_clients.hpp"
#include "models/gguf_header.hpp"
#include "models/installed_models.hpp"
#include "models/kv_cache_size.hpp"
#include "util/log.hpp"
#include "util/str_cat.hpp"

namespace ostrel::downloads {
namespace {

auto logger() { return log::get("ostrel_lib::engine::downloader"); }

// The pairs with an attempt past its name checks; held for the attempt's whole run.
class RunningPairs {
public:
    bool claim(const std::string& model_id, const std::string& quant)
    {
        std::lock_guard lock(m_mutex);
        return m_pairs.emplace(model_id, quant).second;
    }
    void release(const std::string& model_id, const std::string& quant)
    {
        {
            std::lock_guard lock(m_mutex);
            m_pairs.erase({model_id, quant});
        }
        m_released.notify_all();
    }
    bool running(std::string_view model_id, std::string_view quant)
    {
        std::lock_guard lock(m_mutex);
        return m_pairs.contains({std::string(model_id), std::string(quant)});
    }
    // Waits for the pair to leave the set. The predicate is tested under the mutex, so spurious
    // wakeups and releases of other pairs keep it waiting; false means the pair was still held at
    // the limit.
    bool wait_released(std::string_view model_id, std::string_view quant, std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        const std::pair<std::string, std::string> pair(model_id, quant);
        return m_released.wait_for(lock, limit, [&] { return !m_pairs.contains(pair); });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    std::set<std::pair<std::string, std::string>> m_pairs;
};

RunningPairs& running_pairs()
{
    static RunningPairs pairs;
    return pairs;
}

// Scope guard over a claim: whichever way install_model_file returns, the pair is freed, but only
// if this object won it. Copying is off, since two owners would release the same pair twice.
class PairClaim {
public:
    PairClaim(std::string model_id, std::string quant) : m_model_id(std::move(model_id)), m_quant(std::move(quant))
    {
        m_held = running_pairs().claim(m_model_id, m_quant);
    }
    PairClaim(const PairClaim&) = delete;
    PairClaim& operator=(const PairClaim&) = delete;
    ~PairClaim()
    {
        if (m_held)
            running_pairs().release(m_model_id, m_quant);
    }
    bool held() const { return m_held; }

private:
    std::string m_model_id;
    std::string m_quant;
    bool m_held = false;
};

bool is_file(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// The sidecar of an earlier install, when it reads and decodes.
std::optional<models::ModelMetadata> earlier_sidecar(const std::filesystem::path& path)
{
    auto record = models::read_model_metadata(path);
    if (!record)
        return std::nullopt;
    return std::move(*record);
}

// A rename changes the folder, so on POSIX the folder itself is synced to make the new name last
// through a power cut. This is best effort: a folder that cannot be opened does not fail the
// install.
void sync_folder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// The download, woken at once by the pair's cancel signal: the signal stops the transfer, and the
// attempt ends only when the transfer has ended and the part file is closed.
Result<std::string> download_with_cancel(App& app, const net::HttpClient& client, const hub::HubSite& site,
                                         const InstallEntry& entry, const std::optional<std::string>& token,
                                         const DownloadTarget& target, bool& woken)
{
    auto signal = hub::register_active_download(target.model_id, target.quant);
    std::stop_source stop;
    std::atomic<bool> finished = false;
    std::thread watcher([&] {
        // The hour only bounds one wait; a timeout loops round. Rechecking `finished` after a wake
        // tells a real cancel from the notify below that ends the thread.
        while (!finished.load()) {
            if (signal->wait_for(std::chrono::hours(1)) && !finished.load()) {
                stop.request_stop();
                return;
            }
        }
    });
    auto result = resolve_and_download(client, site, entry.repo, entry.revision, entry.file, token, app, target, stop.get_token());
    // Set before the notify, so the woken watcher sees `finished` and leaves without requesting a
    // stop. Without the notify, the join could last for the rest of the hour.
    finished = true;
    signal->notify();
    watcher.join();
    hub::unregister_active_download(target.model_id, target.quant);
    // A cancel that lands just as the transfer completes still counts as a cancel. The part file
    // stays on disk, and the next attempt starts from it.
    woken = stop.stop_requested();
    if (woken) {
        // Taken after the signal is gone, so a second click on cancel during this one is spent
        // here and does not end the user's next download of the model.
        hub::take_download_cancel(target.model_id, target.quant);
        return fail(std::string(kDownloadCancelled));
    }
    return result;
}

std::string other_source_text(std::string_view model_id, std::string_view quant, std::string_view installed_source)
{
    return str_cat(model_id, " (", quant, ") is already installed from another file (", installed_source,
                   ") \u2014 delete that model to install this file");
}

} // namespace

Result<std::filesystem::path> resolve_models_folder(App& app)
{
    auto folder = engine::models_dir(app);
    if (!folder)
        return fail("resolving app data dir");
    return std::move(*folder);
}

// True at once when no attempt holds the pair. No cancel is posted then, because
// install_model_file takes a pending one at its start and the next install would end on it.
bool cancel_running_download(std::string_view model_id, std::string_view quant, std::chrono::milliseconds limit)
{
    if (!running_pairs().running(model_id, quant))
        return true;
    hub::request_download_cancel(model_id, quant);
    return running_pairs().wait_released(model_id, quant, limit);
}

std::string already_downloading_text(std::string_view model_id, std::string_view quant)
{
    return str_cat(model_id, " (", quant, ") is already downloading \u2014 wait for it to finish or cancel it");
}

Result<models::ModelMetadata> install_model_file(App& app, const hub::HubSite& site, const std::filesystem::path& models_dir,
                                                 const InstallEntry& entry, const std::optional<std::string>& token)
{
    const std::string& model_id = entry.record.id;
    const std::string& quant = entry.record.quant;
    auto emit = [&](std::string_view status, std::uint64_t downloaded, std::uint64_t total, std::optional<std::string> error) {
        hub::emit_download_progress(app, {model_id, quant, downloaded, total, std::string(status), std::move(error)});
    };
    // Both names become path components below, so they are checked before a path is built or a
    // claim is made.
    if (!hub::is_safe_path_component(model_id) || !hub::is_safe_path_component(quant))
        return fail("invalid model id or quant: ", model_id, " / ", quant);

    const PairClaim claim(model_id, quant);
    if (!claim.held())
        return fail(already_downloading_text(model_id, quant));

    if (hub::take_download_cancel(model_id, quant)) {
        emit("cancelled", 0, 0, std::nullopt);
        return fail(std::string(kDownloadCancelled));
    }

    const QuantFiles files = quant_files(models_dir, model_id, quant);
    std::error_code created;
    std::filesystem::create_directories(files.folder, created);
    if (created) {
        logger()->warn("[downloader] creating {}: {}", files.folder.string(), created.message());
        return fail("creating ", files.folder.string());
    }

    const std::string url = hub::file_download_address(site, entry.repo, entry.revision, entry.file);
    if (is_file(files.gguf) && is_file(files.sidecar)) {
        if (auto sidecar = earlier_sidecar(files.sidecar)) {
            // Hub files compare the source before the size. With Q4_0 installed from a/x.gguf, a
            // request for b/x.gguf that maps to the same pair fails here even if both files have
            // the same length.
            if (entry.origin == InstallOrigin::HubFile && sidecar->source_url != url)
                return fail(other_source_text(model_id, quant, sidecar->source_url));
            std::error_code error;
            // An unreadable size counts as 0, which differs from any non-zero recorded size and so
            // leads to a new download.
            auto on_disk = std::filesystem::file_size(files.gguf, error);
            if (error)
                on_disk = 0;
            if (on_disk == sidecar->size_bytes) {
                emit("done", on_disk, on_disk, std::nullopt);
                return std::move(*sidecar);
            }
            logger()->warn("[downloader] {} ({}) on-disk size {} != recorded {} \u2014 re-downloading", model_id, quant, on_disk,
                           sidecar->size_bytes);
        }
    }

    auto client = hub::build_download_client(site);
    if (!client) {
        logger()->warn("[downloader] building download client: {}", client.error().message());
        return fail("building download client");
    }
    // The part file sits in the same folder as the final file, so the later rename stays within
    // one folder and replaces an older model file in a single step.
    const DownloadTarget target{url, files.part, model_id, quant};

    bool woken = false;
    auto checksum = download_with_cancel(app, *client, site, entry, token, target, woken);
    if (!checksum) {
        if (checksum.error().message() == kDownloadCancelled) {
            emit("cancelled", 0, 0, std::nullopt);
        } else {
            // A cancel that came while the attempt failed for another reason is spent here, or it
            // would end the user's retry.
            hub::take_download_cancel(model_id, quant);
            emit("error", 0, 0, checksum.error().message());
        }
        return fail(checksum.error());
    }

    // A catalogue model must be the model its entry describes before it is put in place; a file of
    // another vector length is removed (its bytes were verified, a resume would bring them back).
    if (entry.origin == InstallOrigin::Catalogue) {
        if (auto checked = check_embedding_length(files.part, entry.record); !checked) {
            std::error_code removed;
            std::filesystem::remove(files.part, removed);
            hub::take_download_cancel(model_id, quant);
            emit("error", 0, 0, checked.error().message());
            logger()->warn("[downloader] {} ({}) refused: {}", model_id, quant, checked.error().message());
            return fail(checked.error());
        }
    }

    std::error_code renamed;
    std::filesystem::rename(files.part, files.gguf, renamed);
    if (renamed) {
        logger()->warn("[downloader] finalizing {}: {}", files.gguf.string(), renamed.message());
        return fail("finalizing ", files.gguf.string());
    }
    sync_folder(files.folder);

    // Measured on the installed file, because a later call compares this same measurement with the
    // sidecar to decide whether to download.
    std::error_code measured;
    const auto size = std::filesystem::file_size(files.gguf, measured);
    if (measured) {
        logger()->warn("[downloader] stat {}: {}", files.gguf.string(), measured.message());
        return fail("stat ", files.gguf.string());
    }

    models::ModelMetadata record = entry.record;
    record.size_bytes = size;
    record.sha256 = *checksum;
    record.source_url = url;
    record.downloaded_at = now_rfc3339();
    // A value carried in by the entry is dropped, so the field holds only what this file's own
    // header yields.
    record.kv_bytes_per_token.reset();
    if (entry.origin == InstallOrigin::HubFile)
        record.param_billions = engine::hub_file_param_billions(size, quant);
    // A header that does not read costs only this field: the install goes on with a warning.
    if (record.role == models::ModelRole::Chat) {
        if (auto header = models::read_gguf_header(files.gguf))
            record.kv_bytes_per_token = models::kv_bytes_per_token(*header);
        else
            logger()->warn("[downloader] no KV shape recorded for {}: {}", files.gguf.string(), header.error().message());
    }
    // If this write fails, the call fails too and no "done" is emitted, although the model file is
    // already in place.
    OSTREL_TRY_VOID(models::write_model_metadata(files.sidecar, record));
    // Too late to stop anything, a cancel from the final steps is cleared so that it does not hit
    // the next attempt.
    hub::take_download_cancel(model_id, quant);
    emit("done", size, size, std::nullopt);
    logger()->info("[downloader] installed {} ({})", model_id, quant);
    return record;
}

} // namespace ostrel::downloads
