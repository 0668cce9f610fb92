#include "convert/office_xml/package_pictures.hpp"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "util/content_hash.hpp"

namespace ostrel::convert {

namespace {

// Readers beside the walk: the pictures are read and hashed this many at a time at most.
constexpr unsigned kMostReaders = 4;

// The bytes of pictures read ahead and not yet taken by the walk, at most: a reader waits for the
// walk to take some before it begins another picture. Without the bound the readers, far faster
// than the walk on a document with little text, would hold up to the per-document limit of
// pictures in memory at once.
constexpr std::uint64_t kMostBytesAhead = 32ULL * 1024 * 1024;

// The processors this process may run on.
unsigned usable_processors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
}

enum class SlotState { Waiting, Reading, Read, TakenUnread };

struct Slot {
    std::string name;
    std::uint64_t index = 0;
    SlotState state = SlotState::Waiting;
    std::optional<ReadAheadPicture> picture; // once Read, unless the walk must read it itself
};

// The entry's read; nothing when the walk's own read must decide (the entry cannot be opened, or
// the archive opened again is not the one the walk reads).
std::optional<ReadAheadPicture> read_picture(const ZipPackage& package, const Slot& slot)
{
    const auto info = package.entry_info(slot.index);
    if (!info || info->name != slot.name)
        return std::nullopt;
    ZipEntry entry = package.open_index(slot.index);
    if (!entry.file)
        return std::nullopt;
    auto bytes = read_zip_entry_limited(std::move(entry), kMaxImageBytes);
    if (!bytes)
        return ReadAheadPicture{ImageOverSizeLimit{}, {}};
    std::string hash = sha256_hex(*bytes);
    return ReadAheadPicture{std::move(*bytes), std::move(hash)};
}

std::uint64_t held_bytes(const std::optional<ReadAheadPicture>& picture)
{
    const std::string* bytes = picture ? std::get_if<std::string>(&picture->read) : nullptr;
    return bytes ? bytes->size() : 0;
}

} // namespace

struct PackagePictures::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Slot> slots; // in archive order
    std::unordered_map<std::string, std::size_t> by_name;
    std::size_t next = 0;    // no slot before it is Waiting
    std::size_t readers = 0; // readers still at work
    std::uint64_t bytes_ahead = 0; // of the slots Read and not yet taken
    bool stopping = false;
    CancelFlag cancel;
    std::vector<std::thread> threads;

    // The next slot to read, marked Reading, once the walk has taken enough of what was read
    // ahead; nothing when there is none or the readers stop.
    std::optional<std::size_t> next_slot()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stopping || bytes_ahead < kMostBytesAhead; });
        while (next < slots.size() && slots[next].state != SlotState::Waiting)
            ++next;
        if (stopping || (cancel && cancel->load()) || next == slots.size())
            return std::nullopt;
        slots[next].state = SlotState::Reading;
        return next++;
    }

    void read_all(const std::filesystem::path& path)
    {
        if (auto package = ZipPackage::open(path)) {
            while (const auto slot_idx = next_slot()) {
                std::optional<ReadAheadPicture> picture = read_picture(*package, slots[*slot_idx]);
                std::lock_guard lock(mutex);
                bytes_ahead += held_bytes(picture);
                slots[*slot_idx].picture = std::move(picture);
                slots[*slot_idx].state = SlotState::Read;
                changed.notify_all();
            }
        }
        std::lock_guard lock(mutex);
        --readers;
        changed.notify_all();
    }
};

PackagePictures::PackagePictures(const std::filesystem::path& path, const ZipPackage& package,
                                 const std::function<bool(std::string_view name)>& is_picture, CancelFlag cancel)
    : m_shared(std::make_shared<Shared>())
{
    const unsigned readers = std::min(kMostReaders, usable_processors());
    if (readers < 2)
        return;
    std::uint64_t bytes = 0;
    for (std::uint64_t index = 0; index < package.entry_count(); ++index) {
        const auto info = package.entry_info(index);
        // An entry past the limits is left to the walk, which refuses it as it always did.
        if (!info || !is_picture(info->name) || info->size > kMaxImageBytes)
            continue;
        if (m_shared->slots.size() == kMaxImagesPerDocument || bytes + info->size > kMaxImageBytesPerDocument)
            break;
        bytes += info->size;
        m_shared->by_name.emplace(info->name, m_shared->slots.size());
        m_shared->slots.push_back(Slot{info->name, index});
    }
    if (m_shared->slots.empty())
        return;
    m_shared->cancel = std::move(cancel);
    m_shared->readers = readers;
    for (unsigned reader = 0; reader < readers; ++reader)
        m_shared->threads.emplace_back([shared = m_shared, path] { shared->read_all(path); });
}

PackagePictures::~PackagePictures()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->stopping = true;
    }
    m_shared->changed.notify_all();
    for (std::thread& thread : m_shared->threads)
        thread.join();
}

std::optional<ReadAheadPicture> PackagePictures::take(std::string_view name)
{
    std::unique_lock lock(m_shared->mutex);
    const auto found = m_shared->by_name.find(std::string(name));
    if (found == m_shared->by_name.end())
        return std::nullopt;
    Slot& slot = m_shared->slots[found->second];
    // Not begun yet: the walk reads it now rather than wait for a reader to come to it.
    if (slot.state == SlotState::Waiting) {
        slot.state = SlotState::TakenUnread;
        return std::nullopt;
    }
    m_shared->changed.wait(lock, [&] { return slot.state != SlotState::Reading || m_shared->readers == 0; });
    if (slot.state != SlotState::Read || !slot.picture)
        return std::nullopt;
    std::optional<ReadAheadPicture> picture = std::move(slot.picture);
    slot.picture.reset();
    m_shared->bytes_ahead -= held_bytes(picture);
    m_shared->changed.notify_all();
    return picture;
}

ImagePlacement place_read_ahead_picture(ImageCollector& collector, ReadAheadPicture picture,
                                        std::optional<std::string_view> source_name)
{
    if (auto* bytes = std::get_if<std::string>(&picture.read); bytes && !picture.sha256_hex.empty())
        return detect_image_format(collector, std::move(*bytes), source_name, picture.sha256_hex);
    return detect_image_read_result(collector, std::move(picture.read), source_name);
}

} // namespace ostrel::convert
