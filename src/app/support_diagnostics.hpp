#pragma once

// A short description of the installation and the machine for a problem report: nothing personal
// (no paths, no user name, no settings).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ostrel {

struct SupportDiagnostics {
    std::string app_version;               // "1.6.1"
    std::string platform;                  // "linux-x86_64": the system word, "-", the architecture
    std::optional<std::string> os_name;    // "Linux"
    std::optional<std::string> os_version; // PRETTY_NAME of os-release, trimmed ("Debian GNU/Linux 12 (bookworm)")
    std::string arch;                      // the kernel's machine word ("x86_64", "aarch64")
    std::optional<std::string> cpu_model;  // the first processor's "model name", trimmed
    std::uint32_t ram_gb = 0;              // physical memory in GiB, rounded half away from zero
};

// Every key in the order above; an absent value is null, never a missing key.
nlohmann::ordered_json to_json(const SupportDiagnostics& diagnostics);

// Reads this machine: uname, /etc/os-release (else /usr/lib/os-release), /proc/cpuinfo, sysconf.
// Never fails: what cannot be read is null (or 0 for the memory).
SupportDiagnostics collect_support_diagnostics();

// The value of PRETTY_NAME in os-release text (quotes and shell escapes removed), trimmed; none
// when the key is missing or its value is blank.
std::optional<std::string> os_release_pretty_name(std::string_view os_release_text);

// The value of the first "model name" line of /proc/cpuinfo text, trimmed; none when there is no
// such line or its value is blank.
std::optional<std::string> cpuinfo_model_name(std::string_view cpuinfo_text);

// Bytes to whole GiB, rounded half away from zero, clamped to 0 ... 4294967295.
std::uint32_t ram_gb_from_bytes(double total_bytes);

} // namespace ostrel
