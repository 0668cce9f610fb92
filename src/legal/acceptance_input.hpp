#pragma once

// What the page sends for each document the user accepted (or, from the settings, withdrew).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace ostrel::legal {

// How the acceptance was given. Stored as its text; only a revocation changes what the system
// does with the row (it is recorded as a withdrawal, never as an acceptance).
enum class AcceptanceMethod : std::uint8_t {
    ModalInitial,
    ModalReaccept,
    SettingsActivation,
    SettingsRevocation,
    InAppSetting,
};

inline constexpr std::array<std::string_view, 5> kAcceptanceMethodNames = {
    "modal_initial", "modal_reaccept", "settings_activation", "settings_revocation", "in_app_setting",
};

std::string_view wire_name(AcceptanceMethod method);

// The pseudo-document of the consent to marketing messages: never in the manifest, never
// required, valid at exactly this version.
inline constexpr std::string_view kMarketingDocumentId = "marketing";
inline constexpr std::string_view kMarketingVersion = "1.0.0";

struct AcceptanceInput {
    std::string id;
    std::string version; // the version the user saw
    std::string locale;  // the page's language tag, stored unchanged
    AcceptanceMethod acceptance_method = AcceptanceMethod::ModalInitial;
};

// The page's object {id, version, locale, acceptance_method}, all four required, other keys
// ignored. Fails with the reader's text ("missing field `locale`", "unknown variant `x`, expected
// one of `modal_initial`, ...", "invalid type: integer `1`, expected a string").
Result<AcceptanceInput> decode_json(const nlohmann::ordered_json& value, std::type_identity<AcceptanceInput>);

} // namespace ostrel::legal
