/*
 * Counts the files below a folder to tell whether it is over the size limit, giving up as soon as
 * the answer is known.
 */
#include <system_error>
#include <vector>

#include "documents/workspace_root_operations.hpp"

namespace ostrel::documents {

std::size_t count_root_files(const std::filesystem::path& folder)
{
    // An explicit stack: a deep tree costs memory, never the thread's stack.
    std::vector<std::filesystem::path> pending{folder};
    std::size_t count = 0;
    while (!pending.empty()) {
        const std::filesystem::path current = std::move(pending.back());
        pending.pop_back();
        std::error_code error;
        std::filesystem::directory_iterator entries(current, error);
        // A folder that cannot be opened adds nothing, so the count is a best effort and not an
        // error.
        if (error)
            continue;
        for (const std::filesystem::directory_iterator end; entries != end; entries.increment(error)) {
            if (error)
                break;
            std::error_code status_error;
            const std::filesystem::file_status status = entries->symlink_status(status_error);
            // Skipping links keeps the walk from looping or counting a linked folder twice.
            if (status_error || std::filesystem::is_symlink(status))
                continue;
            if (std::filesystem::is_directory(status)) {
                pending.push_back(entries->path());
            } else if (++count > kRootFileLimit) {
                // Returns kRootFileLimit + 1, which means "over the limit" and not the full
                // number.
                return count;
            }
        }
    }
    return count;
}

} // namespace ostrel::documents
