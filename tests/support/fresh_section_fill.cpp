// The test program's new DIB sections start as 0xA5 bytes rather than the
// zeros the platform layer gives elsewhere, so that a pixel a decode never
// wrote differs from a black one. Natively only: Windows decides there.
#include <gtest/gtest.h>

#ifndef _WIN32
#include "platform/platform_testing.h"

namespace {

class FreshSectionFill : public ::testing::Environment {
 public:
  void SetUp() override { PlatformFillNewSections(0xA5); }
};

const ::testing::Environment *const kFreshSectionFill =
    ::testing::AddGlobalTestEnvironment(new FreshSectionFill);

}  // namespace
#endif
