#include "convert/child/child_file_access.hpp"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "util/os_error.hpp"
#include "util/unique_fd.hpp"

namespace ostrel::convert {

namespace {

// The access rights by the Landlock version (ABI) that brought them, as the kernel's uapi header
// defines them; the system's header may be older than the kernel.
constexpr std::uint64_t kReadFile = 1ULL << 2;
constexpr std::uint64_t kReadDir = 1ULL << 3;
constexpr std::uint64_t kFirstVersionRights = (1ULL << 13) - 1; // execute ... make_sym
constexpr std::uint64_t kRefer = 1ULL << 13;                     // version 2
constexpr std::uint64_t kTruncate = 1ULL << 14;                  // version 3
constexpr std::uint64_t kIoctlDevice = 1ULL << 15;               // version 5
constexpr std::uint64_t kBindTcp = 1ULL << 0;                    // version 4, network
constexpr std::uint64_t kConnectTcp = 1ULL << 1;
constexpr std::uint64_t kScopeAbstractUnixSocket = 1ULL << 0;    // version 6, scopes
constexpr std::uint64_t kScopeSignal = 1ULL << 1;
constexpr unsigned kRulePathBeneath = 1;
constexpr unsigned kAskVersion = 1U << 0;

// struct landlock_ruleset_attr as of version 6; a kernel of an earlier version is given the
// fields it knows (the size says which).
struct RulesetAttributes {
    std::uint64_t handled_access_fs = 0;
    std::uint64_t handled_access_net = 0;
    std::uint64_t scoped = 0;
};

std::size_t ruleset_size(long version)
{
    if (version >= 6)
        return sizeof(RulesetAttributes);
    if (version >= 4)
        return offsetof(RulesetAttributes, scoped);
    return offsetof(RulesetAttributes, handled_access_net);
}

RulesetAttributes handled_by(long version)
{
    RulesetAttributes attributes;
    attributes.handled_access_fs = kFirstVersionRights;
    if (version >= 2)
        attributes.handled_access_fs |= kRefer;
    if (version >= 3)
        attributes.handled_access_fs |= kTruncate;
    if (version >= 5)
        attributes.handled_access_fs |= kIoctlDevice;
    if (version >= 4)
        attributes.handled_access_net = kBindTcp | kConnectTcp;
    if (version >= 6)
        attributes.scoped = kScopeAbstractUnixSocket | kScopeSignal;
    return attributes;
}

std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The entries of a colon-separated list, empty ones left out.
std::vector<std::string> split_list(const std::string& list)
{
    std::vector<std::string> entries;
    std::size_t from = 0;
    while (from <= list.size()) {
        const std::size_t colon = std::min(list.find(':', from), list.size());
        if (colon > from)
            entries.push_back(list.substr(from, colon - from));
        from = colon + 1;
    }
    return entries;
}

// What the converters and the libraries they load read besides the source: found over the import
// tests (the paths every child opened), with the font set-up's places as fontconfig looks for them.
std::vector<std::string> readable_places()
{
    std::vector<std::string> places = {
        "/usr", "/lib", "/lib64", "/etc/ld.so.cache", "/etc/localtime", "/etc/fonts", "/var/cache/fontconfig",
        "/dev/null", "/dev/urandom", "/proc/self", "/proc/filesystems", "/proc/sys/vm",
        "/sys/devices/system/cpu", "/sys/devices/system/node", "/sys/kernel/mm/transparent_hugepage",
    };
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && program.has_parent_path())
        places.push_back(program.parent_path().native());
    const std::string home = variable("HOME");
    if (!home.empty())
        for (const char* place : {"/.fonts", "/.fonts.conf", "/.fonts.conf.d", "/.local/share/fonts", "/.config/fontconfig"})
            places.push_back(home + place);
    const std::string cache = variable("XDG_CACHE_HOME");
    if (!cache.empty())
        places.push_back(cache + "/fontconfig");
    else if (!home.empty())
        places.push_back(home + "/.cache/fontconfig");
    for (const std::string& data : split_list(variable("XDG_DATA_DIRS")))
        places.push_back(data + "/fonts");
    if (const std::string file = variable("FONTCONFIG_FILE"); !file.empty())
        places.push_back(file);
    for (const std::string& folder : split_list(variable("FONTCONFIG_PATH")))
        places.push_back(folder);
    return places;
}

long landlock_version()
{
    return ::syscall(SYS_landlock_create_ruleset, nullptr, 0, kAskVersion);
}

// Lets the ruleset read `path` (a folder with all it holds, or one file); a path that does not
// exist is left out.
Result<void> allow_reading(int ruleset, const std::string& path)
{
    const UniqueFd place(::open(path.c_str(), O_PATH | O_CLOEXEC));
    if (place.get() < 0)
        return ok();
    struct stat info {};
    if (::fstat(place.get(), &info) != 0)
        return ok();
    landlock_path_beneath_attr rule{};
    rule.allowed_access = S_ISDIR(info.st_mode) ? (kReadFile | kReadDir) : kReadFile;
    rule.parent_fd = place.get();
    if (::syscall(SYS_landlock_add_rule, ruleset, kRulePathBeneath, &rule, 0) != 0)
        return fail("landlock rule for ", path, ": ", os_error_text(errno));
    return ok();
}

} // namespace

Result<FileAccessOutcome> restrict_file_access(const std::filesystem::path& source)
{
    // ENOSYS without it, EOPNOTSUPP with it turned off, EPERM where a container's filter refuses
    // its calls: each leaves the file access to the files granted before the filter.
    const long version = landlock_version();
    if (version < 0)
        return FileAccessOutcome::NotInKernel;
    RulesetAttributes attributes = handled_by(version);
    const UniqueFd ruleset(
        static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attributes, ruleset_size(version), 0)));
    if (ruleset.get() < 0)
        return fail("landlock ruleset: ", os_error_text(errno));
    // The source first: a source that cannot be opened is the conversion's own failure, reported
    // as the converter reports it, so it is simply not granted.
    OSTREL_TRY_VOID(allow_reading(ruleset.get(), source.native()));
    for (const std::string& place : readable_places())
        OSTREL_TRY_VOID(allow_reading(ruleset.get(), place));
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return fail("no_new_privs: ", os_error_text(errno));
    if (::syscall(SYS_landlock_restrict_self, ruleset.get(), 0) != 0)
        return fail("landlock: ", os_error_text(errno));
    return FileAccessOutcome::Restricted;
}

} // namespace ostrel::convert
