#pragma once

// What the page sees of a model download: the event "models:download-progress" with its payload,
// and the check a model id or quantisation label passes before it names a folder, a file or a
// cancel request.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ostrel {
class App;
}

namespace ostrel::hub {

inline constexpr std::string_view kDownloadProgressEvent = "models:download-progress";

struct DownloadProgress {
    std::string model_id;
    std::string quant;
    std::uint64_t downloaded = 0;
    std::uint64_t total = 0; // 0: unknown
    // "resuming", "downloading", "verifying", "cancelled", "done" or "error".
    std::string status;
    std::optional<std::string> error; // with "error" only

    // {"model_id", "quant", "downloaded", "total", "status"[, "error"]}: the key `error` is left
    // out unless the status is "error" and there is one, and is then the last key.
    nlohmann::ordered_json to_json() const;
};

// Sends `progress` to the page. A payload that cannot be written is logged as the warning
// "[downloader] failed to emit progress: ..." and dropped: a download never fails for it.
void emit_download_progress(App& app, const DownloadProgress& progress);

// False for an empty text, ".", and a text holding "/", "\", ".." or NUL: a model id or quant
// must stay one component inside the models folder (and "." would name the folder itself).
bool is_safe_path_component(std::string_view text);

} // namespace ostrel::hub
