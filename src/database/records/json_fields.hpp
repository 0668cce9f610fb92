#pragma once

// Helpers for writing records as JSON for the page: every key is written, in a fixed order, and an
// absent optional value is written as null.

#include <optional>

#include <nlohmann/json.hpp>

namespace ostrel {

template <class T>
nlohmann::ordered_json optional_to_json(const std::optional<T>& value)
{
    if (!value)
        return nullptr;
    return nlohmann::ordered_json(*value);
}

} // namespace ostrel
