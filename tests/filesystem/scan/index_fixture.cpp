/*
 * Sets up a workspace folder and a database in one temporary directory and wraps the SQL helpers
 * for the tests.
 */
#include "filesystem/scan/index_fixture.hpp"

#include <gtest/gtest.h>

#include "support/database_probe.hpp"

#include "database/vector_extension.hpp"

namespace ostrel::testing {

IndexFixture::IndexFixture()
{
    std::filesystem::create_directories(root());
    // Registered first, so the extension is in place when the database is opened.
    auto registered = register_vector_extension();
    EXPECT_TRUE(registered) << registered.error().message();
    auto database = open_database(m_dir.path() / "ostrel.db");
    // Fatal assertions cannot be used in a constructor, so a failed open is only recorded and
    // m_database stays null.
    if (!database)
        ADD_FAILURE() << "open_database: " << database.error().message();
    else
        m_database = *database;
}

std::filesystem::path IndexFixture::write(const std::string& relative, const std::string& content) const
{
    return m_dir.write("workspace/" + relative, content);
}

void IndexFixture::exec(const std::string& sql) { testing::exec(*m_database, sql); }

std::vector<std::string> IndexFixture::column(const std::string& sql) { return testing::column(*m_database, sql); }

std::int64_t IndexFixture::count(const std::string& sql)
{
    const auto values = column(sql);
    // No real count is -1, so a query without rows is not mistaken for zero.
    return values.empty() ? -1 : std::stoll(values.front());
}

std::int64_t IndexFixture::rows_of(const std::string& table, const std::string& id)
{
    return count("SELECT COUNT(*) FROM " + table + " WHERE document_id = '" + id + "'");
}

std::string document_with_id(const std::string& id, const std::string& body, const std::string& extra)
{
    // `extra` stands right before the closing line, so it must end with its own newline.
    return "---\nid: " + id + "\n" + extra + "---\n\n" + body;
}

} // namespace ostrel::testing
