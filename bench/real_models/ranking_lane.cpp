// The ranking of notes by meaning with one embedding model: each note indexed by the program and
// each question asked of `search_chunks` as the search panel asks it, beside the same model ranked
// by plain cosine (its own llama-server, the texts with the model's prefixes, every note ranked):
// the floor the program's search should reach.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iostream>
#include <thread>

#include <httplib.h>

#include "real_models/real_lane.hpp"
#include "support/child_process.hpp"

namespace ostrel::bench {

namespace {

using nlohmann::json;

constexpr std::size_t kSearchLimit = 10;

// The rank (from 1) of `wanted` in `ranked`, 0 when absent.
std::size_t rank_of(const std::vector<std::string>& ranked, const std::string& wanted)
{
    const auto found = std::find(ranked.begin(), ranked.end(), wanted);
    return found == ranked.end() ? 0 : static_cast<std::size_t>(found - ranked.begin()) + 1;
}

RankingFigures figures_of(std::string model, std::string ranked_by, const std::vector<std::size_t>& ranks)
{
    RankingFigures figures{std::move(model), std::move(ranked_by)};
    figures.questions = ranks.size();
    for (std::size_t rank : ranks) {
        figures.recall_at_1 += rank == 1 ? 1 : 0;
        figures.recall_at_5 += rank >= 1 && rank <= 5 ? 1 : 0;
        figures.mrr += rank >= 1 ? 1.0 / static_cast<double>(rank) : 0;
    }
    const auto count = static_cast<double>(std::max<std::size_t>(ranks.size(), 1));
    figures.recall_at_1 /= count;
    figures.recall_at_5 /= count;
    figures.mrr /= count;
    return figures;
}

std::string note_text(const json& note) { return "# " + note["title"].get<std::string>() + "\n\n" + note["body"].get<std::string>() + "\n"; }

bool is_e5(const PreparedModel& model) { return model.repo.find("e5-") != std::string::npos; }

// The model alone: its own server, every note and question embedded with the model's prefixes,
// each question's notes ranked by cosine.
std::vector<std::size_t> plain_cosine_ranks(const PreparedModel& model, const json& notes,
                                            const std::filesystem::path& llama_server)
{
    const int port = 43000 + static_cast<int>(::getpid() % 1000);
    // Its log goes nowhere: a pipe nobody reads would stop the server once full.
    const std::string command = "exec '" + llama_server.string() + "' -m '" + model.path.string() +
                                "' --embeddings --pooling mean --host 127.0.0.1 --port " + std::to_string(port) +
                                " -c 2048 -np 1 -t 4 -b 2048 -ub 2048 >/dev/null 2>&1";
    testing::BackgroundProcess server({"/bin/sh", "-c", command});
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(120, 0);
    for (int attempt = 0; attempt < 1200; ++attempt) {
        if (auto health = client.Get("/health"); health && health->status == 200)
            break; // 503 while the model loads
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    auto embed = [&](const std::vector<std::string>& texts) {
        std::vector<std::vector<double>> vectors;
        auto answer = client.Post("/v1/embeddings", json{{"input", texts}}.dump(), "application/json");
        if (!answer || answer->status != 200) {
            std::cerr << "real models: the plain embedding server answered " << (answer ? answer->status : 0) << ": "
                      << (answer ? answer->body.substr(0, 300) : std::string()) << "\n";
            return vectors;
        }
        const json body = json::parse(answer->body);
        for (const auto& item : body["data"]) {
            std::vector<double> vector = item["embedding"].get<std::vector<double>>();
            double norm = 0;
            for (double x : vector)
                norm += x * x;
            for (double& x : vector)
                x /= std::sqrt(std::max(norm, 1e-12));
            vectors.push_back(std::move(vector));
        }
        return vectors;
    };
    std::vector<std::string> passages;
    std::vector<std::string> questions;
    for (const auto& note : notes) {
        passages.push_back((is_e5(model) ? "passage: " : "") + note_text(note));
        questions.push_back((is_e5(model) ? "query: " : "") + note["question"].get<std::string>());
    }
    const auto note_vectors = embed(passages);
    const auto question_vectors = embed(questions);
    server.stop(SIGTERM);
    std::vector<std::size_t> ranks;
    for (std::size_t question_idx = 0; question_idx < question_vectors.size() && !note_vectors.empty(); ++question_idx) {
        std::vector<std::pair<double, std::size_t>> scored;
        for (std::size_t note_idx = 0; note_idx < note_vectors.size(); ++note_idx) {
            double dot = 0;
            for (std::size_t dim = 0; dim < note_vectors[note_idx].size(); ++dim)
                dot += note_vectors[note_idx][dim] * question_vectors[question_idx][dim];
            scored.emplace_back(-dot, note_idx);
        }
        std::sort(scored.begin(), scored.end());
        std::size_t rank = 0;
        for (std::size_t place = 0; place < scored.size(); ++place)
            if (scored[place].second == question_idx)
                rank = place + 1;
        ranks.push_back(rank);
    }
    return ranks;
}

json checked_call(testing::ServedProgram& program, const std::string& command, const json& args)
{
    const auto answer = program.call(command, args);
    if (answer.status != 200)
        std::cerr << "real models: " << command << " answered " << answer.status << ": " << answer.body.substr(0, 400) << "\n";
    return answer.status == 200 ? json::parse(answer.body, nullptr, false) : json();
}

} // namespace

std::vector<RankingFigures> run_ranking_lane(LaneProgram& lane, const PreparedModel& model, const json& scenario,
                                             const std::filesystem::path& llama_server)
{
    const auto& notes = scenario["notes"];
    // The model under test becomes the default, and search is switched on by its setting alone:
    // the indexing worker stays stopped, so that nothing embeds with another model meanwhile (the
    // embedding engine runs one model at a time, and two 384-wide models share one vector table).
    (void)checked_call(lane.program, "switch_embedding_model", {{"modelName", model.model_id}});
    (void)checked_call(lane.program, "set_setting", {{"key", "indexing_enabled"}, {"value", "true"}});

    // The notes as a user keeps them, each indexed and embedded by the program.
    const auto folder = lane.workspace / "notes";
    std::filesystem::create_directories(folder);
    std::vector<std::string> ids;
    for (std::size_t note_idx = 0; note_idx < notes.size(); ++note_idx) {
        const auto path = folder / ("note-" + std::to_string(note_idx + 1) + ".md");
        if (!std::filesystem::exists(path))
            std::ofstream(path) << note_text(notes[note_idx]);
        const json entry = checked_call(lane.program, "index_file", {{"filePath", path.string()}, {"mintIfMissing", true}});
        const std::string id = entry.is_object() ? entry.value("id", entry.value("documentId", "")) : "";
        (void)checked_call(lane.program, "index_document", {{"documentId", id}});
        ids.push_back(id);
    }

    std::vector<std::size_t> ranks;
    std::vector<std::size_t> bounded_ranks; // as the fixed bound of 0.6 left them
    std::size_t beyond_bound = 0;
    for (std::size_t note_idx = 0; note_idx < notes.size(); ++note_idx) {
        const json answer = checked_call(lane.program, "search_chunks",
                                         {{"query", notes[note_idx]["question"]}, {"limit", kSearchLimit}});
        std::vector<std::string> ranked;
        bool right_beyond = false;
        for (const auto& hit : answer.is_object() ? answer["results"] : json::array()) {
            const std::string id = hit.value("documentId", "");
            if (std::find(ranked.begin(), ranked.end(), id) == ranked.end()) {
                ranked.push_back(id);
                right_beyond = right_beyond || (id == ids[note_idx] && hit.value("score", 1.0) < 0.4);
            }
        }
        ranks.push_back(rank_of(ranked, ids[note_idx]));
        // Every hit above the right note scores higher, so the bound leaves its rank or drops it.
        bounded_ranks.push_back(right_beyond ? 0 : ranks.back());
        beyond_bound += right_beyond ? 1 : 0;
    }
    auto program_figures = figures_of(model.repo, "program", ranks);
    program_figures.beyond_bound = beyond_bound;
    return {program_figures, figures_of(model.repo, "the 0.6 bound", bounded_ranks),
            figures_of(model.repo, "plain cosine", plain_cosine_ranks(model, notes, llama_server))};
}

} // namespace ostrel::bench
