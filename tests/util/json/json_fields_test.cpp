/*
 * Checks that one table of rows per struct drives both writing and reading of a record, in JSON
 * and in YAML. The tables are templates over the value type, so the same rows serve ordered JSON,
 * key-sorted JSON and a YAML cursor. A stored Record goes out through write_fields and comes back
 * through read_record, either as itself or as Grown, which has one field more. The last test fixes
 * the refusal texts and which of several faults is told first.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "util/json/json_fields.hpp"
#include "util/yaml/yaml.hpp"
#include "util/yaml/yaml_fields.hpp"

namespace ostrel {
namespace {

using Json = nlohmann::ordered_json;

enum class Tone { Plain, Formal };

struct Note {
    std::string text;
    bool pinned = false;

    bool operator==(const Note&) const = default;
};

// A stored record as it was before a field was added: `size` and `tone` around the middle.
struct Record {
    std::string name;
    std::uint32_t size = 16;
    Tone tone = Tone::Plain;
    std::optional<std::string> label;
    std::vector<Note> notes;

    // Compares member by member, reaching into `notes` through Note's own operator==.
    bool operator==(const Record&) const = default;
};

// The same record after `wrap` was added between `size` and `tone`.
struct Grown {
    std::string name;
    std::uint32_t size = 16;
    bool wrap = true;
    Tone tone = Tone::Plain;
    std::optional<std::string> label;
    std::vector<Note> notes;
};

} // namespace

// The unnamed namespace is closed around this because a specialization has to be declared in a
// namespace that encloses its primary template.
template <>
struct EnumNames<Tone> {
    // A name's place is its enumerator's value: Tone::Formal is 1 and is written as names[1],
    // "formal". Reordering one list without the other would change what stored text means.
    static constexpr std::string_view names[] = {"plain", "formal"};
};

namespace {

template <class Value>
constexpr Field<Note, Value> kNoteFields[] = {
    member<Value, &Note::text>("text", Presence::Required),
    member<Value, &Note::pinned>("pinned"),
};

} // namespace

// Lets a table row for a vector of Note find the rows of its elements, so `notes` needs no reader
// of its own.
template <>
struct RecordFields<Note> {
    static constexpr std::string_view expected = "struct Note";
    template <class Value> static constexpr const auto& table() { return kNoteFields<Value>; }
};

namespace {

// Row order is part of the format: it is the order of the written keys and the order in which the
// array form fills the fields.
template <class Value>
constexpr Field<Record, Value> kRecordFields[] = {
    member<Value, &Record::name>("name", Presence::Required),
    member<Value, &Record::size>("size"),
    member<Value, &Record::tone>("tone"),
    member<Value, &Record::label>("label"),
    member<Value, &Record::notes>("notes"),
};

// `wrap` moves `tone` from the third row to the fourth, so a reader that matched stored fields by
// position would fail with this table.
template <class Value>
constexpr Field<Grown, Value> kGrownFields[] = {
    member<Value, &Grown::name>("name", Presence::Required),
    member<Value, &Grown::size>("size"),
    member<Value, &Grown::wrap>("wrap"),
    member<Value, &Grown::tone>("tone"),
    member<Value, &Grown::label>("label"),
    member<Value, &Grown::notes>("notes"),
};

// Size, tone, label and notes all differ from their defaults, so a field lost on the way out or
// back makes the comparison fail.
const Record kStored{"draft", 12, Tone::Formal, "mine", {{"first", true}, {"second", false}}};

Result<Record> read_json(const Json& value)
{
    return json::read_record(value, "struct Record", kRecordFields<Json>);
}

// Refusals that come this way end in a line and column, while those of read_json, which starts
// from a parsed tree, have no position.
Result<Record> read_yaml(std::string_view text)
{
    return yaml::decode(text, [](const yaml::Cursor& at) {
        return yaml::read_record(at, "struct Record", kRecordFields<yaml::Cursor>);
    });
}

TEST(JsonFieldsTest, WrittenRecordReadsBackTheSameInBothLanguages)
{
    const auto written = json::write_fields(kStored, kRecordFields<Json>);
    EXPECT_EQ(written.dump(), R"({"name":"draft","size":12,"tone":"formal","label":"mine",)"
                              R"("notes":[{"text":"first","pinned":true},{"text":"second","pinned":false}]})");
    EXPECT_EQ(read_json(written).value(), kStored);
    // Parsed back as ascending keys, the record still reads the same.
    EXPECT_EQ((json::read_record(nlohmann::json::parse(written.dump()), "struct Record", kRecordFields<nlohmann::json>).value()),
              kStored);

    const auto text = yaml::emit(yaml::write_fields(kStored, kRecordFields<yaml::Cursor>)).value();
    EXPECT_EQ(text, "name: draft\nsize: 12\ntone: formal\nlabel: mine\nnotes:\n"
                    "- text: first\n  pinned: true\n- text: second\n  pinned: false\n");
    EXPECT_EQ(read_yaml(text).value(), kStored);

    // None is left out, and a left-out key reads as none.
    Record bare{"x"};
    // An empty list is still written, as are values equal to their defaults; the unset label is
    // the one field without a key.
    EXPECT_EQ(json::write_fields(bare, kRecordFields<Json>).dump(), R"({"name":"x","size":16,"tone":"plain","notes":[]})");
    EXPECT_EQ(read_json(json::write_fields(bare, kRecordFields<Json>)).value(), bare);
}

TEST(JsonFieldsTest, StoredFieldsKeepTheirOwnPlaceWhenAFieldIsAddedInTheMiddle)
{
    const auto json_stored = json::write_fields(kStored, kRecordFields<Json>);
    // The stored text has five keys for six rows. `wrap` is not marked Required, so its missing
    // key leaves the member's initial value, true.
    const auto grown = json::read_record(json_stored, "struct Grown", kGrownFields<Json>).value();
    EXPECT_EQ(grown.size, 12u);
    EXPECT_TRUE(grown.wrap); // the new field takes its default, not its neighbour's value
    EXPECT_EQ(grown.tone, Tone::Formal);
    EXPECT_EQ(grown.label, "mine");
    EXPECT_EQ(grown.notes, kStored.notes);

    const auto yaml_stored = yaml::emit(yaml::write_fields(kStored, kRecordFields<yaml::Cursor>)).value();
    const auto from_yaml = yaml::decode(yaml_stored, [](const yaml::Cursor& at) {
                               return yaml::read_record(at, "struct Grown", kGrownFields<yaml::Cursor>);
                           }).value();
    EXPECT_EQ(from_yaml.size, 12u);
    EXPECT_TRUE(from_yaml.wrap);
    EXPECT_EQ(from_yaml.tone, Tone::Formal);
}

TEST(JsonFieldsTest, RefusalsComeInTheRecordsOrder)
{
    struct Case {
        const char* json;
        const char* refusal;
    };
    const Case cases[] = {
        // A bad value before a missing field, and of two bad values the first met.
        {R"({"size":"big"})", R"(invalid type: string "big", expected u32)"},
        {R"({"tone":"loud","size":-1,"name":"x"})", "unknown variant `loud`, expected `plain` or `formal`"},
        {R"({"size":1})", "missing field `name`"},
        {R"({"name":"x","notes":[{"pinned":true}]})", "missing field `text`"},
        {R"({"name":"x","notes":{}})", "invalid type: map, expected a sequence"},
        // The array form: the fields in table order.
        {R"(["x",3,"plain",null,[],1])", "invalid length 6, expected fewer elements in array"},
        {R"([])", "invalid length 0, expected struct Record with 5 elements"},
        {R"(7)", "invalid type: integer `7`, expected struct Record"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.json);
        // The ordered tree keeps the keys as the text has them, which decides the fault met first:
        // `tone` stands before `size` in the second case, so the bad variant is told and not the
        // -1.
        auto read = read_json(Json::parse(test.json));
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().message(), test.refusal);
    }
    // Keys no row names are passed over; the array form fills the fields in order.
    EXPECT_EQ(read_json(Json::parse(R"({"name":"x","extra":[1]})")).value(), Record{"x"});
    // Two elements are enough because the three rows left over may be missing, while an empty
    // array lacks the required name. The extra parentheses keep the macro from splitting its
    // arguments at the comma inside the braces.
    EXPECT_EQ(read_json(Json::parse(R"(["x",3])")).value(), (Record{"x", 3}));
    EXPECT_EQ(read_yaml("name: x\nname: y\n").error().message(), "duplicate field `name` at line 2 column 1");
    // The outer name is missing too, but the note's fault is met while the members are read,
    // before the record looks for its own missing fields.
    EXPECT_EQ(read_yaml("size: 1\nnotes:\n- pinned: true\n").error().message(), "notes[0]: missing field `text` at line 3 column 3");
}

} // namespace
} // namespace ostrel
