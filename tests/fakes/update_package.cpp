/*
 * Builds the ZIP in a scratch folder of its own, reads it back into a string and removes the
 * folder, so the caller gets bytes and no file to look after.
 */
#include "fakes/update_package.hpp"

#include <unistd.h>
#include <zip.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ostrel::fakes {

std::string program_update_package(const std::filesystem::path& program, const std::string& name)
{
    char folder_template[] = "/tmp/ostrel-update-package-XXXXXX";
    if (::mkdtemp(folder_template) == nullptr)
        throw std::runtime_error("no scratch folder for the update package");
    const std::filesystem::path folder(folder_template);
    const auto path = folder / "package.zip";
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr)
        throw std::runtime_error("cannot make the update package");
    zip_int64_t index = zip_file_add(archive, name.c_str(), zip_source_file(archive, program.c_str(), 0, -1), 0);
    // libzip reads its sources when the archive is closed, so the program file must stay in place
    // until then.
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    // The Unix mode sits in the upper 16 bits: a regular file with permissions 0755.
    zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, 0100755u << 16);
    // The buffer source does not copy the text, so this string has to live past zip_close.
    const std::string marker = kUpdateMarkerText;
    zip_file_add(archive, kUpdateMarkerName, zip_source_buffer(archive, marker.data(), marker.size(), 0), 0);
    if (index < 0 || zip_close(archive) != 0)
        throw std::runtime_error("cannot write the update package of " + program.string());
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    // A failed cleanup is ignored, as the bytes are already in memory.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return bytes.str();
}

} // namespace ostrel::fakes
