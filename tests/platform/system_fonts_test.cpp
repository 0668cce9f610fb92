// The installed font families through fontconfig: the picker's cleaning of a name list, and the
// real enumeration and lookup on this machine's fonts (Debian's DejaVu and Liberation families,
// which the build's packages pull in).

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/system_fonts.hpp"

namespace ostrel::platform {
namespace {

using Names = std::vector<std::string>;

// Checks the font picker in two ways: fixed name lists go through picker_font_families, and the
// machine's own fonts go through list_system_font_families and font_family_installed. The fixed
// cases compare the complete result, so filter, duplicates and order are checked together. The
// live tests tie the functions to each other: cleaning a listed result again must change nothing,
// and the lookup must find each listed name.
struct PickerCase {
    const char* what;
    Names names;
    Names expected;
};

// Holds no state; TEST_P needs a fixture type that carries the parameter.
class PickerFontFamilies : public ::testing::TestWithParam<PickerCase> {};

TEST_P(PickerFontFamilies, FiltersDeduplicatesAndSorts)
{
    // Vector equality counts order as well as content. The case text is printed because the
    // generated test names carry just an index.
    EXPECT_EQ(picker_font_families(GetParam().names), GetParam().expected) << GetParam().what;
}

// "Lexicon" goes because it contains "icon". In the accented case, lower-casing ASCII letters
// alone would put "Émile" first, as the bytes of É come before those of é; with both lowered, l
// before m decides.
INSTANTIATE_TEST_SUITE_P(
    Cases, PickerFontFamilies,
    ::testing::Values(
        PickerCase{"symbol, icon and emoji fonts are left out, also inside a word",
                   {"Segoe UI Emoji", "Segoe UI Symbol", "Webdings", "Wingdings 2", "Segoe Fluent Icons", "Lexicon",
                    "Noto Color EMOJI", "Arial"},
                   {"Arial"}},
        PickerCase{"hidden names begin with a dot or an underscore; a dot further in stays",
                   {".SF NS", "_Private", "Font.Name"},
                   {"Font.Name"}},
        PickerCase{"letter case does not decide the order", {"Calibri", "bahnschrift", "Arial"},
                   {"Arial", "bahnschrift", "Calibri"}},
        PickerCase{"an exact duplicate is listed once", {"DejaVu Sans", "Liberation Mono", "DejaVu Sans"},
                   {"DejaVu Sans", "Liberation Mono"}},
        PickerCase{"a prefix sorts before the longer name", {"DejaVu Sans Mono", "DejaVu Sans"},
                   {"DejaVu Sans", "DejaVu Sans Mono"}},
        PickerCase{"lower-casing is Unicode-wide: an accented capital sorts as its small letter",
                   {"Émile", "élan"},
                   {"élan", "Émile"}},
        PickerCase{"nothing left is an empty list", {"Symbol"}, {}}));

TEST(PickerFontFamiliesCase, KeepsBothCaseVariantsNextToEachOther)
{
    // "arial" and "Arial" are equal once lowered but are not exact duplicates, so both stay.
    auto sorted = picker_font_families({"Zeta", "arial", "Arial", "Beta"});
    ASSERT_EQ(sorted.size(), 4u);
    EXPECT_EQ(sorted.back(), "Zeta");
    EXPECT_EQ(sorted[2], "Beta");
    // Accepts either order, since the sort key does not tell the two apart.
    EXPECT_TRUE((sorted[0] == "Arial" && sorted[1] == "arial") || (sorted[0] == "arial" && sorted[1] == "Arial"));
}

TEST(SystemFonts, ListsInstalledFamiliesCleanAndSorted)
{
    auto families = list_system_font_families();
    ASSERT_TRUE(families) << families.error().message();
    EXPECT_NE(std::find(families->begin(), families->end(), "DejaVu Sans"), families->end());
    // Works as a fixed-point check: a hidden, repeated or misplaced name in the list would make
    // the two sides differ.
    EXPECT_EQ(picker_font_families(*families), *families); // already clean, sorted and unique
}

TEST(SystemFonts, LookupIsExactByName)
{
    EXPECT_TRUE(font_family_installed("DejaVu Sans"));
    // fontconfig itself matches names without regard to case and blanks; the lookup does not.
    EXPECT_FALSE(font_family_installed("dejavu sans"));
    EXPECT_FALSE(font_family_installed("DejaVuSans"));
    EXPECT_FALSE(font_family_installed(" DejaVu Sans"));
    EXPECT_FALSE(font_family_installed(""));
    EXPECT_FALSE(font_family_installed("No Such Font Family"));
    // The length 13 covers the 11 letters of the name, the zero byte and the x. Without it the
    // string would end at the zero byte and equal the installed name.
    EXPECT_FALSE(font_family_installed(std::string("DejaVu Sans\0x", 13)));
}

TEST(SystemFonts, EveryListedFamilyIsFoundByTheLookup)
{
    auto families = list_system_font_families();
    ASSERT_TRUE(families) << families.error().message();
    // An empty list would pass this loop unnoticed; the listing test above rules that out by
    // asking for DejaVu Sans.
    for (const auto& family : *families)
        EXPECT_TRUE(font_family_installed(family)) << family;
}

} // namespace
} // namespace ostrel::platform
