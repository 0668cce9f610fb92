// The path dialog of the browser bridge: the page is asked, lists folders while the dialog is open,
// and its answer is checked before the caller gets it.

#include <atomic>
#include <future>
#include <mutex>

#include <gtest/gtest.h>

#include "shell/http/bridge_file_dialogs.hpp"
#include "support/temp_dir.hpp"

namespace ostrel {
namespace {

// Plays the page's part. What the dialogs send is gathered in `events`, and the temporary folder
// stands for the user's home.
class BridgeFileDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.write("notes/a.md", "a");
        folder.write("B.txt", "b");
        folder.write(".hidden", "h");
        dialogs = std::make_shared<BridgeFileDialogs>(
            [this](const std::string& event, const nlohmann::json& payload) {
                // show() runs on another thread and sends its event from there, so the list is
                // guarded by the mutex.
                std::lock_guard lock(mutex);
                events.push_back({{"event", event}, {"payload", payload}});
            },
            folder.path());
        // The dialogs ask this function whether a page is open, and a test changes the answer by
        // setting `page`.
        dialogs->attach([this] { return page.load(); });
    }

    // Shows a dialog on another thread and answers the id the page was given.
    std::pair<std::future<Result<DialogAnswer>>, std::string> open(DialogRequest request)
    {
        // show() blocks until the dialog ends, hence the second thread. The future of std::async
        // waits in its destructor too, so a test must answer or detach the dialog before letting
        // the future go.
        auto shown = std::async(std::launch::async, [this, request] { return dialogs->show(request); });
        // Waits up to 200 times 10 ms, about two seconds, for the event.
        for (int attempt = 0; attempt < 200; ++attempt) {
            {
                std::lock_guard lock(mutex);
                // The id is read from the newest event. A test that opens several dialogs must
                // clear `events` in between, or it would get the id of the one before.
                if (!events.empty())
                    return {std::move(shown), events.back()["payload"]["id"].get<std::string>()};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "the page was not asked";
        return {std::move(shown), ""};
    }

    testing::TempDir folder;
    std::atomic<bool> page{true};
    std::mutex mutex;
    std::vector<nlohmann::json> events;
    // Declared last and so released first, before the mutex and the list that its callback uses.
    std::shared_ptr<BridgeFileDialogs> dialogs;
};

TEST_F(BridgeFileDialogsTest, ThePageListsFoldersAndItsCheckedAnswerEndsTheDialog)
{
    // The start folder is relative, which the dialog cannot use. The event below must name the
    // home folder instead.
    DialogRequest request{DialogKind::PickFolder, "Add Folder", std::string("relative/ignored"), std::nullopt, {}};
    auto [shown, id] = open(request);
    {
        // The block gives the lock back before the dialogs are called again, because their events
        // take the same mutex.
        std::lock_guard lock(mutex);
        EXPECT_EQ(events[0]["event"], "bridge:file-dialog");
        EXPECT_EQ(events[0]["payload"]["kind"], "folder");
        EXPECT_EQ(events[0]["payload"]["start"], folder.path().string()) << "an unusable start folder falls back to home";
    }
    // The closing slash is asked for on purpose, and the answer names the folder without it.
    auto listed = dialogs->list(id, folder.path().string() + "/");
    ASSERT_TRUE(listed) << listed.error().message();
    EXPECT_EQ((*listed)["path"], folder.path().string());
    EXPECT_EQ((*listed)["parent"], folder.path().parent_path().string());
    // The hidden file is listed too. After the folder come the files by name, where "." sorts
    // before "B".
    ASSERT_EQ((*listed)["entries"].size(), 3u);
    EXPECT_EQ((*listed)["entries"][0], (nlohmann::ordered_json{{"name", "notes"}, {"folder", true}})) << "folders first";
    EXPECT_EQ((*listed)["entries"][1]["name"], ".hidden");
    EXPECT_EQ((*listed)["entries"][2]["name"], "B.txt");
    // A list needs the id of the open dialog and an absolute path; each of these two calls breaks
    // one of the rules.
    EXPECT_FALSE(dialogs->list("other", folder.path().string()));
    EXPECT_FALSE(dialogs->list(id, "notes"));

    // Wrong answers leave the dialog open with a sentence for the page.
    for (const auto& wrong : {std::string("notes"), (folder / "B.txt").string(), (folder / "missing").string()})
        EXPECT_FALSE(dialogs->answer(id, wrong)) << wrong;
    // This is accepted only because the refused answers before it left the dialog open. The caller
    // receives the path with its ".." worked out.
    ASSERT_TRUE(dialogs->answer(id, (folder / "notes/../notes").string()));
    auto answer = shown.get();
    ASSERT_TRUE(answer) << answer.error().message();
    EXPECT_EQ(std::get<DialogPickedPath>(*answer).path, folder / "notes");
    EXPECT_FALSE(dialogs->answer(id, std::nullopt)) << "an ended dialog takes no second answer";
    std::lock_guard lock(mutex);
    EXPECT_EQ(events.back()["event"], "bridge:file-dialog-closed");
}

TEST_F(BridgeFileDialogsTest, OpenAndSaveAnswersNameFilesAndCancelIsNoPath)
{
    struct Case {
        DialogKind kind;
        std::string path;
        bool accepted;
    };
    // Opening needs an existing file. Saving may name a new file, but its folder must exist and
    // the name must not be a folder.
    const Case cases[] = {
        {DialogKind::OpenFile, (folder / "B.txt").string(), true},
        {DialogKind::OpenFile, (folder / "notes").string(), false},
        {DialogKind::SaveFile, (folder / "notes/new.md").string(), true},
        {DialogKind::SaveFile, (folder / "notes").string(), false},
        {DialogKind::SaveFile, (folder / "missing/new.md").string(), false},
    };
    for (const auto& test_case : cases) {
        auto [shown, id] = open(DialogRequest{test_case.kind, "t", std::nullopt, std::nullopt, {}});
        EXPECT_EQ(static_cast<bool>(dialogs->answer(id, test_case.path)), test_case.accepted) << test_case.path;
        if (!test_case.accepted) {
            // A refused answer does not end the dialog, so it is cancelled here. Without that,
            // shown.get() would wait without end.
            ASSERT_TRUE(dialogs->answer(id, std::nullopt));
        }
        auto answer = shown.get();
        // Cancelling is a success for the caller too. It shows as an answer that holds something
        // other than DialogPickedPath.
        ASSERT_TRUE(answer);
        EXPECT_EQ(std::holds_alternative<DialogPickedPath>(*answer), test_case.accepted) << test_case.path;
        std::lock_guard lock(mutex);
        // Makes the next open() wait for the new dialog's event instead of finding the id of this
        // one.
        events.clear();
    }
}

TEST_F(BridgeFileDialogsTest, WithoutAPageOrWhileOneIsOpenTheDialogFails)
{
    page = false;
    // Called on the test's own thread, since without a page show() has to return at once and not
    // wait for an answer.
    auto refused = dialogs->show(DialogRequest{});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "no page is open in a browser to show the file dialog");

    page = true;
    auto [shown, id] = open(DialogRequest{});
    // The second dialog is refused at once and leaves the first one waiting, as the detach below
    // shows.
    auto second = dialogs->show(DialogRequest{});
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().message(), "another file dialog is already open in the page");
    // Ends the waiting dialog with an error. Nobody answers it, so shown.get() relies on this call
    // to return.
    dialogs->detach();
    auto ended = shown.get();
    ASSERT_FALSE(ended) << "the bridge stopping ends the dialog";
}

} // namespace
} // namespace ostrel
