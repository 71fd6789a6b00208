// The Windows back end's own logic, run under Wine: path forms, argument quoting, the hand-over
// window procedure, the context thread's stack, the COM objects handed to the web view and the
// order in which a window closes.
#include "windows_services.hpp"
#include "page_leaving.hpp"
#include "webview2_com.hpp"
#include "webview2_window.hpp"

#include <gtest/gtest.h>
#include <shellapi.h>

#include <memory>
#include <string>

#include "tavrin/windowshell/thread.hpp"

namespace {

namespace wd = tavrin::shell::windows_desktop;
using tavrin::shell::InstanceLock;

// Checks the Windows helpers through their public functions: text in, result or observable effect
// out. The URI, path and window-closing tests run tables of cases and print the failing input with
// each mismatch. The hand-over tests share a fixture that claims an instance lock, finds the
// window this creates and sends it WM_COPYDATA messages, gathering whatever the listener receives.
// The remaining tests look at real system state: the running program's path, the limits of a
// started thread's stack and the reference count of a COM object.
TEST(AppOrigin, OnlyTheWholeOriginOfTheApplicationsPageCounts) {
    const struct {
        std::wstring_view uri;
        bool own;
    } cases[] = {
        {L"http://app.localhost", true},
        {L"http://app.localhost/", true},
        {L"http://app.localhost/sub/page.html?x=1", true},
        {L"http://app.localhost?x", true},
        {L"http://app.localhost#top", true},
        {L"http://app.localhost.example/", false},
        {L"http://app.localhost.example", false},
        {L"http://app.localhostx/", false},
        {L"http://app.localhost:8080/", false},
        {L"http://app.localhost@evil.example/", false},
        {L"https://app.localhost/", false},
        {L"http://evil.example/http://app.localhost/", false},
        {L"about:blank", false},
        {L"", false},
    };
    for (const auto& c : cases) { EXPECT_EQ(wd::is_app_view_uri(c.uri), c.own) << wd::narrow(c.uri); }
}

TEST(OrdinaryPath, DropsTheExtendedPrefixOnlyWhereAnOrdinaryFormExists) {
    // With "C:\" in front this makes 303 characters, more than MAX_PATH (260), so the path must
    // come back with its prefix.
    const std::wstring long_name(300, L'a');
    const struct {
        std::wstring given;
        std::wstring expected;
    } cases[] = {
        {L"\\\\?\\C:\\Program Files\\Tavrin AI\\tavrin-ai.exe", L"C:\\Program Files\\Tavrin AI\\tavrin-ai.exe"},
        {L"\\\\?\\z:\\x\\app.exe", L"z:\\x\\app.exe"},
        {L"\\\\?\\UNC\\server\\share\\app.exe", L"\\\\server\\share\\app.exe"},
        {L"\\\\?\\unc\\server\\share", L"\\\\server\\share"},
        {L"C:\\already\\ordinary.exe", L"C:\\already\\ordinary.exe"},
        {L"\\\\server\\share\\app.exe", L"\\\\server\\share\\app.exe"},
        // No ordinary form: volumes, devices, the object namespace.
        {L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\app.exe",
         L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\app.exe"},
        {L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume1\\app.exe",
         L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume1\\app.exe"},
        {L"\\\\.\\C:\\app.exe", L"\\\\.\\C:\\app.exe"},
        {L"\\\\?\\UNC\\server", L"\\\\?\\UNC\\server"},
        // The ordinary form would name another file, or is too long.
        {L"\\\\?\\C:\\" + long_name, L"\\\\?\\C:\\" + long_name},
        {L"\\\\?\\C:\\dir.\\app.exe", L"\\\\?\\C:\\dir.\\app.exe"},
        {L"\\\\?\\C:\\dir \\app.exe", L"\\\\?\\C:\\dir \\app.exe"},
        {L"\\\\?\\C:\\a\\..\\app.exe", L"\\\\?\\C:\\a\\..\\app.exe"},
        {L"\\\\?\\C:\\a\\\\app.exe", L"\\\\?\\C:\\a\\\\app.exe"},
        {L"\\\\?\\C:\\a/b\\app.exe", L"\\\\?\\C:\\a/b\\app.exe"},
        {L"\\\\?\\C:\\con\\app.exe", L"\\\\?\\C:\\con\\app.exe"},
        {L"\\\\?\\C:\\dir\\NUL.txt", L"\\\\?\\C:\\dir\\NUL.txt"},
        {L"\\\\?\\C:\\COM1", L"\\\\?\\C:\\COM1"},
    };
    // Cases without an ordinary form expect the input itself, so a partly stripped path fails as
    // well.
    for (const auto& c : cases) EXPECT_EQ(wd::ordinary_path(c.given), c.expected) << wd::narrow(c.given);
}

TEST(OrdinaryPath, TheRunningProgramIsReportedInOrdinaryForm) {
    const auto path = wd::module_path();
    ASSERT_TRUE(path);
    // ordinary_path returns its input when there is nothing to drop, so equality shows that
    // module_path left no removable prefix.
    EXPECT_EQ(wd::ordinary_path(*path), *path);
    // This ties the test to the file name of the test program; renaming the build target means
    // changing it here too.
    EXPECT_TRUE(path->ends_with(L"windows_unit_tests.exe")) << wd::narrow(*path);
    EXPECT_EQ(wd::make_process_launcher()->executable().wstring(), *path);
}

TEST(CommandLine, EveryArgumentReadsBackUnchanged) {
    // Each entry strains a different quoting rule. The empty string disappears unless it is
    // quoted, a backslash before the closing quote must be doubled, and a, two backslashes, a
    // quote and b needs five backslashes before that quote.
    const std::vector<std::string> arguments = {"plain",
                                                "with space",
                                                "",
                                                "quote\"inside",
                                                "trailing\\",
                                                "trailing space\\",
                                                "\\\\server\\share",
                                                "a\\\\\"b",
                                                "tavrin://auth/callback?code=x&state=y",
                                                "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"};
    const std::wstring line = wd::command_line(L"C:\\Program Files\\Tavrin AI\\tavrin-ai.exe", arguments);
    int count = 0;
    // The system's own parser is the judge here, so the test holds for whatever quoting style
    // command_line picks as long as programs read it back correctly.
    LPWSTR* list = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(list, nullptr);
    // Must stop the test on a mismatch, because the loop below reads list[1] up to
    // list[arguments.size()].
    ASSERT_EQ(count, static_cast<int>(arguments.size() + 1));
    EXPECT_EQ(std::wstring(list[0]), L"C:\\Program Files\\Tavrin AI\\tavrin-ai.exe");
    for (std::size_t i = 0; i < arguments.size(); ++i) EXPECT_EQ(wd::narrow(list[i + 1]), arguments[i]) << i;
    LocalFree(list);
}

TEST(Text, Utf16ConversionsReplaceWhatIsNotUnicode) {
    // The last character lies above U+FFFF, so it takes a surrogate pair in UTF-16 and four bytes
    // in UTF-8; the round trip covers both.
    EXPECT_EQ(wd::narrow(wd::widen("Tavrin \xE2\x80\x94 \xF0\x9F\x98\x80")), "Tavrin \xE2\x80\x94 \xF0\x9F\x98\x80");
    // The literals are split because a hex escape takes every hex digit that follows: "\xFFb"
    // would be read as one oversized character.
    EXPECT_EQ(wd::widen("a\xFF"
                        "b"),
              L"a\xFFFD"
              L"b");
    EXPECT_TRUE(wd::is_valid_utf16(L"ok \xD83D\xDE00"));
    EXPECT_FALSE(wd::is_valid_utf16(std::wstring(L"lone \xD800 surrogate")));
    // A low surrogate with no high one before it, the opposite case to the line above.
    EXPECT_FALSE(wd::is_valid_utf16(std::wstring(1, wchar_t(0xDC00))));
}

// The hand-over window of a first instance, fed messages the way a later start (or anyone
// else on the desktop) could send them.
class HandOverWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps two test runs on the same desktop from claiming each other's lock
        // or finding each other's window.
        identifier_ = "com.tavrin.test-" + std::to_string(GetCurrentProcessId());
        ASSERT_EQ(lock_->claim(identifier_), InstanceLock::Claim::First);
        lock_->listen([this](std::string data) { received_.push_back(std::move(data)); });
        // FindWindowW takes the class name first and the title second. Both derive from the
        // identifier, and the lock must be claimed before the window can be found.
        window_ = FindWindowW(wd::widen(identifier_ + "-sic").c_str(), wd::widen(identifier_ + "-siw").c_str());
        ASSERT_NE(window_, nullptr);
    }
    // The tests of this fixture use the same identifier within one process, so each must give up
    // the claim or the next SetUp would not get Claim::First.
    void TearDown() override { lock_->release(); }

    // SendMessageW returns only after the window procedure has dealt with the message. The bytes
    // therefore need to live no longer than this call, and a test can check received_ straight
    // afterwards.
    LRESULT send(ULONG_PTR mark, const std::string& bytes) {
        COPYDATASTRUCT message{};
        message.dwData = mark;
        message.cbData = static_cast<DWORD>(bytes.size());
        message.lpData = const_cast<char*>(bytes.data());
        return SendMessageW(window_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&message));
    }

    std::string identifier_;
    std::unique_ptr<InstanceLock> lock_ = wd::make_instance_lock();
    HWND window_ = nullptr;
    std::vector<std::string> received_;
};

TEST_F(HandOverWindow, ReadsUpToTheFirstNulWithinTheGivenSize) {
    // The explicit length matters: built from the literal alone, the string would stop before the
    // NUL. Here 27 is 26 characters plus the NUL.
    EXPECT_EQ(send(1542, std::string("C:\\work|app.exe|tavrin://x\0", 27)), TRUE);
    EXPECT_EQ(send(1542, std::string("no terminator")), TRUE);
    EXPECT_EQ(send(1542, std::string("before\0after", 12)), TRUE);
    // The size cuts the text to "cut" although more characters follow in the literal; with no NUL
    // inside, the size alone ends the reading.
    EXPECT_EQ(send(1542, std::string("cut here", 3)), TRUE);
    EXPECT_EQ(send(1542, std::string()), TRUE);
    EXPECT_EQ(received_,
              (std::vector<std::string>{"C:\\work|app.exe|tavrin://x", "no terminator", "before", "cut", ""}));
}

TEST_F(HandOverWindow, OtherMarksAreAnsweredAndIgnored) {
    EXPECT_EQ(send(0, std::string("x|y\0", 4)), TRUE);
    EXPECT_EQ(send(1541, std::string("x|y\0", 4)), TRUE);
    // 0x606 is 1542, so this mark has the accepted value in its low 16 bits. It must still be
    // ignored, which a comparison on a narrowed mark would get wrong.
    EXPECT_EQ(send(0x606 + 0x10000, std::string("x|y\0", 4)), TRUE);
    EXPECT_TRUE(received_.empty());
    EXPECT_EQ(SendMessageW(window_, WM_USER + 5, 0, 0), 0);  // every other message: default handling
}

TEST_F(HandOverWindow, TakesAMegabyteAndBytesThatAreNoUtf8) {
    const std::string big = "C:\\|" + std::string(1024 * 1024, 'b');
    // The message is 4 + 1048576 + 1 bytes long, and all but the closing NUL must arrive.
    EXPECT_EQ(send(1542, big + '\0'), TRUE);
    // The length 9 ends at the 'k', so the NUL stays out of the message. 0xFF and 0xFE never occur
    // in UTF-8, and the window must pass them on as they are.
    EXPECT_EQ(send(1542, std::string("C:\\|\xFF\xFE ok\0", 9)), TRUE);
    ASSERT_EQ(received_.size(), 2u);
    EXPECT_EQ(received_[0], big);
    EXPECT_EQ(received_[1], "C:\\|\xFF\xFE ok");  // the single-instance plugin replaces them
}

TEST_F(HandOverWindow, ALaterStartIsTurnedAwayAndHandsOver) {
    // A second lock object in the same process stands in for a second start; the claim goes by
    // identifier, not by process.
    auto later = wd::make_instance_lock();
    EXPECT_EQ(later->claim(identifier_), InstanceLock::Claim::Running);
    EXPECT_TRUE(later->hand_over("C:\\|app.exe|tavrin://auth/callback?code=1"));
    EXPECT_EQ(received_, (std::vector<std::string>{"C:\\|app.exe|tavrin://auth/callback?code=1"}));
    // TearDown releases this lock once more, so release must tolerate a second call. A new claim
    // has to come first again after it.
    lock_->release();
    auto after = wd::make_instance_lock();
    EXPECT_EQ(after->claim(identifier_), InstanceLock::Claim::First);
    after->release();
}

TEST(ContextThread, HasAnEightMebibyteStack) {
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    std::string name;
    // The limits are those of the calling thread, so they must be read inside the body. Writing to
    // locals by reference works because run_and_join returns only after the thread has ended.
    const auto error = tavrin::shell::system_thread_launcher().run_and_join(
        "create-context", 8u << 20, [&] { GetCurrentThreadStackLimits(&low, &high); });
    ASSERT_FALSE(error) << *error;
    const std::size_t reserved = high - low;
    std::printf("context thread stack: %zu bytes\n", reserved);
    EXPECT_GE(reserved, std::size_t{8} << 20);
    // The upper bound shows that the requested size was used and not some larger default; the
    // reservation may be a little above the request.
    EXPECT_LT(reserved, std::size_t{9} << 20);
}

TEST(ComObject, AnswersForItsOwnInterfaceOnlyAndGoesWithTheLastReference) {
    // The handler's function takes over the only strong reference, so watch expires exactly when
    // that function is destroyed.
    auto alive = std::make_shared<int>(0);
    std::weak_ptr<int> watch = alive;
    int calls = 0;
    auto* handler = new wd::ScriptCompleted([alive = std::move(alive), &calls](HRESULT, LPCWSTR) {
        ++calls;
        return S_OK;
    });
    EXPECT_EQ(handler->Invoke(S_OK, L"1"), S_OK);
    EXPECT_EQ(calls, 1);

    void* out = nullptr;
    ASSERT_EQ(handler->QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, static_cast<void*>(handler));
    ASSERT_EQ(handler->QueryInterface(wd::wv::kIidExecuteScriptCompleted, &out), S_OK);
    EXPECT_EQ(out, static_cast<void*>(handler));
    // Preset to a non-null value so that the check below proves a refused query clears the
    // pointer.
    out = handler;
    EXPECT_EQ(handler->QueryInterface(wd::wv::kIidEnvironmentCompleted, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(handler->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

    // One reference from `new` and two from the answered queries.
    EXPECT_EQ(handler->AddRef(), 4u);
    EXPECT_EQ(handler->Release(), 3u);
    EXPECT_EQ(handler->Release(), 2u);
    EXPECT_EQ(handler->Release(), 1u);
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(handler->Release(), 0u);
    EXPECT_TRUE(watch.expired());  // deleted as the handler it is, so its function went too
}

TEST(PageLeaving, TheWindowGoesOnceAfterThePageLeftOrAtOnceWithoutAView) {
    // Steps: "v" close with a view, "x" close before the view exists, "l" the blank page loaded
    // or the wait ran out.
    const struct {
        const char* steps;
        const char* done;  // what the window did, in order
        bool leaving;      // still waiting for the page at the end
    } cases[] = {
        {"x", "destroy ", false},
        {"xvxl", "destroy ", false},
        {"v", "leave ", true},
        // A second close while leaving does nothing more.
        {"vvx", "leave ", true},
        {"vl", "leave destroy ", false},
        // The wait running out after the page left, or a close after the window went.
        {"vll", "leave destroy ", false},
        {"vlv", "leave destroy ", false},
        // A page loaded before any close is no leaving.
        {"lv", "leave ", true},
    };
    for (const auto& c : cases) {
        std::string done;
        // Both callbacks append to one string, so the comparison covers order and number: a second
        // destruction would read "destroy destroy ".
        wd::PageLeaving leaving([&] { done += "leave "; }, [&] { done += "destroy "; });
        // For "xvxl" the first 'x' destroys the window at once, and the three later steps must add
        // nothing. For "vl" the close only starts the leaving, and the load then destroys the
        // window.
        for (const char* step = c.steps; *step; ++step) {
            if (*step == 'l') leaving.left();
            else leaving.close(*step == 'v');
        }
        EXPECT_EQ(done, c.done) << c.steps;
        EXPECT_EQ(leaving.leaving(), c.leaving) << c.steps;
    }
}

}  // namespace
