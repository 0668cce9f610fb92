/*
 * Turns the stored device setting into a variant and the variant into llama-server flags. The
 * database text passes through a tolerant reader, which accepts the bare words itself and hands
 * the rest to the strict JSON reader. Errors of the strict reader end as a logged fallback to Cpu,
 * so a damaged setting does not prevent a server start.
 */
#include "engine/runtime_device.hpp"

#include <array>
#include <optional>

#include <nlohmann/json.hpp>

#include "database/setting_value.hpp"
#include "database/stored_settings.hpp"
#include "util/json/json_parse.hpp"
#include "util/json/json_fields.hpp"
#include "util/log.hpp"
#include "util/text.hpp"
#include "util/white_space.hpp"

namespace ostrel::engine {

namespace {

auto logger() { return log::get("ostrel_lib::engine::runtime_device"); }

// The positions matter: unit_variant and the parser take 0 as Cpu, 1 as Auto and 2 as the form
// with a record. The message in unknown_variant repeats the names and has to be kept in step.
constexpr std::array<std::string_view, 3> kVariants = {"cpu", "auto", "device"};
// Every field is required.
constexpr Field<RuntimeDeviceRecord, nlohmann::json> kDeviceFields[] = {
    read_only_member<nlohmann::json, &RuntimeDeviceRecord::backend>("backend", Presence::Required),
    read_only_member<nlohmann::json, &RuntimeDeviceRecord::name>("name", Presence::Required),
    read_only_member<nlohmann::json, &RuntimeDeviceRecord::id>("id", Presence::Required),
};

std::string unknown_variant(std::string_view name)
{
    return str_cat("unknown variant `", name, "`, expected one of `cpu`, `auto`, `device`");
}

Result<RuntimeDeviceRecord> read_device_record(const nlohmann::json& value)
{
    return json::read_record(value, "struct variant RuntimeDevice::Device", kDeviceFields);
}

// Callers deal with index 2 first, since it would come out as Auto here.
RuntimeDevice unit_variant(std::size_t index)
{
    if (index == 0)
        return RuntimeDeviceCpu{};
    return RuntimeDeviceAuto{};
}

// Folds the case of `text` alone, so `word` has to be lower case already; bytes outside A to Z
// must match exactly.
bool equals_ignoring_ascii_case(std::string_view text, std::string_view word)
{
    if (text.size() != word.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i])
            return false;
    }
    return true;
}

} // namespace

Result<RuntimeDevice> parse_runtime_device_json(std::string_view text)
{
    auto value = OSTREL_TRY(json::parse_strict(text));
    if (value.is_string()) {
        const auto& name = value.get_ref<const std::string&>();
        for (std::size_t index = 0; index < kVariants.size(); ++index)
            if (name == kVariants[index]) {
                // The bare string "device" is a known name but carries no record, so it gets a
                // different error from an unknown word.
                if (index == 2)
                    return fail("invalid type: unit variant, expected struct variant RuntimeDevice::Device");
                return unit_variant(index);
            }
        return fail(unknown_variant(name));
    }
    if (!value.is_object())
        return fail(json::mismatch(value, "enum RuntimeDevice"));
    // An empty object and one with two keys both fail here, because the single key is what names
    // the variant.
    if (value.size() != 1)
        return fail("invalid value: map with ", value.size(), " entries, expected map with a single key");
    const auto& [key, inner] = *value.items().begin();
    for (std::size_t index = 0; index < kVariants.size(); ++index) {
        if (key != kVariants[index])
            continue;
        if (index == 2)
            return RuntimeDevice(OSTREL_TRY(read_device_record(inner)));
        // The two variants without data accept null as their value: {"cpu":null} parses, {"cpu":1}
        // fails.
        if (!inner.is_null())
            return fail(json::mismatch(inner, "unit variant"));
        return unit_variant(index);
    }
    return fail(unknown_variant(key));
}

RuntimeDevice runtime_device_from_setting(const std::optional<std::string>& stored)
{
    if (!stored)
        return RuntimeDeviceCpu{};
    auto text = trim_white_space(*stored);
    if (text.empty())
        return RuntimeDeviceCpu{};
    constexpr const StoredSetting& device = stored_setting("local_runtime_device");
    // The bare words are tried before the parser because auto without quotes is not valid JSON.
    // Letter case is ignored only here: AUTO gives Auto, while "AUTO" in quotes reaches the
    // parser, matches no variant and ends as Cpu with a warning.
    if (equals_ignoring_ascii_case(text, device.choice("auto")))
        return RuntimeDeviceAuto{};
    if (equals_ignoring_ascii_case(text, device.choice("cpu")))
        return RuntimeDeviceCpu{};
    auto parsed = parse_runtime_device_json(text);
    if (!parsed) {
        logger()->warn("[engine] unrecognised local_runtime_device setting ({}); using Cpu", parsed.error().message());
        return RuntimeDeviceCpu{};
    }
    // A pinned device is logged but still returned as a record; device_arguments then gives it the
    // same flags as Auto.
    if (const auto* record = std::get_if<RuntimeDeviceRecord>(&*parsed))
        logger()->info("[engine] local_runtime_device pins {}/{} ({}); device pinning arrives with runtime cards, running as Auto",
                       record->backend, record->name, record->id);
    return *parsed;
}

RuntimeDevice load_runtime_device_setting(Database& database)
{
    auto stored = get_setting_value(database, stored_setting("local_runtime_device").key);
    // Two layers are told apart: the outer result is the read itself, the inner optional is a
    // missing row, which the next call handles.
    if (!stored)
        return RuntimeDeviceCpu{}; // a read error counts as no setting, without a log
    return runtime_device_from_setting(*stored);
}

std::vector<std::string> device_arguments(const RuntimeDevice& device)
{
    if (std::holds_alternative<RuntimeDeviceCpu>(device))
        return {"--device", "none"};
    // Both Auto and a pinned record end here; the backend, name and id of the record do not reach
    // the command line.
    return {"-ngl", "99"};
}

} // namespace ostrel::engine
