#include "convert/child/child_confinement.hpp"

#include <cerrno>

#include <sys/prctl.h>

#include "convert/child/child_file_access.hpp"
#include "convert/child/child_system_calls.hpp"
#include "util/os_error.hpp"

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

Result<std::vector<std::string>> confine_conversion_child(const std::filesystem::path& source)
{
    std::vector<std::string> lacking;
    // The file access first: its own calls are not among those the filter lets through.
    const FileAccessOutcome access = OSTREL_TRY(restrict_file_access(source));
    if (access == FileAccessOutcome::NotInKernel)
        lacking.emplace_back("the kernel has no Landlock: the child's file access is not confined");
    const SystemCallOutcome calls = OSTREL_TRY(restrict_system_calls());
    if (calls == SystemCallOutcome::NotInKernel)
        lacking.emplace_back("the kernel has no seccomp filter for this architecture: the child's system calls are not confined");
    return lacking;
}

} // namespace ostrel::convert
