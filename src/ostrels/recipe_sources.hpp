#pragma once

// Internal to the recipe readers: the two inputs a recipe is read from, a JSON value sent by the
// page and a YAML node of a recipe file, behind one small interface, so that the field rules
// (recipe_read_rules.hpp) are written once for both.
//
// A source is one value of the input. Both kinds offer:
//   is_null, is_mapping, is_sequence
//   read_text(expected)  a text member: in JSON a string only; in YAML any scalar as written
//   read_string()        a string in both (a plain YAML 5 or true is refused)
//   read_bool, read_u32, read_f32, read_f64, read_variant(names)
//   read_json()          any value, as a free JSON value
//   read_map(expected, fields) -> a map reader: next() gives {key, index, value}; require(i)
//   read_sequence()      -> a sequence reader: next() gives the items in order; size()
//   error(message)       the message with where the value stands (YAML only: key path, place)
//   invalid_type(expected)
// A YAML source adds its key path and place to every refusal; a JSON source gives the bare
// message, to which the dispatcher adds the argument and the command.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "util/decode_messages.hpp"
#include "util/json/json_reader.hpp"
#include "util/result.hpp"
#include "util/str_cat.hpp"
#include "util/yaml/yaml_json.hpp"
#include "util/yaml/yaml_reader.hpp"
#include "util/yaml/yaml_scalar.hpp"

namespace ostrel::recipe_read {

template <class Source>
struct SourceField {
    std::string key;
    std::size_t index = json::kUnknownMember;
    Source value;
};

// Over nlohmann::json (members in byte order) or nlohmann::ordered_json (members in the page's order).
template <class Json>
class JsonSource {
public:
    explicit JsonSource(const Json& value) : m_value(&value) {}

    class Map {
    public:
        Map(const Json& object, std::span<const std::string_view> fields)
            : m_object(&object), m_fields(fields), m_position(object.cbegin())
        {
        }

        Result<std::optional<SourceField<JsonSource>>> next()
        {
            if (m_position == m_object->cend())
                return std::nullopt;
            SourceField<JsonSource> field{m_position.key(), json::kUnknownMember, JsonSource(m_position.value())};
            for (std::size_t field_idx = 0; field_idx < m_fields.size(); ++field_idx)
                if (m_fields[field_idx] == field.key)
                    field.index = field_idx;
            ++m_position;
            return std::optional(std::move(field));
        }

        Result<void> require(std::size_t field_index) const
        {
            if (!m_object->contains(m_fields[field_index]))
                return fail(decode::missing_field(m_fields[field_index]));
            return ok();
        }

    private:
        const Json* m_object;
        std::span<const std::string_view> m_fields;
        typename Json::const_iterator m_position;
    };

    class Seq {
    public:
        explicit Seq(const Json& array) : m_array(&array) {}
        Result<std::optional<JsonSource>> next()
        {
            if (m_next >= m_array->size())
                return std::nullopt;
            return std::optional(JsonSource((*m_array)[m_next++]));
        }
        std::size_t size() const { return m_array->size(); }

    private:
        const Json* m_array;
        std::size_t m_next = 0;
    };

    bool is_null() const { return m_value->is_null(); }
    bool is_mapping() const { return m_value->is_object(); }
    bool is_sequence() const { return m_value->is_array(); }

    Error error(std::string_view message) const { return Error(std::string(message)); }
    Error invalid_type(std::string_view expected) const { return Error(json::mismatch(*m_value, expected)); }

    Result<std::string> read_text(std::string_view expected = decode::kString) const
    {
        if (!m_value->is_string())
            return fail(invalid_type(expected));
        return m_value->template get<std::string>();
    }
    Result<std::string> read_string() const { return json::read_string(*m_value); }
    Result<bool> read_bool() const { return json::read_bool(*m_value); }
    Result<std::uint32_t> read_u32() const { return json::read_u32(*m_value); }
    Result<float> read_f32() const { return json::read_f32(*m_value); }
    Result<double> read_f64() const { return json::read_f64(*m_value); }
    Result<std::size_t> read_variant(std::span<const std::string_view> names) const
    {
        return json::read_variant(*m_value, names);
    }
    Result<nlohmann::json> read_json() const { return nlohmann::json(*m_value); }
    Result<void> skip() const { return ok(); }

    Result<Map> read_map(std::string_view expected, std::span<const std::string_view> fields = {}) const
    {
        if (!m_value->is_object())
            return fail(invalid_type(expected));
        return Map(*m_value, fields);
    }
    Result<Seq> read_sequence() const
    {
        if (!m_value->is_array())
            return fail(invalid_type(decode::kSequence));
        return Seq(*m_value);
    }

private:
    const Json* m_value;
};

class YamlSource {
public:
    explicit YamlSource(yaml::Cursor at) : m_at(std::move(at)) {}

    class Map {
    public:
        explicit Map(yaml::MapReader reader) : m_reader(std::move(reader)) {}
        Result<std::optional<SourceField<YamlSource>>> next()
        {
            auto field = OSTREL_TRY(m_reader.next());
            if (!field)
                return std::nullopt;
            return std::optional(SourceField<YamlSource>{std::move(field->key), field->index, YamlSource(field->value)});
        }
        Result<void> require(std::size_t field_index) const { return m_reader.require(field_index); }

    private:
        yaml::MapReader m_reader;
    };

    class Seq {
    public:
        explicit Seq(yaml::SeqReader reader) : m_reader(std::move(reader)) {}
        Result<std::optional<YamlSource>> next()
        {
            auto item = OSTREL_TRY(m_reader.next());
            if (!item)
                return std::nullopt;
            return std::optional(YamlSource(std::move(*item)));
        }
        std::size_t size() const { return m_reader.size(); }

    private:
        yaml::SeqReader m_reader;
    };

    bool is_null() const { return m_at.is_null(); }
    bool is_mapping() const { return m_at.node().is_mapping(); }
    bool is_sequence() const { return m_at.node().is_sequence(); }

    Error error(std::string_view message) const { return m_at.error(message); }
    Error invalid_type(std::string_view expected) const { return m_at.invalid_type(expected); }

    Result<std::string> read_text(std::string_view expected = decode::kString) const
    {
        if (!m_at.node().is_scalar())
            return fail(invalid_type(expected));
        return m_at.read_string();
    }
    // A scalar that means text: quoted, a block, or plain and no null, boolean or number.
    Result<std::string> read_string() const
    {
        if (!m_at.node().is_scalar())
            return fail(invalid_type(decode::kString));
        auto meaning = yaml::resolve(m_at.node());
        if (!meaning)
            return fail(error(meaning.error().message()));
        if (meaning->type != yaml::ScalarType::String)
            return fail(invalid_type(decode::kString));
        return m_at.node().text();
    }
    Result<bool> read_bool() const { return m_at.read_bool(); }
    Result<std::uint32_t> read_u32() const { return m_at.read_u32(); }
    Result<float> read_f32() const { return m_at.read_f32(); }
    Result<double> read_f64() const { return m_at.read_f64(); }
    Result<std::size_t> read_variant(std::span<const std::string_view> names) const { return m_at.read_variant(names); }
    Result<nlohmann::json> read_json() const
    {
        auto node = OSTREL_TRY(m_at.read_value());
        auto value = yaml::to_json(node);
        if (!value) {
            if (m_at.path().empty())
                return fail(std::move(value).error());
            return fail(str_cat(m_at.path(), ": ", value.error().message()));
        }
        return std::move(*value);
    }
    Result<void> skip() const { return m_at.skip(); }

    Result<Map> read_map(std::string_view expected, std::span<const std::string_view> fields = {}) const
    {
        return Map(OSTREL_TRY(m_at.read_map(expected, fields)));
    }
    Result<Seq> read_sequence() const { return Seq(OSTREL_TRY(m_at.read_sequence())); }

private:
    yaml::Cursor m_at;
};

} // namespace ostrel::recipe_read
