// The Linux desktop services on real files and sockets: desktop entries, mimeapps.list, the
// autostart entry, and the abstract-socket single instance.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <glib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "linux_services.hpp"
#include "tavrin/windowshell/error.hpp"

using namespace tavrin::shell;
using namespace tavrin::shell::linux_desktop;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison in the test.
std::string read(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives each test an empty folder of its own and removes it afterwards. GoogleTest constructs the
// fixture anew for every test, so changes to `entry` do not carry over.
class DesktopFolders : public ::testing::Test {
protected:
    DesktopFolders() {
        root = fs::temp_directory_path() / ("tavrin-desktop-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    ~DesktopFolders() override { fs::remove_all(root); }
    // The path is worked out when the source is called, and the folder is not created. The closure
    // holds `this` and the bare `name` pointer, so it must not outlive the fixture, and names
    // should be literals.
    FolderSource folder(const char* name) {
        return [this, name] { return root / name; };
    }
    fs::path root;
    // The space in the program path makes these tests depend on correct quoting of Exec.
    LaunchEntry entry{"com.tavrin.ai", "Tavrin AI", "/opt/Tavrin AI/tavrin-ai", {}};
};

}  // namespace

TEST(DesktopEntryText, ExecArgumentsAreQuotedAndEscaped) {
    // The program and its arguments are quoted, but the field code %u stays bare, because quoted
    // it would not be expanded to the address.
    EXPECT_EQ(exec_value("/usr/bin/tavrin-ai", {}, "%u"), R"("/usr/bin/tavrin-ai" %u)");
    EXPECT_EQ(exec_value("/opt/Tavrin AI/tavrin-ai", {"--minimized"}), R"("/opt/Tavrin AI/tavrin-ai" "--minimized")");
    // $, `, " and \ are escaped for the Exec rules, then every backslash once more as a string value.
    EXPECT_EQ(exec_value("/opt/a$b`c\"d\\e/x", {}), R"("/opt/a\\$b\\`c\\"d\\\\e/x")");
    // A percent sign begins a field code in Exec, so a literal one is doubled.
    EXPECT_EQ(exec_value("/opt/100%/x", {}), R"("/opt/100%%/x")");
    // A line break in the program path is refused with an error instead of being escaped.
    EXPECT_THROW(exec_value("/opt/a\nb", {}), ShellError);
    EXPECT_EQ(string_value("Tavrin\\AI\n"), "Tavrin\\\\AI\\n");
}

TEST(DesktopEntryText, MimeappsKeepsOtherLinesAndReplacesTheHandler) {
    // Empty text, as from a list that does not exist yet, gains both the section and the line.
    EXPECT_EQ(with_default_handler("", "x-scheme-handler/tavrin", "a.desktop"),
              "[Default Applications]\nx-scheme-handler/tavrin=a.desktop;\n");
    const std::string existing =
        "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n"
        "x-scheme-handler/tavrin=old.desktop;\ntext/html=firefox.desktop\n";
    EXPECT_EQ(with_default_handler(existing, "x-scheme-handler/tavrin", "new.desktop"),
              "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n"
              "x-scheme-handler/tavrin=new.desktop;\ntext/html=firefox.desktop\n");
    // A missing key goes at the end of its own section, before [Other]. Appended to the end of the
    // text it would belong to the wrong section.
    EXPECT_EQ(with_default_handler("[Default Applications]\ntext/html=f.desktop\n[Other]\nk=v\n",
                                   "x-scheme-handler/tavrin", "n.desktop"),
              "[Default Applications]\ntext/html=f.desktop\nx-scheme-handler/tavrin=n.desktop;\n[Other]\nk=v\n");
}

TEST_F(DesktopFolders, TheSchemeHandlerNamesTheRunningProgramAndIsTheDefault) {
    fs::create_directories(root / "config");
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the registrar reads it.
    std::ofstream(root / "config" / "mimeapps.list") << "[Default Applications]\ntext/html=firefox.desktop\n";
    auto registrar = make_scheme_registrar(folder("data"), folder("config"));
    // Writes the desktop entry, creating data/applications on the way, and then names that entry
    // as default in mimeapps.list. The line for text/html has to survive.
    registrar->register_scheme("tavrin", entry);
    const std::string desktop = read(root / "data" / "applications" / "com.tavrin.ai-tavrin-handler.desktop");
    EXPECT_THAT(desktop, HasSubstr("MimeType=x-scheme-handler/tavrin;\n"));
    EXPECT_THAT(desktop, HasSubstr("Exec=\"/opt/Tavrin AI/tavrin-ai\" %u\n"));
    EXPECT_THAT(desktop, HasSubstr("Name=Tavrin AI\n"));
    EXPECT_EQ(
        read(root / "config" / "mimeapps.list"),
        "[Default Applications]\ntext/html=firefox.desktop\nx-scheme-handler/tavrin=com.tavrin.ai-tavrin-handler.desktop;\n");

    // Moved and started again: the entry now names the new place.
    entry.executable = "/home/u/bin/tavrin-ai";
    // The file name comes from the identifier and the scheme, not from the program path, so
    // registering again replaces the old entry.
    registrar->register_scheme("tavrin", entry);
    EXPECT_THAT(read(root / "data" / "applications" / "com.tavrin.ai-tavrin-handler.desktop"),
                HasSubstr("Exec=\"/home/u/bin/tavrin-ai\" %u\n"));
}

TEST_F(DesktopFolders, RegistrationFailuresCarryTheirReason) {
    // With a plain file at this path, no folder can be made beneath it.
    std::ofstream(root / "data") << "a file where the folder should be";
    auto registrar = make_scheme_registrar(folder("data"), folder("config"));
    try {
        registrar->register_scheme("tavrin", entry);
        FAIL() << "registered";
    } catch (const ShellError& error) { EXPECT_THAT(error.what(), HasSubstr("cannot create the folder")); }
    // Fresh folder names keep the blocked one out of this case, so the space in the scheme is the
    // cause. The next line checks that the refusal came before the list was written.
    EXPECT_THROW(make_scheme_registrar(folder("d2"), folder("c2"))->register_scheme("bad scheme", entry), ShellError);
    EXPECT_FALSE(fs::exists(root / "c2" / "mimeapps.list"));
}

TEST_F(DesktopFolders, TheLoginStartIsAnAutostartEntry) {
    auto login = make_login_item(folder("config"));
    entry.arguments = {"--hidden"};
    EXPECT_FALSE(login->is_enabled(entry));
    login->enable(entry);
    EXPECT_TRUE(login->is_enabled(entry));
    const std::string text = read(root / "config" / "autostart" / "com.tavrin.ai.desktop");
    EXPECT_THAT(text, HasSubstr("Exec=\"/opt/Tavrin AI/tavrin-ai\" \"--hidden\"\n"));
    EXPECT_THAT(text, HasSubstr("Type=Application\n"));
    login->disable(entry);
    EXPECT_FALSE(login->is_enabled(entry));
    // Disabling what is already disabled is no error.
    EXPECT_NO_THROW(login->disable(entry));
}

TEST(AbstractSocketLock, OneInstanceTakesTheNameAndLaterOnesHandOver) {
    // The process id keeps test runs at the same time from claiming each other's name.
    const std::string identifier = "com.tavrin.test-" + std::to_string(::getpid());
    auto first = make_instance_lock();
    ASSERT_EQ(first->claim(identifier), InstanceLock::Claim::First);
    std::vector<std::string> received;
    first->listen([&](std::string data) { received.push_back(std::move(data)); });

    auto second = make_instance_lock();
    ASSERT_EQ(second->claim(identifier), InstanceLock::Claim::Running);
    // Both ends live in this process. hand_over waits for a reply that the first instance gives
    // from the main loop, so it runs on a thread of its own while this thread turns the loop;
    // called directly, it would wait for the thread it blocks.
    const auto send = [&](std::string data) {
        std::optional<bool> handed;
        std::string failure;
        std::thread sender([&] {
            // An exception leaving the thread would end the process, so it is turned into false
            // and its text is kept for the test's message.
            try {
                handed = second->hand_over(data);
            } catch (const ShellError& error) {
                failure = error.what();
                handed = false;
            }
        });
        // The running instance answers from its main loop.
        while (!handed) g_main_context_iteration(nullptr, FALSE);
        // The sender works on this lambda's locals by reference, so it has to finish before they
        // go out of scope.
        sender.join();
        return std::make_pair(*handed, failure);
    };
    EXPECT_EQ(send("/home/u|/usr/bin/tavrin-ai|tavrin://auth/callback?code=1").first, true);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], "/home/u|/usr/bin/tavrin-ai|tavrin://auth/callback?code=1");

    // Up to 1 MiB is handed over whole; beyond it, the whole pieces that fit, and the rest is named
    // on standard error. The running instance keeps listening.
    const std::string mebibyte = "/|" + std::string(1024 * 1024 - 2, 'a');
    const std::string piece(100 * 1024, 'b');
    std::string over = "/home/u|tavrin://x";
    while (over.size() <= 2 * 1024 * 1024) over += "|" + piece;
    // The cut falls at the last bar within the limit. Here the first two pieces take 18 bytes and
    // each further one 102,401, so ten of those fit and kept is 18 + 1,024,010 = 1,024,028. One
    // byte past the limit is searched too, because a bar exactly there means the piece before it
    // just fits.
    const std::size_t kept = over.substr(0, 1024 * 1024 + 1).rfind('|');
    struct Case {
        std::string data;
        std::string received;
    };
    for (const auto& c : std::vector<Case>{{mebibyte, mebibyte}, {over, over.substr(0, kept)}}) {
        const auto [handed, failure] = send(c.data);
        EXPECT_TRUE(handed) << failure;
        ASSERT_FALSE(received.empty());
        EXPECT_EQ(received.back().size(), c.received.size());
        EXPECT_TRUE(received.back() == c.received);  // not printed: a mebibyte
    }
    // One message from the first send and one for each case: the long data arrived as a single
    // message, not in parts.
    EXPECT_EQ(received.size(), 3u);
    EXPECT_TRUE(send("/|x").first);
    EXPECT_EQ(received.size(), 4u);

    // Once released, nobody answers, and the name is free again.
    first->release();
    EXPECT_FALSE(send("/|y").first);
    // The second lock was told Running and never held the name, so it does not stand in the way of
    // this claim.
    auto third = make_instance_lock();
    EXPECT_EQ(third->claim(identifier), InstanceLock::Claim::First);
}

TEST_F(DesktopFolders, FileHandlesOnRealFiles) {
    const auto file = root / "notes.txt";
    std::string error;
    {
        auto created = open_file(file, {.write = true, .truncate = true, .create = true, .mode = 0600}, error);
        ASSERT_TRUE(created) << error;
        const std::string text = "hello world";
        // write and truncate return a value that tests false on success, so EXPECT_FALSE means
        // that no error came back.
        EXPECT_FALSE(created->write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
        // Cuts "hello world" to its first 5 bytes. The handle is closed at the end of the block,
        // before the file is read.
        EXPECT_FALSE(created->truncate(5));
    }
    EXPECT_EQ(read(file), "hello");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    {
        // append is enough to write, without the write flag, and the data lands behind what is
        // there: "hello" becomes "hello!".
        auto appended = open_file(file, {.append = true}, error);
        ASSERT_TRUE(appended) << error;
        EXPECT_FALSE(appended->write({reinterpret_cast<const std::uint8_t*>("!"), 1}));
    }
    EXPECT_EQ(read(file), "hello!");

    // A symbolic link at the end is not followed, and the rules of opening hold.
    fs::create_symlink(file, root / "link.txt");
    EXPECT_FALSE(open_file(root / "link.txt", {.write = true}, error));
    EXPECT_FALSE(error.empty());
    // create_new demands that the file is not there yet, while write alone demands that it is.
    EXPECT_FALSE(open_file(file, {.write = true, .create_new = true}, error));
    EXPECT_FALSE(open_file(root / "none.txt", {.write = true}, error));
    // Options that ask for no access are refused, and so are truncate and create when only reading
    // is asked for, even though this file exists.
    EXPECT_FALSE(open_file(file, {}, error));
    EXPECT_FALSE(open_file(file, {.read = true, .truncate = true}, error));
    EXPECT_FALSE(open_file(file, {.read = true, .create = true}, error));
    // The refused opens, the one with truncate among them, left the content alone.
    EXPECT_EQ(read(file), "hello!");
}
