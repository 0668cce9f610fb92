/*
 * Decodes the page's acceptance object through a table of field readers and turns acceptance
 * methods into their text and back, both by position in one name array.
 */
#include "legal/acceptance_input.hpp"

#include "util/json/json_fields.hpp"

namespace ostrel::legal {

namespace {

using Json = nlohmann::ordered_json;

Result<AcceptanceMethod> read_method(const Json& value)
{
    // The variant's position becomes the enum value, so kAcceptanceMethodNames must keep the
    // enum's order.
    return static_cast<AcceptanceMethod>(OSTREL_TRY(json::read_variant(value, kAcceptanceMethodNames)));
}

// Every field is required.
constexpr Field<AcceptanceInput, Json> kInputFields[] = {
    read_only_member<Json, &AcceptanceInput::id>("id", Presence::Required),
    read_only_member<Json, &AcceptanceInput::version>("version", Presence::Required),
    read_only_member<Json, &AcceptanceInput::locale>("locale", Presence::Required),
    read_by<Json, &AcceptanceInput::acceptance_method, read_method>("acceptance_method", Presence::Required),
};

} // namespace

std::string_view wire_name(AcceptanceMethod method)
{
    // The reverse lookup: SettingsRevocation is 3 and gives "settings_revocation".
    return kAcceptanceMethodNames[static_cast<std::size_t>(method)];
}

Result<AcceptanceInput> decode_json(const nlohmann::ordered_json& value, std::type_identity<AcceptanceInput>)
{
    return json::read_record(value, "struct AcceptanceInput", kInputFields);
}

} // namespace ostrel::legal
