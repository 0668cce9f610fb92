#pragma once

// Which container a field's or an argument's C++ type is: an optional, a list, or a map keyed by
// text. The field tables of JSON and YAML records, the commands' argument declarations and the
// commands' decoders each read a value by the shape of its type.

#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace ostrel::type_shapes {

template <class T> struct is_optional : std::false_type {};
template <class T> struct is_optional<std::optional<T>> : std::true_type {};
template <class T> struct is_vector : std::false_type {};
template <class T> struct is_vector<std::vector<T>> : std::true_type {};
template <class T> struct is_text_map : std::false_type {};
template <class T> struct is_text_map<std::map<std::string, T>> : std::true_type {};

} // namespace ostrel::type_shapes
