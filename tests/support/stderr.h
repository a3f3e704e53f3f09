// What a piece of test code writes on standard error, read back through a pipe.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/readall.h"

namespace vt::testing {

// What fn wrote on stderr (a pipe holds what the tests write: a few lines).
template <typename Fn>
std::string Stderr(Fn fn)
{
    int pipes[2];
    EXPECT_EQ(pipe(pipes), 0);
    int saved = dup(STDERR_FILENO);
    dup2(pipes[1], STDERR_FILENO);
    close(pipes[1]);
    fn();
    dup2(saved, STDERR_FILENO);
    close(saved);
    return ReadToEnd(pipes[0]);
}

}  // namespace vt::testing
