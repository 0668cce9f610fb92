/*
 * Starts a chat model in a new llama-server and hands the running server to the engine handle. The
 * load reads the GGUF header, settles the context size, estimates the memory need from it and may
 * refuse before a process exists. It then builds the command line, tries the start, asks the
 * server which context it enforces and installs it. The load generation read at the beginning ties
 * the steps together: when a newer load has overtaken this one, a failure leaves the status alone
 * and a started server is killed.
 */
#include "engine/llama_server.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "engine/chat_supervision.hpp"
#include "engine/memory_fit.hpp"
#include "engine/tuning.hpp"
#include "models/gguf_header.hpp"
#include "models/kv_cache_size.hpp"
#include "util/log.hpp"
#include "util/workspace_path.hpp"

namespace ostrel::engine {

namespace {

auto logger() { return log::get("ostrel_lib::engine::llama_server"); }

constexpr const char* kLabel = "chat-engine";
// Bounds both the connection and the whole /props exchange, because the load blocks its thread
// while it waits.
constexpr auto kPropsTimeout = std::chrono::seconds(2);
// Used when the metadata has no parameter count; with a Q4 name and no file size it gives 4.5 x 7
// x 0.125 = 3.9 GB of weights.
constexpr float kDefaultParams = 7.0F;

SpawnError plain(std::string message) { return SpawnError{std::nullopt, std::move(message)}; }

// The context the server enforces, from GET /props; `ctx` when it does not say.
std::uint32_t enforced_context(const SidecarEndpoint& endpoint, std::uint32_t ctx)
{
    auto request = sidecar_get(endpoint, "/props");
    request.timeout = kPropsTimeout;
    request.connect_timeout = kPropsTimeout;
    auto reply = send_http(request);
    // Stays empty when the request fails, when the status is not 2xx and when no context can be
    // read from the body, so these cases share one fallback.
    std::optional<std::uint32_t> reported;
    if (reply && reply->status >= 200 && reply->status < 300)
        reported = read_props_context(reply->body);
    if (!reported) {
        logger()->warn("[chat-engine] /props returned no n_ctx — using spawn -c {}", ctx);
        return ctx;
    }
    if (*reported != ctx)
        logger()->warn("[chat-engine] server enforces n_ctx {} (spawned -c {}) — budgeting against {}", *reported, ctx,
                       *reported);
    return *reported;
}

} // namespace

std::uint32_t chat_cache_ram_mib(float total_gb, float estimate_gb)
{
    float spare = (total_gb - (estimate_gb + 2.0F) - std::max(0.3F * total_gb, 4.0F)) * 0.5F;
    // With 16 GB in total and an estimate of 6, the spare is (16 - 8 - 4.8) x 0.5 = 1.6 GB, which
    // truncates to 1,638 MiB. With 32 and 8 it is 6.2, cut to 6 GB or 6,144 MiB. A negative spare
    // is lifted to 0.25 GB before the cast to an unsigned number.
    float gb = std::min(std::max(spare, 0.25F), 6.0F);
    return static_cast<std::uint32_t>(gb * 1024.0F);
}

std::vector<std::string> chat_server_arguments(const InstalledModel& model, std::uint32_t ctx,
                                               std::uint32_t cache_ram_mib, const RuntimeDevice& device,
                                               const std::optional<std::string>& architecture,
                                               const models::CuratedCatalogue& catalogue)
{
    // The server looks at its queue (and so at a request whose client went away after a Stop)
    // between two batches of a prompt; its default batch of 2,048 tokens is four of the 512-token
    // pieces it computes in any case, and seconds of work on a busy processor. A batch of one
    // piece costs the same work and is stopped after a quarter of it.
    std::vector<std::string> arguments = {"-m", normalize_path_string(model.gguf_path.string()), "--batch-size",
                                          std::to_string(kPromptBatchTokens), "-c", std::to_string(ctx)};
    for (auto& flag : device_arguments(device))
        arguments.push_back(std::move(flag));
    arguments.insert(arguments.end(), {"--flash-attn", "on", "--jinja", "--no-webui", "--cache-ram",
                                       std::to_string(cache_ram_mib), "--ctx-checkpoints", "8"});
    // The architecture comes from the GGUF header; without it, or without a catalogue entry for
    // it, the flag is left out and the server keeps its own default.
    if (architecture)
        if (auto format = models::reasoning_format_for(catalogue, *architecture)) {
            arguments.push_back("--reasoning-format");
            arguments.push_back(*format);
        }
    return arguments;
}

LoadResult load_chat_model(const std::shared_ptr<ChatEngineHandle>& handle, const InstalledModel& model)
{
    const auto& metadata = model.metadata;
    // Read before the slow work and compared again later; a different value then means that this
    // load has been superseded.
    const auto generation = handle->load_generation();
    auto setting = handle->context_setting();

    auto header = models::read_gguf_header(model.gguf_path);
    if (!header)
        logger()->warn("[chat-engine] could not read GGUF header of '{}' ({}); using catalogue values and default flags",
                       metadata.id, header.error().message());
    // Points into `header`, which must stay alive while this is used. Null selects the fallbacks
    // further down.
    const models::GgufHeaderInfo* read_header = header ? &*header : nullptr;

    auto maximum = clamp_to_catalogue_context(model, read_header);
    // The context has to be settled before the estimate, because the KV cache grows in proportion
    // to it.
    auto ctx = tune_context_window(setting, maximum, metadata.param_billions);

    auto active_params = metadata.active_param_billions;
    // The catalogue fills in a missing active count. Its presence also lets the estimate take the
    // weights from the file size.
    if (!active_params)
        if (const auto* curated = models::find_curated_model(models::builtin_catalogue(), metadata.id))
            active_params = curated->active_param_billions;
    std::optional<std::uint64_t> kv_bytes = read_header ? models::kv_bytes_per_token(*read_header) : std::nullopt;

    float params = metadata.param_billions.value_or(kDefaultParams);
    float estimate = estimate_memory_gb(params, active_params, metadata.size_bytes, metadata.quant, kv_bytes, ctx);
    std::string kv_note = kv_bytes ? fmt::format("kv {:.2f} GB from header",
                                                 static_cast<double>(ctx) * static_cast<double>(*kv_bytes) / kBytesPerGb)
                                   : std::string("kv from heuristic");

    // The file size counts for the refusal whenever it is known.
    float weights = metadata.size_bytes > 0 ? static_cast<float>(metadata.size_bytes) / kBytesPerGb
                                            : bits_per_weight(metadata.quant) * params * 0.125F;
    std::uint32_t cache_ram = chat_cache_ram_mib(0.0F, estimate); // the floor, when the memory is unknown
    if (auto memory = handle->system_memory()) {
        float total = static_cast<float>(memory->total_bytes) / kBytesPerGb;
        float available = static_cast<float>(memory->available_bytes) / kBytesPerGb;
        auto verdict = check_memory_fit(weights, estimate, total, available);
        if (verdict.kind == MemoryFitVerdict::Kind::Refuse) {
            logger()->error("[chat-engine] refusing to load '{}': {}", metadata.id, verdict.message);
            // A newer load may have set its own status by now, so this refusal must not overwrite
            // it. The caller gets the error either way.
            if (handle->load_generation() == generation)
                handle->set_engine_status(EngineHealth::Unhealthy, std::nullopt, verdict.message);
            return tl::unexpected(plain(verdict.message));
        }
        if (verdict.kind == MemoryFitVerdict::Kind::Tight)
            logger()->warn("[chat-engine] loading '{}' with tight memory: {}", metadata.id, verdict.message);
        cache_ram = chat_cache_ram_mib(total, estimate);
    } else {
        logger()->warn("[chat-engine] memory figures unavailable ({}); starting without the fit check",
                       memory.error().message());
    }

    std::optional<std::string> architecture;
    if (read_header)
        architecture = read_header->architecture;
    auto arguments = chat_server_arguments(model, ctx, cache_ram, handle->runtime_device(), architecture);

    std::unique_ptr<SidecarProcess> sidecar;
    SpawnError last;
    // Each pass calls spawn_sidecar afresh and so picks a port and makes a key again, which lets a
    // retry get past a port that was taken. A final error ends the loop at once, and `last` keeps
    // the latest error for the report below.
    for (int attempt = 1; attempt <= kChatStartAttempts; ++attempt) {
        auto started = spawn_sidecar(handle->app(), kLabel, arguments, estimate, handle->timings().health_limit);
        if (started) {
            sidecar = std::move(*started);
            break;
        }
        last = std::move(started).error();
        if (last.is_final()) {
            logger()->warn("[chat-engine] spawn failed; not retrying: {}", last.message);
            break;
        }
        logger()->warn("[chat-engine] spawn attempt {}/{} failed: {}", attempt, kChatStartAttempts, last.message);
    }
    if (!sidecar) {
        if (handle->load_generation() == generation)
            handle->set_engine_status(EngineHealth::Unhealthy, std::nullopt, last.message);
        else
            logger()->info("[chat-engine] spawn failure superseded by a newer load; not reporting");
        return tl::unexpected(std::move(last));
    }

    auto endpoint = sidecar_endpoint(*sidecar);
    // The server can be asked only once it is healthy, and the answer is needed before the install
    // because `running` carries it to the handle.
    auto n_ctx = enforced_context(endpoint, ctx);
    RunningChatModel running{metadata.id,   metadata.display_name, endpoint.base_url, architecture,
                             metadata.param_billions, active_params, n_ctx};

    // After a failed install the process is still owned here, so it is killed before the error
    // goes back. Supervision and the ready status follow the install, so a superseded load reaches
    // neither.
    if (!handle->install_server(generation, sidecar, running)) {
        logger()->info("[chat-engine] load superseded during spawn — killing new sidecar");
        kill_sidecar(std::move(sidecar), kLabel);
        return tl::unexpected(plain("load superseded"));
    }
    start_chat_supervision(handle, metadata.id, generation);
    handle->set_engine_status(EngineHealth::Ready, metadata.id, std::nullopt);
    logger()->info("[chat-engine] loaded '{}' (ctx {} enforced, spawned -c {}, cache-ram {} MiB, est {:.1f} GB, {})",
                   metadata.id, n_ctx, ctx, cache_ram, estimate, kv_note);
    return running;
}

} // namespace ostrel::engine
