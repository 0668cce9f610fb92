#include "database/log_target.hpp"

#include <mutex>
#include <string>

namespace ostrel {

std::shared_ptr<spdlog::logger> log_target(std::string_view target)
{
    static std::mutex creation_mutex;
    std::string name(target);
    if (auto existing = spdlog::get(name))
        return existing;

    std::lock_guard guard(creation_mutex);
    if (auto existing = spdlog::get(name))
        return existing;
    auto base = spdlog::default_logger();
    auto logger = std::make_shared<spdlog::logger>(name, base->sinks().begin(), base->sinks().end());
    logger->set_level(base->level());
    try {
        spdlog::register_logger(logger);
    } catch (const spdlog::spdlog_ex&) {
        // Another part of the program registered the name between our check and now: use theirs.
        if (auto existing = spdlog::get(name))
            return existing;
    }
    return logger;
}

} // namespace ostrel
