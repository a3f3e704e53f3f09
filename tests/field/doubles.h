// Recording doubles of what the field and the game core call outside their folders: sound,
// titles, high scores and the settings store.
#pragma once

#include <string>
#include <vector>

namespace fieldtest {

struct Calls {
    std::vector<std::string> log;       // "PlayEffect(0)", "StartMusic", "PauseMusic(0)" ...
    std::vector<std::string> settings;  // "BitmapFile1=<path>" for each text written
    int Count(const std::string& entry) const;
};
extern Calls calls;

}  // namespace fieldtest
