/*
 * Asks the hub for one page of models and turns the answer into summaries with a cursor for the
 * next page. search_models requests either the given cursor or an address built by search_address,
 * takes the next cursor from the reply's Link header, and then hands the body to read_models.
 * Details of a body that cannot be read or parsed go to the log, while the caller gets a short
 * fixed text.
 */
#include "hub/hub_search.hpp"

#include <algorithm>

#include "hub/hf_get.hpp"
#include "hub/hub_clients.hpp"
#include "util/json/json_parse.hpp"
#include "util/log.hpp"

namespace ostrel::hub {

namespace {

bool is_accepted_sort(std::string_view sort) { return sort == "downloads" || sort == "likes" || sort == "lastModified"; }

// Visible ASCII and tabs only: anything else in a Link header is not taken as a cursor.
bool is_plain_header_text(std::string_view text)
{
    // Compared as unsigned, because bytes from 0x80 up may be negative as char.
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte >= 0x20 && byte <= 0x7E) || byte == '\t';
    });
}

Result<std::vector<HubModelSummary>> read_models(std::string_view text)
{
    auto parsed = OSTREL_TRY(json::parse_strict(text));
    if (!parsed.is_array())
        return fail("expected a JSON array of models");
    std::vector<HubModelSummary> models;
    models.reserve(parsed.size());
    // The first element that cannot be read fails the whole page; no partial list is returned.
    for (const auto& element : parsed)
        models.push_back(summarize(OSTREL_TRY(read_raw_search_model(element))));
    return models;
}

} // namespace

nlohmann::ordered_json HubSearchPage::to_json() const
{
    nlohmann::ordered_json listed = nlohmann::ordered_json::array();
    for (const auto& model : models)
        listed.push_back(model.to_json());
    nlohmann::ordered_json page;
    page["models"] = std::move(listed);
    // Written as null on the last page rather than left out, so the key is present in each page.
    page["next_cursor"] = next_cursor ? nlohmann::ordered_json(*next_cursor) : nlohmann::ordered_json(nullptr);
    return page;
}

std::string percent_encode_query(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Unsigned, so that the shift below gives an index of 0 to 15 even for bytes from 0x80 up.
        // A space becomes "%20", and "é" (bytes C3 A9) becomes "%C3%A9".
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                           byte == '-' || byte == '.' || byte == '_' || byte == '~';
        if (plain) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0x0F]);
        }
    }
    return out;
}

std::string search_address(const HubSite& site, std::string_view query, std::string_view sort, std::uint32_t page_size)
{
    // Only one of three fixed words can reach the address, which is why the sort needs no
    // encoding.
    const std::string_view used_sort = is_accepted_sort(sort) ? sort : std::string_view("downloads");
    // A page size of 0 asks for 1 model and 500 asks for 100.
    const std::uint32_t limit = std::clamp<std::uint32_t>(page_size, 1, 100);
    return site.url(str_cat("/api/models?filter=gguf&search=", percent_encode_query(query), "&sort=", used_sort,
                            "&direction=-1&limit=", limit));
}

Result<HubSearchPage> search_models(const HubSite& site, const std::optional<std::string>& token, std::string_view query,
                                    const std::optional<std::string>& sort, const std::optional<std::string>& cursor)
{
    // With a cursor, the query and sort arguments do not shape the request.
    const std::string address = cursor ? *cursor : search_address(site, query, sort.value_or("downloads"), kSearchPageSize);
    const auto client = OSTREL_TRY(build_hf_client(site));
    // Names the request in hf_get's failure texts; a page reached by cursor is described without
    // the query.
    const std::string asked = cursor ? std::string("the next page of the model search")
                                     : str_cat("the model search for \u201c", query, "\u201d");
    auto reply = OSTREL_TRY(hf_get(client, site, address, asked, token));

    HubSearchPage page;
    // A missing or refused header leaves next_cursor empty, which ends the paging but keeps this
    // page's models.
    if (const auto link = reply.header("Link"); link && is_plain_header_text(*link))
        page.next_cursor = next_link_url(*link);

    auto body = reply.read_text();
    if (!body) {
        log::get("ostrel_lib::hub")->warn("[hub] reading HF search body: {}", body.error().message);
        return fail("reading HF search body");
    }
    auto models = read_models(*body);
    if (!models) {
        log::get("ostrel_lib::hub")->warn("[hub] parsing HF search JSON: {}", models.error().message());
        return fail("parsing HF search JSON");
    }
    page.models = std::move(*models);
    return page;
}

} // namespace ostrel::hub
