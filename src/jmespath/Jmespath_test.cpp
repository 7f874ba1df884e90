#include "jmespath/Jmespath.h"

#include <gtest/gtest.h>

namespace tarvo::jmespath {
namespace {
}  // namespace
}  // namespace tarvo::jmespath
