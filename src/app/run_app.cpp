#include "app/run_app.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <sys/prctl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <optional>
#include <thread>

#include <CLI/CLI.hpp>

#include "app/bridge_setup.hpp"
#include "app/command_body_limits.hpp"
#include "app/invoke_command.hpp"
#include "app/local_engine_startup.hpp"
#include "app/navigation_policy.hpp"
#include "app/plugin_operations.hpp"
#include "app/restart_program.hpp"
#include "app/second_launch.hpp"
#include "app/session_restore.hpp"
#include "app/single_instance.hpp"
#include "app/updater_setup.hpp"
#include "updater/package_install.hpp"
#include "convert/child/child_conversion.hpp"
#include "convert/child/conversion_child.hpp"
#include "convert/child/conversion_slots.hpp"
#include "app/setup_app.hpp"
#include "app/shell_context.hpp"
#include "shell/embedded_script_hashes.hpp"
#include "shell/open_file_limit.hpp"
#include "database/database.hpp"
#include "database/vector_extension.hpp"
#include "indexing/indexing_worker.hpp"
#include "platform/child_process.hpp"
#include "platform/process_table.hpp"
#include "settings/ostrel_config.hpp"
#include "filesystem/write_guard.hpp"
#include "shell/app_window.hpp"
#include "shell/http/bridge.hpp"
#include "util/log.hpp"

namespace ostrel {

namespace {

// The bridge's port when none is given: fixed, so the page's local storage (keyed by origin) survives
// restarts.
constexpr int kDefaultBridgePort = 47390;

// A launch that stays (the window, the server) checks the database's integrity this long after
// its start, when the open trusted the last check: out of the way of the first start's work. An
// invoke has answered and ended long before.
constexpr std::chrono::seconds kBackgroundIntegrityCheckDelay{20};
constexpr size_t kContextThreadStack = 8 * 1024 * 1024;

enum class Mode { Window, Serve, Invoke };

struct LaunchOptions {
    Mode mode = Mode::Window;
    int port = kDefaultBridgePort;
    std::string command;
    std::string arguments = "{}";
    std::vector<std::string> paths;
};

auto logger() { return log::get("ostrel_lib"); }

[[noreturn]] void fatal(const std::string& message, int exit_code = 1)
{
    logger()->critical("{}", message);
    logger()->flush();
    std::cerr << message << std::endl;
    std::exit(exit_code);
}

// At most `most` bytes of `in`.
std::string read_bounded(std::istream& in, std::size_t most)
{
    std::string text;
    char buffer[65536];
    while (text.size() < most && in.read(buffer, static_cast<std::streamsize>(std::min(sizeof buffer, most - text.size()))).gcount() > 0)
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
    return text;
}

std::optional<LaunchOptions> parse_command_line(int argc, char** argv, int& exit_code)
{
    LaunchOptions options;
    CLI::App cli{"Ostrel: write, organise and analyse Markdown documents with AI models on your own computer."};
    cli.allow_extras();
    auto* serve = cli.add_subcommand("serve", "Serve the page to a browser on 127.0.0.1 instead of opening a window");
    serve->add_option("--port", options.port, "Port to listen on (0 picks a free one)")->check(CLI::Range(0, 65535));
    auto* invoke = cli.add_subcommand("invoke", "Run start-up without a window, call one command and print its answer");
    invoke->add_option("command", options.command, "The command's name")->required();
    invoke->add_option("arguments", options.arguments,
                       "The command's arguments as one JSON object; \"-\" reads them from standard input");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        exit_code = cli.exit(error);
        return std::nullopt;
    }
    if (serve->parsed()) {
        options.mode = Mode::Serve;
        options.paths = serve->remaining(); // paths and deep links, taken as a window's launch takes them
    } else if (invoke->parsed()) {
        options.mode = Mode::Invoke;
    } else {
        options.paths = cli.remaining();
    }
    // A command line holds at most 128 KiB in one argument; a long document comes on standard input,
    // read no further than one byte past the command's body limit: the call refuses such a body
    // from its length, before it is parsed.
    if (options.mode == Mode::Invoke && options.arguments == "-")
        options.arguments = read_bounded(std::cin, command_body_limit(options.command).bytes + 1);
    return options;
}

// Builds the shell's context on a thread with a large stack and waits for it.
ShellContext build_context_on_own_thread(const net::RemoteOrigins& origins)
{
    struct Job {
        const net::RemoteOrigins* origins;
        std::optional<ShellContext> context;
    } job{&origins, std::nullopt};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kContextThreadStack);
    pthread_t thread;
    auto body = [](void* data) -> void* {
        auto* job = static_cast<Job*>(data);
        try {
            job->context = build_shell_context(embedded_asset_table(), *job->origins, embedded_script_hashes());
        } catch (...) {
            job->context.reset();
        }
        return nullptr;
    };
    if (pthread_create(&thread, &attributes, body, &job) != 0)
        fatal("unable to create thread with 8MiB stack");
    pthread_attr_destroy(&attributes);
    pthread_join(thread, nullptr);
    if (!job.context) {
        std::cerr << "the generated shell context failed during its creation" << std::endl;
        std::exit(101);
    }
    return std::move(*job.context);
}

// DISPLAY or WAYLAND_DISPLAY names a display (whether it opens, the toolkit tells).
bool window_display_named()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// SIGINT and SIGTERM end the program like closing its window. The handler only writes the
// signal's number to a pipe (all a signal handler may safely do, on whichever thread it lands); a
// thread of its own reads the pipe and hands the request to the main loop.
int g_signal_pipe[2] = {-1, -1};

void on_exit_signal(int signal_number)
{
    char byte = static_cast<char>(signal_number);
    ssize_t ignored = write(g_signal_pipe[1], &byte, 1);
    (void)ignored;
}

void watch_exit_signals(std::function<void(int signal_number)> on_signal)
{
    if (pipe2(g_signal_pipe, O_CLOEXEC) != 0)
        return;
    struct sigaction action{};
    action.sa_handler = on_exit_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::thread([on_signal = std::move(on_signal)] {
        char byte = 0;
        while (read(g_signal_pipe[0], &byte, 1) == 1)
            on_signal(static_cast<unsigned char>(byte));
    }).detach();
}

// The exit request: the conversions end, the indexing worker takes no further job, and the local
// engines stop before the loop ends.
void on_exit_requested(App& app, int exit_code)
{
    // A conversion waited for would keep the runtime's end waiting up to its time limit.
    convert::stop_conversion_children();
    if (auto worker = app.services().try_get<IndexingWorker>())
        worker->stop();
    stop_local_engines(app);
    app.request_exit(exit_code);
}

// Conversions run in children of this very program (the running image, even after an update has
// replaced the file), with the environment they need and the test hooks of the test flavour.
convert::ConversionChild conversion_child(const TestHooks& hooks)
{
    convert::ConversionChild child;
    child.program = "/proc/self/exe";
    child.environment = convert::conversion_child_environment(platform::current_environment());
    if (hooks.conversion_memory)
        child.address_space_limit = *hooks.conversion_memory;
    child.stall_marker = hooks.conversion_stall;
    child.traceable = hooks.traceable;
    if (hooks.conversion_stall_limit)
        child.stall_time_limit = std::chrono::milliseconds(*hooks.conversion_stall_limit);
    if (hooks.conversion_slots)
        child.slots = std::make_shared<convert::ConversionSlots>(static_cast<std::size_t>(*hooks.conversion_slots));
    return child;
}


// The process-wide settings made before anything else runs.
void configure_process(const TestHooks& hooks)
{
    // No process of the user's may attach to the program, read its memory or take its descriptors
    // (the conversion children among them, should one be taken over): that takes the privilege to
    // trace any process. The program writes no core file either, which would hold its secrets.
    if (!hooks.traceable)
        prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    log::init_from_environment();
    raise_open_file_limit();
    // Big blocks (request bodies, documents, their JSON) come from the system and go back to it when
    // freed. Left to itself the allocator raises this bound to the largest block freed so far, and
    // then keeps every later body of that size in its heaps: a burst of 10 MB calls held gigabytes.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    // Without a bound the allocator gives each of the pools' threads a heap of its own (up to eight
    // per core), and every heap keeps what its thread freed: most of the memory held at rest. The
    // program's threads mostly wait on files, sockets and the database; two heaps serve them.
    mallopt(M_ARENA_MAX, 2);
}

// The window's toolkit, loaded only for a window on a display; none otherwise, and then a window
// launch serves the page to a browser instead (`options.mode` becomes Serve).
WindowToolkit* window_toolkit_for(LaunchOptions& options)
{
    WindowToolkit* toolkit = nullptr;
    if (options.mode == Mode::Window && window_display_named()) {
        auto loaded = load_window_toolkit();
        if (!loaded)
            fatal(loaded.error().message());
        if ((*loaded)->display_available())
            toolkit = *loaded;
    }
    if (options.mode == Mode::Window && toolkit == nullptr) {
        logger()->info("no display: serving the page to a browser instead of opening a window");
        options.mode = Mode::Serve;
    }
    return toolkit;
}

// What the page's plug-in calls may do to the program: end it, restart it (`restart_requested` is
// set), and tell the window's facts, which without a window are those configured.
PluginHooks make_plugin_hooks(App& app, const std::optional<ShellContext>& context, bool& restart_requested)
{
    PluginHooks plugin_hooks;
    plugin_hooks.exit = [&app] { on_exit_requested(app, 0); };
    plugin_hooks.exit_process = [&app](int exit_code) { on_exit_requested(app, exit_code); };
    plugin_hooks.restart = [&app, &restart_requested] {
        restart_requested = true;
        on_exit_requested(app, 0);
    };
    if (context) {
        plugin_hooks.identity = {context->product_name, context->version, context->identifier};
        // Without a window the page is a browser tab: its window is the one configured.
        plugin_hooks.window_facts = [config = context->main_window] {
            WindowFacts facts;
            facts.title = config.title;
            facts.inner_size = facts.outer_size = {config.width, config.height};
            return facts;
        };
    }
    return plugin_hooks;
}

// The window, its hooks into the dispatcher and the program, and the plug-in calls that need it.
std::unique_ptr<AppWindow> open_window(App& app, WindowToolkit& toolkit, const ShellContext& context,
                                       Dispatcher& dispatcher, PluginHooks& plugin_hooks)
{
    // Closing the window asks the page first: it flushes or asks about unsaved work, then calls
    // "plugin:window|destroy". Before the page has called anything, and at a second close more than
    // 3 s after an unanswered first one, the window closes at once: a broken page must not keep it open.
    struct CloseState {
        std::atomic<bool> page_alive{false};
        std::optional<std::chrono::steady_clock::time_point> asked;
    };
    auto close_state = std::make_shared<CloseState>();
    auto close_requested = [&app, close_state] {
        auto now = std::chrono::steady_clock::now();
        bool unanswered = close_state->asked && now - *close_state->asked > std::chrono::seconds(3);
        if (!close_state->page_alive.load() || unanswered) {
            on_exit_requested(app, 0);
            return;
        }
        close_state->asked = now;
        app.emit("window:close-requested", nlohmann::ordered_json::object());
    };

    WindowHooks hooks;
    hooks.invoke = [&dispatcher, close_state](Invocation invocation) {
        close_state->page_alive.store(true);
        dispatcher.handle(std::move(invocation));
    };
    hooks.allow_navigation = [](const std::string& url) { return navigation_allowed(url); };
    hooks.refuse_new_window = [](const std::string& url) { refuse_new_window(url); };
    hooks.on_close_requested = close_requested;
    // Files and folders dropped on the window become the user's grants (a drop before start-up
    // has registered the guard grants nothing); a drag only passing over grants nothing.
    hooks.on_drag = [&app](const std::string& kind, const std::vector<std::string>& paths, int x, int y) {
        if (kind == "drop")
            if (auto guard = app.services().try_get<WriteGuard>())
                guard->grant_picked_paths(paths);
        app.emit("window:drag-" + kind, {{"paths", paths}, {"position", {{"x", x}, {"y", y}}}});
    };
    auto window = toolkit.make_main_window(app, *context.assets, context.main_window, context.content_security_policy,
                                           std::move(hooks));
    app.set_window_backend(window.get());
    toolkit.install_file_dialogs(app);
    plugin_hooks.close_window = close_requested;
    plugin_hooks.read_clipboard_text = [window = window.get()] { return window->read_clipboard_text(); };
    plugin_hooks.window_facts = [window = window.get()] { return window->window_facts(); };
    plugin_hooks.toggle_maximize = [window = window.get()] { window->toggle_maximize(); };
    app.add_event_sink(std::shared_ptr<EventSink>(window.get(), [](EventSink*) {}));
    return window;
}

// The browser bridge on the chosen port, its sessions kept in the data folder; it prints the page's
// address. Its module, with the HTTP library, is opened only here.
std::shared_ptr<Bridge> start_serving(App& app, const LaunchOptions& options, const ShellContext& context,
                                      std::shared_ptr<BridgeFileDialogs> dialogs,
                                      std::function<void(Invocation)> invoke_handler)
{
    BridgeOptions bridge_options;
    bridge_options.port = options.port;
    bridge_options.content_security_policy = context.content_security_policy;
    if (auto config = app.services().try_get<OstrelConfig>())
        bridge_options.sessions = load_bridge_sessions(config->app_data_dir());
    bridge_options.dialogs = std::move(dialogs);
    bridge_options.body_limits = command_body_limit;
    bridge_options.announce = [](const std::string& address) {
        std::cout << "To open Ostrel in another browser tab: " << address << std::endl;
    };
    auto started = start_bridge(*context.assets, std::move(invoke_handler), bridge_options);
    if (!started)
        fatal(started.error().message());
    auto bridge = *started;
    app.add_event_sink(bridge);
    std::cout << bridge->address() << std::endl;
    logger()->info("serving the page at http://{}:{}/", bridge_options.bind_host, bridge->port());
    return bridge;
}

} // namespace

bool is_conversion_child(int argc, char** argv)
{
    return argc >= 2 && std::string_view(argv[1]) == convert::kConversionChildMode;
}

int run_conversion_child(int argc, char** argv, const TestHooks& hooks)
{
    log::init_from_environment();
    return convert::run_conversion_child(std::vector<std::string>(argv + 2, argv + argc), hooks.conversion_stall,
                                         hooks.conversion_probes, hooks.traceable);
}

int run_app(int argc, char** argv, CommandHandlers handlers, net::RemoteOrigins origins, TestHooks hooks)
{
    configure_process(hooks);

    // Read now: a restart after an update must start the program that is at this path then.
    const auto executable = platform::current_executable().value_or("/proc/self/exe");
    // Before anything is loaded from the program's folder (its modules, the page): an update cut
    // off there is finished or undone, so that they are of one version.
    if (distribution_channel() == DistributionChannel::Direct)
        updater::finish_interrupted_update(hooks.program_folder.value_or(executable.parent_path()));

    int parse_exit = 0;
    auto options = parse_command_line(argc, argv, parse_exit);
    if (!options)
        return parse_exit;

    // One instance per application data folder for the window and the browser bridge: a second
    // launch hands its paths and working folder to the running instance and ends here.
    std::unique_ptr<SingleInstance> single_instance;
    if (options->mode != Mode::Invoke) {
        std::vector<std::string> handover{argc > 0 ? argv[0] : "ostrel"};
        handover.insert(handover.end(), options->paths.begin(), options->paths.end());
        single_instance = claim_single_instance_or_exit(std::move(handover));
    }

    for (const auto& plugin : shell_plugins(distribution_channel()))
        logger()->debug("shell plug-in: {}", plugin);

    // The page's files and the window's settings: a window or the bridge shows the page; invoke
    // shows none.
    std::optional<ShellContext> context;
    if (options->mode != Mode::Invoke)
        context = build_context_on_own_thread(origins);

    // The window's toolkit is loaded only here, for a window; a launch without a display loads none.
    WindowToolkit* toolkit = window_toolkit_for(*options);
    const bool windowed = toolkit != nullptr;
    std::unique_ptr<MainLoop> loop;
    if (windowed)
        loop = toolkit->make_main_loop();
    else
        loop = std::make_unique<QueueMainLoop>();

    std::error_code cwd_error;
    auto working_dir = std::filesystem::current_path(cwd_error);
    App app(std::move(loop), AppPaths::from_environment(), options->paths, working_dir);
    app.services().manage(std::make_shared<net::RemoteOrigins>(std::move(origins)));
    app.services().manage(std::make_shared<convert::ConversionChild>(conversion_child(hooks)));
    app.services().manage(std::make_shared<TestHooks>(std::move(hooks)));
    if (context && distribution_channel() == DistributionChannel::Direct)
        register_updater(app, *context, *app.services().try_get<net::RemoteOrigins>(), executable);
    Dispatcher dispatcher(app, std::move(handlers));
    auto invoke_handler = [&dispatcher](Invocation invocation) { dispatcher.deliver(std::move(invocation)); };
    if (single_instance)
        single_instance->start([&app](LaunchHandover launch) {
            app.main_loop().post([&app, launch = std::move(launch)] { on_second_launch(app, launch.arguments, launch.working_dir); });
        });

    bool restart_requested = false;
    PluginHooks plugin_hooks = make_plugin_hooks(app, context, restart_requested);
    dispatcher.set_plugin_handler([&app, &plugin_hooks](Invocation invocation) {
        run_plugin_operation(app, plugin_hooks, std::move(invocation));
    });
    std::unique_ptr<AppWindow> window;
    if (windowed)
        window = open_window(app, *toolkit, *context, dispatcher, plugin_hooks);
    // A command run from a script that is stopped ends as a program killed by the signal would
    // (128 and its number), so that the script does not take the command for done.
    const bool invoked = options->mode == Mode::Invoke;
    std::atomic<bool> invoke_stopped{false};
    watch_exit_signals([&app, invoked, &invoke_stopped](int signal_number) {
        const int exit_code = invoked ? 128 + signal_number : 0;
        if (invoked)
            invoke_stopped = true;
        app.main_loop().post([&app, exit_code] { on_exit_requested(app, exit_code); });
    });

    if (!windowed)
        plugin_hooks.exit = nullptr; // a browser tab closes itself; the server keeps serving

    std::shared_ptr<Bridge> bridge;
    std::shared_ptr<BridgeFileDialogs> bridge_dialogs;
    if (options->mode == Mode::Serve)
        bridge_dialogs = install_bridge_file_dialogs(app);
    std::optional<InvokeCommand> invoke;
    if (options->mode == Mode::Invoke)
        invoke.emplace(dispatcher, app.main_loop(), options->command, std::move(options->arguments),
                       [&app](int exit_code) { on_exit_requested(app, exit_code); });
    app.main_loop().post([&] {
        auto setup_failed = [](const Error& error) {
            fatal(str_cat("Failed to setup app: error encountered during setup hook: ", error.message()));
        };
        if (auto settings = setup_app_settings(app); !settings)
            setup_failed(settings.error());
        // A command that needs only the settings answers now, and the launch ends with its answer:
        // no service it does not use is started (and none is left to stop).
        if (invoke && answered_before_services(options->command)) {
            invoke->call();
            invoke->started_up();
            return;
        }
        // Every SQLite connection opened from here on (the database is the second half's) gets the
        // vector tables and functions.
        if (auto registered = register_vector_extension(); !registered)
            logger()->warn("vector search extension not registered: {}", registered.error().message());
        if (auto services = setup_app_services(app, invoke ? WorkspaceWatch::Off : WorkspaceWatch::On); !services)
            setup_failed(services.error());
        if (auto database = app.services().try_get<Database>(); database && !invoke)
            database->check_integrity_later(kBackgroundIntegrityCheckDelay);
        switch (options->mode) {
        case Mode::Window:
            if (auto created = window->create_main_window(); !created)
                fatal(str_cat("Failed to setup app: error encountered during setup hook: ", created.error().message()));
            break;
        case Mode::Serve:
            bridge = start_serving(app, *options, *context, bridge_dialogs, invoke_handler);
            break;
        case Mode::Invoke:
            invoke->call();
            invoke->started_up();
            break;
        }
    });

    app.main_loop().run();

    // A command stopped by a signal ends now: the work it was doing (a long export laying out its
    // pages) is dropped, as the signal's own action would drop it, rather than finished and its
    // answer printed for nobody. Files are replaced whole and the database keeps what it committed,
    // so nothing is left half written.
    if (invoke_stopped) {
        platform::kill_all_children();
        logger()->flush();
        ::_exit(app.exit_code());
    }

    // A normal end removes the session-restore marker: only a run that ended abnormally leaves it.
    if (auto config = app.services().try_get<OstrelConfig>())
        clear_restore_marker(config->app_data_dir());
    // A restart keeps the instance's claim until the new program holds it: a launch in between
    // would otherwise take it, and the restarted program would hand itself over to that launch.
    int handed_down_lock = -1;
    if (single_instance) {
        if (restart_requested)
            handed_down_lock = single_instance->hand_down_claim();
        else
            single_instance->stop();
    }

    int bridge_port = bridge ? bridge->port() : options->port;
    if (bridge)
        bridge->stop();
    app.runtime().shutdown();
    // Whatever child is still running ends with the program.
    platform::kill_all_children();
    if (restart_requested) {
        logger()->info("restarting");
        logger()->flush();
        auto command_line = restart_command_line(argc > 0 ? argv[0] : "ostrel", options->mode == Mode::Serve, bridge_port);
        auto restarted = exec_program(executable, command_line, handed_down_lock);
        std::cerr << restarted.error().message() << std::endl;
        return 1;
    }
    logger()->flush();
    return app.exit_code();
}

} // namespace ostrel
