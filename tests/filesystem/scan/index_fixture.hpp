#pragma once

// A workspace folder and a real database file with the schema, below one TempDir, for the tests
// of the scanner, the identity operations and the change dispatch.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "database/database.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {

class IndexFixture {
public:
    IndexFixture();

    const TempDir& dir() const { return m_dir; }
    Database& database() { return *m_database; }
    const std::shared_ptr<Database>& shared_database() const { return m_database; }
    // The workspace root (canonical), created empty.
    std::filesystem::path root() const { return m_dir.path() / "workspace"; }
    // Writes a file below the root, creating its folders.
    std::filesystem::path write(const std::string& relative, const std::string& content) const;

    void exec(const std::string& sql);
    // The first column of each row as text ("NULL" for NULL).
    std::vector<std::string> column(const std::string& sql);
    std::int64_t count(const std::string& sql);
    // The number of rows of `table` whose document_id is `id`.
    std::int64_t rows_of(const std::string& table, const std::string& id);

private:
    TempDir m_dir;
    std::shared_ptr<Database> m_database;
};

// A document text whose front matter holds `id` (and `extra` lines), then `body`.
std::string document_with_id(const std::string& id, const std::string& body = "Body text.\n",
                             const std::string& extra = "");

} // namespace ostrel::testing
