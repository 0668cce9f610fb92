#pragma once

// The recipe record: a prompt template with its variables, model parameters, output type and
// metadata, as a recipe file, a built-in recipe and the page's recipe editor hold it. The
// members are declared in the order in which every written form writes them.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ostrels/output_config.hpp"
#include "ostrels/variable_def.hpp"
#include "util/time_format.hpp"

namespace ostrel {

enum class ExecutionMode : std::uint8_t { Fast, Quality };
inline constexpr std::array<std::string_view, 2> kExecutionModeNames = {"fast", "quality"};

enum class EngineType : std::uint8_t { Llm, Sql };
inline constexpr std::array<std::string_view, 2> kEngineTypeNames = {"llm", "sql"};

struct LLMParams {
    std::optional<float> temperature;
    std::optional<std::uint32_t> max_tokens;
    ExecutionMode mode = ExecutionMode::Fast;
    std::optional<std::string> model;

    bool operator==(const LLMParams&) const = default;
};

struct OstrelMeta {
    bool builtin = false;
    std::string author = "user";
    // The revision that the restore of built-in recipes compares.
    std::string version = "1.0.0";
    std::vector<std::string> tags;
    // Both are the time of reading when the text has none.
    UtcTime created{};
    UtcTime updated{};

    bool operator==(const OstrelMeta&) const = default;
};

struct OstrelUI {
    std::optional<std::string> icon;
    std::optional<std::string> category;

    bool operator==(const OstrelUI&) const = default;
};

struct Ostrel {
    std::string id;
    std::string name;
    std::string description;
    OutputConfig output;
    std::optional<BatchConfig> batch;
    // Kept in name order; the written order of variables carries no meaning.
    std::map<std::string, VariableDef> variables;
    LLMParams params;
    EngineType engine = EngineType::Llm;
    // The Handlebars template of the prompt (of the SQL statement for the engine `sql`).
    std::string template_text;
    std::optional<std::string> system;
    OstrelMeta meta;
    OstrelUI ui;
    // Set by the registry only, to at least one reason; never read from a text.
    std::optional<std::vector<std::string>> broken_reasons;
    // The file the recipe was read from or last written to; in no written form.
    std::optional<std::string> source_path;

    bool operator==(const Ostrel&) const = default;
};

} // namespace ostrel
