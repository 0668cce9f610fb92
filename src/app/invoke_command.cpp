#include "app/invoke_command.hpp"

#include <array>
#include <cstdint>
#include <iostream>
#include <vector>

#include "app/command_body_limits.hpp"
#include "util/json/json_parse.hpp"

namespace ostrel {

namespace {

// Each of these handlers reads only the program's constants or the `OstrelConfig` (the data folder's
// location, settings.yaml). A command added here must not take any service registered after the
// settings, so its answer is the same whether the rest of start-up has run or not.
constexpr std::array kAnsweredBeforeServices = {
    std::string_view("get_app_data_path"),
    std::string_view("get_distribution_channel"),
    std::string_view("get_install_location_issue"),
    std::string_view("get_current_changelog"),
};

void print_answer(bool ok, const nlohmann::ordered_json& value)
{
    if (!ok) {
        std::cerr << (value.is_string() ? value.get<std::string>() : value.dump()) << std::endl;
        return;
    }
    // Bytes print as a JSON array of numbers, so the output stays JSON.
    if (value.is_binary())
        std::cout << nlohmann::ordered_json(std::vector<std::uint8_t>(value.get_binary().begin(), value.get_binary().end())).dump()
                  << std::endl;
    else
        std::cout << value.dump() << std::endl;
}

// Prints a result written as JSON text, asking for the rest while it prints: an answer of hundreds
// of MB is never held whole. A failure of the rest leaves the text cut off, its sentence on
// standard error.
bool print_json_text(JsonText json_text)
{
    for (;;) {
        for (std::string& piece : json_text.pieces) {
            std::cout << piece;
            piece = std::string(); // each piece goes once it is printed
        }
        if (!json_text.rest)
            break;
        auto written = json_text.rest();
        if (!written) {
            std::cout << std::endl;
            print_answer(false, written.error().message());
            return false;
        }
        if (written->empty())
            break;
        json_text.pieces = std::move(*written);
    }
    std::cout << std::endl;
    return true;
}

} // namespace

bool answered_before_services(std::string_view command)
{
    for (auto name : kAnsweredBeforeServices)
        if (name == command)
            return true;
    return false;
}

InvokeCommand::InvokeCommand(Dispatcher& dispatcher, MainLoop& main_loop, std::string command, std::string arguments,
                             std::function<void(int)> on_end)
    : m_dispatcher(dispatcher)
    , m_main_loop(main_loop)
    , m_command(std::move(command))
    , m_arguments(std::move(arguments))
    , m_on_end(std::move(on_end))
{
}

void InvokeCommand::call()
{
    if (m_called)
        return;
    m_called = true;
    // A body past the command's own limit is refused before it is parsed.
    const BodyLimit limit = command_body_limit(m_command);
    if (auto refusal = body_refusal(limit, m_arguments)) {
        print_answer(false, *refusal);
        answered(1);
        return;
    }
    // The text goes as it is read: the command runs on what was read from it, not beside it.
    auto arguments = json::parse_strict_ordered(m_arguments, json::DuplicateKeys::Refuse, limit.byte_arrays,
                                                json::TextAfterwards::Released);
    m_arguments.clear();
    m_arguments.shrink_to_fit();
    if (!arguments) {
        print_answer(false, "The arguments are not valid JSON: " + arguments.error().message());
        answered(1);
        return;
    }
    Invocation invocation;
    invocation.name = m_command;
    invocation.payload = std::move(*arguments);
    // An asynchronous command answers on a pool thread: the answer is printed there, and the main
    // thread is told.
    invocation.responder = std::make_shared<Responder>([this](bool ok, const nlohmann::ordered_json& value) {
        print_answer(ok, value);
        m_main_loop.post([this, ok] { answered(ok ? 0 : 1); });
    }, [this](JsonText&& json_text) {
        const bool printed = print_json_text(std::move(json_text));
        m_main_loop.post([this, printed] { answered(printed ? 0 : 1); });
    });
    invocation.responder->take_unfinished_text();
    m_dispatcher.handle(std::move(invocation));
}

void InvokeCommand::started_up()
{
    m_started_up = true;
    if (m_exit_code)
        m_on_end(*m_exit_code);
}

void InvokeCommand::answered(int exit_code)
{
    m_exit_code = exit_code;
    if (m_started_up)
        m_on_end(exit_code);
}

} // namespace ostrel
