#include "hub/download_progress.hpp"

#include "shell/app.hpp"
#include "util/log.hpp"

namespace ostrel::hub {

nlohmann::ordered_json DownloadProgress::to_json() const
{
    nlohmann::ordered_json json;
    json["model_id"] = model_id;
    json["quant"] = quant;
    json["downloaded"] = downloaded;
    json["total"] = total;
    json["status"] = status;
    if (status == "error" && error)
        json["error"] = *error;
    return json;
}

void emit_download_progress(App& app, const DownloadProgress& progress)
{
    try {
        const auto payload = progress.to_json();
        // Written here first, so a payload that cannot be written (text that is not UTF-8) is
        // caught before any sink sees it.
        (void)payload.dump();
        app.emit(std::string(kDownloadProgressEvent), payload);
    } catch (const std::exception& error) {
        log::get("ostrel_lib::engine::downloader")->warn("[downloader] failed to emit progress: {}", error.what());
    }
}

bool is_safe_path_component(std::string_view text)
{
    return !text.empty() && text != "." && text.find('/') == std::string_view::npos &&
           text.find('\\') == std::string_view::npos && text.find("..") == std::string_view::npos &&
           text.find('\0') == std::string_view::npos;
}

} // namespace ostrel::hub
