#pragma once

// The key-value settings (the table `settings`) that are known by name, each declared once in
// kStoredSettings: its key, the name the page's settings give it, and the texts it is written as
// when it holds one of a few. The back end names a setting through `stored_setting("key")`, which
// does not compile for a key the table does not declare; the page's keys and the types of its
// choices are generated from the table (web/src/ipc/storedSettings.ts, app/page_declarations.hpp).
// Any other key is the page's own and is stored as it comes (`set_setting`).

#include <array>
#include <span>
#include <string_view>

namespace ostrel {

struct StoredSetting {
    std::string_view key;
    std::string_view page_name;
    std::span<const std::string_view> choices = {}; // empty: any text

    // The choice `text`, for a reader that compares a stored text with it; a text that is not one
    // of the choices does not compile.
    consteval std::string_view choice(std::string_view text) const
    {
        for (std::string_view declared : choices)
            if (declared == text)
                return declared;
        throw "StoredSetting::choice: the text is not one of the setting's choices";
    }
};

namespace stored_settings_detail {
inline constexpr std::array<std::string_view, 2> kProviders{"Local", "Cloud"};
inline constexpr std::array<std::string_view, 2> kLlmModes{"local", "cloud"};
// The window is the engine's own choice unless the mode is "manual".
inline constexpr std::array<std::string_view, 2> kContextWindowModes{"auto", "manual"};
// The two texts the page writes; the engine also reads a device of its own (engine/runtime_device).
inline constexpr std::array<std::string_view, 2> kRuntimeDevices{"cpu", "auto"};
// The exports' prose faces by their `fontFamily` keys.
inline constexpr std::array<std::string_view, 4> kProseFonts{"liberation-sans", "opendyslexic", "atkinson", "lexend"};
inline constexpr std::array<std::string_view, 2> kSwitch{"true", "false"};
} // namespace stored_settings_detail

inline constexpr std::array<StoredSetting, 10> kStoredSettings{{
    {"active_provider", "activeProvider", stored_settings_detail::kProviders},
    {"llm_mode", "llmMode", stored_settings_detail::kLlmModes},
    {"local_chat_model", "localChatModel"},
    {"local_context_window_mode", "localContextWindowMode", stored_settings_detail::kContextWindowModes},
    {"local_context_window_value", "localContextWindowValue"},
    {"local_idle_unload_minutes", "localIdleUnloadMinutes"},
    {"local_runtime_device", "localGpuAcceleration", stored_settings_detail::kRuntimeDevices},
    {"prose_font", "proseFont", stored_settings_detail::kProseFonts},
    {"check_for_updates", "checkForUpdates", stored_settings_detail::kSwitch},
    {"user_instructions", "userInstructions"},
}};

// The declaration of `key`; a key the table does not declare does not compile.
consteval const StoredSetting& stored_setting(std::string_view key)
{
    for (const auto& setting : kStoredSettings)
        if (setting.key == key)
            return setting;
    throw "stored_setting: the key is not declared in kStoredSettings";
}

} // namespace ostrel
