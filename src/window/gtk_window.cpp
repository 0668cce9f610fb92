#include "window/gtk_window.hpp"

#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/body_limit.hpp"
#include "shell/request_payload.hpp"
#include "shell/test_hooks.hpp"
#include "window/file_drag_tracker.hpp"
#include "util/percent_decode.hpp"
#include "util/temporary_journal.hpp"
#include "util/log.hpp"

namespace ostrel {

namespace {

auto logger() { return log::get("ostrel_lib::shell::gtk"); }

// Window size, position and maximized state, kept across runs in "window-state.json".
struct WindowState {
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    bool has_position = false;
    bool maximized = false;
};

WindowState read_window_state(const std::filesystem::path& file)
{
    WindowState state;
    std::ifstream in(file);
    if (!in)
        return state;
    auto parsed = nlohmann::ordered_json::parse(in, nullptr, false);
    if (!parsed.is_object())
        return state;
    state.width = parsed.value("width", 0);
    state.height = parsed.value("height", 0);
    if (parsed.contains("x") && parsed.contains("y")) {
        state.x = parsed.value("x", 0);
        state.y = parsed.value("y", 0);
        state.has_position = true;
    }
    state.maximized = parsed.value("maximized", false);
    return state;
}

void write_window_state(const std::filesystem::path& file, const WindowState& state)
{
    nlohmann::ordered_json record = {{"width", state.width}, {"height", state.height}, {"maximized", state.maximized}};
    if (state.has_position) {
        record["x"] = state.x;
        record["y"] = state.y;
    }
    const JournaledTemporary journaled(file);
    const auto& temporary = journaled.path();
    bool written = false;
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << record.dump(2);
        written = static_cast<bool>(out);
    }
    std::error_code ignored;
    if (written)
        std::filesystem::rename(temporary, file, ignored);
    if (!written || ignored)
        std::filesystem::remove(temporary, ignored);
}

// The request's body, read into the buffer the call keeps; nothing once it grows past `most` (the
// rest is not read).
std::optional<RawBytes> read_request_body(WebKitURISchemeRequest* request, std::size_t most)
{
    RawBytes body;
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    if (!stream)
        return body;
    char buffer[65536];
    bool too_large = false;
    while (true) {
        gssize got = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr);
        if (got <= 0)
            break;
        if (body.size() + static_cast<size_t>(got) > most) {
            too_large = true;
            break;
        }
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer);
        body.insert(body.end(), bytes, bytes + got);
    }
    g_object_unref(stream);
    if (too_large)
        return std::nullopt;
    return body;
}

void finish_request(WebKitURISchemeRequest* request, int status, const std::string& content_type,
                    std::vector<std::string> pieces, const std::map<std::string, std::string>& headers)
{
    // The stream reads the body's pieces one after another, each taken over by its bytes: an answer
    // of hundreds of MB is neither copied once more nor joined into one string.
    GInputStream* stream = g_memory_input_stream_new();
    gint64 length = 0;
    for (std::string& piece : pieces) {
        if (piece.empty())
            continue;
        length += static_cast<gint64>(piece.size());
        auto* owned = new std::string(std::move(piece));
        GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                                   [](gpointer text) { delete static_cast<std::string*>(text); }, owned);
        g_memory_input_stream_add_bytes(G_MEMORY_INPUT_STREAM(stream), bytes);
        g_bytes_unref(bytes);
    }
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
    // WebKit takes this value as the bare MIME type: with its "; charset=..." a stylesheet is not
    // recognised as text/css and is dropped. The charset goes in the response's own header.
    const auto semicolon = content_type.find(';');
    webkit_uri_scheme_response_set_content_type(response, content_type.substr(0, semicolon).c_str());
    SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    if (semicolon != std::string::npos)
        soup_message_headers_append(soup_headers, "Content-Type", content_type.c_str());
    for (const auto& [name, value] : headers)
        soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response, soup_headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

// A byte answer: its buffer is handed to the stream as it is.
void finish_request(WebKitURISchemeRequest* request, RawBytes bytes)
{
    GInputStream* stream = g_memory_input_stream_new();
    const auto length = static_cast<gint64>(bytes.size());
    if (!bytes.empty()) {
        auto* owned = new RawBytes(std::move(bytes));
        GBytes* data = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                                  [](gpointer kept) { delete static_cast<RawBytes*>(kept); }, owned);
        g_memory_input_stream_add_bytes(G_MEMORY_INPUT_STREAM(stream), data);
        g_bytes_unref(data);
    }
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    webkit_uri_scheme_response_set_content_type(response, "application/octet-stream");
    // The page tells a byte answer from a JSON one by this header: the MIME type alone does not
    // show among the answer's headers.
    SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(soup_headers, "Content-Type", "application/octet-stream");
    webkit_uri_scheme_response_set_http_headers(response, soup_headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

void finish_request(WebKitURISchemeRequest* request, int status, const std::string& content_type, std::string body,
                    const std::map<std::string, std::string>& headers)
{
    std::vector<std::string> pieces;
    pieces.push_back(std::move(body));
    finish_request(request, status, content_type, std::move(pieces), headers);
}

// "scheme://host" of a URL: the page's own origin.
std::string origin_of(std::string_view url)
{
    const std::size_t host = url.find("://");
    if (host == std::string_view::npos)
        return std::string(url);
    return std::string(url.substr(0, url.find('/', host + 3)));
}

} // namespace

struct MainWindow::Impl {
    App& app;
    const EmbeddedAssets& assets;
    MainWindowConfig config;
    std::string csp;
    WindowHooks hooks;
    ::GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    std::filesystem::path state_file;
    std::mutex inflated_mutex;
    std::map<std::string_view, std::string> inflated;
    FileDragTracker drag;
    GdkDragContext* drop_waiting = nullptr; // a drop whose paths had not arrived yet (a reference held)
    guint drop_time = 0;

    Impl(App& app, const EmbeddedAssets& assets, MainWindowConfig config, std::string csp, WindowHooks hooks)
        : app(app), assets(assets), config(std::move(config)), csp(std::move(csp)), hooks(std::move(hooks)),
          drag([this](FileDragKind kind, const std::vector<std::string>& paths, int x, int y) {
              if (this->hooks.on_drag)
                  this->hooks.on_drag(std::string(file_drag_kind_name(kind)), paths, x, y);
          })
    {
    }

    const std::string& inflated_asset(const EmbeddedAsset& asset)
    {
        std::lock_guard lock(inflated_mutex);
        auto found = inflated.find(asset.path);
        if (found == inflated.end())
            found = inflated.emplace(asset.path, EmbeddedAssets::inflate(asset)).first;
        return found->second;
    }

    void handle_scheme_request(WebKitURISchemeRequest* request)
    {
        std::string path = webkit_uri_scheme_request_get_path(request);
        if (path.starts_with("/ipc/")) {
            gchar* decoded = g_uri_unescape_string(path.c_str() + 5, nullptr);
            std::string name = decoded ? decoded : "";
            g_free(decoded);
            handle_ipc(request, std::move(name));
            return;
        }
        const EmbeddedAsset* asset = assets.serve(percent_decode(path));
        if (!asset) {
            finish_request(request, 404, "text/plain", "Not found", {});
            return;
        }
        const auto headers = page_file_headers(csp, origin_of(config.start_url));
        finish_request(request, 200, std::string(asset->mime), inflated_asset(*asset), {headers.begin(), headers.end()});
    }

    void handle_ipc(WebKitURISchemeRequest* request, std::string name)
    {
        const char* method = webkit_uri_scheme_request_get_http_method(request);
        if (!method || std::string_view(method) != "POST") {
            finish_request(request, 405, "application/json", nlohmann::ordered_json("IPC calls are POST requests.").dump(), {});
            return;
        }
        Invocation invocation;
        invocation.name = std::move(name);
        // The webview shows only the application's own pages (the navigation policy keeps it there).
        invocation.caller = InvocationCaller{config.label, true};
        std::string content_type;
        if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
            SoupMessageHeadersIter iter;
            soup_message_headers_iter_init(&iter, headers);
            const char* header_name = nullptr;
            const char* header_value = nullptr;
            while (soup_message_headers_iter_next(&iter, &header_name, &header_value)) {
                std::string key = header_name;
                for (auto& c : key)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                invocation.headers[key] = header_value;
            }
            content_type = invocation.headers["content-type"];
        }
        // The command's own limit where it has one: such a body is refused before it is parsed.
        const BodyLimit limit = body_limit_of(config.body_limits, invocation.name);
        auto read = read_request_body(request, limit.bytes);
        if (!read) {
            finish_request(request, 413, "application/json", nlohmann::json(limit.refusal).dump(), {});
            return;
        }
        RawBytes body = std::move(*read);
        const std::string_view body_text(reinterpret_cast<const char*>(body.data()), body.size());
        if (auto refusal = body_refusal(limit, body_text, !is_bytes_body(content_type))) { // as the command's own refusal
            finish_request(request, 400, "application/json", nlohmann::json(*refusal).dump(), {});
            return;
        }
        auto payload = payload_of_body(std::move(body), content_type, invocation.headers, limit.byte_arrays);
        if (!payload) {
            finish_request(request, 400, "application/json", nlohmann::ordered_json(payload.error().message()).dump(), {});
            return;
        }
        invocation.payload = std::move(*payload);
        g_object_ref(request);
        App* app_ptr = &app;
        invocation.responder = std::make_shared<Responder>([request, app_ptr](bool ok, const nlohmann::ordered_json& value) {
            if (ok && value.is_binary()) { // from a handler that answered its responder itself
                auto bytes = std::make_shared<RawBytes>(value.get_binary());
                app_ptr->main_loop().post([request, bytes] {
                    finish_request(request, std::move(*bytes));
                    g_object_unref(request);
                });
                return;
            }
            auto text = std::make_shared<std::string>(value.dump());
            app_ptr->main_loop().post([request, ok, text] {
                finish_request(request, ok ? 200 : 400, "application/json", std::move(*text), {});
                g_object_unref(request);
            });
        }, [request, app_ptr](JsonText&& json_text) {
            // The JSON text its command wrote goes to the page as it is, moved rather than copied.
            auto text = std::make_shared<JsonText>(std::move(json_text));
            app_ptr->main_loop().post([request, text] {
                finish_request(request, 200, "application/json", std::move(text->pieces), {});
                g_object_unref(request);
            });
        }, [request, app_ptr](RawBytes&& answer) {
            // A byte answer (a file's bytes) travels as the body itself, not as JSON, moved rather than copied.
            auto bytes = std::make_shared<RawBytes>(std::move(answer));
            app_ptr->main_loop().post([request, bytes] {
                finish_request(request, std::move(*bytes));
                g_object_unref(request);
            });
        });
        hooks.invoke(std::move(invocation));
    }

    void save_state()
    {
        if (!window || state_file.empty())
            return;
        WindowState state;
        GdkWindow* gdk_window = gtk_widget_get_window(window);
        state.maximized = gdk_window && (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_MAXIMIZED);
        if (!state.maximized) {
            gtk_window_get_size(GTK_WINDOW(window), &state.width, &state.height);
            gtk_window_get_position(GTK_WINDOW(window), &state.x, &state.y);
            state.has_position = true;
        } else {
            auto previous = read_window_state(state_file);
            state.width = previous.width;
            state.height = previous.height;
            state.x = previous.x;
            state.y = previous.y;
            state.has_position = previous.has_position;
        }
        write_window_state(state_file, state);
    }
};

MainWindow::MainWindow(App& app, const EmbeddedAssets& assets, MainWindowConfig config, std::string content_security_policy,
                     WindowHooks hooks)
    : m_impl(std::make_unique<Impl>(app, assets, std::move(config), std::move(content_security_policy), std::move(hooks)))
{
}

MainWindow::~MainWindow() = default;

namespace {

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data)
{
    static_cast<MainWindow::Impl*>(data)->handle_scheme_request(request);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data)
{
    auto* impl = static_cast<MainWindow::Impl*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE;
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    std::string uri = webkit_uri_request_get_uri(request);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        impl->hooks.refuse_new_window(uri);
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (!impl->hooks.allow_navigation(uri)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

// A script asking for a window that got past the policy decision still gets none.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data)
{
    auto* impl = static_cast<MainWindow::Impl*>(data);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    impl->hooks.refuse_new_window(webkit_uri_request_get_uri(request));
    return nullptr;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data)
{
    if (event != WEBKIT_LOAD_FINISHED)
        return;
    logger()->info("page loaded: {}", webkit_web_view_get_uri(view));
    // The test flavour's page script (none in the shipped program, whose hooks are empty).
    const auto script = registered_test_hooks(static_cast<MainWindow::Impl*>(data)->app).page_script;
    if (!script)
        return;
    std::ifstream in(*script);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    webkit_web_view_evaluate_javascript(view, text.c_str(), static_cast<gssize>(text.size()), nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
}

gboolean on_delete(::GtkWidget*, GdkEvent*, gpointer data)
{
    auto* impl = static_cast<MainWindow::Impl*>(data);
    impl->save_state();
    if (impl->hooks.on_close_requested)
        impl->hooks.on_close_requested();
    return TRUE; // the exit sequence closes the window
}

bool offers_uri_list(GdkDragContext* context)
{
    for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next) {
        gchar* name = gdk_atom_name(GDK_POINTER_TO_ATOM(target->data));
        bool uri_list = name && std::string_view(name) == "text/uri-list";
        g_free(name);
        if (uri_list)
            return true;
    }
    return false;
}

// Asks for the drag's file list; a drag that offers none is told to the tracker as carrying no files.
void request_drag_paths(MainWindow::Impl& impl, ::GtkWidget* widget, GdkDragContext* context, guint time)
{
    if (offers_uri_list(context))
        gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
    else
        impl.drag.data_received({});
}

gboolean on_drag_motion(::GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer user)
{
    auto* impl = static_cast<MainWindow::Impl*>(user);
    if (impl->drag.motion(x, y))
        request_drag_paths(*impl, widget, context, time);
    return FALSE; // the web view still follows the drag for the page
}

gboolean settle_drag_leave(gpointer user)
{
    static_cast<MainWindow::Impl*>(user)->drag.leave_settled();
    return G_SOURCE_REMOVE;
}

void on_drag_leave(::GtkWidget*, GdkDragContext*, guint, gpointer user)
{
    auto* impl = static_cast<MainWindow::Impl*>(user);
    impl->drag.leave();
    // GTK sends a leave just before a drop; the idle callback runs after that drop, if any.
    g_idle_add(settle_drag_leave, impl);
}

gboolean on_drag_drop(::GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer user)
{
    auto* impl = static_cast<MainWindow::Impl*>(user);
    if (!offers_uri_list(context))
        return FALSE; // not a drag of files: the web view's own drop
    // Dropped files are the shell's to hand over; the web view must not also read them into the page.
    if (impl->drag.drop(x, y))
        request_drag_paths(*impl, widget, context, time);
    if (impl->drag.drop_pending()) {
        // The source must keep its data until it has arrived: finish the drag then.
        impl->drop_waiting = GDK_DRAG_CONTEXT(g_object_ref(context));
        impl->drop_time = time;
    } else {
        gtk_drag_finish(context, TRUE, FALSE, time);
    }
    return TRUE;
}

void on_drag_data_received(::GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint, guint, gpointer user)
{
    auto* impl = static_cast<MainWindow::Impl*>(user);
    std::vector<std::string> paths;
    if (gchar** uris = gtk_selection_data_get_uris(data)) {
        for (gchar** uri = uris; *uri; ++uri) {
            if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
                paths.emplace_back(path);
                g_free(path);
            }
        }
        g_strfreev(uris);
    }
    impl->drag.data_received(std::move(paths));
    if (impl->drop_waiting && !impl->drag.drop_pending()) {
        gtk_drag_finish(impl->drop_waiting, TRUE, FALSE, impl->drop_time);
        g_object_unref(impl->drop_waiting);
        impl->drop_waiting = nullptr;
    }
}

} // namespace

Result<void> MainWindow::create_main_window()
{
    auto& impl = *m_impl;
    auto data_dir = OSTREL_TRY(impl.app.app_data_dir());
    impl.state_file = data_dir / "window-state.json";
    auto web_data = (data_dir / "webview").string();
    auto web_cache = (data_dir / "webview-cache").string();

    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", web_data.c_str(), "base-cache-directory", web_cache.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    webkit_web_context_register_uri_scheme(context, "ostrel-app", on_scheme_request, &impl, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "ostrel-app");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "ostrel-app");

    impl.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
    g_object_unref(context);
    WebKitSettings* settings = webkit_web_view_get_settings(impl.view);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    // A window test's page script: what the page writes to its console goes to the program's output,
    // so that a failed test shows how far the page's steps got.
    if (registered_test_hooks(impl.app).page_script)
        webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    g_signal_connect(impl.view, "decide-policy", G_CALLBACK(on_decide_policy), &impl);
    g_signal_connect(impl.view, "create", G_CALLBACK(on_create), &impl);
    g_signal_connect(impl.view, "load-changed", G_CALLBACK(on_load_changed), &impl);
    g_signal_connect(impl.view, "drag-motion", G_CALLBACK(on_drag_motion), &impl);
    g_signal_connect(impl.view, "drag-leave", G_CALLBACK(on_drag_leave), &impl);
    g_signal_connect(impl.view, "drag-drop", G_CALLBACK(on_drag_drop), &impl);
    g_signal_connect(impl.view, "drag-data-received", G_CALLBACK(on_drag_data_received), &impl);

    impl.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(impl.window), impl.config.title.c_str());
    GdkGeometry hints{};
    hints.min_width = impl.config.min_width;
    hints.min_height = impl.config.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(impl.window), nullptr, &hints, GDK_HINT_MIN_SIZE);
    auto state = read_window_state(impl.state_file);
    gtk_window_set_default_size(GTK_WINDOW(impl.window), state.width >= impl.config.min_width ? state.width : impl.config.width,
                                state.height >= impl.config.min_height ? state.height : impl.config.height);
    if (state.has_position)
        gtk_window_move(GTK_WINDOW(impl.window), state.x, state.y);
    if (state.maximized)
        gtk_window_maximize(GTK_WINDOW(impl.window));
    gtk_container_add(GTK_CONTAINER(impl.window), GTK_WIDGET(impl.view));
    g_signal_connect(impl.window, "delete-event", G_CALLBACK(on_delete), &impl);
    gtk_widget_show_all(impl.window);
    webkit_web_view_load_uri(impl.view, impl.config.start_url.c_str());
    logger()->info("main window created");
    return ok();
}

void MainWindow::focus_main_window()
{
    m_impl->app.main_loop().post([impl = m_impl.get()] {
        if (!impl->window)
            return;
        gtk_window_deiconify(GTK_WINDOW(impl->window));
        gtk_window_present(GTK_WINDOW(impl->window));
    });
}

void MainWindow::set_theme(WindowTheme theme)
{
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings || theme == WindowTheme::FollowSystem)
        return;
    g_object_set(settings, "gtk-application-prefer-dark-theme", theme == WindowTheme::Dark ? TRUE : FALSE, nullptr);
}

std::string MainWindow::read_clipboard_text()
{
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gchar* text = clipboard ? gtk_clipboard_wait_for_text(clipboard) : nullptr;
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

WindowFacts MainWindow::window_facts()
{
    WindowFacts facts;
    facts.title = m_impl->config.title;
    GtkWindow* window = m_impl->window ? GTK_WINDOW(m_impl->window) : nullptr;
    if (!window)
        return facts;
    if (const gchar* title = gtk_window_get_title(window))
        facts.title = title;
    facts.scale_factor = gtk_widget_get_scale_factor(GTK_WIDGET(window));
    int width = 0, height = 0, x = 0, y = 0;
    gtk_window_get_size(window, &width, &height);
    gtk_window_get_position(window, &x, &y);
    const int scale = static_cast<int>(facts.scale_factor);
    facts.inner_size = {width * scale, height * scale};
    facts.inner_position = {x * scale, y * scale};
    facts.outer_size = facts.inner_size;
    facts.outer_position = facts.inner_position;
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window))) {
        GdkRectangle frame{};
        gdk_window_get_frame_extents(gdk, &frame);
        facts.outer_size = {frame.width * scale, frame.height * scale};
        facts.outer_position = {frame.x * scale, frame.y * scale};
        auto state = gdk_window_get_state(gdk);
        facts.minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
        facts.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    }
    facts.maximized = gtk_window_is_maximized(window);
    facts.focused = gtk_window_is_active(window);
    facts.visible = gtk_widget_get_visible(GTK_WIDGET(window));
    facts.decorated = gtk_window_get_decorated(window);
    facts.resizable = gtk_window_get_resizable(window);
    return facts;
}

void MainWindow::toggle_maximize()
{
    if (!m_impl->window)
        return;
    GtkWindow* window = GTK_WINDOW(m_impl->window);
    if (gtk_window_is_maximized(window))
        gtk_window_unmaximize(window);
    else
        gtk_window_maximize(window);
}

void MainWindow::deliver(const std::string& event, const nlohmann::ordered_json& payload)
{
    auto script = str_cat("window.__ostrelEmit && window.__ostrelEmit(", nlohmann::ordered_json(event).dump(), ", ",
                          payload.dump(), ");");
    m_impl->app.main_loop().post([impl = m_impl.get(), script] {
        if (impl->view)
            webkit_web_view_evaluate_javascript(impl->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    });
}

} // namespace ostrel
