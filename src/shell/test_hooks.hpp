#pragma once

// The hooks by which tests stand in for the user and the desktop: a script that answers every file
// dialog (and so grants the paths it names), and a program started in place of the file manager.
// Only the test flavour of the program (`ostrel-testing`, main.cpp compiled with
// OSTREL_TESTING_BUILD) reads them from the environment; the shipped program registers empty hooks,
// so no variable of its environment can answer a dialog or start a program in its name.
//
// Start-up registers the one TestHooks value among the shared services, before any dialog service
// or command needs it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace ostrel {

class App;

inline constexpr const char* kDialogScriptVariable = "OSTREL_DIALOG_SCRIPT";
inline constexpr const char* kRevealProgramVariable = "OSTREL_REVEAL_PROGRAM";
inline constexpr const char* kDeeplinkHostVariable = "OSTREL_TEST_DEEPLINK_HOST";
inline constexpr const char* kDeeplinkCaFileVariable = "OSTREL_TEST_DEEPLINK_CA_FILE";
inline constexpr const char* kUpdatePublicKeyVariable = "OSTREL_TEST_UPDATE_PUBKEY";
inline constexpr const char* kConversionStallVariable = "OSTREL_TEST_CONVERSION_STALL";
inline constexpr const char* kConversionStallLimitVariable = "OSTREL_TEST_CONVERSION_STALL_LIMIT_MS";
inline constexpr const char* kConversionMemoryVariable = "OSTREL_TEST_CONVERSION_MEMORY";
inline constexpr const char* kConversionSlotsVariable = "OSTREL_TEST_CONVERSION_SLOTS";
inline constexpr const char* kConversionProbesVariable = "OSTREL_TEST_CONVERSION_PROBES";
inline constexpr const char* kTraceableVariable = "OSTREL_TEST_TRACEABLE";
inline constexpr const char* kUpdateInstallStopVariable = "OSTREL_TEST_UPDATE_KILLED_AT_STEP";
inline constexpr const char* kProgramFolderVariable = "OSTREL_TEST_PROGRAM_FOLDER";
inline constexpr const char* kModelRepliesVariable = "OSTREL_TEST_MODEL_REPLIES";
inline constexpr const char* kPageScriptVariable = "OSTREL_TEST_PAGE_SCRIPT";

struct TestHooks {
    // The answer script of the scripted file dialogs; they replace the real ones when set.
    std::optional<std::filesystem::path> dialog_script;
    // The program started with the one argument, the path, in place of the file manager.
    std::optional<std::string> reveal_program;
    // A host name that deep-link downloads reach at 127.0.0.1 (a loopback fake), and the PEM file
    // of the fake's CA.
    std::optional<std::string> deeplink_host;
    std::optional<std::string> deeplink_ca_file;
    // The public key update packages are checked against in place of the deployment's (Base64 of
    // a minisign public-key file): a test's own key.
    std::optional<std::string> update_public_key;
    // A text that, in a source's file name, makes its conversion child wait to be killed, and its
    // import wait one second for it (a conversion that overruns its time, without waiting 60 s).
    std::optional<std::string> conversion_stall;
    // How long such an import waits, in milliseconds, in place of the one second.
    std::optional<std::uint64_t> conversion_stall_limit;
    // The address-space limit of the conversion children, in bytes, in place of the usual one.
    std::optional<std::uint64_t> conversion_memory;
    // How many conversions run at once, in place of the machine's bound.
    std::optional<std::uint64_t> conversion_slots;
    // Whether a conversion child takes a request to try, once confined, the calls it must not make
    // and report how each ended (child_probes.hpp).
    bool conversion_probes = false;
    // Whether the program and its conversion children stay open to a process of their user
    // (dumpable), so that a test run by an ordinary user may read their memory maps and executable
    // in /proc: only root may read those of a process that is not.
    bool traceable = false;
    // The step of an update's install (counted from 1, each change it makes) after which the
    // program kills itself, as a crash or a power cut would cut the install off there.
    std::optional<std::uint64_t> update_install_killed_at;
    // The folder an update installs into, and start-up finishes a cut-off install in, in place of
    // the program's own: a test's folder of small files stands for it.
    std::optional<std::filesystem::path> program_folder;
    // A file to which the local chat provider appends, as one JSON line each, every reply of the
    // model server with the model and the tools of its request: the real models' replies that the
    // tests of the reply reader replay.
    std::optional<std::filesystem::path> model_replies;
    // A script the window runs in its page once the page has loaded: the window's tests drive the
    // page with it, as the browser tests drive theirs.
    std::optional<std::filesystem::path> page_script;
};

// The hooks named by the environment: each variable that is set and not empty.
TestHooks read_test_hooks(const std::function<const char*(const char* name)>& lookup);

// The hooks registered with `app`; none (empty hooks) when none were registered.
TestHooks registered_test_hooks(App& app);

} // namespace ostrel
