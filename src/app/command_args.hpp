#pragma once

// The arguments a command's row declares: each key the page sends, the C++ type the handler reads
// it as, whether the call must hold it, and whether it names a file. The table's rows are written
// with the helpers at the bottom, which read as the handler's own calls do:
//
//   {"index_file", CommandMode::Async, {path("filePath"), optional_arg<bool>("mintIfMissing")}},
//
// A type's place in the page's TypeScript is worked out from the C++ type: texts, booleans,
// numbers, lists, maps of texts, optionals, enumerations by their EnumNames, and records that name
// a page type in their RecordFields; any other type is `unknown` on the page (its own decoder
// holds its shape).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/record_fields.hpp"
#include "util/type_shapes.hpp"

namespace ostrel {

namespace command_args_detail {
using type_shapes::is_optional;
using type_shapes::is_text_map;
using type_shapes::is_vector;

inline std::string grouped(std::string type)
{
    return type.find(' ') == std::string::npos ? type : "(" + type + ")";
}
} // namespace command_args_detail

// The TypeScript type of the JSON value a handler decodes as T.
template <class T>
std::string page_type_of()
{
    using namespace command_args_detail;
    if constexpr (std::is_same_v<T, std::string>) {
        return "string";
    } else if constexpr (std::is_same_v<T, bool>) {
        return "boolean";
    } else if constexpr (std::is_arithmetic_v<T>) {
        return "number";
    } else if constexpr (is_optional<T>::value) {
        return page_type_of<typename T::value_type>() + " | null";
    } else if constexpr (is_vector<T>::value) {
        return "readonly " + grouped(page_type_of<typename T::value_type>()) + "[]";
    } else if constexpr (is_text_map<T>::value) {
        return "Readonly<Record<string, " + page_type_of<typename T::mapped_type>() + ">>";
    } else if constexpr (HasEnumNames<T>) {
        std::string names;
        for (std::string_view name : EnumNames<T>::names)
            names += (names.empty() ? "'" : " | '") + std::string(name) + "'";
        return names;
    } else if constexpr (requires { RecordFields<T>::page_type; }) {
        return std::string(RecordFields<T>::page_type);
    } else {
        return "unknown";
    }
}

// The C++ type an argument is read as: one object per type, so that two declarations of the same
// type compare equal by address.
struct ArgType {
    std::string (*page_type)();
};

template <class T>
inline constexpr ArgType kArgType{&page_type_of<T>};

enum class ArgKind : std::uint8_t {
    Value,
    // A file system path, or a list of them: a text holding a NUL character is refused as it is
    // read ("a path may not contain a NUL character"), since no file system call can take it.
    Path,
    // Bytes: sent beside the JSON arguments (or as the whole body), or by a caller that sends JSON
    // only, as the key's array of numbers. The page sends them beside.
    Bytes,
};

struct CommandArg {
    std::string_view key;
    const ArgType* type;
    bool required;
    ArgKind kind = ArgKind::Value;
};

// The helpers the table's rows are written with.
namespace command_args {

template <class T>
constexpr CommandArg arg(std::string_view key)
{
    return {key, &kArgType<T>, true};
}

template <class T>
constexpr CommandArg optional_arg(std::string_view key)
{
    return {key, &kArgType<T>, false};
}

constexpr CommandArg text(std::string_view key) { return arg<std::string>(key); }
constexpr CommandArg optional_text(std::string_view key) { return optional_arg<std::string>(key); }
constexpr CommandArg path(std::string_view key) { return {key, &kArgType<std::string>, true, ArgKind::Path}; }
constexpr CommandArg optional_path(std::string_view key) { return {key, &kArgType<std::string>, false, ArgKind::Path}; }
constexpr CommandArg path_list(std::string_view key)
{
    return {key, &kArgType<std::vector<std::string>>, true, ArgKind::Path};
}
constexpr CommandArg bytes(std::string_view key)
{
    return {key, &kArgType<std::vector<std::uint8_t>>, true, ArgKind::Bytes};
}

} // namespace command_args

} // namespace ostrel
