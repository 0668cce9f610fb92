#pragma once

// The pictures of an office package read ahead, side by side, while the converter walks the
// document.
//
// A picture-heavy package is mostly picture bytes, and each picture costs a read out of the
// archive (with its checksum) and the SHA-256 that names it: one after another on the converter's
// thread that was most of the conversion (a 50 MB ODT of 100 pictures: 0.1 s, against 4 ms for its
// text). So when the converter opens a package it names the entries that hold its pictures (the
// media folder of a DOCX, the Pictures folder of an ODT), and a few threads, each with the archive
// opened again for itself, read them and hash them in archive order. When the walk meets a
// picture it takes that entry's read, waiting for it if need be; an entry nobody read ahead (not in
// that folder, or past the limits) is read by the walk itself, as before.
//
// What is read ahead is what the walk would have read: the entry's bytes up to the size limit of
// a picture, or the fact that it held more or could not be read. The pictures kept are still
// decided by the walk, in the order it meets them (image_assets.hpp). At most the per-document
// limits' worth of pictures is read ahead, and the readers keep at most 32 MiB of pictures read and
// not yet taken by the walk, so that the pictures are not all held in memory at once: a reader
// waits for the walk to take some before it begins another. A cancelled conversion stops the
// readers.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "convert/assets/image_assets.hpp"
#include "convert/conversion_result.hpp"
#include "convert/office_xml/zip_package.hpp"

namespace ostrel::convert {

// One picture entry as read: the read, and the SHA-256 of its bytes (64 hexadecimal digits) when
// it was read ahead and gave bytes; empty when the walk read it itself.
struct ReadAheadPicture {
    ReadAheadPicture() = default;
    // A read made without the hash (a reader that only reads is one too).
    ReadAheadPicture(ImageReadResult picture_read, std::string hash = {})
        : read(std::move(picture_read)), sha256_hex(std::move(hash))
    {
    }

    ImageReadResult read = ImageReadFailed{};
    std::string sha256_hex;
};

class PackagePictures {
public:
    // Starts reading ahead the entries of `package` (opened from `path`) whose names `is_picture`
    // accepts. With one processor to run on, or nothing to read, nothing is read ahead.
    PackagePictures(const std::filesystem::path& path, const ZipPackage& package,
                    const std::function<bool(std::string_view name)>& is_picture, CancelFlag cancel);
    // Stops the readers and waits for them.
    ~PackagePictures();
    PackagePictures(const PackagePictures&) = delete;
    PackagePictures& operator=(const PackagePictures&) = delete;

    // The read of the entry named `name`, waiting for it, taken over (a second take of the same
    // entry gives nothing); nothing when it was not read ahead.
    std::optional<ReadAheadPicture> take(std::string_view name);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

// `detect_image_read_result` for a picture as read: the hash of one read ahead is not computed
// again.
ImagePlacement place_read_ahead_picture(ImageCollector& collector, ReadAheadPicture picture,
                                        std::optional<std::string_view> source_name);

} // namespace ostrel::convert
