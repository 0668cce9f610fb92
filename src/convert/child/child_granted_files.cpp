#include "convert/child/child_granted_files.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "convert/spelling/spelling_dictionary.hpp"
#include "platform/fontconfig_library.hpp"
#include "util/os_error.hpp"

namespace ostrel::convert {

namespace {

namespace fs = std::filesystem;

// poppler's data, as Debian's poppler-data installs it (poppler looks for it there).
constexpr const char* kPopplerData = "/usr/share/poppler";
// How deep below it the files lie (cMap/<collection>/<map>).
constexpr int kPopplerDataDepth = 3;
// The fonts a PDF may name without holding them: the standard fourteen by their families, the
// generic families, and the generic ones of the languages whose documents most often do.
constexpr const char* kUnheldFonts[] = {
    "Helvetica", "Times", "Courier", "Symbol", "ZapfDingbats", "Arial", "sans-serif", "serif", "monospace",
    "sans-serif:lang=zh-cn", "sans-serif:lang=zh-tw", "sans-serif:lang=ja", "sans-serif:lang=ko", "serif:lang=ja",
};
// At most this many files are granted: of a process's usual limit of 1,024 descriptors, the rest
// are the converters'.
constexpr std::size_t kMostGrants = 640;

struct Grant {
    std::string path;
    int fd = -1;
    bool folder = false;
};

// Built once before the filter, sorted by path, and never changed after: the handler reads it
// from a signal.
const std::vector<Grant>* g_grants = nullptr;

const Grant* find_grant(const char* path)
{
    const auto& grants = *g_grants;
    std::size_t low = 0;
    std::size_t high = grants.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        const int order = std::strcmp(grants[middle].path.c_str(), path);
        if (order == 0)
            return &grants[middle];
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return nullptr;
}

// The grant an absolute `path` names; null for any other path (a relative one included: the
// handler resolves none).
const Grant* granted(const char* path)
{
    if (path == nullptr || path[0] != '/')
        return nullptr;
    return find_grant(path);
}

// The raw calls: each answers the value or -errno, as the kernel does.
long raw_call(long call, long first, long second, long third)
{
    const long answer = ::syscall(call, first, second, third);
    return answer < 0 ? -errno : answer;
}

long open_granted(const char* path, long flags)
{
    const Grant* grant = granted(path);
    const bool writes = (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC | O_APPEND)) != 0 ||
                        (flags & O_TMPFILE) == O_TMPFILE;
    if (grant == nullptr || writes)
        return -EACCES;
    if ((flags & O_DIRECTORY) != 0 && !grant->folder)
        return -ENOTDIR;
    const long copy = raw_call(SYS_fcntl, grant->fd, (flags & O_CLOEXEC) != 0 ? F_DUPFD_CLOEXEC : F_DUPFD, 0);
    if (copy >= 0)
        (void)raw_call(SYS_lseek, copy, 0, SEEK_SET);
    return copy;
}

long stat_granted(long folder_fd, const char* path, long buffer, long flags)
{
    if (path != nullptr && path[0] == '\0' && (flags & AT_EMPTY_PATH) != 0)
        return raw_call(SYS_fstat, folder_fd, buffer, 0);
    const Grant* grant = granted(path);
    return grant == nullptr ? -EACCES : raw_call(SYS_fstat, grant->fd, buffer, 0);
}

long access_granted(const char* path, long mode)
{
    return granted(path) != nullptr && (mode & (W_OK | X_OK)) == 0 ? 0 : -EACCES;
}

// The answer to a trapped call with arguments `argument`.
long answer_call(long call, const long (&argument)[4])
{
    const auto path = [&](int index) { return reinterpret_cast<const char*>(argument[index]); };
    switch (call) {
    case SYS_openat:
        return open_granted(path(1), argument[2]);
    case SYS_newfstatat:
        return stat_granted(argument[0], path(1), argument[2], argument[3]);
    case SYS_faccessat:
        return access_granted(path(1), argument[2]);
#ifdef SYS_faccessat2
    case SYS_faccessat2:
        return access_granted(path(1), argument[2]);
#endif
#ifdef SYS_open
    case SYS_open:
        return open_granted(path(0), argument[1]);
    case SYS_stat:
    case SYS_lstat:
        return stat_granted(AT_FDCWD, path(0), argument[1], 0);
    case SYS_access:
        return access_granted(path(0), argument[1]);
#endif
    default:
        return -EACCES;
    }
}

void on_trapped_call(int, siginfo_t* info, void* context)
{
    const int saved = errno;
    auto* machine = static_cast<ucontext_t*>(context);
#if defined(__x86_64__)
    auto& registers = machine->uc_mcontext.gregs;
    const long argument[4] = {static_cast<long>(registers[REG_RDI]), static_cast<long>(registers[REG_RSI]),
                              static_cast<long>(registers[REG_RDX]), static_cast<long>(registers[REG_R10])};
    registers[REG_RAX] = answer_call(info->si_syscall, argument);
#elif defined(__aarch64__)
    auto& registers = machine->uc_mcontext.regs;
    const long argument[4] = {static_cast<long>(registers[0]), static_cast<long>(registers[1]),
                              static_cast<long>(registers[2]), static_cast<long>(registers[3])};
    registers[0] = static_cast<unsigned long long>(answer_call(info->si_syscall, argument));
#else
    (void)machine;
    (void)info;
#endif
    errno = saved;
}

// The files fontconfig would give poppler for the fonts a PDF names without holding them: every
// file of the family each one resolves to. fontconfig is set up here, with its configuration and
// caches read, so that nothing of it is read after the filter.
std::set<std::string> unheld_font_files()
{
    std::set<std::string> files;
    auto opened = platform::fontconfig::open_fontconfig();
    if (!opened || !(*opened)->init())
        return files;
    const auto& fc = **opened;
    std::set<std::string> families;
    for (const char* name : kUnheldFonts) {
        FcPattern* pattern = fc.name_parse(reinterpret_cast<const FcChar8*>(name));
        if (pattern == nullptr)
            continue;
        fc.config_substitute(nullptr, pattern, FcMatchPattern);
        fc.default_substitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = fc.font_match(nullptr, pattern, &result);
        FcChar8* family = nullptr;
        if (match != nullptr && fc.pattern_get_string(match, FC_FAMILY, 0, &family) == FcResultMatch)
            families.insert(reinterpret_cast<const char*>(family));
        if (match != nullptr)
            fc.pattern_destroy(match);
        fc.pattern_destroy(pattern);
    }
    FcObjectSet* wanted = fc.object_set_build(FC_FILE, nullptr);
    for (const std::string& family : families) {
        FcPattern* pattern = fc.pattern_build(nullptr, FC_FAMILY, FcTypeString, family.c_str(), nullptr);
        FcFontSet* fonts = pattern != nullptr ? fc.font_list(nullptr, pattern, wanted) : nullptr;
        for (int index = 0; fonts != nullptr && index < fonts->nfont; ++index) {
            FcChar8* file = nullptr;
            if (fc.pattern_get_string(fonts->fonts[index], FC_FILE, 0, &file) == FcResultMatch)
                files.insert(reinterpret_cast<const char*>(file));
        }
        if (fonts != nullptr)
            fc.font_set_destroy(fonts);
        if (pattern != nullptr)
            fc.pattern_destroy(pattern);
    }
    if (wanted != nullptr)
        fc.object_set_destroy(wanted);
    return files;
}

// The paths granted for converting `source`.
std::vector<std::string> granted_paths(const fs::path& source, bool pdf)
{
    std::vector<std::string> paths = {source.native(), "/etc/localtime", "/proc/self/maps",
                                      "/sys/devices/system/cpu/online", "/sys/devices/system/cpu/possible"};
    if (!pdf)
        return paths;
    std::error_code error;
    paths.emplace_back(kPopplerData);
    for (fs::recursive_directory_iterator entry(kPopplerData, error), end; !error && entry != end; entry.increment(error)) {
        if (entry.depth() >= kPopplerDataDepth)
            entry.disable_recursion_pending();
        paths.push_back(entry->path().native());
    }
    for (const fs::path& file : prepare_spelling_dictionaries())
        paths.push_back(file.native());
    for (const std::string& file : unheld_font_files())
        paths.push_back(file);
    return paths;
}

} // namespace

Result<void> grant_files(const fs::path& source, bool pdf)
{
    std::vector<std::string> paths = granted_paths(source, pdf);
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    auto* grants = new std::vector<Grant>(); // kept for the child's life: the handler reads it
    for (std::string& path : paths) {
        if (grants->size() == kMostGrants)
            break;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat info {};
        const bool regular_or_folder = ::fstat(fd, &info) == 0 && (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode));
        if (!regular_or_folder) {
            ::close(fd);
            continue;
        }
        // O_NONBLOCK kept the opening of a pipe put in a file's place from waiting; the file
        // itself is read as usual.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        grants->push_back({std::move(path), fd, S_ISDIR(info.st_mode)});
    }
    g_grants = grants; // in the order of `paths`, sorted

    struct sigaction action {};
    action.sa_sigaction = on_trapped_call;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    if (::sigaction(SIGSYS, &action, nullptr) != 0)
        return fail("the handler of the granted files: ", os_error_text(errno));
    sigset_t trapped;
    sigemptyset(&trapped);
    sigaddset(&trapped, SIGSYS);
    ::pthread_sigmask(SIG_UNBLOCK, &trapped, nullptr);
    return ok();
}

} // namespace ostrel::convert
