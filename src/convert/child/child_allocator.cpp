#include "convert/child/child_allocator.hpp"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

namespace ostrel::convert {

namespace {

// The soname of Debian's mimalloc 2.
constexpr const char* kMimallocLibrary = "libmimalloc.so.2";

// The folder of the C library this process runs with, where the system keeps its other libraries.
std::optional<std::filesystem::path> c_library_folder()
{
    void* library = dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr)
        return std::nullopt;
    link_map* map = nullptr;
    std::optional<std::filesystem::path> folder;
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr &&
        map->l_name[0] == '/')
        folder = std::filesystem::path(map->l_name).parent_path();
    dlclose(library);
    return folder;
}

// What mimalloc's error callback is given: the error number, and the argument it was registered with.
using MimallocErrorCallback = void (*)(int error, void* argument);
using MimallocRegisterError = void (*)(MimallocErrorCallback callback, void* argument);

// mimalloc reports an allocation it cannot make as ENOMEM, and one whose size overflows as
// EOVERFLOW; its other errors are a damaged heap's, which it goes on from. The record is written
// as it stands, without allocating: the heap has just failed.
void say_out_of_memory(int error, void*)
{
    static constexpr char kRecord[] = "warning\tostrel_lib::commands::convert\tconversion child: an allocation "
                                      "failed: out of memory\n";
    if (error == ENOMEM || error == EOVERFLOW)
        (void)!::write(STDERR_FILENO, kRecord, sizeof kRecord - 1);
}

} // namespace

std::vector<std::string> mimalloc_start_variables()
{
    static const std::vector<std::string> variables = []() -> std::vector<std::string> {
        const auto folder = c_library_folder();
        if (!folder)
            return {};
        const std::filesystem::path library = *folder / kMimallocLibrary;
        // The loader splits its preload list at blanks and colons.
        if (library.native().find_first_of(" :") != std::string::npos)
            return {};
        std::error_code error;
        if (!std::filesystem::is_regular_file(library, error))
            return {};
        return {"LD_PRELOAD=" + library.native(), "MIMALLOC_LARGE_OS_PAGES=1"};
    }();
    return variables;
}

bool set_up_mimalloc()
{
    // A child started with mimalloc has it loaded already, under its soname; nothing else loads it.
    void* library = dlopen(kMimallocLibrary, RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr)
        return false;
    const auto register_error = reinterpret_cast<MimallocRegisterError>(dlsym(library, "mi_register_error"));
    dlclose(library); // only the reference just taken: a preloaded library stays for the process's life
    if (register_error == nullptr)
        return false;
    register_error(say_out_of_memory, nullptr);
    return true;
}

} // namespace ostrel::convert
