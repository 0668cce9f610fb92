// chat_tools_probe run --doc FILE [--max-result-chars N] TOOL 'JSON'
//     prints {"text","is_error","mutations","content_after"} of one tool call on the file's text
// chat_tools_probe schema TOOL [--simplified]
//     prints the tool's definition under that complexity
// chat_tools_probe complexity PROVIDER [MODEL]
//     prints Full or Simplified

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "chat_tools/result_payloads.hpp"
#include "chat_tools/tool_catalogue.hpp"
#include "chat_tools/tool_dispatch.hpp"

namespace {

using namespace ostrel::chat_tools;

// Exit code 2 stands for a call that can't be carried out as written: bad arguments here, or input
// that isn't JSON in run(). Exit code 1 is kept for an unreadable document file and an unknown
// tool name.
int usage()
{
    std::cerr << "usage: chat_tools_probe run --doc FILE [--max-result-chars N] TOOL 'JSON'\n"
                 "       chat_tools_probe schema TOOL [--simplified]\n"
                 "       chat_tools_probe complexity PROVIDER [MODEL]\n";
    return 2;
}

// Starts from an explicit array because a default-built json value is null: a call that changed
// nothing then prints "mutations": [] and not null.
nlohmann::ordered_json mutations_json(const std::vector<DocumentMutation>& mutations)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& mutation : mutations)
        out.push_back(to_json(mutation));
    return out;
}

int run(const std::vector<std::string>& args)
{
    std::string document_file;
    std::uint64_t max_result_chars = 8000;
    std::vector<std::string> rest;
    // A flag counts as one only when a value follows it, and ++index consumes that value. In last
    // place it falls through to the positional words: `run --doc` leaves document_file empty and
    // ends in the usage text. What remains must be exactly the tool name and its JSON, in that
    // order.
    for (std::size_t index = 0; index < args.size(); ++index) {
        if (args[index] == "--doc" && index + 1 < args.size())
            document_file = args[++index];
        else if (args[index] == "--max-result-chars" && index + 1 < args.size())
            max_result_chars = std::stoull(args[++index]);
        else
            rest.push_back(args[index]);
    }
    if (document_file.empty() || rest.size() != 2)
        return usage();
    // Binary mode keeps line endings as they are on disk, so content_after can be compared byte
    // for byte with the file.
    std::ifstream file(document_file, std::ios::binary);
    if (!file) {
        std::cerr << "cannot read " << document_file << "\n";
        return 1;
    }
    std::stringstream text;
    text << file.rdbuf();

    // The last argument turns exceptions off: bad JSON comes back as a discarded value, which the
    // next check turns into exit code 2.
    const auto input = nlohmann::ordered_json::parse(rest[1], nullptr, false);
    if (input.is_discarded()) {
        std::cerr << "the input is not JSON\n";
        return 2;
    }
    // The text lives in this local, and content_after is read from it once the call has returned.
    // The file on disk is opened for reading and is not written here.
    DocumentWorkingCopy working_copy{"probe", document_file, text.str()};
    std::uint32_t ostrel_calls = 0;
    ShownImages shown_images;
    ToolCallContext context{.working_copy = working_copy,
                            .max_result_chars = max_result_chars,
                            .ostrel_calls = ostrel_calls,
                            .shown_images = shown_images};
    const auto outcome = execute_tool_call(rest[0], input, "probe-call", context);
    nlohmann::ordered_json out;
    out["text"] = outcome.text;
    // A tool that fails is still a successful probe: the failure shows in this member while the
    // exit code stays 0. Scripts have to read the JSON to tell the two apart.
    out["is_error"] = outcome.is_error;
    out["mutations"] = mutations_json(outcome.mutations);
    out["content_after"] = working_copy.content;
    // The document may hold bytes that aren't valid UTF-8, on which dump() throws by default. The
    // replace handler writes U+FFFD in their place.
    std::cout << out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    return 0;
}

int schema(const std::vector<std::string>& args)
{
    if (args.empty())
        return usage();
    // The flag is recognised only directly after the tool name; another word there gives the Full
    // definition without an error.
    const auto complexity = args.size() > 1 && args[1] == "--simplified" ? ToolComplexity::Simplified : ToolComplexity::Full;
    for (const auto& tool : build_chat_tools()) {
        if (tool.name == args[0]) {
            std::cout << definition_to_json(tool, complexity).dump(2) << "\n";
            return 0;
        }
    }
    std::cerr << "no tool " << args[0] << "\n";
    return 1;
}

int complexity(const std::vector<std::string>& args)
{
    if (args.empty())
        return usage();
    // Stays empty when no model is given, which is different from passing an empty name. The view
    // points into args, which outlives the call below.
    std::optional<std::string_view> model;
    if (args.size() > 1)
        model = args[1];
    std::cout << complexity_name(tool_complexity_for_model(args[0], model)) << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    // The argc check above keeps this range valid: with just a command, argc is 2, both ends meet
    // and args is empty.
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "run")
        return run(args);
    if (command == "schema")
        return schema(args);
    if (command == "complexity")
        return complexity(args);
    return usage();
}
