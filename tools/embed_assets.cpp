// Build tool: packs every file of the built page into one gzip blob and writes the C++ table that
// finds each file in it, with the content-security-policy hash of every script. The program serves
// the page from this table, from memory.
//
//   embed_assets <dist folder> <blob file to write> <table source to write>

#include <openssl/evp.h>
#include <openssl/sha.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::string gzip(const std::string& data)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out(deflateBound(&stream, data.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
        throw std::runtime_error("deflate failed");
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string mime_type(const fs::path& path)
{
    static const std::vector<std::pair<std::string, std::string>> types = {
        {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
        {".json", "application/json"}, {".map", "application/json"}, {".svg", "image/svg+xml"},
        {".png", "image/png"}, {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"}, {".gif", "image/gif"},
        {".webp", "image/webp"}, {".ico", "image/x-icon"}, {".woff", "font/woff"}, {".woff2", "font/woff2"},
        {".ttf", "font/ttf"}, {".otf", "font/otf"}, {".wasm", "application/wasm"}, {".txt", "text/plain; charset=utf-8"},
        {".md", "text/markdown; charset=utf-8"}, {".pdf", "application/pdf"}, {".bcmap", "application/octet-stream"},
    };
    auto ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [suffix, type] : types)
        if (suffix == ext)
            return type;
    return "application/octet-stream";
}

std::string c_string(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

} // namespace

// The content-security-policy source of `content`: "'sha256-" and the Base64 of its SHA-256 digest.
std::string script_hash_source(const std::string& content)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(content.data()), content.size(), digest);
    unsigned char base64[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
    EVP_EncodeBlock(base64, digest, SHA256_DIGEST_LENGTH);
    return "'sha256-" + std::string(reinterpret_cast<const char*>(base64)) + "'";
}

bool is_script(const fs::path& file) { return file.extension() == ".js" || file.extension() == ".mjs"; }

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: embed_assets <dist folder> <blob> <table.cpp>\n";
        return 2;
    }
    fs::path dist = argv[1];
    fs::path blob_path = fs::absolute(argv[2]);
    fs::path table_path = argv[3];
    if (!fs::is_directory(dist)) {
        std::cerr << "embed_assets: " << dist << " is not a folder (was the page built?)\n";
        return 1;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(dist))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());

    std::ofstream blob(blob_path, std::ios::binary | std::ios::trunc);
    std::ostringstream rows;
    std::ostringstream hashes;
    size_t offset = 0;
    for (const auto& file : files) {
        auto content = read_file(file);
        auto packed = gzip(content);
        blob.write(packed.data(), static_cast<std::streamsize>(packed.size()));
        auto relative = fs::relative(file, dist).generic_string();
        rows << "    {" << c_string("/" + relative) << ", " << c_string(mime_type(file)) << ", " << offset << ", "
             << packed.size() << ", " << content.size() << "},\n";
        offset += packed.size();
        if (is_script(file))
            hashes << "    " << c_string(script_hash_source(content)) << ",\n";
    }
    blob.close();
    // The table reaches the blob through .incbin, which the compile cache does not see: the blob's
    // checksum in the table's text is what makes a changed page a changed object.
    std::uint64_t blob_checksum = 1469598103934665603ULL; // FNV-1a, 64 bits
    for (char byte : read_file(blob_path)) {
        blob_checksum ^= static_cast<unsigned char>(byte);
        blob_checksum *= 1099511628211ULL;
    }

    std::ofstream table(table_path, std::ios::trunc);
    table << "// Generated by tools/embed_assets from the built page; do not edit.\n"
          << "// blob checksum " << std::hex << blob_checksum << std::dec << "\n"
          << "#include \"shell/embedded_assets.hpp\"\n#include \"shell/embedded_script_hashes.hpp\"\n\n"
          << "__asm__(\".section .rodata\\n.balign 16\\n.global ostrel_embedded_blob\\nostrel_embedded_blob:\\n"
          << ".incbin \\\"" << blob_path.string() << "\\\""
          << "\\n.byte 0\\n.previous\\n\");\n"
          << "extern \"C\" const unsigned char ostrel_embedded_blob[];\n\n"
          << "namespace ostrel {\n\nnamespace {\nstruct Row { const char* path; const char* mime; unsigned long offset; "
             "unsigned long size; unsigned long original_size; };\n"
          << "const Row kRows[] = {\n"
          << rows.str() << "    {nullptr, nullptr, 0, 0, 0},\n};\n} // namespace\n\n"
          << "std::vector<EmbeddedAsset> embedded_asset_table()\n{\n    std::vector<EmbeddedAsset> assets;\n"
          << "    for (const Row* row = kRows; row->path; ++row)\n"
          << "        assets.push_back({row->path, row->mime, "
             "std::string_view(reinterpret_cast<const char*>(ostrel_embedded_blob) + row->offset, row->size), "
             "row->original_size});\n"
          << "    return assets;\n}\n\n"
          << "std::vector<std::string_view> embedded_script_hashes()\n{\n    return {\n"
          << hashes.str() << "    };\n}\n\n} // namespace ostrel\n";
    std::cout << "embedded " << files.size() << " files, " << offset << " bytes compressed\n";
    return 0;
}
