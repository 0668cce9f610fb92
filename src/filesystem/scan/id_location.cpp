#include "filesystem/scan/id_location.hpp"

#include <optional>
#include <sys/stat.h>

#include "database/database.hpp"

namespace ostrel {

Result<IdLocation> find_live_path_for_id(Connection& connection, std::string_view id, std::string_view path)
{
    auto statement = OSTREL_TRY(connection.prepare("SELECT file_path FROM document_index WHERE id = ?1"));
    OSTREL_TRY_VOID(statement.bind(1, id));
    if (!OSTREL_TRY(statement.step()))
        return IdLocation{};
    auto row_path = OSTREL_TRY(statement.get<std::optional<std::string>>(0));
    if (!row_path || *row_path == path)
        return IdLocation{};
    struct stat info {};
    if (::stat(row_path->c_str(), &info) != 0)
        return IdLocation{IdLocation::Kind::StaleRow, {}};
    return IdLocation{IdLocation::Kind::LiveFile, std::move(*row_path)};
}

Result<IdLocation> find_indexed_path(Database& database, std::string_view id, std::string_view path)
{
    auto connection = database.lock();
    return find_live_path_for_id(*connection, id, path);
}

} // namespace ostrel
