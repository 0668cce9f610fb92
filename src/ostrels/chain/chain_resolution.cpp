/*
 * Expands a recipe id into the ordered list of leaf recipes behind it, then merges the variables
 * of the root and those leaves into one form. The walker checks the recipes it visits and stops at
 * the first error, so a chain comes back only when the whole expansion passed. The synthesis looks
 * the ids up again under a second read lock and so repeats the presence check. The remaining
 * functions turn an error into text and a finished result into JSON.
 */
#include "ostrels/chain/chain_resolution.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>

#include "ostrels/chain/template_scan.hpp"
#include "ostrels/ostrel_write.hpp"

namespace ostrel {

namespace {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

std::string joined(const std::vector<std::string>& parts, std::string_view separator)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += separator;
        out += parts[i];
    }
    return out;
}

// One walk from one root. It holds the map by reference, so it must finish inside the read
// callback that supplies the map, and run moves the chain out, so an object serves for one run.
class ChainWalk {
public:
    ChainWalk(const RecipeMap::Map& map, std::string_view root_id) : m_map(map) { m_chain.root_id = root_id; }

    ChainResult<Chain> run()
    {
        if (auto failed = visit(m_chain.root_id, "<root>", true))
            return tl::unexpected(std::move(*failed));
        return std::move(m_chain);
    }

private:
    // Depth first: a recipe with chain expressions adds no step itself, only what the recipes it
    // names expand to. With a naming b and c, and b naming d, the steps are d, c. An empty return
    // means success; an error passes straight up and ends the walk.
    std::optional<ChainError> visit(const std::string& id, const std::string& referrer, bool is_root)
    {
        auto entry = m_map.find(id);
        if (entry == m_map.end())
            return chain_error::MissingStep{.id = id, .referrer = referrer};
        // Only the current route is searched, not every recipe seen so far. If a names b and c and
        // both name d, d becomes two steps; a naming b naming a gives the path a, b, a.
        if (std::find(m_path.begin(), m_path.end(), id) != m_path.end()) {
            auto path = m_path;
            path.push_back(id);
            return chain_error::Cycle{.path = std::move(path)};
        }
        const Ostrel& recipe = entry->second;
        std::vector<std::string> referenced;
        if (recipe.system)
            referenced = template_variable_references(*recipe.system);
        for (std::string& name : template_variable_references(recipe.template_text))
            referenced.push_back(std::move(name));
        for (const std::string& name : referenced)
            if (!recipe.variables.contains(name))
                return chain_error::UndeclaredVariable{.id = id, .name = name};

        // Pushed before the children are visited, so that a child naming this id finds it on the
        // route.
        m_path.push_back(id);
        auto groups = chain_expressions(recipe.template_text);
        if (recipe.output.type == OutputType::PlaybookVerdicts) {
            if (!is_root || !groups.empty())
                return chain_error::PlaybookStep{.id = id};
        } else if (!groups.empty()) {
            for (const auto& group : groups)
                for (const std::string& step_id : group)
                    if (auto failed = visit(step_id, id, false))
                        return failed;
        } else if (!is_root) {
            // Tested before the push, so 1000 steps pass and the 1001st fails. Only leaves count
            // towards the limit.
            if (m_chain.steps.size() >= kMaxChainSteps)
                return chain_error::TooManySteps{.root_id = m_chain.root_id};
            m_chain.steps.push_back(ChainStep{.ostrel_id = id});
        }
        // Leaves the route so that a sibling branch may reach this recipe again. The error returns
        // skip this, as the walk is over by then.
        m_path.pop_back();
        return std::nullopt;
    }

    const RecipeMap::Map& m_map;
    Chain m_chain;
    std::vector<std::string> m_path;
};

// Scaled by a million, rounded half away from zero, saturated; NaN gives 0.
std::int64_t scaled(double value)
{
    if (std::isnan(value))
        return 0;
    double rounded = std::round(value * 1'000'000.0);
    // As a double this literal is 2 to the 63rd, one past the largest int64, so >= catches the
    // first value that does not fit, and infinity too.
    if (rounded >= 9223372036854775807.0)
        return std::numeric_limits<std::int64_t>::max();
    if (rounded <= -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(rounded);
}

// What makes two declarations one variable: the kind, a select's options as a set in byte order,
// a slider's range and step to a millionth.
struct VariableShape {
    std::size_t kind = 0;
    std::vector<std::string> options;
    std::int64_t min = 0;
    std::int64_t max = 0;
    std::int64_t step = 0;

    bool operator==(const VariableShape&) const = default;
};

// Kinds other than select and slider are told apart by their index alone. Sorting makes the
// options b, a equal to a, b, and scaling makes a step of 0.1 + 0.2 equal to one of 0.3, as both
// give 300000.
VariableShape shape_of(const VariableDef& def)
{
    VariableShape shape{.kind = def.kind.index()};
    if (const auto* select = std::get_if<VariableDef::Select>(&def.kind)) {
        shape.options = select->options;
        std::sort(shape.options.begin(), shape.options.end());
    } else if (const auto* slider = std::get_if<VariableDef::Slider>(&def.kind)) {
        shape.min = scaled(slider->min);
        shape.max = scaled(slider->max);
        shape.step = scaled(slider->step);
    }
    return shape;
}

// The shape is kept for comparing with later declarations, the id of the first declaring recipe
// for the label.
struct FieldInProgress {
    ModalField field;
    VariableShape shape;
    std::string source_id;
};

} // namespace

// A new alternative added to ChainError without a lambda here does not compile.
std::string chain_error_message(const ChainError& error)
{
    return std::visit(
        Overloaded{
            [](const chain_error::Cycle& e) { return "Chain cycle detected: " + joined(e.path, " \u2192 "); },
            [](const chain_error::MissingStep& e) {
                return "Chain step references missing Ostrel '" + e.id + "' (referenced by '" + e.referrer + "')";
            },
            [](const chain_error::UndeclaredVariable& e) {
                return "Ostrel '" + e.id + "' template references undeclared variable '" + e.name + "'";
            },
            [](const chain_error::LockError& e) { return "Registry lock error: " + e.message; },
            [](const chain_error::PlaybookStep& e) {
                return "Ostrel '" + e.id + "' checks a document against a playbook and cannot be part of a chain";
            },
            [](const chain_error::TooManySteps& e) {
                return "Chain of Ostrel '" + e.root_id + "' expands to more than " + std::to_string(kMaxChainSteps) +
                    " steps";
            },
        },
        error);
}

// Two results are nested here: the outer one fails when the map could not be read, the inner one
// carries the walk's own chain or error and is passed on unchanged.
ChainResult<Chain> walk_chain(const RecipeMap& recipes, std::string_view id)
{
    auto walked = recipes.read([&](const RecipeMap::Map& map) { return ChainWalk(map, id).run(); });
    if (!walked)
        return tl::unexpected(ChainError(chain_error::LockError{.message = "read lock failed while resolving '" + std::string(id) + "'"}));
    return std::move(*walked);
}

// Goes through the root and then the steps, so the first recipe to declare a shape gives the field
// its definition. If a and b declare tone with one shape, there is one field with targets a, b;
// with two shapes there are two fields, both with a qualified name.
ChainResult<ModalSchema> synthesize_modal_schema(const RecipeMap& recipes, const Chain& chain)
{
    auto built = recipes.read([&](const RecipeMap::Map& map) -> ChainResult<ModalSchema> {
        std::vector<std::string> ids{chain.root_id};
        for (const ChainStep& step : chain.steps)
            ids.push_back(step.ostrel_id);
        std::vector<FieldInProgress> fields;
        for (const std::string& id : ids) {
            auto entry = map.find(id);
            // The map may have changed since the walk released its lock, so an id can be gone by
            // now. The chain does not keep who named a step, so the root stands as the referrer.
            if (entry == map.end())
                return tl::unexpected(ChainError(chain_error::MissingStep{.id = id, .referrer = chain.root_id}));
            // std::map: the declared variables in ascending byte order of their names.
            for (const auto& [name, def] : entry->second.variables) {
                VariableShape shape = shape_of(def);
                auto same = std::find_if(fields.begin(), fields.end(), [&](const FieldInProgress& f) {
                    return f.field.name == name && f.shape == shape;
                });
                if (same != fields.end()) {
                    // A recipe that is a step several times comes here again for its own variables
                    // and must not be listed twice.
                    auto& targets = same->field.targets;
                    if (std::find(targets.begin(), targets.end(), id) == targets.end())
                        targets.push_back(id);
                    continue;
                }
                fields.push_back(FieldInProgress{
                    .field = ModalField{.name = name, .qualified_name = std::nullopt, .var_def = def, .targets = {id}},
                    .shape = std::move(shape),
                    .source_id = id});
            }
        }
        // Counted only once the list is complete, since a later field can make an earlier name
        // ambiguous.
        std::map<std::string, std::size_t> per_name;
        for (const FieldInProgress& f : fields)
            ++per_name[f.field.name];
        ModalSchema schema;
        for (FieldInProgress& f : fields) {
            if (per_name[f.field.name] > 1) {
                auto source = map.find(f.source_id);
                const std::string& shown = source == map.end() ? f.source_id : source->second.name;
                f.field.qualified_name = f.field.name + " (" + shown + ")";
            }
            schema.fields.push_back(std::move(f.field));
        }
        return schema;
    });
    if (!built)
        return tl::unexpected(ChainError(chain_error::LockError{.message = "read lock failed during modal_schema synthesis"}));
    return std::move(*built);
}

ChainResult<ResolvedChain> resolve_chain(const RecipeMap& recipes, std::string_view id)
{
    auto chain = walk_chain(recipes, id);
    if (!chain)
        return tl::unexpected(std::move(chain).error());
    auto schema = synthesize_modal_schema(recipes, *chain);
    if (!schema)
        return tl::unexpected(std::move(schema).error());
    return ResolvedChain{.chain = std::move(*chain), .modal_schema = std::move(*schema)};
}

nlohmann::ordered_json resolved_chain_to_json(const ResolvedChain& resolved)
{
    auto steps = nlohmann::ordered_json::array();
    for (const ChainStep& step : resolved.chain.steps)
        steps.push_back({{"ostrel_id", step.ostrel_id}});
    auto fields = nlohmann::ordered_json::array();
    for (const ModalField& field : resolved.modal_schema.fields) {
        nlohmann::ordered_json object;
        object["name"] = field.name;
        // Left out rather than written as null when the name is unique.
        if (field.qualified_name)
            object["qualified_name"] = *field.qualified_name;
        object["var_def"] = variable_def_to_json(field.var_def);
        object["targets"] = field.targets;
        fields.push_back(std::move(object));
    }
    nlohmann::ordered_json out;
    out["chain"] = {{"root_id", resolved.chain.root_id}, {"steps", std::move(steps)}};
    out["modal_schema"] = {{"fields", std::move(fields)}};
    return out;
}

} // namespace ostrel
