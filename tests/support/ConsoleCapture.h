#pragma once
// What the code under test prints: its traces and errors go to stdout and
// stderr, and tests check them (or keep them off the test log).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// Everything printed on stdout since testing::internal::CaptureStdout().
inline std::string capturedStdout()
{
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// Runs f and returns what it printed on stdout.
template <class F> std::string printedBy(F&& f)
{
    testing::internal::CaptureStdout();
    f();
    return capturedStdout();
}

// Runs f and returns what it printed on stderr.
template <class F> std::string errorsBy(F&& f)
{
    testing::internal::CaptureStderr();
    f();
    std::fflush(stderr);
    return testing::internal::GetCapturedStderr();
}
