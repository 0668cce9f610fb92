#include "util/mapped_code.hpp"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "util/unique_fd.hpp"

namespace ostrel {

namespace {

std::uintptr_t page_down(std::uintptr_t address, std::uintptr_t page) { return address & ~(page - 1); }
std::uintptr_t page_up(std::uintptr_t address, std::uintptr_t page) { return (address + page - 1) & ~(page - 1); }

// A page of /proc/self/pagemap: mapped, and the file's own page (not a private copy written to).
constexpr std::uint64_t kPresent = std::uint64_t{1} << 63;
constexpr std::uint64_t kFilePage = std::uint64_t{1} << 61;

// Unmaps the pages of [from, to) that are mapped and hold the file's bytes, in runs; a page that
// was written to (a private copy) is kept, whatever made it one.
void release_range(int pagemap, std::uintptr_t from, std::uintptr_t to, std::uintptr_t page)
{
    if (to <= from)
        return;
    std::vector<std::uint64_t> entries((to - from) / page);
    const auto bytes = static_cast<ssize_t>(entries.size() * sizeof(std::uint64_t));
    if (::pread(pagemap, entries.data(), static_cast<std::size_t>(bytes), static_cast<off_t>(from / page * 8)) != bytes)
        return;
    std::size_t run = 0;
    for (std::size_t idx = 0; idx <= entries.size(); ++idx) {
        const bool releasable = idx < entries.size() && (entries[idx] & (kPresent | kFilePage)) == (kPresent | kFilePage);
        if (releasable)
            continue;
        if (idx > run)
            (void)::madvise(reinterpret_cast<void*>(from + run * page), (idx - run) * page, MADV_DONTNEED);
        run = idx + 1;
    }
}

int release_object(dl_phdr_info* info, size_t, void* data)
{
    const int pagemap = *static_cast<int*>(data);
    const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
    // The kernel's own page of code is not a file's.
    if (name.starts_with("linux-vdso") || name.starts_with("linux-gate"))
        return 0;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    std::uintptr_t relro_from = 0;
    std::uintptr_t relro_to = 0;
    for (int idx = 0; idx < info->dlpi_phnum; ++idx) {
        const ElfW(Phdr)& header = info->dlpi_phdr[idx];
        if (header.p_type == PT_GNU_RELRO) {
            relro_from = page_down(info->dlpi_addr + header.p_vaddr, page);
            relro_to = page_up(info->dlpi_addr + header.p_vaddr + header.p_memsz, page);
        }
    }
    for (int idx = 0; idx < info->dlpi_phnum; ++idx) {
        const ElfW(Phdr)& header = info->dlpi_phdr[idx];
        if (header.p_type != PT_LOAD || (header.p_flags & PF_W) != 0)
            continue;
        // Only the whole pages that hold this segment's file bytes alone: a page it shares with a
        // writable segment, or past the file's end, keeps what was written into it.
        const std::uintptr_t from = page_up(info->dlpi_addr + header.p_vaddr, page);
        const std::uintptr_t to = page_down(info->dlpi_addr + header.p_vaddr + header.p_filesz, page);
        if (relro_to > relro_from && relro_from < to && from < relro_to) {
            release_range(pagemap, from, std::min(to, relro_from), page);
            release_range(pagemap, std::max(from, relro_to), to, page);
        } else {
            release_range(pagemap, from, to, page);
        }
    }
    return 0;
}

} // namespace

void release_mapped_code()
{
    UniqueFd pagemap(::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC));
    if (pagemap.get() < 0)
        return;
    int fd = pagemap.get();
    ::dl_iterate_phdr(release_object, &fd);
}

} // namespace ostrel
