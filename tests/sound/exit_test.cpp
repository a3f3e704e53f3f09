// A program that ends while its sound libraries are still loading ends with its own status:
// the load in flight is waited for, so no library constructor runs during exit.
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

TEST(ExitWhileLoading, EveryEndDuringTheLoadKeepsItsStatus)
{
    // The libraries take some milliseconds to load and the race is narrow: the runs end at
    // every point of the first 20 ms, 100 us apart.
    for (int us = 0; us < 20000; us += 100) {
        const std::string command = VT_EXIT_PROBE " " + std::to_string(us) + " 2>/dev/null";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << "ended after " << us << " us by signal "
                                       << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        ASSERT_EQ(WEXITSTATUS(status), 3) << "ended after " << us << " us";
    }
}
