// The list of shared libraries that the licence list in About is made from
// (web/licences/linkedLibraries.json) is true for the built program: every library that the
// program, its modules and the components shipped beside it name as NEEDED is on the list, every
// library the list says is linked is NEEDED by one of them, and every library the list says is
// opened at run time is named inside the program, where it is opened from.

#include <elf.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/child_process.hpp"

namespace ostrel {
namespace {

std::string read_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The DT_NEEDED entries of a 64-bit ELF file, read from its dynamic section.
std::vector<std::string> needed_libraries(const std::filesystem::path& path)
{
    const std::string file = read_bytes(path);
    if (file.size() < sizeof(Elf64_Ehdr) || file.compare(0, SELFMAG, ELFMAG) != 0 || file[EI_CLASS] != ELFCLASS64)
        throw std::runtime_error(path.string() + " is not a 64-bit ELF file");
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(file.data());
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(file.data() + header->e_shoff);
    std::vector<std::string> needed;
    for (int index = 0; index < header->e_shnum; ++index) {
        if (sections[index].sh_type != SHT_DYNAMIC)
            continue;
        const Elf64_Shdr& strings = sections[sections[index].sh_link];
        const auto* entries = reinterpret_cast<const Elf64_Dyn*>(file.data() + sections[index].sh_offset);
        for (std::size_t at = 0; at < sections[index].sh_size / sizeof(Elf64_Dyn) && entries[at].d_tag != DT_NULL; ++at)
            if (entries[at].d_tag == DT_NEEDED)
                needed.emplace_back(file.data() + strings.sh_offset + entries[at].d_un.d_val);
    }
    return needed;
}

TEST(LinkedLibrariesTest, TheLicenceListNamesWhatTheProgramIsLinkedWithAndOpens)
{
    std::ifstream list_file(OSTREL_LINKED_LIBRARIES_LIST);
    ASSERT_TRUE(list_file) << OSTREL_LINKED_LIBRARIES_LIST;
    const auto list = nlohmann::json::parse(list_file);
    std::set<std::string> listed_linked;
    std::set<std::string> listed_opened;
    std::set<std::string> packages;
    for (const auto& library : list.at("libraries")) {
        EXPECT_TRUE(packages.insert(library.at("package").get<std::string>()).second) << library.dump();
        EXPECT_TRUE(std::filesystem::exists("/usr/share/doc/" + library.at("package").get<std::string>() + "/copyright"))
            << library.at("package") << ": its notices, which the page's build reads";
        for (const auto& name : library.at("linked"))
            listed_linked.insert(name.get<std::string>());
        for (const auto& name : library.at("opened"))
            listed_opened.insert(name.get<std::string>());
    }

    const std::filesystem::path folder = std::filesystem::path(testing::ostrel_binary()).parent_path();
    const char* const shipped[] = {"ostrel",           "ostrel-window.so",     "ostrel-bridge.so",
                                   "ostrel-pdf-import.so", "ostrel-pdf-render.so", "ostrel-pdf-export.so",
                                   "llama-server",     "vec0.so"};
    std::set<std::string> needed;
    std::string program_bytes;
    for (const char* name : shipped) {
        const auto path = folder / name;
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        for (const auto& library : needed_libraries(path)) {
            needed.insert(library);
            EXPECT_TRUE(listed_linked.contains(library)) << name << " needs " << library << ", which the licence list lacks";
        }
        if (std::string(name).starts_with("ostrel"))
            program_bytes += read_bytes(path);
    }
    for (const auto& library : listed_linked)
        EXPECT_TRUE(needed.contains(library)) << library << " is listed as linked, but nothing shipped needs it";
    for (const auto& library : listed_opened)
        EXPECT_NE(program_bytes.find(std::string(library) + '\0'), std::string::npos)
            << library << " is listed as opened at run time, but the program does not name it";
    // The window's, the PDF modules' and the secret store's libraries among them.
    for (const char* library : {"libpoppler-glib.so.8", "libcairo.so.2", "libpango-1.0.so.0", "libgtk-3.so.0", "libwebkit2gtk-4.1.so.0"})
        EXPECT_TRUE(listed_linked.contains(library)) << library;
    EXPECT_TRUE(listed_opened.contains("libsecret-1.so.0"));
}

} // namespace
} // namespace ostrel
