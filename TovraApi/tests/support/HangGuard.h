#pragma once

#include "Platform/tests/HangGuard.h"

namespace tovra::test {

using platform::test::HangGuard;

} // namespace tovra::test
