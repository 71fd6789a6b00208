/*
 * Checks the permission tables at three levels: the catalogues of what can be granted, the grants
 * made to the main window, and check(), which turns a plugin, a command and an origin into
 * AccessGranted or AccessRefused. The tests share one constant set of tables, which tables()
 * builds on first use. Expected numbers are linked across tests: core:window has 26 default
 * members, 50 commands outside them and 26 grants, so a change to a catalogue can touch several
 * tests.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "tavrin/config/permission_tables.hpp"

using namespace tavrin::config;
using ::testing::ElementsAre;

namespace {

const PermissionTables& tables() {
    static const PermissionTables t = build_permission_tables();
    return t;
}

std::set<std::string> all_commands(const PermissionCatalogue& c) {
    std::set<std::string> commands;
    for (const auto& [id, p] : c.permissions) {
        // Other permissions can list entries that are not commands: fs:create-app-specific-dirs
        // holds scope-app-index among its allowed commands. The prefix test keeps those out, and
        // the set merges names found on both sides.
        if (id.starts_with("allow-") || id.starts_with("deny-")) {
            for (const auto& cmd : p.allowed_commands) commands.insert(cmd);
            for (const auto& cmd : p.denied_commands) commands.insert(cmd);
        }
    }
    return commands;
}

}  // namespace

TEST(PermissionCatalogues, CountsOfEachCatalogue) {
    struct Expected {
        const char* key;
        std::size_t commands, permissions, sets;
    };
    // A command has an allow- and a deny- permission, so 3 commands make 6. opener has one more,
    // allow-default-urls, and fs has 86 beyond its 50, scopes among them.
    const std::vector<Expected> expected{
        {"autostart", 3, 6, 0},      {"core", 0, 0, 0},           {"core:app", 14, 28, 0},
        {"core:event", 4, 8, 0},     {"core:image", 5, 10, 0},    {"core:menu", 22, 44, 0},
        {"core:path", 8, 16, 0},     {"core:resources", 1, 2, 0}, {"core:tray", 11, 22, 0},
        {"core:webview", 18, 36, 0}, {"core:window", 76, 152, 0}, {"deep-link", 4, 8, 0},
        {"dialog", 5, 10, 0},        {"fs", 25, 136, 151},        {"log", 1, 2, 0},
        {"opener", 3, 7, 0},         {"process", 2, 4, 0},        {"updater", 4, 8, 0},
    };
    const auto& catalogues = tables().catalogues;
    // The expected rows and the catalogues are walked in step, so this size check also keeps the
    // iterator from running past the end.
    ASSERT_EQ(catalogues.size(), 18u);
    std::size_t commands = 0, permissions = 0, sets = 0;
    auto it = catalogues.begin();
    for (const auto& e : expected) {
        ASSERT_EQ(it->first, e.key);  // ordered by key
        const auto& c = it->second;
        std::size_t pairs = 0;
        // Commands are counted by their deny- entries, since one allow- entry may list several, as
        // fs:allow-write-file does.
        for (const auto& [id, p] : c.permissions)
            if (id.starts_with("deny-") && !p.denied_commands.empty()) ++pairs;
        EXPECT_EQ(pairs, e.commands) << e.key;
        EXPECT_EQ(c.permissions.size(), e.permissions) << e.key;
        // The default set is kept apart from sets, so a row can expect 0 here and still have a
        // default_set.
        EXPECT_EQ(c.sets.size(), e.sets) << e.key;
        ASSERT_TRUE(c.default_set.has_value()) << e.key;
        EXPECT_EQ(c.default_set->identifier, "default");
        EXPECT_EQ(c.default_set->description, "");
        EXPECT_FALSE(c.global_scope_schema.has_value());
        commands += pairs;
        permissions += c.permissions.size();
        sets += c.sets.size();
        ++it;
    }
    EXPECT_EQ(commands, 206u);
    // Twice the 206 commands is 412; the 86 extra in fs and the one in opener make 499.
    EXPECT_EQ(permissions, 499u);
    EXPECT_EQ(sets, 151u);
}

TEST(PermissionCatalogues, NoDescriptionsPlatformsOrVersions) {
    for (const auto& [key, c] : tables().catalogues) {
        for (const auto& [id, p] : c.permissions) {
            EXPECT_EQ(p.identifier, id);
            EXPECT_FALSE(p.description || p.platforms || p.version || p.denied_scope) << key << ":" << id;
        }
        for (const auto& [id, s] : c.sets) EXPECT_EQ(s.description, "") << key << ":" << id;
    }
}

TEST(PermissionCatalogues, PublishedLookups) {
    const auto* write_file = tables().find_permission("fs:allow-write-file");
    ASSERT_NE(write_file, nullptr);
    // The allow side lists open and write besides write_file, while the deny side, checked further
    // down, names write_file alone.
    EXPECT_THAT(write_file->allowed_commands, ElementsAre("write_file", "open", "write"));
    EXPECT_FALSE(write_file->allowed_scope.has_value());

    const auto* download_write = tables().find_set("fs:allow-download-write");
    ASSERT_NE(download_write, nullptr);
    // These members are bare ids within the set's own catalogue, so a lookup has to put fs: in
    // front. core:default, further down, names its members in full.
    EXPECT_THAT(download_write->members, ElementsAre("write-all", "scope-download"));
    const auto* scope = tables().find_permission("fs:scope-download");
    ASSERT_NE(scope, nullptr);
    ASSERT_TRUE(scope->allowed_scope.has_value());
    EXPECT_THAT(*scope->allowed_scope, ElementsAre(ScopeValue{"path", "$DOWNLOAD"}, ScopeValue{"path", "$DOWNLOAD/*"}));

    const auto* deny_default = tables().find_set("fs:deny-default");
    ASSERT_NE(deny_default, nullptr);
    for (const auto& member : deny_default->members) {
        const auto* p = tables().find_permission("fs:" + member);
        ASSERT_NE(p, nullptr) << member;
        // The members exist as permissions, but they allow and deny no command and carry no
        // allowed scope.
        EXPECT_TRUE(p->denied_commands.empty() && p->allowed_commands.empty() && !p->allowed_scope);
    }

    EXPECT_THAT(tables().find_permission("fs:create-app-specific-dirs")->allowed_commands,
                ElementsAre("mkdir", "scope-app-index"));
    EXPECT_THAT(*tables().find_permission("fs:scope-app-recursive")->allowed_scope,
                ElementsAre(ScopeValue{"path", "$APPCONFIG"}, ScopeValue{"path", "$APPCONFIG/**"},
                            ScopeValue{"path", "$APPDATA"}, ScopeValue{"path", "$APPDATA/**"},
                            ScopeValue{"path", "$APPLOCALDATA"}, ScopeValue{"path", "$APPLOCALDATA/**"},
                            ScopeValue{"path", "$APPCACHE"}, ScopeValue{"path", "$APPCACHE/**"},
                            ScopeValue{"path", "$APPLOG"}, ScopeValue{"path", "$APPLOG/**"}));
    EXPECT_THAT(tables().find_permission("fs:allow-read-text-file-lines")->allowed_commands,
                ElementsAre("read_text_file_lines", "read_text_file_lines_next"));
    EXPECT_THAT(tables().find_permission("fs:deny-write-file")->denied_commands, ElementsAre("write_file"));
    EXPECT_THAT(tables().find_permission("fs:allow-write-text-file")->allowed_commands, ElementsAre("write_text_file"));
    EXPECT_THAT(*tables().find_permission("opener:allow-default-urls")->allowed_scope,
                ElementsAre(ScopeValue{"url", "mailto:*"}, ScopeValue{"url", "tel:*"}, ScopeValue{"url", "http://*"},
                            ScopeValue{"url", "https://*"}));
    EXPECT_THAT(tables().find_set("opener:default")->members,
                ElementsAre("allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"));
    EXPECT_THAT(tables().find_set("core:default")->members,
                ElementsAre("core:path:default", "core:event:default", "core:window:default", "core:webview:default",
                            "core:app:default", "core:image:default", "core:resources:default", "core:menu:default",
                            "core:tray:default"));
    // The catalogue key has a colon of its own here: the lookup must find default in core:window,
    // not window:default in core.
    EXPECT_EQ(tables().find_set("core:window:default")->members.size(), 26u);
    EXPECT_EQ(tables().find_set("core:webview:default")->members.size(), 4u);
    EXPECT_EQ(tables().find_set("core:app:default")->members.size(), 7u);
    // An unknown catalogue yields null, not an exception.
    EXPECT_EQ(tables().find_permission("nothing:allow-x"), nullptr);
}

TEST(PermissionCatalogues, DefaultSetsNameEveryCommandButThePublishedExceptions) {
    // The counts follow from the sizes above: core:window has 76 commands and 26 default members,
    // which leaves 50. All 25 fs commands are outside, because its default set names none of their
    // allow- permissions directly.
    const std::map<std::string, std::size_t> outside_default{
        {"core:app", 7}, {"core:webview", 14}, {"core:window", 50}, {"deep-link", 3}, {"fs", 25}, {"opener", 1}};
    for (const auto& [key, c] : tables().catalogues) {
        std::size_t missing = 0;
        for (const auto& command : all_commands(c)) {
            std::string id = "allow-" + command;
            // Commands are written with underscores and permission ids with hyphens, so write_file
            // is looked up as allow-write-file.
            std::replace(id.begin(), id.end(), '_', '-');
            const auto& members = c.default_set->members;
            if (std::find(members.begin(), members.end(), id) == members.end()) ++missing;
        }
        const auto expected = outside_default.find(key);
        // A catalogue that the map does not list must have nothing missing.
        EXPECT_EQ(missing, expected == outside_default.end() ? 0 : expected->second) << key;
    }
}

TEST(Grants, MainWindowMayCallTheGrantedCommandsOnly) {
    const auto& granted = tables().allowed_commands;
    EXPECT_EQ(granted.size(), 112u);
    EXPECT_TRUE(tables().denied_commands.empty());
    EXPECT_TRUE(tables().command_scopes.empty());
    std::map<std::string, int> per_plugin;
    for (const auto& [key, grants] : granted) {
        ASSERT_TRUE(key.starts_with("plugin:"));
        // The prefix plugin: takes 7 characters. In plugin:fs|write_file the bar is at index 9, so
        // 9 - 7 = 2 characters are cut out, giving fs.
        per_plugin[key.substr(7, key.find('|') - 7)]++;
        ASSERT_EQ(grants.size(), 1u);
        EXPECT_EQ(grants[0].context, ExecutionContext::Local);
        ASSERT_EQ(grants[0].windows.size(), 1u);
        EXPECT_EQ(grants[0].windows[0].text(), "main");
    }
    const std::map<std::string, int> expected{{"app", 7},    {"autostart", 3}, {"deep-link", 1}, {"dialog", 1},
                                              {"event", 4},  {"fs", 11},       {"image", 5},     {"menu", 22},
                                              {"opener", 2}, {"path", 8},      {"process", 2},   {"resources", 1},
                                              {"tray", 11},  {"updater", 4},   {"webview", 4},   {"window", 26}};
    // Whole maps are compared, so a grant for an unexpected plugin fails too; log has a catalogue
    // but no grant. The core: part of a catalogue key does not appear in these names.
    EXPECT_EQ(per_plugin, expected);
    EXPECT_TRUE(granted.contains("plugin:fs|write_file"));
    // Being granted write_file does not bring read_file with it.
    EXPECT_FALSE(granted.contains("plugin:fs|read_file"));
    EXPECT_FALSE(granted.contains("plugin:dialog|open"));
}

TEST(AccessCheck, RefusesWithTheAclTextBeforeAnythingRuns) {
    const CallOrigin main{"main", "main", ExecutionContext::Local};
    const auto refusal = [&](std::string_view plugin, std::string_view command, const CallOrigin& origin) {
        const auto decision = tables().check(plugin, command, origin);
        // A granted call gives the empty string, so one helper can check both outcomes.
        return std::holds_alternative<AccessRefused>(decision) ? std::get<AccessRefused>(decision).message : "";
    };
    EXPECT_EQ(refusal("dialog", "open", main), "Command plugin:dialog|open not allowed by ACL");
    EXPECT_EQ(refusal("nope", "x", main), "Command plugin:nope|x not allowed by ACL");
    EXPECT_EQ(refusal("App", "version", main), "Command plugin:App|version not allowed by ACL");  // exact case
    // From here the origin varies: another label, the right label in different letter case, then a
    // remote context. The refusal text stays the same, so it does not tell which condition failed.
    EXPECT_EQ(refusal("app", "version", {"settings", "settings", ExecutionContext::Local}),
              "Command plugin:app|version not allowed by ACL");
    EXPECT_EQ(refusal("app", "version", {"Main", "Main", ExecutionContext::Local}),
              "Command plugin:app|version not allowed by ACL");
    EXPECT_EQ(refusal("app", "version", {"main", "main", ExecutionContext::Remote}),
              "Command plugin:app|version not allowed by ACL");
    EXPECT_EQ(refusal("app", "version", main), "");

    const auto fs = tables().check("fs", "write_file", main);
    ASSERT_TRUE(std::holds_alternative<AccessGranted>(fs));
    ASSERT_NE(std::get<AccessGranted>(fs).global_scope, nullptr);
    EXPECT_EQ(std::get<AccessGranted>(fs).global_scope->allow.size(), 2u);
    const auto app = tables().check("app", "name", main);
    // A null pointer means that the plugin has no global scope. std::get throws if the call was
    // refused, which fails the test as well.
    EXPECT_EQ(std::get<AccessGranted>(app).global_scope, nullptr);
}
