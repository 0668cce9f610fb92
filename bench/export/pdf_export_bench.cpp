// The PDF export beside its floor and beside a peer.
//
// Workloads, generated once into the cache folder: "text" (about 100 pages of paragraphs with a
// heading now and then), "tables" (20 tables of 40 rows), "table-pages" (those tables 34 times
// over, about 1,250 pages; without the peer), "pictures" (20 PNG pictures of about 5 MB each,
// noise that does not compress).
//
// Ours: export_markdown_to_pdf, the whole pipeline (pictures sent as Base64, fonts, style, the
// renderer's module), run twice in one process: the first export and a second one beside it.
// Floor: Pango and Cairo alone, the same words as plain paragraphs on A4 with the same font file
// (the pictures: decoded by Cairo and painted one to a page). Peer: `pandoc --pdf-engine=weasyprint`.
// Each side runs in a process of its own, so its peak resident memory is its own. Printed per
// workload: wall times, peak memory, ours over the floor (goal: at most 2) and the peer over ours
// (goal: above 1), and the second export over the first.
//
// `bench_pdf_export` runs everything; `bench_pdf_export ours|floor WORKLOAD` one side, printing
// its seconds (for perf).

#include <cairo-pdf.h>
#include <fcntl.h>
#include <pango/pangocairo.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "export/export_fonts.hpp"
#include "export/export_markdown_to_pdf.hpp"
#include "export/pdf_renderer/font_family.hpp"
#include "search/peer_process.hpp"
#include "util/base64.hpp"

namespace ostrel::bench {
namespace {

namespace fs = std::filesystem;

fs::path folder() { return bench_cache_folder("export-pdf"); }

std::string read_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_text(const fs::path& path, const std::string& text)
{
    std::ofstream(path.string() + ".tmp", std::ios::binary) << text;
    fs::rename(path.string() + ".tmp", path);
}

const char* const kWords[] = {"the", "contract", "amount", "delivery", "within", "thirty", "days", "of", "notice",
                              "party", "shall", "payment", "schedule", "agreed", "terms", "review", "annual",
                              "report", "figures", "section", "clause", "invoice", "quarter", "results"};

std::string sentence(std::mt19937& random, int words)
{
    std::string text;
    for (int word = 0; word < words; ++word) {
        if (word > 0)
            text += ' ';
        text += kWords[random() % std::size(kWords)];
    }
    return text;
}

fs::path png_path(int idx) { return folder() / ("picture" + std::to_string(idx) + ".png"); }

void generate()
{
    fs::create_directories(folder());
    if (fs::exists(folder() / ".complete"))
        return;
    std::mt19937 random(7);
    std::string text;
    for (int paragraph = 0; paragraph < 1'100; ++paragraph) {
        if (paragraph % 40 == 0)
            text += "## Section " + std::to_string(paragraph / 40 + 1) + "\n\n";
        text += sentence(random, 30) + " **" + sentence(random, 2) + "** " + sentence(random, 8) + ".\n\n";
    }
    write_text(folder() / "text.md", text);
    std::string tables;
    for (int table = 0; table < 20; ++table) {
        tables += "### Table " + std::to_string(table + 1) + "\n\n| Item | Amount | Due | Note |\n|---|---|---|---|\n";
        for (int row = 0; row < 40; ++row)
            tables += "| " + sentence(random, 2) + " | " + std::to_string(random() % 100'000) + " | " +
                      std::to_string(1 + random() % 28) + ".0" + std::to_string(1 + random() % 9) + " | " +
                      sentence(random, 6) + " |\n";
        tables += "\n";
    }
    write_text(folder() / "tables.md", tables);
    // Noise compresses to nothing: 1,300 x 1,300 RGB is about 5 MB as a PNG.
    for (int idx = 0; idx < 20; ++idx) {
        const std::uint32_t side = 1'300;
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(side) * side * 3);
        for (auto& byte : pixels)
            byte = static_cast<std::uint8_t>(random());
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = side;
        image.height = side;
        image.format = PNG_FORMAT_RGB;
        png_image_write_to_file(&image, png_path(idx).c_str(), 0, pixels.data(), 0, nullptr);
    }
    write_text(folder() / ".complete", "");
}

// "table-pages": the tables this many times over, about 1,255 pages.
constexpr int kTablePagesCopies = 34;

// The workload's Markdown for us (pictures as export-image references) and for the peer (as files).
std::string markdown(const std::string& workload, bool for_peer)
{
    if (workload == "table-pages") {
        std::string text;
        const std::string tables = read_text(folder() / "tables.md");
        for (int copy = 0; copy < kTablePagesCopies; ++copy)
            text += tables;
        return text;
    }
    if (workload != "pictures")
        return read_text(folder() / (workload + ".md"));
    std::string text;
    for (int idx = 0; idx < 20; ++idx)
        text += for_peer ? "![Picture " + std::to_string(idx) + "](" + png_path(idx).string() + ")\n\n"
                         : "![Picture " + std::to_string(idx) + "](export-image:benchpicture" +
                               std::to_string(10000 + idx) + ")\n\n";
    return text;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double export_once(const std::string& workload)
{
    exporting::ExportRequest request;
    request.content = markdown(workload, false);
    request.title = "Benchmark";
    const auto start = std::chrono::steady_clock::now();
    if (workload == "pictures")
        for (int idx = 0; idx < 20; ++idx)
            request.images.push_back({"benchpicture" + std::to_string(10000 + idx), "image/png",
                                      encode_base64(read_text(png_path(idx)))});
    auto bytes = exporting::export_markdown_to_pdf(std::move(request));
    if (!bytes) {
        std::fprintf(stderr, "export failed: %s\n", bytes.error().message().c_str());
        std::exit(1);
    }
    const double seconds = seconds_since(start);
    // Kept for a look beside the peer's file.
    write_text(folder() / ("ours-" + workload + ".pdf"), std::string(bytes->bytes.begin(), bytes->bytes.end()));
    return seconds;
}

// The words of the Markdown as plain paragraphs: markup characters gone, a table row a paragraph.
std::vector<std::string> plain_paragraphs(const std::string& text)
{
    std::vector<std::string> paragraphs;
    std::string current;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.starts_with("|---"))
            continue;
        std::string words;
        for (char c : line)
            if (c != '#' && c != '*' && c != '|')
                words.push_back(c);
        const bool row = line.starts_with("|");
        if (words.find_first_not_of(' ') == std::string::npos || row) {
            if (row)
                current += words;
            if (!current.empty())
                paragraphs.push_back(current);
            current.clear();
            continue;
        }
        current += (current.empty() ? "" : " ") + words;
    }
    if (!current.empty())
        paragraphs.push_back(current);
    return paragraphs;
}

cairo_status_t discard(void* bytes, const unsigned char* data, unsigned int length)
{
    static_cast<std::vector<unsigned char>*>(bytes)->insert(static_cast<std::vector<unsigned char>*>(bytes)->end(),
                                                            data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

double floor_once(const std::string& workload)
{
    const auto start = std::chrono::steady_clock::now();
    const fs::path fonts = folder() / "floor-fonts";
    fs::create_directories(fonts);
    const auto& family = exporting::resolve_export_font(std::nullopt);
    const auto& code = exporting::export_font_family(exporting::ExportFont::LiberationMono);
    for (const auto* faces : {&family, &code})
        for (const auto& face : faces->faces)
            if (!fs::exists(fonts / faces->file_name(face)))
                write_text(fonts / faces->file_name(face), std::string(face.bytes));
    auto fonts_family = pdf::FontFamily::for_files(fonts / family.file_name(family.faces.front()),
                                                   fonts / code.file_name(code.faces.front()));
    std::vector<unsigned char> bytes;
    const double width = 595.276;
    const double height = 841.89;
    const double margin = 20 * 72 / 25.4;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(discard, &bytes, width, height);
    cairo_t* cairo = cairo_create(surface);
    if (workload == "pictures") {
        for (int idx = 0; idx < 20; ++idx) {
            cairo_surface_t* picture = cairo_image_surface_create_from_png(png_path(idx).c_str());
            const double scale = (width - 2 * margin) / cairo_image_surface_get_width(picture);
            cairo_save(cairo);
            cairo_translate(cairo, margin, margin);
            cairo_scale(cairo, scale, scale);
            cairo_set_source_surface(cairo, picture, 0, 0);
            cairo_paint(cairo);
            cairo_restore(cairo);
            cairo_surface_destroy(picture);
            cairo_show_page(cairo);
        }
    } else {
        PangoContext* context = pango_font_map_create_context((*fonts_family)->font_map());
        PangoFontDescription* description = pango_font_description_from_string("Liberation Sans 11");
        double y = margin;
        for (const auto& paragraph : plain_paragraphs(markdown(workload, false))) {
            PangoLayout* layout = pango_layout_new(context);
            pango_layout_set_font_description(layout, description);
            pango_layout_set_width(layout, static_cast<int>((width - 2 * margin) * PANGO_SCALE));
            pango_layout_set_text(layout, paragraph.c_str(), static_cast<int>(paragraph.size()));
            PangoLayoutIter* iter = pango_layout_get_iter(layout);
            do {
                PangoRectangle logical;
                pango_layout_iter_get_line_extents(iter, nullptr, &logical);
                const double line_height = static_cast<double>(logical.height) / PANGO_SCALE;
                if (y + line_height > height - margin) {
                    cairo_show_page(cairo);
                    y = margin;
                }
                cairo_move_to(cairo, margin, y + static_cast<double>(pango_layout_iter_get_baseline(iter) - logical.y) / PANGO_SCALE);
                pango_cairo_show_layout_line(cairo, pango_layout_iter_get_line_readonly(iter));
                y += line_height;
            } while (pango_layout_iter_next_line(iter));
            pango_layout_iter_free(iter);
            g_object_unref(layout);
            y += 7;
        }
        pango_font_description_free(description);
        g_object_unref(context);
    }
    cairo_destroy(cairo);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return seconds_since(start);
}

struct Measured {
    bool ok = false;
    double seconds = 0;       // wall time of the whole process
    double peak_mb = 0;
    std::string output;       // what it printed
};

Measured run_measured(const std::vector<std::string>& argv)
{
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0)
        return {};
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipe_fds[1], STDOUT_FILENO);
        ::close(pipe_fds[0]);
        std::vector<char*> args;
        for (const auto& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipe_fds[1]);
    Measured measured;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0)
        measured.output.append(buffer, static_cast<std::size_t>(got));
    ::close(pipe_fds[0]);
    int status = 0;
    struct rusage usage {};
    while (::wait4(child, &status, 0, &usage) < 0) {
    }
    measured.seconds = seconds_since(start);
    measured.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    measured.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return measured;
}

void run_all(const std::string& self)
{
    generate();
    const bool peer = peer_available("pandoc") && peer_available("weasyprint");
    if (!peer)
        std::printf("pandoc or weasyprint is not installed (scripts/setup bench): the peer is not measured\n");
    std::printf("%-9s %9s %9s %9s %9s %9s %9s %11s %10s %13s\n", "workload", "ours s", "ours MB", "floor s", "floor MB",
                "peer s", "peer MB", "ours/floor", "peer/ours", "second/first");
    for (const std::string workload : {"text", "tables", "table-pages", "pictures"}) {
        // Each side twice, the better time kept.
        Measured ours;
        Measured floor;
        double first = 1e300;
        double second = 1e300;
        double floor_seconds = 1e300;
        for (int run = 0; run < 2; ++run) {
            ours = run_measured({self, "ours", workload});
            floor = run_measured({self, "floor", workload});
            double one = 0;
            double two = 0;
            double floor_one = 0;
            if (!ours.ok || std::sscanf(ours.output.c_str(), "%lf %lf", &one, &two) != 2 || !floor.ok ||
                std::sscanf(floor.output.c_str(), "%lf", &floor_one) != 1) {
                std::fprintf(stderr, "%s: a run failed\n", workload.c_str());
                std::exit(1);
            }
            first = std::min(first, one);
            second = std::min(second, two);
            floor_seconds = std::min(floor_seconds, floor_one);
        }
        Measured theirs;
        // The peer takes minutes over a thousand pages of tables; it is measured on the others.
        if (peer && workload != "table-pages") {
            const fs::path input = folder() / ("peer-" + workload + ".md");
            write_text(input, markdown(workload, true));
            theirs = run_measured({"pandoc", input.string(), "--pdf-engine=weasyprint", "--metadata", "title=Benchmark",
                                   "-o", (folder() / ("peer-" + workload + ".pdf")).string()});
        }
        std::printf("%-9s %9.3f %9.1f %9.3f %9.1f %9.3f %9.1f %11.2f %10.2f %13.2f\n", workload.c_str(), first,
                    ours.peak_mb, floor_seconds, floor.peak_mb, theirs.ok ? theirs.seconds : 0.0, theirs.peak_mb,
                    first / floor_seconds, theirs.ok ? theirs.seconds / first : 0.0, second / first);
    }
}

} // namespace
} // namespace ostrel::bench

int main(int argc, char** argv)
{
    using namespace ostrel::bench;
    // The private temporary folder of the exports: one of the benchmark's own.
    const auto runtime = folder() / "runtime";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    if (argc == 3 && std::string(argv[1]) == "ours") {
        generate();
        const double first = export_once(argv[2]);
        const double second = export_once(argv[2]);
        std::printf("%.6f %.6f\n", first, second);
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "floor") {
        generate();
        std::printf("%.6f\n", floor_once(argv[2]));
        return 0;
    }
    run_all(argv[0]);
    return 0;
}
