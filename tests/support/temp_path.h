// The folder for a test's temporary files, with this process's id in the
// names, so that suites of two builds run at once never share a file.
#ifndef TESTS_SUPPORT_TEMP_PATH_H
#define TESTS_SUPPORT_TEMP_PATH_H

#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
#include <process.h>
#define BREVANE_TEST_PID _getpid()
#else
#include <unistd.h>
#define BREVANE_TEST_PID getpid()
#endif

// testing::TempDir() followed by "pID_", to be followed by a name.
inline std::string TestTempPrefix() {
  return testing::TempDir() + "p" + std::to_string(static_cast<long>(BREVANE_TEST_PID)) + "_";
}

#endif  // TESTS_SUPPORT_TEMP_PATH_H
