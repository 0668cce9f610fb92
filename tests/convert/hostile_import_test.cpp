// Hostile files through the import command, each converted in a child of the program under test
// (OSTREL_BINARY): the answer, no child left behind (none running, none unreaped), and the next
// ordinary import answered. The files are written here: deep nesting, wide tables, a document part
// that inflates past its limit, a PDF that draws a huge picture, a conversion that overruns its
// time (the test flavour's stall hook) and one that needs more memory than its child may have.

#include <signal.h>
#include <unistd.h>
#include <zlib.h>

#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "convert/child/child_allocator.hpp"
#include "convert/child/child_answer.hpp"
#include "convert/child/child_conversion.hpp"
#include "convert/child/conversion_child.hpp"
#include "convert/staging/import_staging.hpp"
#include "shell/test_hooks.hpp"
#include "convert/markdown_table.hpp"
#include "convert_fixture.hpp"
#include "pdf_fixture.hpp"
#include "docx/docx_package.hpp"
#include "convert/office_xml/zip_package.hpp"
#include "office_xml/office_zip_writer.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::convert {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct ChildProcessInfo {
    pid_t pid = 0;
    char state = '?';   // 'Z': ended, not yet reaped
    std::string name;   // its process name
};

// The processes whose parent is `parent`, running or not yet reaped.
std::vector<ChildProcessInfo> children_of(pid_t parent)
{
    std::vector<ChildProcessInfo> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // "pid (command) state ppid ...": the command may hold blanks and parentheses.
        const std::size_t open = line.find('(');
        const std::size_t close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 1));
        char state = '?';
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent)
            children.push_back({std::stoi(name), state, line.substr(open + 1, close - open - 1)});
    }
    return children;
}

// No conversion child is left converting or unreaped: what may be left is the one child started
// ahead of the next conversion, still waiting for its file.
void expect_no_conversion_left(pid_t parent, const std::string& label)
{
    const auto children = children_of(parent);
    EXPECT_LE(children.size(), 1u) << label;
    for (const auto& child : children) {
        EXPECT_NE(child.state, 'Z') << label << ": child " << child.pid << " is not reaped";
        EXPECT_NE(child.name, kWorkingChildName) << label << ": child " << child.pid << " is still converting";
    }
}

// A deflated stream of `size` zero bytes, deflated again (a picture of megapixels in a few KB).
std::string twice_deflated_zeros(std::size_t size)
{
    auto deflate_all = [](const std::function<bool(z_stream&)>& feed) {
        z_stream stream{};
        deflateInit(&stream, 9);
        std::string out;
        std::string buffer(1 << 16, '\0');
        int flush = Z_NO_FLUSH;
        do {
            flush = feed(stream) ? Z_NO_FLUSH : Z_FINISH;
            do {
                stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
                stream.avail_out = static_cast<uInt>(buffer.size());
                deflate(&stream, flush);
                out.append(buffer.data(), buffer.size() - stream.avail_out);
            } while (stream.avail_out == 0);
        } while (flush != Z_FINISH);
        deflateEnd(&stream);
        return out;
    };
    const std::string zeros(1 << 20, '\0');
    std::size_t left = size;
    const std::string once = deflate_all([&](z_stream& stream) {
        if (left == 0)
            return false;
        const std::size_t piece = std::min(left, zeros.size());
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        stream.avail_in = static_cast<uInt>(piece);
        left -= piece;
        return true;
    });
    bool fed = false;
    return deflate_all([&](z_stream& stream) {
        if (fed)
            return false;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(once.data()));
        stream.avail_in = static_cast<uInt>(once.size());
        fed = true;
        return true;
    });
}

// A page `width` points wide and `height` high with a small grey picture drawn over the whole of it.
std::string picture_page_pdf(const std::string& width, const std::string& height)
{
    const std::string image(100 * 100, '\x80');
    const std::string content = "q " + width + " 0 0 " + height + " 0 0 cm /Im1 Do Q";
    std::string pdf = "%PDF-1.4\n";
    pdf += "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n";
    pdf += "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n";
    pdf += "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 " + width + " " + height +
           "] /Resources << /XObject << /Im1 4 0 R >> >> /Contents 5 0 R >> endobj\n";
    pdf += "4 0 obj << /Type /XObject /Subtype /Image /Width 100 /Height 100 /ColorSpace /DeviceGray /BitsPerComponent 8 /Length " +
           std::to_string(image.size()) + " >>\nstream\n" + image + "\nendstream endobj\n";
    pdf += "5 0 obj << /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream endobj\n";
    pdf += "trailer << /Root 1 0 R >>\n%%EOF\n";
    return pdf;
}

// One page of `page` points square with a line of text and a `pixels` × `pixels` grey picture
// drawn over the whole page. The cross-reference table is left out: poppler rebuilds it.
std::string huge_picture_pdf(int page, int pixels)
{
    const std::string image = twice_deflated_zeros(static_cast<std::size_t>(pixels) * pixels);
    const std::string size = std::to_string(page);
    const std::string content = "q " + size + " 0 0 " + size + " 0 0 cm /Im1 Do Q BT /F1 24 Tf 72 72 Td (Huge picture) Tj ET";
    std::string pdf = "%PDF-1.4\n";
    pdf += "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n";
    pdf += "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n";
    pdf += "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 " + size + " " + size +
           "] /Resources << /XObject << /Im1 4 0 R >> /Font << /F1 6 0 R >> >> /Contents 5 0 R >> endobj\n";
    pdf += "4 0 obj << /Type /XObject /Subtype /Image /Width " + std::to_string(pixels) + " /Height " +
           std::to_string(pixels) + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter [/FlateDecode /FlateDecode] /Length " +
           std::to_string(image.size()) + " >>\nstream\n" + image + "\nendstream endobj\n";
    pdf += "5 0 obj << /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream endobj\n";
    pdf += "6 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj\n";
    pdf += "trailer << /Root 1 0 R >>\n%%EOF\n";
    return pdf;
}

std::string repeated(std::string_view piece, std::size_t times)
{
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t index = 0; index < times; ++index)
        out += piece;
    return out;
}

// The running child's own limits, as the kernel holds them: "Max address space  <soft>  <hard>  bytes".
std::string address_space_limits(pid_t pid)
{
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    std::string line;
    while (std::getline(limits, line))
        if (line.starts_with("Max address space")) {
            std::istringstream fields(line.substr(std::string_view("Max address space").size()));
            std::string soft;
            std::string hard;
            fields >> soft >> hard;
            return soft + " " + hard;
        }
    return "";
}

// Waits until `parent` has a conversion child that has taken its file.
pid_t wait_for_conversion_child(pid_t parent)
{
    for (;;) {
        for (const auto& child : children_of(parent))
            if (child.name == kWorkingChildName)
                return child.pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool is_converting(pid_t pid)
{
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    return std::getline(comm, name) && name == kWorkingChildName;
}

// The address space a conversion child has taken once it has started (its peak, in bytes).
std::uint64_t peak_address_space(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmPeak:"))
            return std::stoull(line.substr(7)) * 1024;
    return 0;
}

class HostileImportTest : public testing::ConvertTest {
protected:
    void SetUp() override
    {
        if (!conversion_child)
            GTEST_SKIP() << "OSTREL_BINARY is not set: run the tests through ctest";
    }

    fs::path write_docx(const std::string& name, const std::vector<testing::ZipFixtureEntry>& entries)
    {
        const fs::path path = workspace() / name;
        testing::write_zip_fixture(path, entries);
        return path;
    }

    // An import of the page `workspace/<name>` whose child stalls once it has taken the file: the
    // import's answer to come, and the stalled child.
    struct StalledImport {
        std::future<testing::Answer> answer;
        pid_t child = 0;
    };
    StalledImport start_stalled_import(const std::string& name)
    {
        conversion_child->stall_marker = "stall-me";
        conversion_child->stall_time_limit = std::chrono::hours(1);
        const fs::path source = home.write("workspace/" + name, "<p>x</p>");
        auto answer = std::async(std::launch::async,
                                 [this, source] { return call("convert_for_import", {{"path", source.string()}}); });
        return {std::move(answer), wait_for_conversion_child(::getpid())};
    }

    // The address space a child takes to start, read from a stalled child that is then killed.
    std::uint64_t started_child_address_space()
    {
        const auto saved = *conversion_child;
        auto stalled = start_stalled_import("stall-me-to-measure.html");
        const std::uint64_t peak = peak_address_space(stalled.child);
        ::kill(stalled.child, SIGKILL);
        (void)stalled.answer.get();
        *conversion_child = saved;
        fs::remove(workspace() / "stall-me-to-measure.html");
        return peak;
    }

    void expect_next_import_answered(const std::string& label)
    {
        const fs::path source = home.write("workspace/ordinary-" + std::to_string(++m_ordinary) + ".html",
                                           "<h1>Ordinary</h1><p>An ordinary page.</p>");
        const json preview = ok("convert_for_import", {{"path", source.string()}});
        EXPECT_EQ(preview["content"], "# Ordinary\n\nAn ordinary page.") << label;
    }

    int m_ordinary = 0;
};

TEST_F(HostileImportTest, EachHostileFileGetsItsAnswerAndLeavesNothingBehind)
{
    struct Case {
        const char* name;
        std::function<fs::path()> write;
        std::string refusal;                  // the answer when the import is refused
        std::string warning;                  // otherwise a warning the preview carries
        std::optional<std::uint64_t> memory;  // the children's address-space limit for this case
    };
    // Room for the program and a small file, not for a document part of 56 MB.
    const std::uint64_t small_limit = started_child_address_space() + (32ull << 20);
    const std::string deep = "Conversion failed: The page's elements are nested more than 4,096 levels deep; the file cannot be converted";
    const std::string png_signature("\x89PNG\r\n\x1a\n", 8);
    const Case cases[] = {
        {"100,000 nested inline elements",
         [&] { return home.write("workspace/inline.html", repeated("<b><i>", 50'000) + "deep"); }, deep, "", {}},
        {"100,000 nested blocks",
         [&] { return home.write("workspace/blocks.html", repeated("<div>", 100'000) + "deep"); }, deep, "", {}},
        {"100,000 nested self-closed blocks",
         [&] { return home.write("workspace/closed.htm", repeated("<div/>", 100'000) + "deep"); }, deep, "", {}},
        {"6 MB of links each holding an unclosed block",
         [&] { return home.write("workspace/links.html", repeated("<a><div>", 750'000)); }, deep, "", {}},
        {"6 MB of unclosed headings each holding a link",
         [&] { return home.write("workspace/headings.html", repeated("<a><h1>x", 750'000)); }, deep, "", {}},
        {"6 MB of unclosed forms each holding a block",
         [&] { return home.write("workspace/forms.html", repeated("<form><div>", 550'000)); }, deep, "", {}},
        {"an element with a million attributes",
         [&] {
             std::string attributes;
             for (int index = 0; index < 1'000'000; ++index)
                 attributes += " a" + std::to_string(index) + "=x";
             return home.write("workspace/attributes.html", "<p" + attributes + ">x</p>");
         },
         "Conversion failed: An element of the page has more than 10,000 attributes; the file cannot be converted", "", {}},
        {"an HTML row of a million cells, at the memory limit",
         [&] { return home.write("workspace/wide-row.html", "<table><tr>" + repeated("<td>c</td>", 1'000'000) + "</tr></table>"); },
         "Conversion failed: wide-row.html needs more memory than an import may use", "", small_limit},
        {"a million paragraphs in 4,000 levels",
         [&] { return home.write("workspace/wide.html", repeated("<div>", 4'000) + repeated("<p>x", 1'000'000)); },
         "Conversion failed: The page holds too many elements inside deeply nested ones; the file cannot be converted", "", {}},
        {"an HTML row of 1,500 cells",
         [&] { return home.write("workspace/row.html", "<table><tr>" + repeated("<td>c</td>", 1'500) + "</tr></table>"); },
         "", kLongRowsWarning, {}},
        {"an HTML table 1,000 cells wide and 2,001 rows long",
         [&] {
             return home.write("workspace/table.html", "<table><tr>" + repeated("<td></td>", 1'000) + "</tr>" +
                                                           repeated("<tr><td>r</td></tr>", 2'000) + "</table>");
         },
         "", kLargeTablesWarning, {}},
        {"a DOCX whose document part inflates past 64 MiB",
         [&] {
             return write_docx("inflating.docx", {{"word/document.xml", std::string(kMaxXmlPartBytes + 1, ' ')}});
         },
         "Conversion failed: word/document.xml is larger than 64 MiB; the file cannot be converted", "", {}},
        // Drawn within the child's address space: the picture's own pixels do not fit it and come
        // out blank, and the page is kept as a scanned page.
        {"a PDF drawing a 30000 x 30000 picture on a 14400 pt page",
         [&] { return home.write("workspace/huge-picture.pdf", huge_picture_pdf(14'400, 30'000)); }, "",
         "1 page is a scanned image (page 1); the text on it was not recognized", {}},
        {"a PDF page half a point wide and five million points high",
         [&] { return home.write("workspace/sliver.pdf", picture_page_pdf("0.5", "5000000")); }, "",
         "1 picture on pages too large to draw was left out", {}},
        {"a conversion that overruns its time",
         [&] { return home.write("workspace/stall-me.html", "<p>never converted</p>"); },
         "Conversion timed out: the file may be too large or complex", "", {}},
        {"a conversion that needs more memory than its child may use",
         [&] { return write_docx("greedy.docx", {{"word/document.xml", testing::docx::document(repeated(testing::docx::paragraph(testing::docx::run("words")), 800'000))}}); },
         "Conversion failed: greedy.docx needs more memory than an import may use", "", small_limit},
    };
    conversion_child->stall_marker = "stall-me";
    for (const auto& item : cases) {
        const fs::path source = item.write();
        const std::size_t staged_before = list_import_staging(data_dir()).size();
        conversion_child->address_space_limit = item.memory.value_or(kConversionAddressSpace);
        const auto answer = call("convert_for_import", {{"path", source.string()}});
        conversion_child->address_space_limit = kConversionAddressSpace;
        if (!item.refusal.empty()) {
            if (answer.ok)
                ADD_FAILURE() << item.name << " converted: " << answer.value.dump().substr(0, 300);
            else
                EXPECT_EQ(answer.refusal(), item.refusal) << item.name;
        } else {
            ASSERT_TRUE(answer.ok) << item.name << ": " << answer.refusal().substr(0, 300);
            if (!item.warning.empty()) {
                EXPECT_NE(std::find(answer.value["warnings"].begin(), answer.value["warnings"].end(), item.warning),
                          answer.value["warnings"].end())
                    << item.name << ": " << answer.value["warnings"];
            }
        }
        expect_no_conversion_left(::getpid(), item.name);
        if (!item.refusal.empty()) {
            EXPECT_EQ(list_import_staging(data_dir()).size(), staged_before) << item.name << ": a refused import stages nothing";
        }
        expect_next_import_answered(item.name);
        fs::remove(source);
    }
}

TEST_F(HostileImportTest, PagesThatOnlyLookDeepConvert)
{
    // Unclosed elements the parser closes by itself, and self-closed SVG elements, nest nothing.
    const std::pair<const char*, std::string> pages[] = {
        {"unclosed paragraphs", repeated("<p>x", 20'000)},
        {"unclosed list items", "<ul>" + repeated("<li>x", 20'000) + "</ul>"},
        {"unclosed links", repeated("<a href=\"#\">x", 20'000)},
        {"table cells without end tags", "<table>" + repeated("<tr><td>x<td>y", 10'000) + "</table>"},
        {"closed blocks", repeated("<div>x</div>", 20'000)},
        {"a drawing of self-closed shapes", "<svg>" + repeated("<path d=\"M0 0\"/>", 20'000) + "</svg><p>after</p>"},
        {"a script full of tags", "<script>" + repeated("<div>", 20'000) + "</script><p>after</p>"},
        {"an attribute full of tags", "<p title='" + repeated("<div>", 20'000) + "'>after</p>"},
        {"a comment full of tags", "<!--" + repeated("<div>", 20'000) + "--><p>after</p>"},
        {"links holding closed blocks", repeated("<a href=\"#\"><div>x</div></a>", 20'000)},
        {"headings one after another, unclosed", repeated("<h1>x<h2>y", 10'000)},
        {"closed forms", repeated("<form><div>x</div></form>", 20'000)},
        {"bold text closed across spans", repeated("<b><span>x</b></span>", 20'000)},
        {"elements with a hundred attributes", repeated("<p " + repeated("data-x=\"1\" ", 100) + ">x</p>", 1'000)},
    };
    int index = 0;
    for (const auto& [name, html] : pages) {
        const fs::path source = home.write("workspace/looks-deep-" + std::to_string(++index) + ".html", html);
        const auto answer = call("convert_for_import", {{"path", source.string()}});
        EXPECT_TRUE(answer.ok) << name << ": " << answer.refusal();
    }
}

TEST_F(HostileImportTest, TheChildRunsUnderItsAddressSpaceLimitAndAKillFromOutsideIsTakenForLackOfMemory)
{
    auto [pending, child] = start_stalled_import("stall-me.html");
    const std::string limit = std::to_string(kConversionAddressSpace);
    EXPECT_EQ(address_space_limits(child), limit + " " + limit);

    // What the kernel's out-of-memory killer does to a child that took too much.
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    const auto answer = pending.get();
    EXPECT_EQ(answer.refusal(), "Conversion failed: stall-me.html needs more memory than an import may use");
    expect_no_conversion_left(::getpid(), "after the kill");
    expect_next_import_answered("after the kill");
}

TEST_F(HostileImportTest, TheChildAllocatesWithMimallocWhereTheSystemHasIt)
{
    ASSERT_FALSE(mimalloc_start_variables().empty()) << "no libmimalloc.so.2 beside the C library (scripts/setup installs it)";
    // Left dumpable, so that its map can be read when the tests are not run by root.
    conversion_child->traceable = true;
    auto [pending, child] = start_stalled_import("stall-me.html");
    const std::string mapped = testing::read_text("/proc/" + std::to_string(child) + "/maps");
    EXPECT_NE(mapped.find("/libmimalloc.so.2"), std::string::npos);
    conversion_child->traceable = false;

    ASSERT_EQ(::kill(child, SIGKILL), 0);
    (void)pending.get();
    expect_no_conversion_left(::getpid(), "after the kill");
}

// Where the system has no mimalloc, a child allocates with glibc's allocator, its heaps set aside
// for the PDF's reading threads: started here without the preload, it reads a PDF of 24 pages.
TEST(ConversionChildProgramTest, AChildWithoutMimallocReadsAPdfWithGlibcsAllocator)
{
    testing::TempDir home;
    std::vector<testing::PdfPageSpec> pages(24);
    for (std::size_t page = 0; page < pages.size(); ++page)
        pages[page].texts = testing::pdf_lines({"Page " + std::to_string(page + 1) + " begins here.", "It ends here."});
    const fs::path pdf = home.path() / "pages.pdf";
    testing::write_cairo_pdf(pdf, pages);
    const std::string request = std::string(kMarkdownWork) + '\0' + pdf.string();
    const auto child = testing::run_process({testing::ostrel_binary(), std::string(kConversionChildMode)}, {}, request);
    ASSERT_EQ(child.exit_code, 0) << child.err;
    auto answer = read_child_answer(child.out);
    ASSERT_TRUE(answer) << answer.error().message();
    const auto* result = std::get_if<ConversionResult>(&*answer);
    ASSERT_NE(result, nullptr);
    EXPECT_NE(result->markdown.find("Page 1 begins here."), std::string::npos) << result->markdown;
    EXPECT_NE(result->markdown.find("Page 24 begins here."), std::string::npos) << result->markdown;
}

TEST_F(HostileImportTest, APreviewRunsInAChildToo)
{
    conversion_child->stall_marker = "stall-me";
    const fs::path rtf = home.write("workspace/letter.rtf", "{\\rtf1\\ansi Dear reader.\\par}");
    const json html = ok("convert_to_html_preview", {{"path", rtf.string()}});
    EXPECT_NE(html.get<std::string>().find("Dear reader."), std::string::npos) << html;
    const fs::path stalled = home.write("workspace/stall-me.rtf", "{\\rtf1\\ansi never\\par}");
    EXPECT_EQ(refused("convert_to_html_preview", {{"path", stalled.string()}}),
              "Preview timed out: the file may be too large or complex");
    expect_no_conversion_left(::getpid(), "after the preview's time-out");
}

// The whole program: `invoke` ends after a time-out, and ends on SIGTERM during a conversion, its
// child with it.
TEST(ConversionChildProgramTest, InvokeEndsAfterATimeOutAndOnSigterm)
{
    testing::TempDir home;
    const fs::path source = home.write("stall-me.html", "<p>x</p>");
    const auto timed_out = testing::invoke(home.path().string(), "convert_for_import", {{"path", source.string()}},
                                           {{kConversionStallVariable, "stall-me"}});
    EXPECT_EQ(timed_out.exit_code, 1) << timed_out.err;
    EXPECT_NE(timed_out.err.find("Conversion timed out: the file may be too large or complex"), std::string::npos)
        << timed_out.err;

    testing::BackgroundProcess program(
        {testing::ostrel_binary(), "invoke", "convert_for_import", json{{"path", source.string()}}.dump()},
        {{"OSTREL_DATA_DIR", (home.path() / "data").string()},
         {"OSTREL_CONFIG_DIR", (home.path() / "config").string()},
         {kConversionStallVariable, "stall-me"},
         {kConversionStallLimitVariable, "3600000"}});
    const pid_t child = wait_for_conversion_child(program.pid());
    const int exit_code = program.stop(SIGTERM, std::chrono::seconds(60));
    EXPECT_NE(exit_code, 128 + SIGKILL) << "the program ended on SIGTERM, not on the test's kill";
    EXPECT_FALSE(program.running());
    // Reaped by the program or, once it has gone, by init: the child goes either way.
    while (is_converting(child))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace
} // namespace ostrel::convert
