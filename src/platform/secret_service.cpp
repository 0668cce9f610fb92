#include "platform/secret_service.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/secret_library.hpp"

namespace ostrel::platform {

namespace {

// Items are found by these two attributes; the schema name keeps them apart from other programs'
// items that happen to use the same attribute names.
const SecretSchema kSchema = {
    "com.ostrel.app.Secret",
    SECRET_SCHEMA_NONE,
    {
        {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
    0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// The message of a GError, which is then freed.
std::string take_message(GError* error, std::string_view fallback)
{
    return glib::take_error_message(**glib::open_glib(), error, fallback);
}

// Where the session bus is, without ever launching one: the address the environment names, or
// the standard per-user socket of a systemd user session.
bool session_bus_present()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return true;
    const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime_dir || !*runtime_dir)
        return false;
    struct stat info {};
    auto socket_path = std::filesystem::path(runtime_dir) / "bus";
    return ::stat(socket_path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

struct AttributesDeleter {
    void operator()(GHashTable* table) const { (*glib::open_glib())->hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, AttributesDeleter>;

// The attribute table of one item. The strings must outlive the table's use.
Attributes attributes_for(const std::string& service, const std::string& account)
{
    const glib::Library& g = **glib::open_glib();
    GHashTable* table = g.hash_table_new(g.str_hash, g.str_equal);
    g.hash_table_insert(table, const_cast<char*>("service"), const_cast<char*>(service.c_str()));
    g.hash_table_insert(table, const_cast<char*>("account"), const_cast<char*>(account.c_str()));
    return Attributes(table);
}

// Attribute values are C strings on the bus; a key holding a NUL byte cannot be one.
Result<std::string> account_text(std::string_view account)
{
    if (account.find('\0') != std::string_view::npos)
        return fail("the key holds a NUL character");
    return std::string(account);
}

} // namespace

struct SecretServiceClient::Handle {
    SecretService* service = nullptr;
    ~Handle()
    {
        if (service)
            (*glib::open_glib())->object_unref(service);
    }
};

SecretServiceClient::SecretServiceClient(std::string service, std::unique_ptr<Handle> handle)
    : m_service(std::move(service)), m_handle(std::move(handle))
{
}

SecretServiceClient::~SecretServiceClient() = default;

Result<std::unique_ptr<SecretServiceClient>> SecretServiceClient::connect(std::string service)
{
    if (!session_bus_present())
        return fail("no session bus");
    // Only now, with a bus to talk to, are the libraries loaded; every later use finds them open.
    const secret::Library& secrets = *OSTREL_TRY(secret::open_libsecret());
    const glib::Library& g = **glib::open_glib();
    GError* error = nullptr;
    GDBusConnection* bus = g.bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus)
        return fail(take_message(error, "cannot connect to the session bus"));
    // GLib ends the whole process when the shared session connection closes; a keychain that goes
    // away must only make its calls fail.
    g.dbus_connection_set_exit_on_close(bus, FALSE);
    g.object_unref(bus);

    auto handle = std::make_unique<Handle>();
    handle->service = secrets.service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (!handle->service)
        return fail(take_message(error, "no Secret Service answers"));
    if (!secrets.service_get_session_algorithms(handle->service))
        return fail("the Secret Service refused an encrypted session");

    // The probe: a search for a test item, which only a live service can answer. The item never
    // exists; whether one was removed does not matter.
    std::string probe_account = "__keychain_test__";
    auto attributes = attributes_for(service, probe_account);
    secrets.service_clear_sync(handle->service, &kSchema, attributes.get(), nullptr, &error);
    if (error)
        return fail(take_message(error, "the Secret Service does not answer"));
    return std::unique_ptr<SecretServiceClient>(new SecretServiceClient(std::move(service), std::move(handle)));
}

Result<std::optional<std::string>> SecretServiceClient::lookup(std::string_view account)
{
    auto name = OSTREL_TRY(account_text(account));
    auto attributes = attributes_for(m_service, name);
    const secret::Library& secrets = **secret::open_libsecret();
    GError* error = nullptr;
    SecretValue* value = secrets.service_lookup_sync(m_handle->service, &kSchema, attributes.get(), nullptr, &error);
    if (error) {
        if (value)
            secrets.value_unref(value);
        return fail(take_message(error, "lookup failed"));
    }
    if (!value)
        return std::optional<std::string>();
    gsize length = 0;
    const gchar* bytes = secrets.value_get(value, &length);
    std::optional<std::string> text(std::in_place, bytes, length);
    secrets.value_unref(value); // libsecret wipes its copy of the secret when freeing it
    return text;
}

Result<void> SecretServiceClient::store(std::string_view account, std::string_view value)
{
    auto name = OSTREL_TRY(account_text(account));
    auto attributes = attributes_for(m_service, name);
    std::string label = str_cat(m_service, ": ", name);
    const secret::Library& secrets = **secret::open_libsecret();
    SecretValue* secret = secrets.value_new(value.data(), static_cast<gssize>(value.size()), "text/plain");
    GError* error = nullptr;
    gboolean stored = secrets.service_store_sync(m_handle->service, &kSchema, attributes.get(),
                                                 SECRET_COLLECTION_DEFAULT, label.c_str(), secret, nullptr, &error);
    secrets.value_unref(secret);
    if (!stored || error)
        return fail(take_message(error, "the item was not stored"));
    return ok();
}

Result<void> SecretServiceClient::clear(std::string_view account)
{
    auto name = OSTREL_TRY(account_text(account));
    auto attributes = attributes_for(m_service, name);
    GError* error = nullptr;
    (*secret::open_libsecret())->service_clear_sync(m_handle->service, &kSchema, attributes.get(), nullptr, &error);
    if (error)
        return fail(take_message(error, "the item was not removed"));
    return ok();
}

} // namespace ostrel::platform
