#include "convert/child/child_confinement.hpp"

#include <cerrno>

#include <sys/prctl.h>

#include "convert/child/child_file_access.hpp"
#include "convert/child/child_granted_files.hpp"
#include "convert/child/child_system_calls.hpp"
#include "util/os_error.hpp"
#include "util/str_cat.hpp"

namespace ostrel::convert {

Result<void> prepare_conversion_child(bool traceable)
{
    // exec made the child dumpable again, whatever its parent was.
    if (!traceable && prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        return fail("not dumpable: ", os_error_text(errno));
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return fail("no_new_privs: ", os_error_text(errno));
    return ok();
}

Result<std::vector<std::string>> confine_conversion_child(const std::filesystem::path& source, bool pdf,
                                                          void (*load_libraries)())
{
    auto not_confined = [](const Error& cause) {
        return fail("the converter could not be kept from the rest of the computer (", cause.message(), ")");
    };
    std::vector<std::string> lacking;
    // The file access first: its own calls are not among those the filter lets through. Where
    // Landlock cannot hold it (a kernel without it, or one that refuses it: a container's own
    // filter may), the child reads only the files it opened before its filter.
    const auto access = restrict_file_access(source);
    FileCalls file_calls = FileCalls::AsTheyAre;
    if (!access || *access == FileAccessOutcome::NotInKernel) {
        load_libraries();
        if (auto granted = grant_files(source, pdf); !granted)
            return not_confined(granted.error());
        file_calls = FileCalls::GrantedOnly;
        lacking.push_back(str_cat(access ? "the kernel has no Landlock" : "Landlock refused (" + access.error().message() + ")",
                                  ": the child reads only the files it opened before its filter"));
    }
    auto calls = restrict_system_calls(file_calls);
    if (!calls)
        return not_confined(calls.error());
    if (*calls == SystemCallOutcome::NotInKernel) {
        if (file_calls == FileCalls::GrantedOnly)
            return fail("this computer's kernel has neither Landlock nor seccomp filters, without which the converter "
                        "could read and change the user's other files");
        lacking.emplace_back("the kernel has no seccomp filter for this architecture: the child's system calls are not confined");
    }
    return lacking;
}

} // namespace ostrel::convert
