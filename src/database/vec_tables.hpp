#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace ostrel {

class Connection;
class Database;

// The vector tables hold chunk embeddings in sqlite-vec `vec0` virtual tables, one table per
// vector length: `vec_chunks_<n>` with the columns `chunk_id` INTEGER PRIMARY KEY and `embedding`
// FLOAT[n] compared by cosine distance. The table has no foreign keys: a deleted chunk leaves its
// vector behind until garbage collection removes it.

inline constexpr std::string_view k_vec_table_prefix = "vec_chunks_";
// The vector length used when no default embedding model says otherwise.
inline constexpr std::uint32_t k_fallback_vector_dimensions = 768;

// The name rule: longer than the prefix, the prefix `vec_chunks_`, then ASCII digits only. It
// refuses the bare prefix, the shadow tables of sqlite-vec ("vec_chunks_1024_rowids"), capitals
// and anything that could carry more SQL.
bool is_valid_vec_table_name(std::string_view name);

// A vector table name that passed the name rule: the only way a table name built at run time
// reaches SQL text.
class VecTableName {
public:
    // The name if it passes the rule, else nothing.
    static std::optional<VecTableName> parse(std::string_view name);
    // `vec_chunks_` followed by `dimensions` in decimal.
    static VecTableName for_dimensions(std::uint32_t dimensions);

    const std::string& text() const { return m_text; }
    // The name as an SQL identifier in double quotes.
    std::string quoted() const { return "\"" + m_text + "\""; }

    bool operator==(const VecTableName& other) const = default;

private:
    explicit VecTableName(std::string text) : m_text(std::move(text)) {}
    std::string m_text;
};

// Creates the vector table for vectors of `dimensions` floats if it does not exist yet
// ("CREATE VIRTUAL TABLE IF NOT EXISTS ... USING vec0(...)"). Fails with SQLite's message, for
// example "no such module: vec0" without the vector extension.
Result<VecTableName> create_vec_table(Connection& connection, std::uint32_t dimensions);

// The set-up at open: the table of the default embedding model (768 long without a usable default
// model) is created unless it exists, and recorded in the setting `active_vec_table`. Fails with
// SQLite's message when the table cannot be created or the setting cannot be written.
Result<void> create_vec_tables(Database& database);

// The vector length of the default embedding model (`is_default = 1`, first row), when it is a
// positive integer; nothing when there is no such row or its `dimensions` is NULL, not an
// integer, or not positive. Fails only when the query itself fails.
Result<std::optional<std::uint32_t>> read_default_model_dimensions(Connection& connection);

} // namespace ostrel
