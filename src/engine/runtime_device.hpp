#pragma once

// Where the local model servers run: on the processor alone (the default), or with the model
// offloaded to the graphics device. Stored as text under the setting `local_runtime_device`:
// "cpu", "auto" (in any letter case, with white space around), or the JSON forms "cpu", "auto",
// {"cpu":null}, {"auto":null}, {"device":{"backend":..,"name":..,"id":..}} and
// {"device":[backend, name, id]}. A pinned device runs exactly like "auto".

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "util/result.hpp"

namespace ostrel {

class Database;

namespace engine {

struct RuntimeDeviceCpu {
    bool operator==(const RuntimeDeviceCpu&) const = default;
};
struct RuntimeDeviceAuto {
    bool operator==(const RuntimeDeviceAuto&) const = default;
};
struct RuntimeDeviceRecord {
    std::string backend;
    std::string name;
    std::string id;
    bool operator==(const RuntimeDeviceRecord&) const = default;
};

// `Cpu`, `Auto` or `Device`, in that order.
using RuntimeDevice = std::variant<RuntimeDeviceCpu, RuntimeDeviceAuto, RuntimeDeviceRecord>;

// The setting read from the database. Never fails: a read error, no row or blank text give Cpu;
// text that is no known form gives Cpu with the warning "[engine] unrecognised
// local_runtime_device setting (<parse error>); using Cpu".
RuntimeDevice load_runtime_device_setting(Database& database);

// The same rules on the setting's text (none: no row).
RuntimeDevice runtime_device_from_setting(const std::optional<std::string>& text);

// The JSON stored form alone. Fails with the JSON reader's text.
Result<RuntimeDevice> parse_runtime_device_json(std::string_view text);

// The two flags of a llama-server command line: "--device" "none" for Cpu, "-ngl" "99" otherwise.
std::vector<std::string> device_arguments(const RuntimeDevice& device);

} // namespace engine
} // namespace ostrel
