#pragma once

// Office packages for the tests: ZIP archives written with libzip from named entries, so every
// fixture is made by the test that reads it.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <zip.h>

namespace ostrel::testing {

struct ZipFixtureEntry {
    std::string name;
    std::string bytes;
    bool stored = false; // written uncompressed (for tests that damage the bytes in place)
};

inline void write_zip_fixture(const std::filesystem::path& path, const std::vector<ZipFixtureEntry>& entries)
{
    int error_code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error_code);
    ASSERT_NE(archive, nullptr) << "zip_open " << error_code;
    for (const auto& entry : entries) {
        // The buffers stay alive until zip_close, which reads them.
        zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
        ASSERT_NE(source, nullptr);
        const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << zip_strerror(archive);
        // The fastest deflate: some fixtures hold tens of megabytes.
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), entry.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 entry.stored ? 0 : 1);
    }
    ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
}

} // namespace ostrel::testing
