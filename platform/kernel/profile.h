// Inside the private profiles (profile.cpp), for tests.
#pragma once

namespace vt::profile {

// How often the background syncer has synced the profiles saved at the ends of turns.
unsigned BackgroundSyncs();

// The call the background syncer syncs a file's data with (fdatasync; null: fdatasync again).
void SetDataSyncForTests(int (*sync)(int fd));

}  // namespace vt::profile
