// Sound and the field window, as far as the shell calls them.
#include "tests/shell/fakewin.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/field.h"
#include "core/outside.h"
#include "dialogs/dialogs.h"
#include "shell/frame.h"
#include "sound/sound.h"
#include "state/appstate.h"

void PlayEffect(int index) { fake.log.push_back("PlayEffect(" + std::to_string(index) + ")"); }
void OpenMusic() { fake.log.push_back("OpenMusic"); }
void CloseMusic() { fake.log.push_back("CloseMusic"); }
void StartMusic() { fake.log.push_back("StartMusic"); }
void StopMusic() { fake.log.push_back("StopMusic"); }
void PauseMusic(int pause) { fake.log.push_back("PauseMusic(" + std::to_string(pause) + ")"); }
int ChooseMusicFile()
{
    fake.log.push_back("ChooseMusicFile");
    // Only a successful choice changes the path, as the command then stores musicPath and the test
    // looks for NEW.MID in that entry. A cancelled choice leaves the old path.
    if (fake.chooseMusicResult)
        strcpy(app.musicPath, "NEW.MID");
    return fake.chooseMusicResult;
}
// Messages sent to the field do not arrive here: the faked SendMessageA logs them and answers by
// itself.
LRESULT FIELDWNDPROC(HWND, UINT, WPARAM, LPARAM) { return 0; }

