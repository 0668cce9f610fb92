#include "legal/acceptance_input.hpp"

#include "util/json/json_reader.hpp"

namespace ostrel::legal {

namespace {
constexpr std::string_view kInputFields[] = {"id", "version", "locale", "acceptance_method"};
} // namespace

std::string_view wire_name(AcceptanceMethod method)
{
    return kAcceptanceMethodNames[static_cast<std::size_t>(method)];
}

Result<AcceptanceInput> decode_json(const nlohmann::ordered_json& value, std::type_identity<AcceptanceInput>)
{
    auto object = OSTREL_TRY(json::ObjectReader<nlohmann::ordered_json>::open(value, "struct AcceptanceInput", kInputFields));
    AcceptanceInput input;
    while (auto member = OSTREL_TRY(object.next())) {
        switch (member->index) {
        case 0: input.id = OSTREL_TRY(json::read_string(member->value)); break;
        case 1: input.version = OSTREL_TRY(json::read_string(member->value)); break;
        case 2: input.locale = OSTREL_TRY(json::read_string(member->value)); break;
        case 3:
            input.acceptance_method =
                static_cast<AcceptanceMethod>(OSTREL_TRY(json::read_variant(member->value, kAcceptanceMethodNames)));
            break;
        default: break;
        }
    }
    for (std::size_t field = 0; field < std::size(kInputFields); ++field)
        OSTREL_TRY_VOID(object.require(field));
    return input;
}

} // namespace ostrel::legal
