// Test hooks of the windows core, for tests of any folder.
#pragma once

namespace vt::test {

// The next count calls of SetTimer fail (return 0), so that a test can walk the program's
// "timer cannot be used" path; 0 ends it. Calls after those succeed again.
void FailSetTimer(int count);

}  // namespace vt::test
