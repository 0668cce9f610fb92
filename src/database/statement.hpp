#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "util/result.hpp"

struct sqlite3_stmt;

namespace ostrel {

// One prepared statement, borrowed from the statement cache of a `Connection` (or owned, when the
// cache's copy is already in use). Valid only while the `Database` lock that produced it is held.
// On destruction it is reset and its bindings cleared, so the next user finds it fresh.
//
// Parameters are bound by position, ?1 being index 1. Columns are read by position, 0 being the
// first. Reading follows the column's stored type strictly: a required text column that holds
// NULL or a number fails with "Invalid column type Null at index: 11, name: index_status", so a
// row that does not fit its record fails the query that read it.
class Statement {
public:
    Statement(sqlite3_stmt* statement, bool* in_use_flag);
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    Result<void> bind(int index, std::string_view value);
    Result<void> bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
    Result<void> bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    Result<void> bind(int index, std::int64_t value);
    Result<void> bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Result<void> bind(int index, std::uint32_t value) { return bind(index, static_cast<std::int64_t>(value)); }
    Result<void> bind(int index, double value);
    Result<void> bind(int index, std::nullopt_t);
    template <class T>
    Result<void> bind(int index, const std::optional<T>& value)
    {
        return value ? bind(index, *value) : bind(index, std::nullopt);
    }
    Result<void> bind_blob(int index, std::span<const std::byte> bytes);
    // Binds a vector of 32-bit floats as the little-endian BLOB that sqlite-vec reads.
    Result<void> bind_floats(int index, std::span<const float> values);

    // Binds `values` to ?1, ?2, ... in order.
    template <class... Values>
    Result<void> bind_all(const Values&... values)
    {
        int index = 0;
        Result<void> outcome;
        ((outcome = outcome ? bind(++index, values) : outcome), ...);
        return outcome;
    }

    // Advances to the next row: true when a row is ready to be read, false when the statement has
    // run to its end. Fails with SQLite's message. Binding again after stepping starts the
    // statement over (with the new value and the other bindings kept).
    Result<bool> step();
    // Runs the statement to its end, discarding any rows; gives the number of rows it changed. The
    // statement is then ready to run again.
    Result<std::int64_t> execute();

    // Reads column `column` of the current row as T: std::string, std::int64_t, std::int32_t,
    // double, float, bool or std::vector<std::byte>, or std::optional of one of them (NULL gives
    // an empty optional).
    template <class T>
    Result<T> get(int column) const;

    // The bytes of a blob (or text) column of the current row without a copy: valid until the
    // next step, reset or binding of this statement. Empty for NULL or an empty value.
    Result<std::span<const std::byte>> blob_view(int column) const;

    // Column `column` converted to text the way SQLite converts (numbers in decimal, NULL as
    // empty text); for diagnostics and pragmas, not for typed record fields.
    std::string converted_text(int column) const;

    bool is_null(int column) const;
    int column_count() const;
    std::string_view sql() const;

private:
    Error column_type_error(int column) const;
    void rewind_if_stepped();

    sqlite3_stmt* m_statement = nullptr;
    bool* m_in_use_flag = nullptr; // the cache's flag; null when this handle owns the statement
    bool m_stepped = false;        // stepped since the last reset: a new binding must reset first
};

template <>
Result<std::string> Statement::get<std::string>(int column) const;
template <>
Result<std::int64_t> Statement::get<std::int64_t>(int column) const;
template <>
Result<std::int32_t> Statement::get<std::int32_t>(int column) const;
template <>
Result<double> Statement::get<double>(int column) const;
template <>
Result<float> Statement::get<float>(int column) const;
template <>
Result<bool> Statement::get<bool>(int column) const;
template <>
Result<std::vector<std::byte>> Statement::get<std::vector<std::byte>>(int column) const;

namespace detail {
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {
    using Inner = T;
};
} // namespace detail

template <class T>
Result<T> Statement::get(int column) const
{
    static_assert(detail::IsOptional<T>::value, "no column reader for this type");
    using Inner = typename detail::IsOptional<T>::Inner;
    if (is_null(column))
        return T{};
    auto value = get<Inner>(column);
    if (!value)
        return Unexpected(value.error());
    return T(std::move(*value));
}

} // namespace ostrel
