// The PDF reader over poppler's own interface (poppler_page_read.hpp). This file is the module
// ostrel-pdf-import.so; it uses nothing of the program but the header-only result type. It links
// poppler alone: drawing pages for their pictures is the renderer's module (pdf_reader.hpp).

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ErrorCodes.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "convert/pdf/pdf_reader.hpp"
#include "poppler_page_read.hpp"
#include "poppler_page_readers.hpp"

namespace ostrel::convert {
namespace {

// Threads reading pages ahead, each on a document of its own: poppler's work on the pages is most
// of the text phase, about three times the layout of the pages read, so one thread per processor
// this process may run on, up to four, keeps the layout fed. Each reader opens the document and
// reads its fonts again, which a very short document does not make up for: there is a reader for
// every kPagesPerReader pages at most (a conversion child gives each reader a heap made ahead on
// large pages, child_heap.hpp, so a reader costs little more than its reading of the document).
// With one (on one processor, or for a short document) the pages are read here, each when it is
// asked for: a reader thread would only add its hand-overs.
constexpr int kMostPageReaders = 4;
constexpr int kPagesPerReader = 8;

int page_readers(int page_count)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int processors = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 2;
    return std::clamp(std::min(processors, page_count / kPagesPerReader), 1, kMostPageReaders);
}

// The whole file. poppler reads a file on disk in small pieces, one system call each, which costs
// about a tenth of the text phase. (A mapping of the file would crash the program if the file
// were cut short during the import.) Fails with the sentences GLib gives for the same.
Result<std::string> read_whole_file(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail("Failed to open file “", path.string(), "”: ", std::strerror(errno));
    std::string bytes;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int cause = errno;
            ::close(fd);
            return fail("Error reading file “", path.string(), "”: ", std::strerror(cause));
        }
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

// The sentence poppler-glib gives for a document poppler cannot open (a file in memory cannot
// fail to open, so that case is not among them).
std::string open_failure(int code)
{
    switch (code) {
    case errBadCatalog: return "Failed to read the document catalog";
    case errDamaged: return "PDF document is damaged";
    case errEncrypted: return "Document is encrypted";
    default: return "Failed to load document";
    }
}

class PopplerReaderDocument final : public PdfReaderDocument {
public:
    PopplerReaderDocument(std::unique_ptr<std::string> bytes, std::unique_ptr<PopplerPageSource> source)
        : m_bytes(std::move(bytes)), m_source(std::move(source))
    {
        // The pages are read ahead on readings of their own; without any, each page is read here
        // when it is asked for.
        const int page_count = m_source->page_count();
        std::vector<std::unique_ptr<PopplerPageSource>> readers;
        const int reader_count = page_readers(page_count);
        for (int reader = 0; reader_count > 1 && reader < reader_count; ++reader)
            readers.push_back(std::make_unique<PopplerPageSource>(*m_bytes));
        if (!readers.empty())
            m_readers = std::make_unique<PopplerPageReaders>(std::move(readers), page_count);
    }

    int page_count() override { return m_source->page_count(); }

    Result<void> read_page(int index, PdfReaderPage& out) override
    {
        // The converter asks for the pages in order; any other page is read here.
        if (m_readers && index == m_readers->next_index()) {
            if (!m_readers->take_next(out))
                return fail("page ", index + 1, " could not be loaded");
        } else {
            if (!m_pages_loaded) {
                m_source->load_pages(); // as a reader thread does, for the same reason
                m_pages_loaded = true;
            }
            if (!m_source->read(index, out))
                return fail("page ", index + 1, " could not be loaded");
        }
        return ok();
    }

private:
    std::unique_ptr<std::string> m_bytes; // the whole file, read by every reading of it
    std::unique_ptr<PopplerPageSource> m_source; // for the pages read here
    bool m_pages_loaded = false;
    std::unique_ptr<PopplerPageReaders> m_readers; // last: they stop before the rest goes
};

class PopplerReaderModule final : public PdfReaderModule {
public:
    Result<std::unique_ptr<PdfReaderDocument>> open(const std::filesystem::path& path) override
    {
        auto bytes = std::make_unique<std::string>(OSTREL_TRY(read_whole_file(path)));
        auto source = std::make_unique<PopplerPageSource>(*bytes);
        // poppler's own sentence, such as "PDF document is damaged" or the one for a password.
        if (const int code = source->open_error(); code != errNone)
            return fail(open_failure(code));
        return std::unique_ptr<PdfReaderDocument>(
            std::make_unique<PopplerReaderDocument>(std::move(bytes), std::move(source)));
    }
};

} // namespace
} // namespace ostrel::convert

extern "C" __attribute__((visibility("default"))) ostrel::convert::PdfReaderModule* ostrel_pdf_reader_module()
{
    static ostrel::convert::PopplerReaderModule module;
    return &module;
}
