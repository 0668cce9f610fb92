// Writes the page's copies of the back end's declarations (app/page_declarations.hpp) into the
// page's source folder given as the one argument, each file only when its text changed.
//
//   page_declarations <web/src>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/page_declarations.hpp"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: page_declarations <web/src folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    for (const auto& file : ostrel::page_declaration_files()) {
        const auto path = folder / file.path;
        std::ifstream in(path, std::ios::binary);
        const std::string current((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in && current == file.text)
            continue;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << file.text;
        if (!out.flush()) {
            std::fprintf(stderr, "page_declarations: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("wrote %s\n", path.c_str());
    }
    return 0;
}
