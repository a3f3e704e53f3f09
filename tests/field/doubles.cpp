/*
 * Turns each outside call into a line of text in the shared calls object, so a test can check what
 * was called, with which argument and in what order. Nothing is played, shown or stored.
 */
#include "tests/field/doubles.h"

#include <algorithm>

#include "core/field.h"
#include "core/outside.h"
#include "sound/sound.h"
#include "state/appstate.h"
#include "store/settings.h"

namespace fieldtest {
Calls calls;
// Matches whole entries, so "PlayEffect(1)" does not count "PlayEffect(10)".
int Calls::Count(const std::string& entry) const
{
    return static_cast<int>(std::count(log.begin(), log.end(), entry));
}
}  // namespace fieldtest

using fieldtest::calls;

void PlayEffect(int index) { calls.log.push_back("PlayEffect(" + std::to_string(index) + ")"); }
void StartMusic() { calls.log.push_back("StartMusic"); }
void StopMusic() { calls.log.push_back("StopMusic"); }
void PauseMusic(int pause) { calls.log.push_back("PauseMusic(" + std::to_string(pause) + ")"); }
void ShowIdleTitle() { calls.log.push_back("ShowIdleTitle"); }
void ShowPlayTitle() { calls.log.push_back("ShowPlayTitle"); }
void RecordHiscore() { calls.log.push_back("RecordHiscore"); }
void ShowHiscoreDialog(HWND) { calls.log.push_back("ShowHiscoreDialog"); }

// Kept apart from log, so Count does not see these entries.
void WriteSettingText(Setting setting, LPCSTR text)
{
    const char* name = setting == Setting::BitmapFile1 ? "BitmapFile1" : "other";
    calls.settings.push_back(std::string(name) + "=" + text);
}
