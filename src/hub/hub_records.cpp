#include "hub/hub_records.hpp"

#include <algorithm>
#include <charconv>

#include "util/json/json_fields.hpp"

namespace ostrel::hub {

namespace {

using Json = nlohmann::json;

constexpr Field<RawCardData, Json> kCardDataFields[] = {
    read_only_member<Json, &RawCardData::license>("license"),
};

nlohmann::ordered_json optional_text(const std::optional<std::string>& text)
{
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

Result<RawCardData> read_card_data(const Json& value) { return json::read_record(value, "struct RawCardData", kCardDataFields); }

std::optional<std::uint32_t> parse_digits(std::string_view digits)
{
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

bool all_digits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

Result<RawGated> read_raw_gated(const Json& value)
{
    if (value.is_boolean())
        return RawGated(value.get<bool>());
    if (value.is_string())
        return RawGated(value.get<std::string>());
    return fail(kRawGatedMismatch);
}

template <auto Read>
auto optional_of(const Json& value)
{
    return json::read_optional(&value, Read);
}

// Keys the hub adds and the records do not name are ignored.
constexpr Field<RawSearchModel, Json> kSearchModelFields[] = {
    read_only_member<Json, &RawSearchModel::id>("id", Presence::Required),
    read_only_member<Json, &RawSearchModel::likes>("likes"),
    read_only_member<Json, &RawSearchModel::downloads>("downloads"),
    read_only_member<Json, &RawSearchModel::pipeline_tag>("pipeline_tag"),
    read_only_member<Json, &RawSearchModel::last_modified>("lastModified"),
    read_by<Json, &RawSearchModel::gated, optional_of<read_raw_gated>>("gated"),
};

constexpr Field<RawModelInfo, Json> kModelInfoFields[] = {
    read_by<Json, &RawModelInfo::card_data, optional_of<read_card_data>>("cardData"),
    read_by<Json, &RawModelInfo::gated, optional_of<read_raw_gated>>("gated"),
};

Result<RawSearchModel> read_raw_search_model(const Json& value)
{
    return json::read_record(value, "struct RawSearchModel", kSearchModelFields);
}

Result<RawModelInfo> read_raw_model_info(const Json& value)
{
    return json::read_record(value, "struct RawModelInfo", kModelInfoFields);
}

GatedStatus gated_status(const std::optional<RawGated>& gated)
{
    if (!gated)
        return GatedStatus::No;
    if (const bool* flag = std::get_if<bool>(&*gated))
        return *flag ? GatedStatus::Manual : GatedStatus::No;
    return std::get<std::string>(*gated) == "auto" ? GatedStatus::Auto : GatedStatus::Manual;
}

std::string_view serialize_gated_status(GatedStatus status)
{
    switch (status) {
    case GatedStatus::No: return "no";
    case GatedStatus::Auto: return "auto";
    case GatedStatus::Manual: return "manual";
    }
    return "no";
}

HubModelSummary summarize(const RawSearchModel& model)
{
    return {model.id, model.downloads, model.likes, model.pipeline_tag, gated_status(model.gated), model.last_modified};
}

nlohmann::ordered_json HubModelSummary::to_json() const
{
    nlohmann::ordered_json json;
    json["id"] = id;
    json["downloads"] = downloads;
    json["likes"] = likes;
    json["pipeline_tag"] = optional_text(pipeline_tag);
    json["gated"] = serialize_gated_status(gated);
    json["last_modified"] = optional_text(last_modified);
    return json;
}

std::optional<std::string> next_link_url(std::string_view header)
{
    while (true) {
        const auto comma = header.find(',');
        std::string_view piece = header.substr(0, comma);
        while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t' || piece.front() == '\r' || piece.front() == '\n'))
            piece.remove_prefix(1);
        while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t' || piece.back() == '\r' || piece.back() == '\n'))
            piece.remove_suffix(1);
        const auto open = piece.find('<');
        if (open == std::string_view::npos)
            return std::nullopt;
        const auto close = piece.find('>', open + 1);
        if (close == std::string_view::npos)
            return std::nullopt;
        if (piece.substr(close + 1).find("rel=\"next\"") != std::string_view::npos)
            return std::string(piece.substr(open + 1, close - open - 1));
        if (comma == std::string_view::npos)
            return std::nullopt;
        header.remove_prefix(comma + 1);
    }
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_split_gguf_name(std::string_view name)
{
    if (const auto slash = name.rfind('/'); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    constexpr std::string_view kSuffix = ".gguf";
    if (!std::string_view(lower).ends_with(kSuffix))
        return std::nullopt;
    const std::string_view stem = std::string_view(lower).substr(0, lower.size() - kSuffix.size());
    const auto of = stem.rfind("-of-");
    if (of == std::string_view::npos)
        return std::nullopt;
    const auto dash = stem.substr(0, of).rfind('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    const std::string_view part_text = stem.substr(dash + 1, of - dash - 1);
    const std::string_view count_text = stem.substr(of + 4);
    if (!all_digits(part_text) || !all_digits(count_text) || part_text.size() != count_text.size() || part_text.size() < 2)
        return std::nullopt;
    const auto part = parse_digits(part_text);
    const auto count = parse_digits(count_text);
    if (!part || !count || *count < 1)
        return std::nullopt;
    return std::pair{*part, *count};
}

} // namespace ostrel::hub
