// A call's body read as the window and the bridge read it: arguments with bytes beside them come
// in one buffer, whose JSON text is dropped once parsed.

#include <algorithm>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "shell/request_payload.hpp"

namespace ostrel {
namespace {

// A long string among the arguments gives its text's pages back to the system while it is
// decoded (a document of hundreds of MB is held once): the bytes that follow the arguments, in the
// same buffer and on the page where that string ends, stay as they were sent.
TEST(RequestPayloadTest, ALongStringAmongTheArgumentsLeavesTheBytesBesideThemWhole)
{
    const std::string plain(3 * 1024 * 1024 + 123, 'a');
    const std::string arguments = R"({"note":")" + plain + R"(\"\u00e9\ud83d\ude42","n":1})";
    std::string bytes;
    for (int byte_idx = 0; byte_idx < 5 * 4096 + 7; ++byte_idx)
        bytes += static_cast<char>(1 + byte_idx % 255);
    RawBytes body(arguments.begin(), arguments.end());
    body.insert(body.end(), bytes.begin(), bytes.end());
    const std::map<std::string, std::string> headers = {{std::string(kArgumentsLengthHeader), std::to_string(arguments.size())}};

    auto payload = payload_of_body(std::move(body), "application/octet-stream", headers);

    ASSERT_TRUE(payload) << payload.error().message();
    const auto& framed = std::get<ArgumentsWithBytes>(*payload);
    EXPECT_TRUE(framed.arguments["note"] == plain + "\"\u00e9\U0001F642");
    EXPECT_EQ(framed.arguments["n"], 1);
    const auto sent = framed.bytes();
    ASSERT_EQ(sent.size(), bytes.size());
    EXPECT_TRUE(std::equal(sent.begin(), sent.end(), bytes.begin(), [](std::uint8_t got, char byte) {
        return got == static_cast<std::uint8_t>(byte);
    }));
}

} // namespace
} // namespace ostrel
