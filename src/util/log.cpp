/*
 * Hands out named spdlog loggers that share one distributing sink, which starts with stderr and
 * gains a rotating file or other sinks later. get creates a logger on first request and registers
 * it with spdlog, where later calls find it. registry_mutex covers both that step and
 * current_level, so a level taken from the environment reaches existing loggers and those made
 * afterwards.
 */
#include "util/log.hpp"

#include <cstdlib>
#include <mutex>

#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "util/text.hpp"

namespace ostrel::log {

namespace {

// The distributing sink, with every line cut to kMaxMessageBytes: a line that quotes a value of
// megabytes keeps its beginning, and six such lines never fill six log files.
class ClippingDistSink : public spdlog::sinks::dist_sink_mt {
protected:
    void sink_it_(const spdlog::details::log_msg& msg) override
    {
        if (msg.payload.size() <= kMaxMessageBytes) {
            spdlog::sinks::dist_sink_mt::sink_it_(msg);
            return;
        }
        const std::string clipped = clip_text(std::string_view(msg.payload.data(), msg.payload.size()), kMaxMessageBytes);
        // The copy's payload is only a view of `clipped`, which has to stay alive until the sinks
        // have written the line.
        spdlog::details::log_msg shorter = msg;
        shorter.payload = spdlog::string_view_t(clipped.data(), clipped.size());
        spdlog::sinks::dist_sink_mt::sink_it_(shorter);
    }
};

// Every logger writes to this one distributing sink, so sinks added later reach all of them.
std::shared_ptr<spdlog::sinks::dist_sink_mt> shared_sink()
{
    static auto sink = [] {
        std::shared_ptr<spdlog::sinks::dist_sink_mt> dist = std::make_shared<ClippingDistSink>();
        dist->add_sink(std::make_shared<spdlog::sinks::stderr_sink_mt>());
        dist->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %n: %v");
        return dist;
    }();
    return sink;
}

std::mutex& registry_mutex()
{
    static std::mutex mutex;
    return mutex;
}

spdlog::level::level_enum& current_level()
{
    static spdlog::level::level_enum level = spdlog::level::info;
    return level;
}

} // namespace

std::shared_ptr<spdlog::logger> get(const std::string& target)
{
    // Lookup and registration form one step: two threads that both missed the same name would both
    // register it, and spdlog throws on the second.
    std::lock_guard lock(registry_mutex());
    if (auto existing = spdlog::get(target))
        return existing;
    auto logger = std::make_shared<spdlog::logger>(target, shared_sink());
    logger->set_level(current_level());
    // Lines at warn and above are flushed at once; lower ones may wait in a buffer.
    logger->flush_on(spdlog::level::warn);
    spdlog::register_logger(logger);
    return logger;
}

void add_file_sink(const std::filesystem::path& folder)
{
    // A file that cannot be opened makes the sink's constructor throw; this becomes a warning on
    // the sinks already present, and logging goes on without the file.
    try {
        // Up to 5 MiB a file, with the current file and 5 rotated ones, so about 30 MiB at most.
        auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>((folder / "ostrel.log").string(),
                                                                           5 * 1024 * 1024, 5);
        // The pattern set on the shared sink reached only the sinks it held then, so this one
        // needs its own.
        sink->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %n: %v");
        shared_sink()->add_sink(sink);
    } catch (const std::exception& error) {
        get("ostrel_lib")->warn("log file unavailable in {}: {}", folder.string(), error.what());
    }
}

void add_sink(std::shared_ptr<spdlog::sinks::sink> sink) { shared_sink()->add_sink(std::move(sink)); }

void remove_sink(const std::shared_ptr<spdlog::sinks::sink>& sink) { shared_sink()->remove_sink(sink); }

void init_from_environment()
{
    const char* wanted = std::getenv("OSTREL_LOG");
    if (!wanted)
        return;
    // spdlog answers `off` for a name it does not know.
    auto level = spdlog::level::from_str(wanted);
    std::lock_guard lock(registry_mutex());
    current_level() = level;
    spdlog::apply_all([level](const std::shared_ptr<spdlog::logger>& logger) { logger->set_level(level); });
}

} // namespace ostrel::log
