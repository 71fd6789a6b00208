// Installing an update on Linux: the verified package is the new program file; it replaces the
// installed one in a single rename, so a failure leaves the old program whole.
#include <sys/utsname.h>

#include "linux_services.hpp"
#include "tavrin/windowshell/error.hpp"

namespace tavrin::shell::linux_desktop {
namespace {

class ReplaceProgram final : public UpdateInstaller {
public:
    std::string target() override {
        utsname name{};
        std::string machine = ::uname(&name) == 0 ? name.machine : "x86_64";
        if (machine == "amd64") machine = "x86_64";
        if (machine == "arm64") machine = "aarch64";
        return "linux-" + machine;
    }

    void install(std::span<const std::uint8_t> package, const std::filesystem::path& installed_program) override {
        if (installed_program.empty()) throw ShellError("the installed program's path is unknown");
        if (package.empty()) throw ShellError("the update package is empty");
        write_file_atomically(installed_program,
                              std::string_view(reinterpret_cast<const char*>(package.data()), package.size()), 0755);
    }
};

}  // namespace

std::unique_ptr<UpdateInstaller> make_update_installer() { return std::make_unique<ReplaceProgram>(); }

}  // namespace tavrin::shell::linux_desktop
