#pragma once

// Internal to the recipe readers: the field rules of a recipe, its variables, output and batch
// settings, written once over the two sources of recipe_sources.hpp.
//
// Each reader reads the members in the input's order and settles missing ones after, so a bad
// value is reported before a missing field, and of several bad values the first met. Keys the
// record does not name are skipped at every level; a declared key given twice is refused by the
// YAML map reader (a JSON value cannot hold one twice).

#include <array>
#include <optional>
#include <string_view>

#include "ostrels/ostrel.hpp"
#include "ostrels/recipe_sources.hpp"
#include "util/record_fields.hpp"
#include "util/time_format.hpp"

namespace ostrel::recipe_read {

inline constexpr std::string_view kRfc3339Expected = "an RFC 3339 formatted date and time string";

// None for a null value, otherwise `read(at)`.
template <class Source, class Read>
auto read_optional(const Source& at, Read&& read)
    -> Result<std::optional<typename std::invoke_result_t<Read&, const Source&>::value_type>>
{
    if (at.is_null())
        return std::nullopt;
    auto value = std::invoke(read, at);
    if (!value)
        return fail(std::move(value).error());
    return std::optional(std::move(*value));
}

template <class Source>
Result<std::optional<std::string>> optional_text(const Source& at)
{
    return read_optional(at, [](const Source& value) { return value.read_text(); });
}

template <class Source>
Result<std::optional<std::string>> optional_string(const Source& at)
{
    return read_optional(at, [](const Source& value) { return value.read_string(); });
}

template <class Source>
Result<std::vector<std::string>> string_list(const Source& at, bool any_scalar_text)
{
    auto items = OSTREL_TRY(at.read_sequence());
    std::vector<std::string> texts;
    while (auto item = OSTREL_TRY(items.next()))
        texts.push_back(any_scalar_text ? OSTREL_TRY(item->read_text()) : OSTREL_TRY(item->read_string()));
    return texts;
}

// The recipe records' field tables (util/record_fields.hpp) are written once over both sources;
// the sources are only read, so the rows have no writer.
struct NotWritten {};

} // namespace ostrel::recipe_read

namespace ostrel {

template <class Json>
struct FieldCodec<recipe_read::JsonSource<Json>> {
    using Out = recipe_read::NotWritten;
};

template <>
struct FieldCodec<recipe_read::YamlSource> {
    using Out = recipe_read::NotWritten;
};

} // namespace ostrel

namespace ostrel::recipe_read {

// Reads the mapping at `at` into `record` by the rows of `table`, in the input's order: keys no
// row names are skipped, a declared key given twice is refused by the YAML map reader; then the
// first Required row not met fails. Gives the rows met.
template <class Source, class Record, std::size_t N>
Result<SeenFields<N>> read_fields(const Source& at, std::string_view expected, const Field<Record, Source> (&table)[N],
                                  Record& record)
{
    SeenFields<N> met{field_names(table), {}};
    auto map = OSTREL_TRY(at.read_map(expected, met.names));
    while (auto field = OSTREL_TRY(map.next())) {
        if (field->index >= N) {
            OSTREL_TRY_VOID(field->value.skip());
            continue;
        }
        met.seen[field->index] = true;
        OSTREL_TRY_VOID(table[field->index].read(field->value, record));
    }
    for (std::size_t row_idx = 0; row_idx < N; ++row_idx)
        if (table[row_idx].presence == Presence::Required)
            OSTREL_TRY_VOID(map.require(row_idx));
    return met;
}

template <class Source, class Record, std::size_t N>
Result<Record> read_record(const Source& at, std::string_view expected, const Field<Record, Source> (&table)[N])
{
    Record record;
    OSTREL_TRY_VOID(read_fields(at, expected, table, record));
    return record;
}

template <class Source>
Result<std::string> text(const Source& at)
{
    return at.read_text();
}

template <class Source>
Result<bool> flag(const Source& at)
{
    return at.read_bool();
}

template <class Source>
Result<std::optional<float>> optional_f32(const Source& at)
{
    return read_optional(at, [](const Source& v) { return v.read_f32(); });
}

template <class Source>
Result<std::optional<std::uint32_t>> optional_u32(const Source& at)
{
    return read_optional(at, [](const Source& v) { return v.read_u32(); });
}

template <class Source>
Result<std::vector<std::string>> any_text_list(const Source& at)
{
    return string_list(at, true);
}

// ---- output and batch ----

template <class Source>
Result<OutputType> read_output_type(const Source& at)
{
    return static_cast<OutputType>(OSTREL_TRY(at.read_variant(kOutputTypeNames)));
}

template <class Source>
Result<std::optional<nlohmann::json>> optional_schema(const Source& at)
{
    return read_optional(at, [](const Source& v) { return v.read_json(); });
}

template <class Source>
constexpr Field<OutputConfig, Source> kOutputFields[] = {
    read_by<Source, &OutputConfig::type, read_output_type<Source>>("type"),
    read_by<Source, &OutputConfig::schema, optional_schema<Source>>("schema"),
    read_by<Source, &OutputConfig::missing_clauses, flag<Source>>("missing_clauses"),
};

template <class Source>
Result<OutputConfig> read_output_config(const Source& at)
{
    return read_record(at, "struct OutputConfig", kOutputFields<Source>);
}

// A null `shared_context` keeps the default.
template <class Source>
Result<void> read_shared_context(const Source& value, BatchConfig& batch)
{
    auto index = OSTREL_TRY(read_optional(value, [](const Source& v) { return v.read_variant(kSharedContextNames); }));
    if (index)
        batch.shared_context = static_cast<SharedContext>(*index);
    return ok();
}

template <class Source>
constexpr Field<BatchConfig, Source> kBatchFields[] = {
    {"shared_context", read_shared_context<Source>},
};

template <class Source>
Result<BatchConfig> read_batch_config(const Source& at)
{
    return read_record(at, "struct BatchConfig", kBatchFields<Source>);
}

// ---- variables ----

inline constexpr std::string_view kVariableExpected = "internally tagged enum VariableDef";
inline constexpr std::string_view kTypeKey = "type";

// A definition being filled field by field.
struct VariableDraft {
    VariableDef def;
    bool has_options = false;
    bool has_min = false;
    bool has_max = false;
};

// The row of a member of the kind `Kind`, which the draft holds.
template <class Source, class Kind, auto Member, auto Read>
constexpr Field<VariableDraft, Source> kind_field(std::string_view name)
{
    return {name, [](const Source& value, VariableDraft& draft) -> Result<void> {
                auto read = Read(value);
                if (!read)
                    return fail(std::move(read).error());
                std::get<Kind>(draft.def.kind).*Member = std::move(*read);
                return ok();
            }};
}

// `type` is read before the kind's fields, and passed over among them.
template <class Source>
Result<void> skip_type(const Source& value, VariableDraft&)
{
    return value.skip();
}

template <class Source>
Result<void> read_options(const Source& value, VariableDraft& draft)
{
    std::get<VariableDef::Select>(draft.def.kind).options = OSTREL_TRY(string_list(value, false));
    draft.has_options = true;
    return ok();
}

template <class Source>
Result<void> read_min(const Source& value, VariableDraft& draft)
{
    std::get<VariableDef::Slider>(draft.def.kind).min = OSTREL_TRY(value.read_f64());
    draft.has_min = true;
    return ok();
}

template <class Source>
Result<void> read_max(const Source& value, VariableDraft& draft)
{
    std::get<VariableDef::Slider>(draft.def.kind).max = OSTREL_TRY(value.read_f64());
    draft.has_max = true;
    return ok();
}

template <class Source>
Result<double> read_number(const Source& value)
{
    return value.read_f64();
}

template <class Source>
Result<std::optional<double>> optional_number(const Source& value)
{
    return read_optional(value, [](const Source& v) { return v.read_f64(); });
}

// The key `type` first, then each kind's fields in declared order, which is also the order of
// the sequence shape.
template <class Source>
constexpr Field<VariableDraft, Source> kTextFields[] = {
    {"type", skip_type<Source>},
    kind_field<Source, VariableDef::Text, &VariableDef::Text::default_value, optional_string<Source>>("default"),
    kind_field<Source, VariableDef::Text, &VariableDef::Text::placeholder, optional_string<Source>>("placeholder"),
    kind_field<Source, VariableDef::Text, &VariableDef::Text::label, optional_string<Source>>("label"),
    kind_field<Source, VariableDef::Text, &VariableDef::Text::description, optional_string<Source>>("description"),
};

template <class Source>
constexpr Field<VariableDraft, Source> kSelectFields[] = {
    {"type", skip_type<Source>},
    {"options", read_options<Source>},
    kind_field<Source, VariableDef::Select, &VariableDef::Select::default_value, optional_string<Source>>("default"),
    kind_field<Source, VariableDef::Select, &VariableDef::Select::label, optional_string<Source>>("label"),
    kind_field<Source, VariableDef::Select, &VariableDef::Select::description, optional_string<Source>>("description"),
};

template <class Source>
constexpr Field<VariableDraft, Source> kSliderFields[] = {
    {"type", skip_type<Source>},
    {"min", read_min<Source>},
    {"max", read_max<Source>},
    kind_field<Source, VariableDef::Slider, &VariableDef::Slider::step, read_number<Source>>("step"),
    kind_field<Source, VariableDef::Slider, &VariableDef::Slider::default_value, optional_number<Source>>("default"),
    kind_field<Source, VariableDef::Slider, &VariableDef::Slider::label, optional_string<Source>>("label"),
    kind_field<Source, VariableDef::Slider, &VariableDef::Slider::description, optional_string<Source>>("description"),
};

template <class Source>
constexpr Field<VariableDraft, Source> kCheckboxFields[] = {
    {"type", skip_type<Source>},
    kind_field<Source, VariableDef::Checkbox, &VariableDef::Checkbox::default_value, flag<Source>>("default"),
    kind_field<Source, VariableDef::Checkbox, &VariableDef::Checkbox::label, optional_string<Source>>("label"),
    kind_field<Source, VariableDef::Checkbox, &VariableDef::Checkbox::description, optional_string<Source>>("description"),
};

// `read(table, sequence_expected)` with the kind's table and the too-short text of its sequence
// shape.
template <class Source, class Read>
Result<VariableDef> with_kind_table(std::size_t kind_index, Read&& read)
{
    switch (kind_index) {
    case 0: return read(kTextFields<Source>, "struct variant VariableDef::Text with 4 elements");
    case 1: return read(kSelectFields<Source>, "struct variant VariableDef::Select with 4 elements");
    case 2: return read(kSliderFields<Source>, "struct variant VariableDef::Slider with 6 elements");
    default: return read(kCheckboxFields<Source>, "struct variant VariableDef::Checkbox with 3 elements");
    }
}

inline VariableDraft start_variable(std::size_t kind_index)
{
    VariableDraft draft;
    switch (kind_index) {
    case 0: draft.def.kind = VariableDef::Text{}; break;
    case 1: draft.def.kind = VariableDef::Select{}; break;
    case 2: draft.def.kind = VariableDef::Slider{}; break;
    default: draft.def.kind = VariableDef::Checkbox{}; break;
    }
    return draft;
}

// The fields a missing key cannot do without, in the order they are asked for.
template <class Source>
Result<void> require_variable_fields(const VariableDraft& draft, const Source& at)
{
    if (std::holds_alternative<VariableDef::Select>(draft.def.kind) && !draft.has_options)
        return fail(at.error(decode::missing_field("options")));
    if (std::holds_alternative<VariableDef::Slider>(draft.def.kind)) {
        if (!draft.has_min)
            return fail(at.error(decode::missing_field("min")));
        if (!draft.has_max)
            return fail(at.error(decode::missing_field("max")));
    }
    return ok();
}

// A field of the sequence shape that falls back to its default when the sequence ends there.
inline bool has_fallback(std::size_t kind_index, std::size_t field)
{
    return (kind_index == 2 && field == 3) || (kind_index == 3 && field == 1);
}

// The mapping shape: `type` may stand anywhere, so it is found first and the fields are read in
// a second pass over the same entries.
template <class Source>
Result<VariableDef> read_variable_mapping(const Source& at)
{
    constexpr std::string_view kTypeOnly[] = {kTypeKey};
    std::optional<std::size_t> kind_index;
    {
        auto map = OSTREL_TRY(at.read_map(kVariableExpected, kTypeOnly));
        while (auto field = OSTREL_TRY(map.next())) {
            if (field->index == 0)
                kind_index = OSTREL_TRY(field->value.read_variant(kVariableKindNames));
        }
    }
    if (!kind_index)
        return fail(at.error(decode::missing_field(kTypeKey)));

    VariableDraft draft = start_variable(*kind_index);
    return with_kind_table<Source>(*kind_index, [&](const auto& table, std::string_view) -> Result<VariableDef> {
        OSTREL_TRY_VOID(read_fields(at, kVariableExpected, table, draft));
        OSTREL_TRY_VOID(require_variable_fields(draft, at));
        return std::move(draft.def);
    });
}

// The sequence shape: the tag, then every field by position.
template <class Source>
Result<VariableDef> read_variable_sequence(const Source& at)
{
    auto items = OSTREL_TRY(at.read_sequence());
    auto tag = OSTREL_TRY(items.next());
    if (!tag)
        return fail(at.error(decode::missing_field(kTypeKey)));
    const std::size_t kind_index = OSTREL_TRY(tag->read_variant(kVariableKindNames));
    VariableDraft draft = start_variable(kind_index);
    draft.has_options = draft.has_min = draft.has_max = true;
    return with_kind_table<Source>(kind_index, [&](const auto& table, std::string_view sequence_expected) -> Result<VariableDef> {
        const std::size_t field_count = std::size(table) - 1;
        for (std::size_t field = 1; field <= field_count; ++field) {
            auto item = OSTREL_TRY(items.next());
            if (!item) {
                if (has_fallback(kind_index, field))
                    continue;
                return fail(at.error(decode::invalid_length(field - 1, sequence_expected)));
            }
            OSTREL_TRY_VOID(table[field].read(*item, draft));
        }
        if (items.size() > field_count + 1)
            return fail(at.error(decode::invalid_length(items.size() - 1, str_cat(field_count, " elements in sequence"))));
        return std::move(draft.def);
    });
}

template <class Source>
Result<VariableDef> read_variable_def(const Source& at)
{
    if (at.is_mapping())
        return read_variable_mapping(at);
    if (at.is_sequence())
        return read_variable_sequence(at);
    return fail(at.invalid_type(kVariableExpected));
}

// A later definition of a name replaces the earlier one.
template <class Source>
Result<std::map<std::string, VariableDef>> read_variables(const Source& at)
{
    auto map = OSTREL_TRY(at.read_map(decode::kMap));
    std::map<std::string, VariableDef> variables;
    while (auto field = OSTREL_TRY(map.next()))
        variables.insert_or_assign(std::move(field->key), OSTREL_TRY(read_variable_def(field->value)));
    return variables;
}

// ---- params, meta, ui ----

template <class Source>
Result<ExecutionMode> read_mode(const Source& at)
{
    return static_cast<ExecutionMode>(OSTREL_TRY(at.read_variant(kExecutionModeNames)));
}

template <class Source>
constexpr Field<LLMParams, Source> kParamsFields[] = {
    read_by<Source, &LLMParams::temperature, optional_f32<Source>>("temperature"),
    read_by<Source, &LLMParams::max_tokens, optional_u32<Source>>("max_tokens"),
    read_by<Source, &LLMParams::mode, read_mode<Source>>("mode"),
    read_by<Source, &LLMParams::model, optional_text<Source>>("model"),
};

template <class Source>
Result<LLMParams> read_params(const Source& at)
{
    return read_record(at, "struct LLMParams", kParamsFields<Source>);
}

template <class Source>
Result<UtcTime> read_instant(const Source& at)
{
    auto text = OSTREL_TRY(at.read_text(kRfc3339Expected));
    auto time = parse_rfc3339(text);
    if (!time)
        return fail(at.error(time.error().message()));
    return *time;
}

// Each absent instant is the time of reading, taken from the clock on its own.
inline OstrelMeta default_meta()
{
    OstrelMeta meta;
    meta.created = now_utc();
    meta.updated = now_utc();
    return meta;
}

template <class Source>
constexpr Field<OstrelMeta, Source> kMetaFields[] = {
    read_by<Source, &OstrelMeta::builtin, flag<Source>>("builtin"),
    read_by<Source, &OstrelMeta::author, text<Source>>("author"),
    read_by<Source, &OstrelMeta::version, text<Source>>("version"),
    read_by<Source, &OstrelMeta::tags, any_text_list<Source>>("tags"),
    read_by<Source, &OstrelMeta::created, read_instant<Source>>("created"),
    read_by<Source, &OstrelMeta::updated, read_instant<Source>>("updated"),
};

template <class Source>
Result<OstrelMeta> read_meta(const Source& at)
{
    OstrelMeta meta;
    const auto met = OSTREL_TRY(read_fields(at, "struct OstrelMeta", kMetaFields<Source>, meta));
    if (!met.has("created"))
        meta.created = now_utc();
    if (!met.has("updated"))
        meta.updated = now_utc();
    return meta;
}

template <class Source>
constexpr Field<OstrelUI, Source> kUiFields[] = {
    read_by<Source, &OstrelUI::icon, optional_text<Source>>("icon"),
    read_by<Source, &OstrelUI::category, optional_text<Source>>("category"),
};

template <class Source>
Result<OstrelUI> read_ui(const Source& at)
{
    return read_record(at, "struct OstrelUI", kUiFields<Source>);
}

// ---- the recipe ----

template <class Source>
Result<std::optional<BatchConfig>> optional_batch(const Source& at)
{
    return read_optional(at, [](const Source& v) { return read_batch_config(v); });
}

template <class Source>
Result<EngineType> read_engine(const Source& at)
{
    return static_cast<EngineType>(OSTREL_TRY(at.read_variant(kEngineTypeNames)));
}

template <class Source>
constexpr Field<Ostrel, Source> kOstrelFields[] = {
    read_by<Source, &Ostrel::id, text<Source>>("id", Presence::Required),
    read_by<Source, &Ostrel::name, text<Source>>("name", Presence::Required),
    read_by<Source, &Ostrel::description, text<Source>>("description"),
    read_by<Source, &Ostrel::output, read_output_config<Source>>("output"),
    read_by<Source, &Ostrel::batch, optional_batch<Source>>("batch"),
    read_by<Source, &Ostrel::variables, read_variables<Source>>("variables"),
    read_by<Source, &Ostrel::params, read_params<Source>>("params"),
    read_by<Source, &Ostrel::engine, read_engine<Source>>("engine"),
    read_by<Source, &Ostrel::template_text, text<Source>>("template", Presence::Required),
    read_by<Source, &Ostrel::system, optional_text<Source>>("system"),
    read_by<Source, &Ostrel::meta, read_meta<Source>>("meta"),
    read_by<Source, &Ostrel::ui, read_ui<Source>>("ui"),
};

// A recipe without `meta` takes the default one.
template <class Source>
Result<Ostrel> read_ostrel(const Source& at)
{
    Ostrel recipe;
    const auto met = OSTREL_TRY(read_fields(at, "struct Ostrel", kOstrelFields<Source>, recipe));
    if (!met.has("meta"))
        recipe.meta = default_meta();
    return recipe;
}

} // namespace ostrel::recipe_read
