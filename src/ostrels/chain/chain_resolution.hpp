#pragma once

// A recipe id turned into the flat list of recipes a run of it executes (its steps) and one form
// of user variables for the whole chain (the modal schema). A recipe whose template holds chain
// expressions stands for the recipes they name, expanded depth first; a recipe without any is a
// step (the root never is). The walk and the synthesis each read the recipe map under its read
// lock, released in between.
//
// A recipe reached along several routes is a step once per route, so a few recipes that chain
// each other several times would expand exponentially: the walk stops after kMaxChainSteps
// steps.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "ostrels/recipe_map.hpp"
#include "ostrels/variable_def.hpp"

namespace ostrel {

inline constexpr std::size_t kMaxChainSteps = 1000;

struct ChainStep {
    std::string ostrel_id;
};

struct Chain {
    std::string root_id;
    std::vector<ChainStep> steps;
};

struct ModalField {
    std::string name;
    std::optional<std::string> qualified_name; // only when another field has the same name
    VariableDef var_def;                       // the first declaring recipe's definition
    std::vector<std::string> targets;          // the recipes declaring this shape, the source first
};

struct ModalSchema {
    std::vector<ModalField> fields;
};

struct ResolvedChain {
    Chain chain;
    ModalSchema modal_schema;
};

namespace chain_error {
struct Cycle {
    std::vector<std::string> path; // root first, the repeated id last
};
struct MissingStep {
    std::string id;
    std::string referrer; // "<root>" for the root
};
struct UndeclaredVariable {
    std::string id;
    std::string name;
};
struct LockError {
    std::string message;
};
struct PlaybookStep {
    std::string id;
};
struct TooManySteps {
    std::string root_id;
};
} // namespace chain_error

using ChainError = std::variant<chain_error::Cycle, chain_error::MissingStep, chain_error::UndeclaredVariable,
                                chain_error::LockError, chain_error::PlaybookStep, chain_error::TooManySteps>;

template <class T>
using ChainResult = tl::expected<T, ChainError>;

// The text the page is refused with ("Chain cycle detected: a → b → a", ...).
std::string chain_error_message(const ChainError& error);

// The steps of `id`; checks, per visited recipe and in this order: present, not already on the
// route, every variable its system prompt and then its template references declared, a
// playbook_verdicts recipe only as a root without chain expressions; and at most kMaxChainSteps
// steps in all.
ChainResult<Chain> walk_chain(const RecipeMap& recipes, std::string_view id);

// The union of the variables of the root and of every step; declarations of one name and one
// shape are one field.
ChainResult<ModalSchema> synthesize_modal_schema(const RecipeMap& recipes, const Chain& chain);

// walk_chain, then synthesize_modal_schema.
ChainResult<ResolvedChain> resolve_chain(const RecipeMap& recipes, std::string_view id);

// {"chain": {"root_id", "steps": [{"ostrel_id"}]}, "modal_schema": {"fields": [{"name",
// "qualified_name" (when present), "var_def", "targets"}]}}.
nlohmann::ordered_json resolved_chain_to_json(const ResolvedChain& resolved);

} // namespace ostrel
