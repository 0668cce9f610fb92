/*
 * Wraps one SQLite prepared statement: parameters are bound, rows stepped through, and columns
 * read with a check of their stored type. Binding and running share `m_stepped`, because SQLite
 * refuses a new binding until a stepped statement is reset; the reset is put off until the next
 * binding or run needs it. Columns may be read only after a step that gave true. A failing SQLite
 * call is reported with the message of the connection the statement belongs to.
 */
#include "database/statement.hpp"

#include <bit>
#include <cstring>
#include <limits>

#include "database/sqlite_error.hpp"
#include "sqlite3.h"

namespace ostrel {

namespace {

std::string_view type_name(int type)
{
    switch (type) {
    case SQLITE_INTEGER:
        return "Integer";
    case SQLITE_FLOAT:
        return "Real";
    case SQLITE_TEXT:
        return "Text";
    case SQLITE_BLOB:
        return "Blob";
    default:
        return "Null";
    }
}

} // namespace

Statement::Statement(sqlite3_stmt* statement, bool* in_use_flag)
    : m_statement(statement)
    , m_in_use_flag(in_use_flag)
{
}

Statement::Statement(Statement&& other) noexcept
    : m_statement(other.m_statement)
    , m_in_use_flag(other.m_in_use_flag)
    , m_stepped(other.m_stepped)
{
    // Emptied so that the source's destructor returns at once; otherwise it would reset the
    // statement, or finalize it, while the new handle still uses it.
    other.m_statement = nullptr;
    other.m_in_use_flag = nullptr;
}

Statement::~Statement()
{
    if (m_statement == nullptr)
        return;
    if (m_in_use_flag == nullptr) {
        sqlite3_finalize(m_statement);
        return;
    }
    // The result is ignored because a reset only repeats the error of the last step, which `step`
    // has already returned. A reset keeps the bound values, so they need a call of their own.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    *m_in_use_flag = false;
}

Result<void> Statement::bind(int index, std::string_view value)
{
    rewind_if_stepped();
    // An empty view may have no data pointer; SQLite takes a null pointer as NULL, not as ''.
    const char* data = value.data() != nullptr ? value.data() : "";
    // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the caller's buffer may go
    // away before the statement runs. The length is given, so the view needs no terminating zero.
    int rc = sqlite3_bind_text64(m_statement, index, data, value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        return fail(sqlite_error(sqlite3_db_handle(m_statement), rc));
    return ok();
}

Result<void> Statement::bind(int index, std::int64_t value)
{
    rewind_if_stepped();
    int rc = sqlite3_bind_int64(m_statement, index, value);
    if (rc != SQLITE_OK)
        return fail(sqlite_error(sqlite3_db_handle(m_statement), rc));
    return ok();
}

Result<void> Statement::bind(int index, double value)
{
    rewind_if_stepped();
    int rc = sqlite3_bind_double(m_statement, index, value);
    if (rc != SQLITE_OK)
        return fail(sqlite_error(sqlite3_db_handle(m_statement), rc));
    return ok();
}

Result<void> Statement::bind(int index, std::nullopt_t)
{
    rewind_if_stepped();
    int rc = sqlite3_bind_null(m_statement, index);
    if (rc != SQLITE_OK)
        return fail(sqlite_error(sqlite3_db_handle(m_statement), rc));
    return ok();
}

Result<void> Statement::bind_blob(int index, std::span<const std::byte> bytes)
{
    rewind_if_stepped();
    // SQLite binds a null pointer as NULL, so an empty span is given the address of this byte with
    // length 0 and is stored as a zero-length blob.
    static const std::byte empty{};
    const void* data = bytes.empty() ? &empty : bytes.data();
    int rc = sqlite3_bind_blob64(m_statement, index, data, bytes.size(), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        return fail(sqlite_error(sqlite3_db_handle(m_statement), rc));
    return ok();
}

Result<void> Statement::bind_floats(int index, std::span<const float> values)
{
    // The floats are bound as they lie in memory, 4 bytes each (768 values give 3072 bytes), so
    // the machine's byte order has to be the one the reader expects.
    static_assert(std::endian::native == std::endian::little, "sqlite-vec reads little-endian floats");
    return bind_blob(index, std::as_bytes(values));
}

void Statement::rewind_if_stepped()
{
    // Without the reset SQLite answers a binding on a stepped statement with SQLITE_MISUSE. The
    // other parameters survive: bind 1 to "a" and 2 to 5, step, bind 1 to "b", and the next run
    // sees "b" and 5.
    if (m_stepped) {
        sqlite3_reset(m_statement);
        m_stepped = false;
    }
}

Result<bool> Statement::step()
{
    // Set before the call, so that a step that fails also leads to a reset before the next
    // binding.
    m_stepped = true;
    int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    return fail(sqlite_error(sqlite3_db_handle(m_statement), rc));
}

Result<std::int64_t> Statement::execute()
{
    // Starts from the first row even if the caller has already stepped part of the way.
    rewind_if_stepped();
    while (OSTREL_TRY(step())) {
    }
    // SQLite keeps this count per connection, not per statement, so it is read before anything
    // else can run there.
    std::int64_t changed = sqlite3_changes64(sqlite3_db_handle(m_statement));
    rewind_if_stepped();
    return changed;
}

std::string Statement::converted_text(int column) const
{
    // The order matters: `sqlite3_column_text` converts the value first, and
    // `sqlite3_column_bytes` then gives the length of that text, 2 for the integer 42.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    int size = sqlite3_column_bytes(m_statement, column);
    return text != nullptr ? std::string(text, static_cast<std::size_t>(size)) : std::string();
}

bool Statement::is_null(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

int Statement::column_count() const
{
    return sqlite3_column_count(m_statement);
}

std::string_view Statement::sql() const
{
    const char* text = sqlite3_sql(m_statement);
    return text != nullptr ? std::string_view(text) : std::string_view();
}

Error Statement::column_type_error(int column) const
{
    // The index is checked first because SQLite leaves the type of a column outside the row
    // undefined.
    if (column < 0 || column >= column_count())
        return Error::make("Invalid column index: ", column);
    const char* name = sqlite3_column_name(m_statement, column);
    return Error::make("Invalid column type ", type_name(sqlite3_column_type(m_statement, column)),
                       " at index: ", column, ", name: ", name != nullptr ? name : "");
}

template <>
Result<std::string> Statement::get<std::string>(int column) const
{
    // The type is read before `sqlite3_column_text`, which may convert the value and leave its
    // type undefined afterwards.
    if (column < 0 || column >= column_count() || sqlite3_column_type(m_statement, column) != SQLITE_TEXT)
        return fail(column_type_error(column));
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    int size = sqlite3_column_bytes(m_statement, column);
    return std::string(text != nullptr ? text : "", static_cast<std::size_t>(size));
}

template <>
Result<std::int64_t> Statement::get<std::int64_t>(int column) const
{
    if (column < 0 || column >= column_count() || sqlite3_column_type(m_statement, column) != SQLITE_INTEGER)
        return fail(column_type_error(column));
    return static_cast<std::int64_t>(sqlite3_column_int64(m_statement, column));
}

template <>
Result<std::int32_t> Statement::get<std::int32_t>(int column) const
{
    // Read at full width and then range-checked, so 3000000000 is an error instead of a wrapped
    // negative number.
    auto wide = OSTREL_TRY(get<std::int64_t>(column));
    if (wide < std::numeric_limits<std::int32_t>::min() || wide > std::numeric_limits<std::int32_t>::max())
        return fail("Integer ", wide, " out of range at index ", column);
    return static_cast<std::int32_t>(wide);
}

template <>
Result<double> Statement::get<double>(int column) const
{
    if (column < 0 || column >= column_count())
        return fail(column_type_error(column));
    int type = sqlite3_column_type(m_statement, column);
    // Integers are accepted too: a stored 3 reads as 3.0. Text that looks like a number is not
    // converted.
    if (type != SQLITE_FLOAT && type != SQLITE_INTEGER)
        return fail(column_type_error(column));
    return sqlite3_column_double(m_statement, column);
}

template <>
Result<float> Statement::get<float>(int column) const
{
    return static_cast<float>(OSTREL_TRY(get<double>(column)));
}

template <>
Result<bool> Statement::get<bool>(int column) const
{
    return OSTREL_TRY(get<std::int64_t>(column)) != 0;
}

Result<std::span<const std::byte>> Statement::blob_view(int column) const
{
    if (column < 0 || column >= column_count())
        return fail(column_type_error(column));
    const int type = sqlite3_column_type(m_statement, column);
    // Unlike the copying reader below, which refuses NULL unless an optional is asked for, the
    // view treats it as no bytes.
    if (type == SQLITE_NULL)
        return std::span<const std::byte>();
    if (type != SQLITE_BLOB && type != SQLITE_TEXT)
        return fail(column_type_error(column));
    const auto* data = static_cast<const std::byte*>(sqlite3_column_blob(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    // SQLite gives a null pointer for a zero-length blob, so null here means empty, not failed.
    if (data == nullptr || size <= 0)
        return std::span<const std::byte>();
    return std::span<const std::byte>(data, static_cast<std::size_t>(size));
}

template <>
Result<std::vector<std::byte>> Statement::get<std::vector<std::byte>>(int column) const
{
    if (column < 0 || column >= column_count())
        return fail(column_type_error(column));
    int type = sqlite3_column_type(m_statement, column);
    if (type != SQLITE_BLOB && type != SQLITE_TEXT)
        return fail(column_type_error(column));
    const auto* data = static_cast<const std::byte*>(sqlite3_column_blob(m_statement, column));
    int size = sqlite3_column_bytes(m_statement, column);
    if (data == nullptr || size <= 0)
        return std::vector<std::byte>();
    return std::vector<std::byte>(data, data + size);
}

} // namespace ostrel
