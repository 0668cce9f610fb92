// Every handler reads the arguments its row of the command table declares, in the row's order, each
// as the row declares it: the row is the one declaration of a command's arguments (the page's typed
// client is generated from it), so a handler that reads a key, a type or a presence of its own
// fails here. A handler is run once for each argument of its row under a probe that gives every
// earlier argument a value made by default and ends the handler at that argument; no handler gets
// as far as doing its work. A read after the last declared one cannot be reached so; CommandCall
// refuses it in every real call ("reads the argument ..., which its row does not declare").

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/bind_commands.hpp"
#include "app/command_call.hpp"
#include "app/command_table.hpp"
#include "runtime/main_loop.hpp"
#include "shell/app.hpp"
#include "support/temp_dir.hpp"

namespace ostrel::testing {
namespace {

// Not a std::exception, so that no handler's catch of one takes it for a failure of its own.
struct ProbeStop {};

struct ProbedRead {
    std::string key;
    const ArgType* type;
    bool required;
    bool declared;
};

// Records each read and ends the handler at the read numbered `stop_at` or at an undeclared one.
class StopAtRead : public ArgumentProbe {
public:
    explicit StopAtRead(std::size_t stop_at) : m_stop_at(stop_at) {}

    void read(const CommandArg* declared, std::string_view key, const ArgType* type, bool required) override
    {
        reads.push_back({std::string(key), type, required, declared != nullptr});
        if (!declared || reads.size() > m_stop_at)
            throw ProbeStop{};
    }

    std::vector<ProbedRead> reads;

private:
    std::size_t m_stop_at;
};

bool same_read(const ProbedRead& read, const CommandArg& declared)
{
    const bool same_type = read.type == declared.type || read.type == &kArgType<nlohmann::ordered_json>;
    return read.key == declared.key && same_type && read.required == declared.required;
}

TEST(CommandReads, EveryHandlerReadsTheArgumentsOfItsRowInTheRowsOrder)
{
    TempDir home;
    App app(std::make_unique<QueueMainLoop>(), AppPaths{home / "data", home / "config", ""}, {}, home.path());
    const auto handlers = bind_all_commands();
    Invocation invocation;
    std::size_t probed = 0;
    for (const auto& row : command_table()) {
        const BoundHandler* handler = handlers.find(row.name);
        ASSERT_NE(handler, nullptr) << row.name;
        for (std::size_t arg_idx = 0; arg_idx < row.args.size(); ++arg_idx) {
            StopAtRead probe(arg_idx);
            CommandCall call(app, row, invocation, &probe);
            bool stopped = false;
            try {
                if (handler->text)
                    (void)handler->text(call);
                else
                    (void)handler->value(call);
            } catch (const ProbeStop&) {
                stopped = true;
            }
            const auto& declared = row.args[arg_idx];
            if (!stopped || probe.reads.size() != arg_idx + 1) {
                ADD_FAILURE() << row.name << " ended before it read `" << declared.key << "`, argument "
                              << arg_idx + 1 << " of its row";
                continue;
            }
            const auto& read = probe.reads.back();
            EXPECT_TRUE(read.declared) << row.name << " reads `" << read.key << "`, which its row does not declare";
            EXPECT_TRUE(same_read(read, declared))
                << row.name << " reads `" << read.key << "` where its row declares `" << declared.key
                << "` (as " << declared.type->page_type() << (declared.required ? "" : ", optional") << ")";
            ++probed;
        }
    }
    EXPECT_GT(probed, 250u);
}

// The check every real call makes: a read the row does not declare is refused, not answered.
TEST(CommandReads, AReadTheRowDoesNotDeclareIsRefused)
{
    TempDir home;
    App app(std::make_unique<QueueMainLoop>(), AppPaths{home / "data", home / "config", ""}, {}, home.path());
    const CommandRow* row = find_command_row("index_file");
    ASSERT_NE(row, nullptr);
    Invocation invocation;
    invocation.payload = nlohmann::ordered_json{{"filePath", "/w/a.md"}, {"mintIfMissing", true}, {"limit", 3}};
    CommandCall call(app, *row, invocation);

    EXPECT_EQ(call.arg<std::string>("filePath").value(), "/w/a.md");
    EXPECT_EQ(call.arg<bool>("mintIfMissing").value(), true);
    EXPECT_EQ(call.arg<nlohmann::ordered_json>("filePath").value(), "/w/a.md");
    const auto refusal_of = [](auto result) { return result ? std::string() : result.error().message(); };
    EXPECT_EQ(refusal_of(call.arg<std::int64_t>("limit")),
              "command `index_file` reads the argument `limit`, which its row does not declare");
    EXPECT_EQ(refusal_of(call.arg<bool>("filePath")),
              "command `index_file` reads the argument `filePath` as another type than its row declares");
    EXPECT_EQ(refusal_of(call.optional_arg<bool>("mintIfMissing")),
              "command `index_file` reads the argument `mintIfMissing` as another type than its row declares");
    RawBytes decoded;
    EXPECT_EQ(refusal_of(call.bytes_arg("filePath", decoded)),
              "command `index_file` reads the bytes `filePath`, which its row does not declare");
}

} // namespace
} // namespace ostrel::testing
