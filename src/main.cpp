// The program's entry: everything happens in `run`, which never returns.
#include "lib/lib.hpp"

namespace {
[[noreturn]] void app_main() { tavrin::run(); }
}  // namespace

int main() { app_main(); }
