#include "util/yaml/yaml_json.hpp"

#include <cmath>

#include "util/decode_messages.hpp"
#include "util/yaml/yaml_error.hpp"
#include "util/yaml/yaml_parse.hpp"
#include "util/yaml/yaml_scalar.hpp"

namespace ostrel::yaml {

namespace {

bool has_local_tag(const Node& node) { return node.tag().size() > 1 && node.tag()[0] == '!'; }

template <class Json>
Result<Json> convert(const Node& node)
{
    if (has_local_tag(node))
        return fail(at_mark(kLocalTagRefused, node.mark()));
    switch (node.kind()) {
    case NodeKind::Scalar: {
        auto value = resolve(node);
        if (!value)
            return fail(at_mark(value.error().message(), node.mark()));
        switch (value->type) {
        case ScalarType::Null: return Json(nullptr);
        case ScalarType::Bool: return Json(value->boolean);
        case ScalarType::Int:
            if (auto unsigned_value = value->as_u64())
                return Json(*unsigned_value);
            if (auto signed_value = value->as_i64())
                return Json(*signed_value);
            return Json(value->as_double());
        case ScalarType::Float:
            if (!std::isfinite(value->real))
                return Json(nullptr);
            return Json(value->real);
        case ScalarType::String: return Json(node.text());
        }
        return Json(node.text());
    }
    case NodeKind::Sequence: {
        Json array = Json::array();
        for (const Node& item : node.items())
            array.push_back(OSTREL_TRY(convert<Json>(item)));
        return array;
    }
    case NodeKind::Mapping: {
        Json object = Json::object();
        for (const Entry& entry : node.entries()) {
            if (!entry.key.is_scalar())
                return fail(at_mark(kKeyMustBeString, entry.key.mark()));
            if (has_local_tag(entry.key))
                return fail(at_mark(kLocalTagRefused, entry.key.mark()));
            object[entry.key.text()] = OSTREL_TRY(convert<Json>(entry.value));
        }
        return object;
    }
    }
    return Json(nullptr);
}

template <class Json>
Node convert_back(const Json& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::null: return plain("null");
    case nlohmann::json::value_t::boolean: return plain(value.template get<bool>() ? "true" : "false");
    case nlohmann::json::value_t::number_integer: return plain(std::to_string(value.template get<std::int64_t>()));
    case nlohmann::json::value_t::number_unsigned: return plain(std::to_string(value.template get<std::uint64_t>()));
    case nlohmann::json::value_t::number_float: return plain(decode::format_shortest(value.template get<double>()));
    case nlohmann::json::value_t::string:
        return Node::scalar(value.template get<std::string>(), ScalarStyle::DoubleQuoted);
    case nlohmann::json::value_t::array: {
        std::vector<Node> items;
        items.reserve(value.size());
        for (const auto& item : value)
            items.push_back(convert_back(item));
        return Node::sequence(std::move(items));
    }
    case nlohmann::json::value_t::object: {
        std::vector<Entry> entries;
        entries.reserve(value.size());
        for (auto it = value.begin(); it != value.end(); ++it)
            entries.push_back(Entry{Node::scalar(it.key(), ScalarStyle::DoubleQuoted), convert_back(it.value())});
        return Node::mapping(std::move(entries));
    }
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded:
        break;
    }
    return plain("null");
}

} // namespace

Result<nlohmann::json> to_json(const Node& node)
{
    if (node.height() > kMaxParseNesting)
        return fail(kRecursionLimit);
    return convert<nlohmann::json>(node);
}

Result<nlohmann::ordered_json> to_ordered_json(const Node& node)
{
    if (node.height() > kMaxParseNesting)
        return fail(kRecursionLimit);
    return convert<nlohmann::ordered_json>(node);
}

Node from_json(const nlohmann::json& value) { return convert_back(value); }
Node from_json(const nlohmann::ordered_json& value) { return convert_back(value); }

} // namespace ostrel::yaml
