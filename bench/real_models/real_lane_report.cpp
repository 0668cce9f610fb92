// The lane's one table: per chat model the turns in which a tool ran, the edits staged right, the
// answers with a tag or a call left as text (must be 0), the recipe outputs valid for their type,
// the seconds and prompt tokens of each turn and the first turn's time until its answer shows; per
// embedding model recall@1, recall@5 and MRR of the program's search beside plain cosine.

#include <cstdio>
#include <string>

#include "real_models/real_lane.hpp"

namespace ostrel::bench {

namespace {

std::string joined(const std::vector<std::string>& items)
{
    std::string text;
    for (const auto& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text.empty() ? "-" : text;
}

} // namespace

void print_report(const std::vector<ChatFigures>& chats, const std::vector<RankingFigures>& rankings)
{
    std::printf("\n== real models: chat with tools about a lease, and the built-in recipes\n");
    std::printf("%-38s %10s %12s %12s %14s %14s\n", "model", "tool ran", "edits right", "left as text", "recipes valid",
                "first answer");
    for (const auto& chat : chats) {
        std::size_t ran = 0, edits = 0, edits_right = 0, left = 0, valid = 0;
        for (const auto& turn : chat.turns) {
            ran += turn.tool_ran ? 1 : 0;
            const bool is_edit = turn.kind == "edit" || turn.kind == "clause";
            edits += is_edit ? 1 : 0;
            edits_right += turn.staged_right ? 1 : 0;
            left += turn.left_as_text.empty() ? 0 : 1;
        }
        for (const auto& recipe : chat.recipes)
            valid += recipe.valid ? 1 : 0;
        std::printf("%-38s %6zu / %zu %8zu / %zu %12zu %10zu / %zu %12.1f s\n", chat.model.c_str(), ran, chat.turns.size(),
                    edits_right, edits, left, valid, chat.recipes.size(), chat.load_seconds);
    }
    std::printf("\n%-38s %-10s %6s %9s %9s %5s %-7s %-26s %s\n", "model", "turn", "s", "prompt", "evaluated", "calls",
                "right", "tools that ran", "forms met / left as text");
    for (const auto& chat : chats)
        for (const auto& turn : chat.turns)
            std::printf("%-38s %-10s %6.1f %9llu %9llu %5zu %-7s %-26s %s / %s\n", chat.model.c_str(), turn.kind.c_str(),
                        turn.seconds, static_cast<unsigned long long>(turn.prompt_tokens),
                        static_cast<unsigned long long>(turn.processed_tokens), turn.requests,
                        turn.answered_right ? "yes" : "no", joined(turn.tools).c_str(), joined(turn.forms).c_str(),
                        joined(turn.left_as_text).c_str());
    std::printf("\n%-38s %-22s %-14s %6s %7s %6s\n", "model", "recipe", "output", "valid", "framed", "s");
    for (const auto& chat : chats)
        for (const auto& recipe : chat.recipes)
            std::printf("%-38s %-22s %-14s %6s %7s %6.1f\n", chat.model.c_str(), recipe.id.c_str(), recipe.output_type.c_str(),
                        recipe.valid ? "yes" : "no", recipe.framed ? "yes" : "no", recipe.seconds);

    std::printf("\n== real models: ranking notes by meaning\n");
    std::printf("%-42s %-13s %9s %9s %9s %6s %12s\n", "model", "ranked by", "recall@1", "recall@5", "MRR", "asked",
                "beyond 0.6");
    for (const auto& ranking : rankings)
        std::printf("%-42s %-13s %9.2f %9.2f %9.3f %6zu %12s\n", ranking.model.c_str(), ranking.ranked_by.c_str(),
                    ranking.recall_at_1, ranking.recall_at_5, ranking.mrr, ranking.questions,
                    ranking.ranked_by == "program" ? std::to_string(ranking.beyond_bound).c_str() : "");
}

} // namespace ostrel::bench
