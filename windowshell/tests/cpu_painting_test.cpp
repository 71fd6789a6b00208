// Where pages paint: on the CPU when no GPU render node can be opened, WebKit's choice otherwise,
// and never against a choice already in the environment.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "cpu_painting.hpp"

using namespace tavrin::shell::linux_desktop;
namespace fs = std::filesystem;

namespace {

class DeviceFolder : public ::testing::Test {
protected:
    DeviceFolder() {
        // The process id keeps test processes running at the same time out of each other's folder;
        // clearing it first removes leftovers of an earlier process with the same id.
        root = fs::temp_directory_path() / ("tavrin-dri-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        // The value is copied before the variable is unset, since the pointer from getenv may not
        // survive that change.
        if (const char* value = std::getenv(kCpuPaintingVariable)) saved = value;
        ::unsetenv(kCpuPaintingVariable);
    }
    ~DeviceFolder() override {
        fs::remove_all(root);
        if (saved) ::setenv(kCpuPaintingVariable, saved->c_str(), 1);
        else ::unsetenv(kCpuPaintingVariable);
    }
    // An ordinary one-byte file plays the device node.
    void add(const char* name) { std::ofstream(root / name).put('\0'); }
    // Tells an unset variable (nullopt) from one set to some value, which the last two tests
    // depend on.
    static std::optional<std::string> choice() {
        const char* value = std::getenv(kCpuPaintingVariable);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    fs::path root;
    std::optional<std::string> saved;
};

}  // namespace

TEST_F(DeviceFolder, OnlyARenderNodeCountsAsAGpu) {
    struct Case {
        const char* what;
        std::vector<const char*> devices;
        bool gpu;
    };
    const Case cases[] = {
        {"no devices", {}, false},
        {"a display node only", {"card0"}, false},
        {"a render node", {"card0", "renderD128"}, true},
        {"a render node without a display node", {"renderD129"}, true},
    };
    for (const auto& c : cases) {
        fs::remove_all(root);
        fs::create_directories(root);
        for (const char* device : c.devices) add(device);
        EXPECT_EQ(has_render_node(root), c.gpu) << c.what;
    }
    // A missing folder must count as having no GPU.
    EXPECT_FALSE(has_render_node(root / "missing")) << "no device folder at all";
}

TEST_F(DeviceFolder, PaintsOnTheCpuWithoutARenderNode) {
    add("card0");
    paint_on_cpu_without_gpu(root);
    EXPECT_EQ(choice(), "1");
}

TEST_F(DeviceFolder, LeavesWebKitsChoiceWithARenderNode) {
    add("renderD128");
    paint_on_cpu_without_gpu(root);
    EXPECT_EQ(choice(), std::nullopt);
}

TEST_F(DeviceFolder, KeepsAChoiceMadeInTheEnvironment) {
    ::setenv(kCpuPaintingVariable, "0", 1);
    // The folder is empty here, so without the earlier "0" this call would have set "1".
    paint_on_cpu_without_gpu(root);
    EXPECT_EQ(choice(), "0");
}
