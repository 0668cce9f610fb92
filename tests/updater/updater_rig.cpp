/*
 * Builds the in-process setup for updater tests and the packages they serve. A call passes through
 * the dispatcher to the plugin operations, which reach the Updater registered among the App's
 * services; the Updater in turn asks the rig's own loopback feed. An offer is made by first giving
 * the feed a manifest and then running a check, whose rid later calls use. The version 1.6.1 in
 * the configuration and in the API path must stay the same, or the check misses the manifest.
 */
#include "updater/updater_rig.hpp"

#include <zip.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "shell/app.hpp"

namespace ostrel::testing {

std::string encoded_operation(const std::string& name)
{
    std::string out;
    for (char c : name)
        out += c == ':' ? std::string("%3A") : c == '|' ? std::string("%7C") : std::string(1, c);
    return out;
}

std::string zip_of(const std::map<std::string, std::string>& files, unsigned mode)
{
    TempDir scratch;
    const auto path = scratch / "package.zip";
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("cannot make a test zip");
    for (const auto& [name, bytes] : files) {
        // The final 0 leaves ownership with the caller: libzip reads the bytes only in zip_close,
        // so `files` must stay alive and unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0)
            throw std::runtime_error("cannot add " + name + " to a test zip");
        // Unix keeps the file mode in the upper 16 bits of the attributes, and 0100000 marks a
        // regular file. Mode 0755 gives 0100755, that is 0x81ED, stored as 0x81ED0000.
        zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                         (0100000u | mode) << 16);
    }
    if (zip_close(archive) != 0)
        throw std::runtime_error("cannot write a test zip");
    // The text is read before `scratch` goes out of scope and takes the archive with it.
    return read_text(path);
}

UpdaterRig::UpdaterRig(std::vector<std::string> endpoints, bool with_key)
{
    if (endpoints.empty())
        endpoints = {feed.origin() + "/updates/{{target}}/{{arch}}/{{current_version}}", feed.origin() + "/latest.json"};
    updater::UpdaterConfig config;
    config.endpoints = std::move(endpoints);
    config.public_key = with_key ? signer.public_key() : std::string();
    config.current_version = "1.6.1";
    config.arch = updater::machine_arch();
    config.program_folder = home / "program";
    config.program_name = "ostrel";
    config.staging_folder = home / "staging";
    config.allow_loopback_http = true;
    m_app = std::make_unique<App>(std::make_unique<QueueMainLoop>(), AppPaths{}, std::vector<std::string>{},
                                  std::filesystem::current_path());
    m_updater = std::make_shared<updater::Updater>(std::move(config));
    m_app->services().manage(m_updater);
    m_app->add_event_sink(events);
    m_dispatcher = std::make_unique<Dispatcher>(*m_app, CommandHandlers{});
    // The handler keeps `this` and uses m_app and m_hooks on each call, so the rig must outlive
    // every invocation.
    m_dispatcher->set_plugin_handler([this](Invocation invocation) { run_plugin_operation(*m_app, m_hooks, std::move(invocation)); });
}

// Runs before any member is destroyed, so work still under way finds the feed, folders and
// dispatcher in place.
UpdaterRig::~UpdaterRig() { m_app->runtime().shutdown(); }

Answer UpdaterRig::call(const std::string& operation, const nlohmann::json& args)
{
    return dispatch_and_wait(*m_dispatcher, "plugin:updater|" + operation, args);
}

// Throws when the check is refused or offers nothing, so a test never goes on with a meaningless
// rid.
std::int64_t UpdaterRig::offer(const std::string& signature, const std::string& version)
{
    feed.answer(api_path(), 200, feed.api_manifest(version, signature));
    auto answer = call("check", {{"timeout", 10000}});
    if (!answer.ok || !answer.value.is_object())
        throw std::runtime_error("the check offered nothing: " + answer.refusal());
    return answer.value["rid"].get<std::int64_t>();
}

std::string UpdaterRig::api_path() const { return "/updates/linux/" + config().arch + "/1.6.1"; }

std::vector<std::string> UpdaterRig::staged_files() const
{
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a staging folder that does not exist yields an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(config().staging_folder, error))
        names.push_back(entry.path().filename().string());
    return names;
}

} // namespace ostrel::testing
