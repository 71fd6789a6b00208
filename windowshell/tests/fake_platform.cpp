#include "fake_platform.hpp"
