#pragma once

// One input of a recipe that the user sets before a run: free text, a choice from a list, a
// number on a slider or a yes/no box. The record holds what it was given; it checks no relation
// between its fields (a default outside the options or the range, min above max).

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ostrel {

struct VariableDef {
    struct Text {
        std::optional<std::string> default_value;
        std::optional<std::string> placeholder;
        std::optional<std::string> label;
        std::optional<std::string> description;
        bool operator==(const Text&) const = default;
    };
    struct Select {
        std::vector<std::string> options;
        std::optional<std::string> default_value;
        std::optional<std::string> label;
        std::optional<std::string> description;
        bool operator==(const Select&) const = default;
    };
    struct Slider {
        double min = 0.0;
        double max = 0.0;
        double step = 1.0;
        std::optional<double> default_value;
        std::optional<std::string> label;
        std::optional<std::string> description;
        bool operator==(const Slider&) const = default;
    };
    struct Checkbox {
        bool default_value = false;
        std::optional<std::string> label;
        std::optional<std::string> description;
        bool operator==(const Checkbox&) const = default;
    };

    // The alternatives in the order of kVariableKindNames.
    std::variant<Text, Select, Slider, Checkbox> kind;

    bool operator==(const VariableDef&) const = default;
};

// The `type` word of each kind.
inline constexpr std::array<std::string_view, 4> kVariableKindNames = {"text", "select", "slider", "checkbox"};

} // namespace ostrel
