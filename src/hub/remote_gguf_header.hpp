#pragma once

// The GGUF header of a file on the hub, read without fetching the file: ranged requests for the
// first 2 MiB, then for 2 MiB more each time (or as much as the header parser asks for, when
// that is more), never for more than 32 MiB. Every request starts again at byte 0, and reading
// stops at the requested length even when the server sends the whole file. Nothing is written
// to disk; the header client is private to the fetch.

#include <optional>
#include <stop_token>
#include <string>

#include "hub/hub_site.hpp"
#include "models/gguf_header.hpp"
#include "util/result.hpp"

namespace ostrel::hub {

// The header of `file` at `revision` of `repo`. Failures, as their texts: the reference checks'
// ("invalid repo id: x", ...); "building GGUF header client"; "GGUF metadata exceeds 32 MiB
// without completing — refusing to download the whole file to read its header" (no request is
// sent for such a window); "requesting GGUF header from <url>"; "the GGUF header of <file> in
// <repo> failed: <what the hub answered>" (hub_refusal.hpp); "reading GGUF header body"; "invalid GGUF header for <file>: <parser's text>"; "GGUF
// header for <file> is incomplete: needs <N> bytes but the file provided only <received>".
Result<models::GgufHeaderInfo> fetch_remote_gguf_header(const HubSite& site, const std::string& repo,
                                                        const std::string& revision, const std::string& file,
                                                        const std::optional<std::string>& token,
                                                        std::stop_token stop = {});

} // namespace ostrel::hub
