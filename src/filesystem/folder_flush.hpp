#pragma once

// Flushing a folder to the disk (fsync of the folder itself), so that the renames made in it
// survive a power failure: the last step of every atomic replacement.
//
// Writers that replace files in one folder at the same time share the flushes: a writer whose
// rename is done asks for a flush and returns only once a flush that began after its rename has
// ended. While one flush runs, the writers that arrive wait for it to end, and the next flush,
// made by one of them, covers all of their renames at once. A folder of many files replaced side
// by side (the first index of a workspace stamping ids) is so flushed about once per batch of
// replacements rather than once per file, and no writer returns before its rename is durable.

#include <filesystem>

namespace ostrel {

// Flushes `folder` as said above. A flush that fails is logged, not reported: the file's content
// is already on the disk and in place, only the durability of its name is then left to the
// system.
void flush_folder(const std::filesystem::path& folder);

} // namespace ostrel
