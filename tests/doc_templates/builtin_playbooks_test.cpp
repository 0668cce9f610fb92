// The starter playbooks compiled into the program, read by the playbook parser as the playbook
// check reads them, and the blank playbook.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doc_templates/builtin.hpp"
#include "doc_templates/front_matter.hpp"
#include "doc_templates/library_fixture.hpp"
#include "playbook/parser.hpp"

namespace ostrel::testing {
namespace {

using doc_templates::builtin_templates;

// Compares the starter playbooks in the program with a table written out by hand. Each text is
// split into front matter and body, the front matter goes through the template parser and the body
// through the playbook parser, and the results are checked field by field against the table.
// Playbooks and positions are matched by index, so the table must keep the order of
// builtin_templates() and of the positions in each text. The blank playbook is checked by its size
// and shape, and once more through the command that returns it.
struct ExpectedPosition {
    const char* title; // empty: any title
    bool required;
    playbook::Priority priority;
    // True expects exactly one acceptable fallback in the position, false expects none.
    bool acceptable;
    // Only the presence of model wording is compared, not its text.
    bool model_wording;
};

struct ExpectedBuiltin {
    std::string file_name;
    std::string name;
    std::string description;
    // Agreement type, our side and governing law, in that order; the test reads them by index.
    std::string header[3];
    std::vector<ExpectedPosition> positions;
};

// Short names keep each position in the table below on one line.
constexpr auto H = playbook::Priority::High;
constexpr auto M = playbook::Priority::Medium;
constexpr auto L = playbook::Priority::Low;

// The static table is built on the first call and lives until the program ends, so callers may
// keep the returned reference. A change to a built-in playbook's name, header or positions has to
// be made here as well.
const std::vector<ExpectedBuiltin>& expected_builtins()
{
    static const std::vector<ExpectedBuiltin> table = {
        {"services-msa-customer.playbook.md", "Master Services Agreement (Customer)", "Starter playbook in English",
         {"master services agreement for software and professional services", "Customer", "English law"},
         {{"Liability cap", true, H, true, true},
          {"Payment terms", true, M, false, true},
          {"Late payment interest", false, L, true, false},
          {"Ownership of Foreground IPR", true, H, true, true},
          {"IPR indemnity", true, H, false, true},
          {"Personal data processing", true, H, false, true},
          {"International data transfers", false, M, false, false},
          {"Confidentiality survival", false, M, true, true},
          {"Termination for convenience", false, M, true, false},
          {"Cure period for material breach", true, M, true, true},
          {"Subcontracting", false, M, false, false},
          {"Insurance", false, L, true, false},
          {"Governing law", true, H, false, true},
          {"Service credits", false, L, true, false},
          {"Source code escrow", false, L, false, false},
          {"Data protection audit", false, L, false, false},
          {"Non-solicitation", false, L, true, false}}},
        {"nda-mutual.playbook.md", "Mutual Non-Disclosure Agreement", "Starter playbook in English",
         {"mutual non-disclosure agreement", "either Party (obligations are mutual)", "English law"},
         {{"Mutual obligations", true, H, false, true},
          {"Definition of Confidential Information", true, H, true, false},
          {"Standard exclusions", true, M, false, false},
          {"Permitted disclosure to representatives", false, M, false, false},
          {"Disclosure required by law", false, M, false, false},
          {"Duration of confidentiality", true, H, true, true},
          {"", true, L, false, false},
          {"No licence", false, M, false, false},
          {"Governing law and jurisdiction", true, H, true, true}}},
        {"uslugi-b2b-zamawiajacy.playbook.md", "Umowa o świadczenie usług informatycznych (Zamawiający)",
         "Starter playbook in Polish", {"umowa ramowa o świadczenie usług informatycznych B2B", "Zamawiający", "polskie"},
         {{"Limit odpowiedzialności", true, H, true, true},
          {"Wyłączenie limitu dla winy umyślnej", false, H, true, false},
          {"Kary umowne za opóźnienie", true, H, true, true},
          {"Odszkodowanie uzupełniające", false, M, false, true},
          {"Termin płatności", true, M, true, true},
          {"Autorskie prawa majątkowe", true, H, true, true},
          {"Powierzenie przetwarzania danych", true, H, false, true},
          {"Audyt ochrony danych", false, L, false, false},
          {"Okres poufności", false, M, true, true},
          {"Wypowiedzenie umowy", false, M, true, false},
          {"Odstąpienie od umowy", true, M, true, true},
          {"Podwykonawcy", false, M, false, false},
          {"Ubezpieczenie OC", false, L, true, false},
          {"Prawo właściwe", true, H, false, true},
          {"Sąd właściwy", false, M, false, true},
          {"Dostępność usług", false, M, true, false},
          {"Obniżki za niedotrzymanie SLA", false, L, true, false},
          {"Depozyt kodu źródłowego", false, L, true, false},
          {"Zakaz zatrudniania pracowników", false, L, true, false},
          {"Kara za naruszenie poufności", false, L, true, false}}},
        {"nda-wzajemna.playbook.md", "Umowa o zachowaniu poufności (wzajemna)", "Starter playbook in Polish",
         {"wzajemna umowa o zachowaniu poufności", "każda ze Stron (zobowiązania są wzajemne)", "polskie"},
         {{"Wzajemność zobowiązań", true, H, false, true},
          {"Definicja Informacji Poufnych", true, H, true, false},
          {"Wyłączenia", true, M, false, false},
          {"Ujawnienie współpracownikom", false, M, false, false},
          {"Ujawnienie na żądanie organu", false, M, false, false},
          {"Okres poufności", true, H, true, true},
          {"Zwrot lub zniszczenie informacji", true, L, false, false},
          {"Kara umowna za naruszenie poufności", false, M, true, true},
          {"Prawo właściwe i sąd", true, H, true, true}}},
    };
    return table;
}

TEST(BuiltinPlaybooks, EachReadsAsItsTableSaysWithoutFindings)
{
    const auto builtins = builtin_templates();
    // Must be an ASSERT: the loop indexes the table with the same number, and a longer list of
    // built-ins would read past its end.
    ASSERT_EQ(builtins.size(), expected_builtins().size());
    for (std::size_t builtin_idx = 0; builtin_idx < builtins.size(); ++builtin_idx) {
        const auto& builtin = builtins[builtin_idx];
        const auto& expected = expected_builtins()[builtin_idx];
        SCOPED_TRACE(expected.file_name);
        EXPECT_EQ(builtin.file_name, expected.file_name);
        EXPECT_TRUE(builtin.text.ends_with("\n"));
        // The comparison with the front matter below uses plain \n, so a text stored with Windows
        // line ends would not match.
        EXPECT_EQ(builtin.text.find('\r'), std::string_view::npos);

        // The opening is compared byte for byte, so quoting, key order and blank lines count too.
        // The name stands in quotes and the description does not, and the name appears a second
        // time in the heading, where it must be the same.
        const std::string front = "---\ntemplate:\n  name: \"" + expected.name + "\"\n  description: " + expected.description +
                                  "\n  builtin: true\n  version: 1.0.0\n---\n\n# Playbook: " + expected.name + "\n\n";
        EXPECT_TRUE(builtin.text.starts_with(front)) << builtin.text.substr(0, front.size());
        // The playbook parser gets only the body. The front matter is removed first and read
        // separately for the template's name, flag and version.
        const auto parsed_text = doc_templates::parse_template_text(builtin.text);
        const auto meta = doc_templates::parse_template_block(parsed_text.front_matter.mapping);
        EXPECT_EQ(meta.name, expected.name);
        EXPECT_TRUE(meta.builtin);
        // The version is expected as text; 1.0.0 has two dots and so is not a YAML number.
        EXPECT_EQ(meta.version, "1.0.0");

        const auto parsed = playbook::parse_playbook(parsed_text.body);
        EXPECT_TRUE(parsed.errors.empty()) << parsed.errors.size() << " errors";
        // Warnings fail the test too, so a starter playbook cannot ship with something the
        // playbook check would point out to its user.
        EXPECT_TRUE(parsed.warnings.empty()) << parsed.warnings.size() << " warnings";
        EXPECT_EQ(parsed.name, expected.name);
        EXPECT_EQ(parsed.header.agreement_type, expected.header[0]);
        EXPECT_EQ(parsed.header.our_side, expected.header[1]);
        EXPECT_EQ(parsed.header.governing_law, expected.header[2]);
        // Stops here on a different count, since the loop below uses one index for both lists.
        ASSERT_EQ(parsed.positions.size(), expected.positions.size());
        for (std::size_t position_idx = 0; position_idx < parsed.positions.size(); ++position_idx) {
            const auto& position = parsed.positions[position_idx];
            const auto& want = expected.positions[position_idx];
            // Names the position in any failure below, which also helps where the table leaves the
            // title open.
            SCOPED_TRACE(position.title);
            // Tests the first character: an empty title in the table is just the terminating zero,
            // and the comparison is skipped.
            if (*want.title) {
                EXPECT_EQ(position.title, want.title);
            }
            EXPECT_EQ(position.required, want.required);
            EXPECT_EQ(position.priority, want.priority);
            // This check, the one for unacceptable terms and the one for notes have no column in
            // the table because they hold for every position: a preferred and an unacceptable text
            // must be there, and a note must not.
            EXPECT_FALSE(position.preferred.empty());
            EXPECT_TRUE(position.unacceptable.has_value());
            // The count is compared, not just whether the list is empty, so a second fallback
            // added to a position would fail here.
            EXPECT_EQ(position.acceptable.size(), want.acceptable ? 1u : 0u);
            EXPECT_EQ(position.model_wording.has_value(), want.model_wording);
            EXPECT_FALSE(position.note.has_value());
        }
    }
}

TEST(BuiltinPlaybooks, TheBlankPlaybookIsItsSeventeenLines)
{
    const std::string_view blank = doc_templates::blank_playbook_text();
    // Counts bytes, not characters. Any edit to the blank text changes this number, so it has to
    // be updated together with the text.
    EXPECT_EQ(blank.size(), 808u);
    EXPECT_TRUE(blank.starts_with("# Playbook: [Agreement name]\n\n- Agreement type: "));
    EXPECT_TRUE(blank.ends_with("- Note: your own note, shown only to you\n"));
    // The text ends in a newline, so the number of newlines equals the number of lines.
    EXPECT_EQ(std::count(blank.begin(), blank.end(), '\n'), 17);
    const auto parsed = playbook::parse_playbook(blank);
    // The bracketed placeholders must parse without errors, so that a user can start from the text
    // as it stands. Warnings are not checked here.
    EXPECT_TRUE(parsed.errors.empty());
    ASSERT_EQ(parsed.positions.size(), 1u);
    // The blank text shows one position with one acceptable fallback as the pattern to copy.
    EXPECT_EQ(parsed.positions[0].acceptable.size(), 1u);
}

// Adds nothing to the library fixture; it only gives this test a suite name of its own.
class BlankPlaybookCommandTest : public TemplateLibraryTest {};

TEST_F(BlankPlaybookCommandTest, TheCommandGivesTheText)
{
    // The command takes no arguments, hence the empty object, and its result is the bare text and
    // not an object around it. The string_view is turned into a string for the comparison.
    EXPECT_EQ(ok("doc_templates_blank_playbook", nlohmann::json::object()), std::string(doc_templates::blank_playbook_text()));
}

} // namespace
} // namespace ostrel::testing
