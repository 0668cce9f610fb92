#pragma once

// The page's copies of what the back end declares once: the command table with each command's
// argument keys and types (web/src/ipc/commandTable.ts), the editor settings' record
// (web/src/ipc/editorSettingsRecord.ts) and the key-value settings' keys and texts
// (web/src/ipc/storedSettings.ts). They are written from the declarations by
// `cmake --build build --target page-declarations` (tools/page_declarations.cpp) and committed, so
// that the page's type check and tests need no build of the back end; a back-end test
// (tests/app/page_declarations_test.cpp) fails while a committed copy differs from what the
// declarations give.

#include <string>
#include <vector>

namespace ostrel {

struct PageDeclarationFile {
    std::string path; // relative to web/src
    std::string text;
};

std::vector<PageDeclarationFile> page_declaration_files();

} // namespace ostrel
