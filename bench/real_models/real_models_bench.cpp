// bench_real_models [--capture <folder>] [--only chat|ranking] [--model <part of a repository id>]:
// the lane of real models (real_lane.hpp). The models are
// prepared once per machine (prepare-models: downloaded by name, converted, quantised, cached),
// served by the hub fake from disk, installed by the program's `download_hf_model` as a user's
// download is (the header read, the classification, the sidecar, the embedding registration),
// then run one at a time: a chat with tools and the recipes with each chat model, the ranking of
// notes with each embedding model. Prints the table. With --capture the chat models' replies are
// written into <folder> as the fixtures the tests replay (capture-replies).
//
// Fails (exit 1) when a model cannot be prepared or installed, or when an answer left a tag or a
// call as text; the figures themselves are printed, not judged.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "fakes/fake_hub.hpp"
#include "real_models/real_lane.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace ostrel;
using nlohmann::json;

std::vector<bench::PreparedModel> prepare_models()
{
    std::vector<bench::PreparedModel> models;
    FILE* pipe = ::popen((std::string(OSTREL_SOURCE_DIR) + "/bench/real_models/prepare-models").c_str(), "r");
    if (pipe == nullptr)
        return models;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        std::istringstream line(buffer);
        bench::PreparedModel model;
        std::string path;
        if (std::getline(line, model.repo, '\t') && std::getline(line, model.file, '\t') && std::getline(line, path, '\t') &&
            std::getline(line, model.sha256)) {
            model.path = path;
            models.push_back(std::move(model));
        }
    }
    if (::pclose(pipe) != 0)
        models.clear();
    return models;
}

void serve(fakes::FakeHub& hub, const bench::PreparedModel& model)
{
    fakes::HubFile file;
    file.source_path = model.path.string();
    hub.add_file(model.repo, "main", model.file, file);
    const auto size = std::filesystem::file_size(model.path);
    hub.script("/api/models/" + model.repo + "/tree/main",
               {fakes::ScriptedReply::json(200, nlohmann::ordered_json::array({{{"type", "file"},
                                                                                 {"path", model.file},
                                                                                 {"size", size},
                                                                                 {"lfs", {{"oid", model.sha256}, {"size", size}}}}}))});
}

bool is_chat_model(const bench::PreparedModel& model) { return model.file.find("-Q4_K_M") != std::string::npos; }

} // namespace

int main(int argc, char** argv)
{
    std::optional<std::filesystem::path> capture;
    std::string only;
    std::string picked;
    for (int arg_idx = 1; arg_idx + 1 < argc; ++arg_idx) {
        if (std::string(argv[arg_idx]) == "--capture")
            capture = std::filesystem::absolute(argv[arg_idx + 1]);
        if (std::string(argv[arg_idx]) == "--only")
            only = argv[arg_idx + 1];
        if (std::string(argv[arg_idx]) == "--model")
            picked = argv[arg_idx + 1];
    }
    ::setenv("OSTREL_BINARY", OSTREL_TESTING_BINARY, 0);

    auto models = prepare_models();
    std::erase_if(models, [&](const bench::PreparedModel& model) { return model.repo.find(picked) == std::string::npos; });
    if (models.empty()) {
        std::cerr << "real models: the models could not be prepared (bench/real_models/prepare-models)\n";
        return 1;
    }
    std::ifstream scenario_file(std::string(OSTREL_SOURCE_DIR) + "/bench/real_models/scenario.json");
    const json scenario = json::parse(scenario_file);

    testing::TempDir home;
    fakes::FakeHub hub;
    const auto ca = home / "hub-ca.pem";
    hub.write_ca_file(ca.string());
    for (const auto& model : models)
        serve(hub, model);
    const auto workspace = home / "workspace";
    std::filesystem::create_directories(workspace);
    std::filesystem::create_directories(home / "data");
    std::ofstream(home / "data" / "settings.yaml")
        << "workspaces:\n  roots:\n    - path: \"" << std::filesystem::canonical(workspace).string() << "\"\n      indexing: false\n";
    const auto replies = home / "replies.jsonl";
    testing::ServedProgram program(home.path(), {{"OSTREL_TEST_HUB_ORIGIN", hub.origin()},
                                                 {"OSTREL_TEST_HUB_CA_FILE", ca.string()},
                                                 {"OSTREL_TEST_MODEL_REPLIES", replies.string()}});
    if (!program.ready()) {
        std::cerr << "real models: the program did not start\n";
        return 1;
    }
    program.set_answer_wait(std::chrono::seconds(900));

    for (auto& model : models) {
        std::cerr << "real models: installing " << model.repo << " through the download path\n";
        const auto answer = program.call("download_hf_model", {{"repo", model.repo}, {"file", model.file}});
        if (answer.status != 200) {
            std::cerr << "real models: " << model.repo << " was not installed: " << answer.body << "\n";
            return 1;
        }
        model.model_id = json::parse(answer.body)["id"];
    }

    // A context of 32,768 tokens: the requests of a turn fit with room, and the time a request may
    // take grows with the window, which a CPU shared with other work needs.
    (void)program.call("set_setting", {{"key", "local_context_window_mode"}, {"value", "manual"}});
    (void)program.call("set_setting", {{"key", "local_context_window_value"}, {"value", "32768"}});
    (void)program.call("apply_local_context_window", json::object());

    bench::LaneProgram lane{program, std::filesystem::canonical(workspace), replies};
    std::vector<bench::ChatFigures> chats;
    std::vector<bench::RankingFigures> rankings;
    // The embedding models first: a ranking takes minutes, a chat model's turns far longer.
    for (const auto& model : models)
        if (!is_chat_model(model) && only != "chat")
            for (auto& figures : bench::run_ranking_lane(lane, model, scenario, OSTREL_LLAMA_SERVER))
                rankings.push_back(std::move(figures));
    bench::print_report(chats, rankings);
    for (const auto& model : models)
        if (is_chat_model(model) && only != "ranking") {
            chats.push_back(bench::run_chat_lane(lane, model, scenario, capture));
            bench::print_report(chats, rankings);
        }

    for (const auto& chat : chats)
        for (const auto& turn : chat.turns)
            if (!turn.left_as_text.empty())
                return 1;
    return 0;
}
