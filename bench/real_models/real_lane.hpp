#pragma once

// The real-model lane: real models from the model hub (converted to GGUF once per machine by
// prepare-models), installed through the program's own download path from the hub fake, and run
// through the whole program (`ostrel-testing serve`) as the page calls it. Each part of the lane
// measures one thing a user sees; the figures go into one table (real_lane_report.cpp).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/served_program.hpp"

namespace ostrel::bench {

struct PreparedModel {
    std::string repo;
    std::string file;
    std::filesystem::path path;
    std::string sha256;
    std::string model_id; // as installed
};

// One chat turn about the lease.
struct TurnFigures {
    std::string kind;         // "question", "edit", "clause", "quotation"
    bool tool_ran = false;    // a tool of the turn ran without an error
    bool staged_right = false; // an edit turn staged a change with the expected text
    bool answered_right = false; // the answer or the staged change holds the expected text
    std::vector<std::string> left_as_text; // tags, think tags or calls left in the answer
    double seconds = 0;
    std::uint64_t prompt_tokens = 0;    // the first request's prompt
    std::uint64_t processed_tokens = 0; // what the server evaluated over the turn's requests
    std::size_t requests = 0;
    std::vector<std::string> tools;     // the tools that ran, in order
    std::vector<std::string> forms;     // the forms of call and tag met in the replies
};

struct RecipeFigures {
    std::string id;
    std::string output_type;
    bool valid = false;
    bool framed = false; // a text answer between the prompt's own delimiter lines
    double seconds = 0;
};

struct ChatFigures {
    std::string model;
    double load_seconds = 0; // the first turn's time until its answer shows, the load included
    std::vector<TurnFigures> turns;
    std::vector<RecipeFigures> recipes;
};

struct RankingFigures {
    std::string model;
    std::string ranked_by; // "program", "the 0.6 bound" (the same search cut as before) or "plain cosine"
    double recall_at_1 = 0;
    double recall_at_5 = 0;
    double mrr = 0;
    std::size_t questions = 0;
    std::size_t beyond_bound = 0; // right notes farther than 0.6 from their question
};

// A program under test with its workspace and the file of the replies it records.
struct LaneProgram {
    testing::ServedProgram& program;
    std::filesystem::path workspace;
    std::filesystem::path replies;
};

// The replies recorded since `offset` (a line count), which it moves on.
std::vector<nlohmann::json> replies_since(const std::filesystem::path& file, std::size_t& offset);

ChatFigures run_chat_lane(LaneProgram& lane, const PreparedModel& model, const nlohmann::json& scenario,
                          const std::optional<std::filesystem::path>& capture);

std::vector<RankingFigures> run_ranking_lane(LaneProgram& lane, const PreparedModel& model, const nlohmann::json& scenario,
                                             const std::filesystem::path& llama_server);

void print_report(const std::vector<ChatFigures>& chats, const std::vector<RankingFigures>& rankings);

} // namespace ostrel::bench
