// The workspace text search beside ripgrep over one generated tree.
//
// The tree (generated once into the cache folder, OSTREL_BENCH_SEARCH_FILES files, 20,000 by
// default, about 300 MB): notes of 2 to 30 KB in folders up to 25 levels deep, 30% of the files
// with other extensions (.json, .mdx, .html), hidden folders (.git, .cache) full of notes, an
// "intl" part in German, Greek and Chinese, and three notes of about 9.9 MiB. No front matter, so
// both programs search the same lines.
//
// First the two must agree: the lines of an ASCII query found by our search equal those ripgrep
// reports with options that search the same files (fixed string, case-insensitive, no ignore
// files, hidden entries skipped, the three extensions in any case, files up to 10 MiB, depth 21).
// Then, best of 5 with the tree in the page cache:
// - no hits: a query found nowhere, so the whole tree is walked and read;
// - early stop: a common word, our search stopping at 30 hits, ripgrep at its first (-q);
// - rare and common: a word on one line in 400, and one on most lines, every hit;
// - accented: "ärger" over the whole tree, every hit;
// - Greek: a Greek word with hits, and one found nowhere (every Greek note lower-cased).
// Printed: seconds, MB/s over the searchable bytes, our time over ripgrep's (default threads and
// -j1), and the processor time of both (all threads, user and system) with its ratio, which
// varies far less than the wall time when the machine is busy; then the same search as the page
// makes it, through the bridge with its answer as JSON text, and its time over ripgrep's, and
// where ripgrep only counted, over ripgrep printing the same lines ("rg -n s"; the same as "rg s"
// elsewhere).
//
// Then the answer the page receives for a common word without a limit ("payment", every hit), as
// JSON text: built through the hits' tree, written in pieces by the search, and fetched through
// the bridge as the page fetches it (the body read and dropped as it arrives): its time and the
// peak resident memory of a process that builds it once, beside ripgrep printing the same lines
// (-n, with file names) into a pipe that is read and dropped. "same" says the answer has the bytes
// of the first way's.
//
// `bench_search answer` prints only that table.
//
// `bench_search ours SCENARIO [RUNS]` (SCENARIO "none", "early" or "intl") runs only our search of
// that scenario, RUNS times (20 by default), and prints each time: for perf stat and perf record.
// `bench_search text ...` does the same with the answer as JSON text, `bench_search bridge ...`
// through the bridge.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "search/bridge_fetch.hpp"
#include "search/peer_process.hpp"
#include "search/workspace_text_search.hpp"

namespace ostrel::bench {
namespace {

namespace fs = std::filesystem;

const char* const kWords[] = {"contract", "payment", "party", "clause", "term", "notice", "delivery", "invoice",
                              "liability", "warranty", "shall", "within", "days", "written", "consent", "agreement",
                              "the", "of", "and", "to", "in", "any", "such", "by", "this", "other"};
const char* const kIntlLines[] = {
    "Der \xC3\x84rger im B\xC3\xBCro war gro\xC3\x9F, die Stra\xC3\x9F" "e nass.",
    "\xCE\x97 \xCF\x83\xCF\x8D\xCE\xBC\xCE\xB2\xCE\xB1\xCF\x83\xCE\xB7 \xCE\xB9\xCF\x83\xCF\x87\xCF\x8D\xCE\xB5\xCE\xB9 "
    "\xCE\xB1\xCF\x80\xCF\x8C \xCF\x83\xCE\xAE\xCE\xBC\xCE\xB5\xCF\x81\xCE\xB1.",
    "\xE6\x9C\xAC\xE5\x90\x88\xE5\x90\x8C\xE8\x87\xAA\xE7\xAD\xBE\xE7\xBD\xB2\xE4\xB9\x8B\xE6\x97\xA5\xE8\xB5\xB7"
    "\xE7\x94\x9F\xE6\x95\x88\xE3\x80\x82",
    "Die Vertragsparteien vereinbaren folgendes \xC3\xBC" "ber die Lieferung.",
};

std::string ascii_line(std::mt19937& random)
{
    std::string line;
    while (line.size() < 60) {
        if (!line.empty())
            line += ' ';
        line += kWords[random() % std::size(kWords)];
    }
    // One line in 400 carries the agreement check's word.
    if (random() % 400 == 0)
        line += " Quarterly";
    return line;
}

std::string note_text(std::mt19937& random, std::size_t bytes, bool intl)
{
    std::string text;
    text.reserve(bytes + 100);
    while (text.size() < bytes) {
        text += intl && random() % 3 == 0 ? kIntlLines[random() % std::size(kIntlLines)] : ascii_line(random);
        text += '\n';
    }
    return text;
}

fs::path generated_tree(std::size_t files)
{
    const fs::path tree = bench_cache_folder("search") / ("tree-" + std::to_string(files));
    if (fs::exists(tree / ".complete"))
        return tree;
    fs::remove_all(tree);
    std::mt19937 random(42);
    for (std::size_t file_idx = 0; file_idx < files; ++file_idx) {
        fs::path folder = tree / ("f" + std::to_string(file_idx % 97));
        const std::size_t depth = file_idx % 50 == 0 ? 25 : file_idx % 7;
        for (std::size_t level = 0; level < depth; ++level)
            folder /= "d" + std::to_string(level);
        if (file_idx % 23 == 0)
            folder /= file_idx % 2 ? ".git" : ".cache";
        const bool intl = file_idx % 5 == 0;
        if (intl)
            folder = tree / "intl" / ("i" + std::to_string(file_idx % 13));
        const char* extension = file_idx % 10 < 7 ? (file_idx % 10 == 0 ? ".MD" : file_idx % 10 == 1 ? ".txt" : ".md")
                                                  : (file_idx % 10 == 7 ? ".json" : file_idx % 10 == 8 ? ".mdx" : ".html");
        fs::create_directories(folder);
        const std::size_t bytes = 2000 + random() % 28000;
        std::ofstream(folder / ("note-" + std::to_string(file_idx) + extension), std::ios::binary)
            << note_text(random, bytes, intl);
    }
    for (int big = 0; big < 3; ++big) {
        fs::create_directories(tree / "big");
        std::ofstream(tree / "big" / ("large-" + std::to_string(big) + ".md"), std::ios::binary)
            << note_text(random, 10380000, false);
    }
    std::ofstream(tree / ".complete") << "done\n";
    return tree;
}

std::uint64_t searchable_bytes(const fs::path& tree)
{
    std::uint64_t total = 0;
    for (auto it = fs::recursive_directory_iterator(tree); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (name.front() == '.') {
            if (it->is_directory())
                it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && search::is_searchable_file(it->path()) &&
            it->file_size() <= search::kMaxSearchFileBytes)
            total += it->file_size();
    }
    return total;
}

std::vector<std::string> rg_args(const std::string& query, const fs::path& tree, std::vector<std::string> extra)
{
    std::vector<std::string> args = {"rg", "-F", "-i", "--no-ignore", "--iglob", "*.md", "--iglob", "*.markdown",
                                     "--iglob", "*.txt", "--max-filesize", "10M", "--max-depth", "21"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("-e");
    args.push_back(query);
    args.push_back(tree.string());
    return args;
}

bool check_agreement(const fs::path& tree)
{
    const std::string query = "quarterly";
    auto ours = search::search_workspace_text({tree}, query, UINT64_MAX);
    auto theirs = run_peer(rg_args(query, tree, {"-n", "--no-heading", "--with-filename"}), true);
    if (!ours || !theirs) {
        std::printf("agreement: could not run both searches\n");
        return false;
    }
    std::set<std::string> our_lines, their_lines;
    for (const auto& hit : *ours)
        our_lines.insert(hit.file_path + ":" + std::to_string(hit.line_number));
    std::size_t start = 0;
    while (start < theirs->size()) {
        std::size_t end = theirs->find('\n', start);
        if (end == std::string::npos)
            end = theirs->size();
        const std::string line = theirs->substr(start, end - start);
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second != std::string::npos)
            their_lines.insert(line.substr(0, second));
        start = end + 1;
    }
    std::printf("agreement on \"%s\": ours %zu lines, ripgrep %zu lines: %s\n", query.c_str(), our_lines.size(),
                their_lines.size(), our_lines == their_lines ? "same" : "DIFFERENT");
    return our_lines == their_lines;
}

// Ripgrep printing every hit's line with its file and number.
const std::vector<std::string> kRgLines = {"-n", "--no-heading", "--with-filename"};

struct Scenario {
    const char* name;
    const char* short_name;
    std::string query;
    std::uint64_t limit;
    std::vector<std::string> rg_extra;
};

const Scenario kScenarios[] = {
    {"no hits", "none", "zzqxv", 20, {"-q"}},
    {"early stop", "early", "payment", 30, {"-q"}},
    {"rare", "rare", "quarterly", UINT64_MAX, {"-c"}},
    {"common", "common", "payment", UINT64_MAX, {"-c"}},
    {"accented", "intl", "\xC3\xA4rger", UINT64_MAX, {"-c"}},
    // "σήμερα" is in the Greek lines; "λόγος" in none.
    {"Greek", "greek", "\xCF\x83\xCE\xAE\xCE\xBC\xCE\xB5\xCF\x81\xCE\xB1", UINT64_MAX, {"-c"}},
    {"Greek, none", "greek-none", "\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82", UINT64_MAX, {"-q"}},
};

// The answer as the command built it first: the hits, their JSON tree, its text.
std::string answer_through_tree(const fs::path& tree, const std::string& query)
{
    auto hits = search::search_workspace_text({tree}, query, UINT64_MAX);
    return hits ? search::to_json(std::move(*hits)).dump() : std::string();
}

// The answer as the command builds it now: JSON text written in pieces as the hits are found.
std::vector<std::string> answer_as_text(const fs::path& tree, const std::string& query,
                                        std::uint64_t limit = UINT64_MAX)
{
    auto answer = search::search_workspace_json({tree}, query, limit);
    return answer ? std::move(*answer) : std::vector<std::string>();
}

// An answer's length, and its hash when it was asked for (hashing hundreds of MB takes longer
// than some of the ways take to build them, so the timed runs leave it out).
struct Answered {
    std::size_t bytes = 0;
    std::uint64_t hash = kTextHashStart;
};

Answered answered_through_tree(const fs::path& tree, const std::string& query, bool hash)
{
    const std::string text = answer_through_tree(tree, query);
    return {text.size(), hash ? text_hash(text) : 0};
}

Answered answered_as_text(const fs::path& tree, const std::string& query, bool hash)
{
    Answered answered;
    for (const std::string& piece : answer_as_text(tree, query)) {
        answered.bytes += piece.size();
        if (hash)
            answered.hash = text_hash(piece, answered.hash);
    }
    return answered;
}

// A bridge that searches `tree`, started at the first call.
BridgeFetch* bridge_for(const fs::path& tree)
{
    static std::unique_ptr<BridgeFetch> bridge = BridgeFetch::start(tree);
    return bridge.get();
}

// The page's way: the same search through the bridge, on a server started once; the body is read
// and dropped as it arrives.
Answered answered_through_bridge(const fs::path& tree, const std::string& query, bool hash)
{
    BridgeFetch* bridge = bridge_for(tree);
    if (!bridge)
        return {};
    const Fetched fetched = bridge->fetch(query, UINT64_MAX, hash);
    return fetched.ok ? Answered{fetched.body_bytes, fetched.hash} : Answered{};
}

struct AnswerWay {
    const char* name;
    Answered (*build)(const fs::path& tree, const std::string& query, bool hash);
};

const AnswerWay kAnswerWays[] = {
    {"tree", answered_through_tree},
    {"text", answered_as_text},
    {"bridge", answered_through_bridge},
};

void compare_answers(const fs::path& tree)
{
    const std::string query = "payment";
    const int runs = 5;
    std::printf("\nanswer for \"%s\", no limit\n%-12s %8s %8s %8s %6s %8s %8s  %s\n", query.c_str(), "way",
                "answer MB", "ours s", "rg s", "ratio", "ours MB", "rg MB", "bytes");
    const auto rg = rg_args(query, tree, {"-n", "--no-heading", "--with-filename"});
    const double rg_seconds = best_seconds(runs, [&] { (void)run_peer(rg, true); });
    const double rg_peak = peer_peak_megabytes(rg);
    const double idle_peak = peer_peak_megabytes({"/proc/self/exe", "answer-once", "none"});
    // Over a tree of GBs the first way's answer would need several times its size in memory:
    // OSTREL_BENCH_SEARCH_NO_TREE=1 leaves it out (the others are then checked against "text").
    const bool without_tree = env_size("OSTREL_BENCH_SEARCH_NO_TREE", 0) != 0;
    std::uint64_t first_hash = 0;
    for (const AnswerWay& way : kAnswerWays) {
        if (without_tree && way.build == answered_through_tree)
            continue;
        Answered answered;
        const double seconds = best_seconds(runs, [&] { answered = way.build(tree, query, false); });
        const std::uint64_t hash = way.build(tree, query, true).hash;
        if (first_hash == 0)
            first_hash = hash;
        // A fresh process of this program builds the answer once: a forked child would count the
        // pages this one kept from the runs above.
        const double peak = peer_peak_megabytes({"/proc/self/exe", "answer-once", way.name});
        std::printf("%-12s %8.1f %8.3f %8.3f %6.2f %8.1f %8.1f  %s\n", way.name,
                    static_cast<double>(answered.bytes) / 1e6, seconds, rg_seconds, seconds / rg_seconds, peak,
                    rg_peak, hash == first_hash && answered.bytes > 0 ? "same" : "DIFFERENT");
    }
    std::printf("(this program, starting and building no answer, peaks at %.1f MB)\n", idle_peak);
}

// `way` "ours" (the hits as records), "text" (the JSON text in pieces) or "bridge" (the JSON text
// through the bridge).
int run_ours_only(const std::string& way, const std::string& short_name, int runs)
{
    const fs::path tree = generated_tree(env_size("OSTREL_BENCH_SEARCH_FILES", 20000));
    for (const Scenario& scenario : kScenarios) {
        if (short_name != scenario.short_name)
            continue;
        for (int run = 0; run < runs; ++run) {
            std::size_t found = 0;
            const double took = best_seconds(1, [&] {
                if (way == "bridge") {
                    BridgeFetch* bridge = bridge_for(tree);
                    found = bridge ? bridge->fetch(scenario.query, scenario.limit, false).body_bytes : 0;
                } else if (way == "text") {
                    found = 0;
                    for (const std::string& piece : answer_as_text(tree, scenario.query, scenario.limit))
                        found += piece.size();
                } else {
                    auto hits = search::search_workspace_text({tree}, scenario.query, scenario.limit);
                    found = hits ? hits->size() : 0;
                }
            });
            std::printf("%s: %.3f s, %zu %s\n", scenario.name, took, found, way == "ours" ? "hits" : "bytes");
        }
        return 0;
    }
    std::printf("no scenario \"%s\" (none, early, rare, common, intl, greek, greek-none)\n", short_name.c_str());
    return 2;
}

} // namespace
} // namespace ostrel::bench

int main(int argc, char** argv)
{
    using namespace ostrel::bench;
    if (argc >= 2 && std::string(argv[1]) == "answer") {
        compare_answers(generated_tree(env_size("OSTREL_BENCH_SEARCH_FILES", 20000)));
        return 0;
    }
    if (argc >= 3 && std::string(argv[1]) == "peak-of")
        return print_peak_megabytes(std::vector<std::string>(argv + 2, argv + argc));
    if (argc >= 3 && std::string(argv[1]) == "answer-once") {
        const fs::path tree = generated_tree(env_size("OSTREL_BENCH_SEARCH_FILES", 20000));
        for (const AnswerWay& way : kAnswerWays)
            if (way.name == std::string(argv[2]))
                (void)way.build(tree, "payment", false);
        return 0;
    }
    if (argc >= 3 && (std::string(argv[1]) == "ours" || std::string(argv[1]) == "text" ||
                      std::string(argv[1]) == "bridge"))
        return run_ours_only(argv[1], argv[2], argc >= 4 ? std::atoi(argv[3]) : 20);
    if (!peer_available("rg")) {
        std::printf("ripgrep is not installed (scripts/setup installs it): nothing measured\n");
        return 0;
    }
    const fs::path tree = generated_tree(env_size("OSTREL_BENCH_SEARCH_FILES", 20000));
    const double megabytes = static_cast<double>(searchable_bytes(tree)) / 1e6;
    std::printf("tree %s: %.0f MB searchable\n", tree.c_str(), megabytes);
    const bool agreed = check_agreement(tree);

    std::printf("%-12s %8s %9s %8s %8s %6s %6s %8s %8s %6s %8s %7s %8s %7s\n", "scenario", "ours s", "ours MB/s", "rg s",
                "rg -j1 s", "ratio", "ratio1", "ours cpu", "rg cpu", "cpu r", "bridge s", "ratio b", "rg -n s",
                "ratio n");
    BridgeFetch* bridge = bridge_for(tree);
    for (const Scenario& scenario : kScenarios) {
        const int runs = 5;
        const Timing ours = best_timing(runs, false, [&] {
            (void)ostrel::search::search_workspace_text({tree}, scenario.query, scenario.limit);
        });
        // As the page searches: through the bridge, the answer as JSON text.
        bool bridge_ok = bridge != nullptr;
        const double through_bridge = best_seconds(runs, [&] {
            bridge_ok = bridge_ok && bridge->fetch(scenario.query, scenario.limit, false).ok;
        });
        const Timing rg =
            best_timing(runs, true, [&] { (void)run_peer(rg_args(scenario.query, tree, scenario.rg_extra), false); });
        auto single = scenario.rg_extra;
        single.push_back("-j1");
        const double rg1 = best_seconds(runs, [&] { (void)run_peer(rg_args(scenario.query, tree, single), false); });
        // The page receives every hit's line: beside it, ripgrep printing them (into a pipe that is
        // read; into /dev/null it would stop at the first hit) where it only counted them above.
        const bool counted = scenario.rg_extra == std::vector<std::string>{"-c"};
        const double rg_lines =
            counted ? best_seconds(runs, [&] { (void)run_peer(rg_args(scenario.query, tree, kRgLines), true); })
                    : rg.wall;
        std::printf("%-12s %8.3f %9.0f %8.3f %8.3f %6.2f %6.2f %8.3f %8.3f %6.2f %8.3f %7.2f %8.3f %7.2f%s\n",
                    scenario.name, ours.wall, megabytes / ours.wall, rg.wall, rg1, ours.wall / rg.wall,
                    ours.wall / rg1, ours.cpu, rg.cpu, ours.cpu / rg.cpu, through_bridge, through_bridge / rg.wall,
                    rg_lines, through_bridge / rg_lines, bridge_ok ? "" : " (bridge FAILED)");
    }
    compare_answers(tree);
    return agreed ? 0 : 1;
}
