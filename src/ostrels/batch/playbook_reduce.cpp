/*
 * Folds the records of all map calls into one JSON report with an entry per plan position, and
 * separately turns the same records into one result per section. The report takes two passes: the
 * first sorts each record's findings into per-position accumulators, the second walks the plan and
 * writes the entries in plan order. Record order therefore affects only the order of evidence and
 * which wording of a repeated quote survives. reduce_playbook checks coverage itself, while
 * playbook_section_results takes each record's status as given, so callers that want both to agree
 * must store the status after check_group_coverage.
 */
#include "ostrels/batch/playbook_reduce.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <unordered_map>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "ostrels/batch/json_answer.hpp"
#include "util/white_space.hpp"

namespace ostrel::batch {
namespace {

// The numbers rank severity: reduce_playbook compares them with > to keep the worst verdict for a
// repeated quote.
enum class EvidenceVerdict : std::uint8_t { Aligned = 0, Fallback = 1, Deviation = 2 };

const char* verdict_name(EvidenceVerdict verdict)
{
    switch (verdict) {
    case EvidenceVerdict::Aligned: return "aligned";
    case EvidenceVerdict::Fallback: return "fallback";
    case EvidenceVerdict::Deviation: return "deviation";
    }
    return "deviation";
}

// The verdict table, compared exactly; none for "not_in_section" and anything unknown.
std::optional<EvidenceVerdict> evidence_verdict(const std::string& verdict)
{
    if (verdict == "meets_preferred" || verdict == "aligned")
        return EvidenceVerdict::Aligned;
    if (verdict == "meets_acceptable" || verdict == "fallback")
        return EvidenceVerdict::Fallback;
    if (verdict == "meets_neither" || verdict == "deviation")
        return EvidenceVerdict::Deviation;
    return std::nullopt;
}

// Full Unicode lower case, white-space runs as one space, no space at either end.
std::string normalise_quote(std::string_view quote)
{
    std::string lowered;
    icu::UnicodeString::fromUTF8(icu::StringPiece(quote.data(), static_cast<std::int32_t>(quote.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(lowered);
    std::string normalised;
    std::size_t pos = 0;
    while (pos < lowered.size()) {
        if (std::size_t space = white_space_length_at(lowered, pos)) {
            pos += space;
            continue;
        }
        std::size_t end = pos;
        while (end < lowered.size() && white_space_length_at(lowered, end) == 0)
            ++end;
        // The space goes in front of every word but the first, so none is left at the end: "
        // The\n Term " becomes "the term".
        if (!normalised.empty())
            normalised += ' ';
        normalised.append(lowered, pos, end - pos);
        pos = end;
    }
    return normalised;
}

// The quote stays as first written, while verdict and reason are replaced together when a worse
// verdict arrives for it.
struct Evidence {
    std::string quote;
    std::string reason;
    EvidenceVerdict verdict = EvidenceVerdict::Aligned;
};

// The evidence of one position, with its normalised quotes looked up by hash, so that many
// findings for one position stay linear.
struct PositionAccumulator {
    std::vector<Evidence> evidence;
    // Maps a normalised quote to its index in evidence. An index stays valid when the vector
    // grows; a pointer or reference would not.
    std::unordered_map<std::string, std::size_t> by_quote;
    // Set when a call that had this position in its group failed or left it unanswered.
    bool incomplete = false;
};

nlohmann::json optional_text(const std::optional<std::string>& text)
{
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

bool in_group(const playbook::PositionGroup& group, std::uint64_t position_idx)
{
    return std::find(group.begin(), group.end(), position_idx) != group.end();
}

} // namespace

Result<PlaybookMergeResult> reduce_playbook(const playbook::RunPlan& plan, const std::string& document_hash,
                                            const std::vector<PlaybookCallRecord>& records)
{
    // all_of is true for an empty list, hence the extra test below: a run without records is no
    // error and gives a report with complete true and no evidence.
    const bool all_failed = std::all_of(records.begin(), records.end(),
                                        [](const auto& record) { return record.status == FindingsStatus::Failed; });
    if (!records.empty() && all_failed)
        return fail("Every section failed to produce a usable result, so there is nothing to merge.");

    std::vector<PositionAccumulator> positions(plan.positions.size());
    // Several calls can fail in one section; the set lists it once and in ascending order.
    std::set<std::uint32_t> failed_sections;
    std::uint64_t dropped = 0;
    bool complete = true;
    for (const auto& record : records) {
        // A record stored as Complete is lowered to Partial here if its findings miss a position
        // of its group, and is then handled like a broken answer.
        const FindingsStatus status = check_group_coverage(plan, record.group, record.status, record.findings);
        if (status != FindingsStatus::Complete) {
            complete = false;
            failed_sections.insert(record.section);
        }
        // Nothing of a failed call is known, so every position it was asked about becomes
        // incomplete.
        if (status == FindingsStatus::Failed) {
            for (std::uint64_t position_idx : record.group)
                if (position_idx < positions.size())
                    positions[position_idx].incomplete = true;
            continue;
        }
        if (status == FindingsStatus::Partial) {
            // Only the gaps are marked: with group 0, 1, 2 and answers for 0 and 2, position 1
            // alone becomes incomplete.
            std::vector<bool> answered(positions.size(), false);
            for (const auto& finding : record.findings)
                if (auto position_idx = answered_position(plan, finding))
                    answered[*position_idx] = true;
            for (std::uint64_t position_idx : record.group)
                if (position_idx < positions.size() && !answered[position_idx])
                    positions[position_idx].incomplete = true;
        }
        for (const auto& finding : record.findings) {
            // Such a finding has already counted as an answer for coverage; it adds no evidence
            // and is not counted as dropped.
            if (finding.verdict == "not_in_section")
                continue;
            const auto verdict = evidence_verdict(finding.verdict);
            const auto position_idx = answered_position(plan, finding);
            // Dropped are unknown verdicts, blank quotes, short ids that are not in the plan, and
            // positions that this call was not asked about.
            if (!verdict || !position_idx || !in_group(record.group, *position_idx)) {
                ++dropped;
                continue;
            }
            // A position with no acceptable alternatives has nothing to fall back to, so a
            // fallback verdict on it is ranked as a deviation. This must come before the duplicate
            // check, which compares ranks.
            EvidenceVerdict ranked = *verdict;
            if (ranked == EvidenceVerdict::Fallback && plan.positions[*position_idx].acceptable_count == 0)
                ranked = EvidenceVerdict::Deviation;
            PositionAccumulator& accumulator = positions[*position_idx];
            // The size passed in is the index the new evidence will get, so an insertion must be
            // followed at once by the push_back. For "The Term" as aligned and then "the  term" as
            // deviation, one entry remains: the first quote with the second verdict and reason. An
            // equal or milder repeat changes nothing.
            auto [found, inserted] = accumulator.by_quote.try_emplace(normalise_quote(finding.quote),
                                                                      accumulator.evidence.size());
            if (inserted) {
                accumulator.evidence.push_back({finding.quote, finding.reason, ranked});
            } else if (ranked > accumulator.evidence[found->second].verdict) {
                accumulator.evidence[found->second].verdict = ranked;
                accumulator.evidence[found->second].reason = finding.reason;
            }
        }
    }

    nlohmann::json position_list = nlohmann::json::array();
    for (std::size_t position_idx = 0; position_idx < plan.positions.size(); ++position_idx) {
        const playbook::PlannedPosition& planned = plan.positions[position_idx];
        const PositionAccumulator& accumulator = positions[position_idx];
        nlohmann::json evidence = nlohmann::json::array();
        for (const auto& entry : accumulator.evidence)
            evidence.push_back({{"quote", entry.quote}, {"reason", entry.reason}, {"verdict", verdict_name(entry.verdict)}});
        // The order of the tests matters. Found evidence outweighs a gap, and a gap outweighs
        // absence: a position is called "missing" or "not_present" only when every call that was
        // asked about it answered.
        const char* outcome = !accumulator.evidence.empty() ? "evidence"
                              : accumulator.incomplete      ? "incomplete"
                              : planned.required            ? "missing"
                                                            : "not_present";
        // Coverage is "partial" only beside evidence. An incomplete position without evidence has
        // coverage "full", so the outcome must be read along with it.
        const bool partial = !accumulator.evidence.empty() && accumulator.incomplete;
        nlohmann::json entry = {{"coverage", partial ? "partial" : "full"},
                                {"evidence", std::move(evidence)},
                                {"id", planned.id},
                                {"outcome", outcome},
                                {"priority", std::string(playbook::priority_name(planned.priority))},
                                {"required", planned.required}};
        // Summaries are paired with positions by index; a position past the end of the summary
        // list gets empty texts, an empty list and null.
        const playbook::PositionSummary* summary =
            position_idx < plan.summary.positions.size() ? &plan.summary.positions[position_idx] : nullptr;
        entry["acceptable"] = summary ? nlohmann::json(summary->acceptable) : nlohmann::json::array();
        entry["preferred"] = summary ? summary->preferred : std::string();
        entry["title"] = summary ? summary->title : std::string();
        entry["unacceptable"] = summary ? optional_text(summary->unacceptable) : nlohmann::json(nullptr);
        position_list.push_back(std::move(entry));
    }

    nlohmann::json result = {
        {"complete", complete},
        {"document_hash", document_hash},
        {"dropped", dropped},
        {"playbook",
         {{"file_name", plan.file_name},
          {"hash", plan.hash},
          {"header",
           {{"agreement_type", optional_text(plan.agreement_type)},
            {"governing_law", optional_text(plan.governing_law)},
            {"our_side", optional_text(plan.our_side)}}},
          {"name", plan.name},
          {"path", plan.path}}},
        {"positions", std::move(position_list)}};
    // Quotes come from model text, and compact_sorted_json replaces invalid UTF-8 where a plain
    // dump would throw.
    return PlaybookMergeResult{compact_sorted_json(result),
                               std::vector<std::uint32_t>(failed_sections.begin(), failed_sections.end())};
}

std::vector<SectionResult> playbook_section_results(const std::vector<BatchSection>& sections,
                                                    const std::vector<PlaybookCallRecord>& records,
                                                    const playbook::RunPlan& plan)
{
    // The pointers refer into records, which stays untouched for the whole call. A record naming a
    // section beyond the list is ignored.
    std::vector<std::vector<const PlaybookCallRecord*>> by_section(sections.size());
    for (const auto& record : records)
        if (record.section < by_section.size())
            by_section[record.section].push_back(&record);

    std::vector<SectionResult> results;
    results.reserve(sections.size());
    for (std::size_t section_idx = 0; section_idx < sections.size(); ++section_idx) {
        const BatchSection& section = sections[section_idx];
        const auto& own = by_section[section_idx];
        // A section without records starts as not complete, so it is reported as failed and not as
        // an empty success.
        bool all_complete = !own.empty();
        std::vector<PlaybookFinding> kept;
        for (const PlaybookCallRecord* record : own) {
            all_complete = all_complete && record->status == FindingsStatus::Complete;
            // A finding for a position outside the call's group was never judged by the run;
            // keeping it would let a retry (whose kept records cover every position) count it.
            for (const auto& finding : record->findings) {
                // Only the short id is compared, so a finding with a blank quote or unknown
                // verdict is kept here although reduce_playbook would drop it. The break keeps a
                // finding from being added twice.
                for (std::uint64_t position_idx : record->group) {
                    if (position_idx < plan.positions.size() && plan.positions[position_idx].short_id == finding.position) {
                        kept.push_back(finding);
                        break;
                    }
                }
            }
        }
        // One call that is not Complete fails the whole section, and its kept findings are then
        // discarded. The message counts from 1: index 0 gives "Section 1 failed".
        SectionOutcome outcome =
            all_complete
                ? SectionOutcome::succeeded(compact_sorted_json(nlohmann::json{{"findings", serialize_findings(kept)}}))
                : SectionOutcome::failed("Section " + std::to_string(std::uint64_t{section.index} + 1) + " failed");
        results.push_back({std::move(outcome), section.heading_path, section.index, section.total});
    }
    return results;
}

} // namespace ostrel::batch
