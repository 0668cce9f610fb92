#pragma once

// Asking the feed whether a newer version exists: the endpoints in their order, each until one
// answers. 204 from an endpoint means no update; a manifest whose version is not newer than the
// running one means no update either. An endpoint that cannot be reached, answers another status
// or a manifest that cannot be read is passed over for the next; when none answers, the check fails
// with every endpoint's reason. Blocks its thread: run it off the window's thread.

#include <chrono>
#include <optional>
#include <stop_token>

#include "updater/update_manifest.hpp"
#include "updater/updater_config.hpp"
#include "util/result.hpp"

namespace ostrel::updater {

// The newer version on offer, or none; `timeout` bounds the whole check.
Result<std::optional<UpdateOffer>> check_for_update(const UpdaterConfig& config, std::chrono::milliseconds timeout,
                                                    std::stop_token stop = {});

} // namespace ostrel::updater
