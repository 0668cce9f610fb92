// The diff between an approved playbook and the current one, as the JSON the review shows.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "playbook/playbook_json.hpp"
#include "trust/playbook_diff.hpp"

namespace ostrel::trust {
namespace {

using playbook::PlaybookContent;
using playbook::Position;

// An empty title falls back to the id, so position("a") is titled "a", which is why most expected
// texts show the same word twice. Every position gets the same preferred text, so no case below
// can report a difference in that field.
Position position(const std::string& id, const std::string& title = "")
{
    Position made;
    made.id = id;
    made.title = title.empty() ? id : title;
    made.preferred = "p";
    return made;
}

// The list is taken by value and moved in, so callers can pass braces or copies of shared
// positions. The name is fixed at "P", so the diff's name stays null unless a case changes it
// itself.
PlaybookContent playbook_of(std::vector<Position> positions)
{
    PlaybookContent content;
    content.name = "P";
    content.positions = std::move(positions);
    return content;
}

// Comparing the serialized text instead of single fields makes the order of keys and of list items
// part of what each case checks.
std::string diff_text(const PlaybookContent& old_content, const PlaybookContent& new_content)
{
    return playbook::compact_json_text(to_json(diff_playbooks(old_content, new_content)));
}

// The parts of the diff a case is about, each as written; the rest must be empty.
std::string expected(const std::string& added = "[]", const std::string& removed = "[]", const std::string& moved = "[]",
                     const std::string& changed = "[]", const std::string& header = "[]",
                     const std::string& name = "null")
{
    // The arguments are pasted in as raw JSON, so a caller supplies the brackets and quotes. The
    // keys must stand in the order to_json writes them, which differs from the parameter order:
    // name is written first but passed last. The description is fixed at null, so no case may
    // change it.
    return R"({"name":)" + name + R"(,"description":null,"header":)" + header + R"(,"added":)" + added +
           R"(,"removed":)" + removed + R"(,"moved":)" + moved + R"(,"changed":)" + changed + "}";
}

TEST(PlaybookDiff, Cases)
{
    const Position a = position("a"), b = position("b"), c = position("c");
    Position b2 = position("b2", "B two");
    Position reordered = a;
    // The same two strings as in a_fallbacks, in the other order, so a comparison that ignored
    // order would miss this change.
    reordered.acceptable = {"y", "x"};
    Position a_fallbacks = a;
    a_fallbacks.acceptable = {"x", "y"};
    Position noted = a;
    noted.note = "new";
    // The new title differs from "a" by one trailing space only, which must still count as a
    // change. The id matches nothing in the old version either, so the pair can be recognized only
    // by something other than the id.
    Position retitled = position("a-1", "a ");
    Position edited = a;
    // Priority is set before required, yet the expected text lists required first: the fields
    // follow the diff's own order. The old values "medium" and false are the defaults of Position,
    // as position() sets neither.
    edited.priority = playbook::Priority::High;
    edited.required = true;
    PlaybookContent with_law = playbook_of({a});
    with_law.header.governing_law = "PL";
    PlaybookContent renamed = playbook_of({a});
    renamed.name = "Q";
    // Both positions have the id "a". The new "a" is compared with the second one, giving a title
    // change from "second a", and the first is reported as removed at index 1.
    PlaybookContent repeated_id = playbook_of({a, position("a", "second a")});

    struct Case {
        const char* what;
        PlaybookContent old_content;
        PlaybookContent new_content;
        std::string expected;
    };
    // Places count from 1. An added position carries its place in the new version, a removed one
    // its place in the old, so b, replaced by b2 at the top, is removed at index 2. Putting c
    // above a and b shifts a from place 1 to 2, but the order of the kept positions is the same,
    // so moved stays empty. Moves are listed in the order of the new version.
    const Case cases[] = {
        {"identical versions", playbook_of({a, b}), playbook_of({a, b}), expected()},
        {"two positions swapped", playbook_of({a, b}), playbook_of({b, a}),
         expected("[]", "[]", R"([{"id":"b","title":"b","from":2,"to":1},{"id":"a","title":"a","from":1,"to":2}])")},
        {"a rotation moves all three", playbook_of({a, b, c}), playbook_of({b, c, a}),
         expected("[]", "[]",
                  R"([{"id":"b","title":"b","from":2,"to":1},{"id":"c","title":"c","from":3,"to":2},)"
                  R"({"id":"a","title":"a","from":1,"to":3}])")},
        {"an insertion at the top moves nothing", playbook_of({a, b}), playbook_of({c, a, b}),
         expected(R"([{"id":"c","title":"c","index":1}])")},
        {"removing the first moves nothing", playbook_of({a, b, c}), playbook_of({b, c}),
         expected("[]", R"([{"id":"a","title":"a","index":1}])")},
        {"a retitled position in its place is one change, id last", playbook_of({a}), playbook_of({retitled}),
         expected("[]", "[]", "[]",
                  R"([{"id":"a-1","title":"a ","fields":[{"field":"title","old":"a","new":"a "},)"
                  R"({"field":"id","old":"a","new":"a-1"}]}])")},
        {"a retitled position that also moved is removed and added", playbook_of({a, b}), playbook_of({b2, a}),
         expected(R"([{"id":"b2","title":"B two","index":1}])", R"([{"id":"b","title":"b","index":2}])")},
        {"reordered fallbacks give both whole lists", playbook_of({a_fallbacks}), playbook_of({reordered}),
         expected("[]", "[]", "[]",
                  R"([{"id":"a","title":"a","fields":[{"field":"acceptable","old":["x","y"],"new":["y","x"]}]}])")},
        {"a note added", playbook_of({a}), playbook_of({noted}),
         expected("[]", "[]", "[]",
                  R"([{"id":"a","title":"a","fields":[{"field":"note","old":null,"new":"new"}]}])")},
        {"required and priority changed", playbook_of({a}), playbook_of({edited}),
         expected("[]", "[]", "[]",
                  R"([{"id":"a","title":"a","fields":[{"field":"required","old":false,"new":true},)"
                  R"({"field":"priority","old":"medium","new":"high"}]}])")},
        {"a governing law added", playbook_of({a}), with_law,
         expected("[]", "[]", "[]", "[]", R"([{"field":"governing_law","old":null,"new":"PL"}])")},
        {"a new name", playbook_of({a}), renamed, expected("[]", "[]", "[]", "[]", "[]", R"({"old":"P","new":"Q"})")},
        {"no approved positions", playbook_of({}), playbook_of({a, b}),
         expected(R"([{"id":"a","title":"a","index":1},{"id":"b","title":"b","index":2}])")},
        {"no current positions", playbook_of({a, b}), playbook_of({}),
         expected("[]", R"([{"id":"a","title":"a","index":1},{"id":"b","title":"b","index":2}])")},
        {"an id repeated in the old version pairs with its last place", repeated_id, playbook_of({a}),
         expected("[]", R"([{"id":"a","title":"a","index":1}])", "[]",
                  R"([{"id":"a","title":"a","fields":[{"field":"title","old":"second a","new":"a"}]}])")},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run shows every failing case by its
    // label.
    for (const Case& c : cases)
        EXPECT_EQ(diff_text(c.old_content, c.new_content), c.expected) << c.what;
    // The text comparison above never calls empty(), so both of its answers are checked here.
    EXPECT_TRUE(diff_playbooks(playbook_of({a}), playbook_of({a})).empty());
    EXPECT_FALSE(diff_playbooks(playbook_of({a}), playbook_of({b})).empty());
}

} // namespace
} // namespace ostrel::trust
