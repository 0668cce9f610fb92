#pragma once

// Strict reading of JSON text (stored records, request bodies) over nlohmann-json's SAX parser:
// - a key given twice in one object is refused ("duplicate field `k` at line 1 column 12"), or,
//   where a record says the later value wins, replaces the earlier value in its place;
// - integers stay integers (number_unsigned, or number_integer when negative) and numbers with a
//   fraction or exponent are floats, so a reader can tell 5 from 5.0; an integer beyond 64 bits
//   becomes a float;
// - objects and arrays nested deeper than 128 levels are refused ("recursion limit exceeded");
// - syntax errors say what went wrong and where: "EOF while parsing a value at line 1 column 9",
//   "trailing characters at line 1 column 5", "expected value at line 2 column 3".
// Lines count from 1; the column is the number of bytes of the line read up to the fault.
// A long string (a document sent as one argument) costs its decoded text alone while it is read
// (json_long_string.hpp).

#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace ostrel::json {

// Keep: every member stays in the text's order, a key given twice included, so that a record
// reader (ObjectReader) can refuse its own fields given twice and pass over any other key however
// often it stands. Only the ordered form can hold such an object; the sorted form keeps the last.
enum class DuplicateKeys : std::uint8_t { Refuse, LastWins, Keep };

inline constexpr std::size_t kMaxNesting = 128;

// Objects with keys in ascending byte order.
Result<nlohmann::json> parse_strict(std::string_view text, DuplicateKeys duplicates = DuplicateKeys::Refuse);
// AsBinary: an array that holds only integers from 0 to 255 (a file's bytes sent as JSON) becomes a
// binary value, one byte a number, in place of an array of values of 16 bytes each; an empty array
// and any other array stay arrays.
enum class ByteArrays : std::uint8_t { AsNumbers, AsBinary };

// What becomes of the text read. Released: the caller drops it once it is parsed (a request's
// body), so the raw text of a long string goes back to the system as it is decoded, and a body of
// hundreds of MB is held about once rather than as its text and its string side by side. The
// whole pages within such strings then read as zeros, whether the parse succeeded or not.
enum class TextAfterwards : std::uint8_t { Kept, Released };

// Objects with keys in the order of the text.
Result<nlohmann::ordered_json> parse_strict_ordered(std::string_view text,
                                                   DuplicateKeys duplicates = DuplicateKeys::Refuse,
                                                   ByteArrays byte_arrays = ByteArrays::AsNumbers,
                                                   TextAfterwards afterwards = TextAfterwards::Kept);

// Whether an array anywhere in the JSON text holds more than `most` elements, found by one pass
// that keeps nothing but a count per open array, so that a request of millions of numbers can be
// refused before it becomes a tree of millions of values. A text that is not JSON answers false:
// its parse says what is wrong with it.
bool has_array_longer_than(std::string_view text, std::size_t most);

} // namespace ostrel::json
