// Inside the private profiles (profile.cpp), for tests.
#pragma once

namespace vt::profile {

// How often the background syncer has synced the profiles saved at the ends of turns.
unsigned BackgroundSyncs();

}  // namespace vt::profile
