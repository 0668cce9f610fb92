/*
 * Decodes one menu entry from JSON, stopping at the first field that is missing or does not decode
 * as a string.
 */
#include "app/menu_items.hpp"

#include "app/json_decode.hpp"

namespace ostrel {

Result<DynamicMenuItem> decode_json(const nlohmann::ordered_json& value, std::type_identity<DynamicMenuItem>)
{
    if (!value.is_object())
        return fail(invalid_json_type(value, "struct DynamicMenuItem"));
    DynamicMenuItem item;
    // `id` is read first, so when both are missing the error names `id`. Other members are
    // ignored.
    for (auto [field, target] : {std::pair{"id", &item.id}, std::pair{"label", &item.label}}) {
        auto member = value.find(field);
        if (member == value.end())
            return fail("missing field `", field, "`");
        *target = OSTREL_TRY(decode_value<std::string>(*member));
    }
    return item;
}

} // namespace ostrel
