// Writing a sidecar: the fixed text layout and the durable replacement of the file.

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <system_error>

#include "models/error_context.hpp"
#include "models/model_metadata.hpp"
#include "util/decode_messages.hpp"
#include "util/fd_write.hpp"
#include "util/os_error.hpp"
#include "util/str_cat.hpp"
#include "util/unique_fd.hpp"

namespace ostrel::models {

namespace {

// A JSON string: quotation mark, backslash and control characters escaped, the rest as it is.
void append_string(std::string& out, std::string_view text)
{
    out += '"';
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // The cast matters where char is signed: bytes of 0x80 and above, as in multi-byte
            // UTF-8, would be negative, compare below 0x20 and be escaped one by one instead of
            // copied.
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// JSON has no NaN or infinity, so these become null, which the optional float fields read back as
// absent.
std::string float_text(float value)
{
    if (!std::isfinite(value))
        return "null";
    return decode::format_shortest(value);
}

// Builds the object's text key by key, in call order. Empty text marks the first key, which gets
// the opening brace instead of a comma, so at least one key must be added before finish. finish
// moves the text out and must be the last call.
class ObjectText {
public:
    // `value` goes in unescaped, so it must already be valid JSON; plain strings go through
    // text().
    void raw(std::string_view key, std::string_view value)
    {
        m_text += m_text.empty() ? "{\n  " : ",\n  ";
        append_string(m_text, key);
        m_text += ": ";
        m_text += value;
    }
    void text(std::string_view key, std::string_view value)
    {
        std::string quoted;
        append_string(quoted, value);
        raw(key, quoted);
    }
    void number(std::string_view key, std::uint64_t value) { raw(key, std::to_string(value)); }
    void boolean(std::string_view key, bool value) { raw(key, value ? "true" : "false"); }

    std::string finish() { return std::move(m_text) + "\n}"; }

private:
    std::string m_text;
};

Result<void> write_durably(const std::filesystem::path& path, std::string_view bytes)
{
    // O_TRUNC lets a temporary file left by a failed attempt be reused, and O_NOFOLLOW makes the
    // open fail if the name is a symbolic link instead of writing to its target.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (fd.get() < 0)
        return fail(os_error(errno));
    OSTREL_TRY_VOID(write_all(fd.get(), bytes));
    // Flushed before the rename: otherwise a power cut can leave the renamed sidecar empty, and a
    // multi-gigabyte model drops out of the installed list.
    if (::fsync(fd.get()) != 0)
        return fail(os_error(errno));
    return ok();
}

// Best effort: the rename is only durable once the folder is flushed, but the new content is in
// place either way, so a folder that cannot be flushed fails nothing.
void flush_folder(const std::filesystem::path& folder)
{
    // A sidecar given as a bare file name has an empty parent path, which open would refuse; "."
    // names the same folder.
    UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        ::fsync(fd.get());
}

Result<void> create_folder(const std::filesystem::path& folder)
{
    // The error code decides, not the returned bool: create_directories also gives false when the
    // folder already exists.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return fail(os_error(error));
    return ok();
}

Result<void> rename_over(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // On POSIX systems rename replaces an existing target in one step, so a reader finds either
    // the old sidecar or the new one.
    std::error_code error;
    std::filesystem::rename(from, to, error);
    if (error)
        return fail(os_error(error));
    return ok();
}

} // namespace

// The calls below fix the order of the keys in the file, and their names must match those in
// kFields, or a written sidecar would not read back.
std::string render_model_metadata(const ModelMetadata& metadata)
{
    ObjectText out;
    out.text("id", metadata.id);
    out.text("display_name", metadata.display_name);
    out.text("role", model_role_name(metadata.role));
    out.text("quant", metadata.quant);
    out.number("size_bytes", metadata.size_bytes);
    out.number("context_length", metadata.context_length);
    // The one optional that is written even when absent, as null; the optionals below are left out
    // instead.
    out.raw("param_billions", metadata.param_billions ? float_text(*metadata.param_billions) : "null");
    if (metadata.active_param_billions)
        out.raw("active_param_billions", float_text(*metadata.active_param_billions));
    if (metadata.kv_bytes_per_token)
        out.number("kv_bytes_per_token", *metadata.kv_bytes_per_token);
    out.boolean("supports_tools", metadata.supports_tools);
    out.boolean("supports_thinking", metadata.supports_thinking);
    if (metadata.pooling)
        out.text("pooling", *metadata.pooling);
    if (metadata.dimensions)
        out.number("dimensions", *metadata.dimensions);
    if (metadata.query_prefix)
        out.text("query_prefix", *metadata.query_prefix);
    if (metadata.document_prefix)
        out.text("document_prefix", *metadata.document_prefix);
    out.text("sha256", metadata.sha256);
    out.text("source_url", metadata.source_url);
    out.text("license", metadata.license);
    out.text("downloaded_at", metadata.downloaded_at);
    return out.finish();
}

// The order carries the guarantee: the new text is complete and flushed under a temporary name
// before the rename touches the sidecar. Each failing step returns early, so the old file
// survives, and only the final folder flush may fail unreported.
Result<void> write_model_metadata(const std::filesystem::path& path, const ModelMetadata& metadata)
{
    const std::filesystem::path folder = path.parent_path();
    if (!folder.empty())
        OSTREL_TRY_VOID(context_creating_model_dir(create_folder(folder), folder));
    std::filesystem::path temporary = path;
    // "q.json" gives "q.json.tmp": in the same folder, so the rename stays within one file system,
    // and with an extension other than "json", so the listing never takes a leftover for a
    // sidecar.
    temporary.replace_extension(".json.tmp");
    OSTREL_TRY_VOID(context_writing_metadata(write_durably(temporary, render_model_metadata(metadata)), temporary));
    OSTREL_TRY_VOID(context_finalizing_metadata(rename_over(temporary, path), path));
    flush_folder(folder);
    return ok();
}

} // namespace ostrel::models
