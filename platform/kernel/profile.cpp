// Private profiles: INI files in the data folder, read and written by the program's calls.
// How a profile is kept, saved and synced is told in profileparts.h and the rooms it names.
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>

#include "platform/host.h"
#include "platform/kernel/profileparts.h"
#include "platform/turn.h"
#include "platform/winapi.h"

using namespace vt::profile;

namespace {

// A bare name lies in the data folder; a name with a folder is used as it stands.
std::string ProfilePath(LPCSTR file)
{
    std::string name = file ? file : "";
    if (name.find('/') == std::string::npos && name.find('\\') == std::string::npos)
        return vt::DataDir() + "/" + name;
    return vt::HostPath(name);
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, DWORD size,
                               LPCSTR file)
{
    if (!out || size == 0)
        return 0;
    std::lock_guard lock(profilesMutex);
    return ReadLines(Use(ProfilePath(file)).lines, section, key, def, out, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int def, LPCSTR file)
{
    if (!section || !key)
        return static_cast<UINT>(def);
    std::lock_guard lock(profilesMutex);
    return ReadNumber(Use(ProfilePath(file)).lines, section, key, def);
}

// A write that could not be read back as written is refused (WriteAllowed). A null key
// removes the section, a null text the key; a null section saves what the file's writes of
// this turn gathered.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR text, LPCSTR file)
{
    if (!section) {
        if (file && *file) {
            std::lock_guard lock(profilesMutex);
            std::string path = ProfilePath(file);
            auto it = Profiles().find(path);
            if (it != Profiles().end() && SaveGathered(path, it->second, !vt::WritesGathered()))
                return FALSE;
        }
        return TRUE;
    }
    if (!file || !*file || !WriteAllowed(section, key, text))
        return FALSE;
    std::lock_guard lock(profilesMutex);
    const std::string path = ProfilePath(file);
    Profile& p = Use(path);
    if (!p.readable || LockUnusable(path))
        return FALSE;  // there but unreadable: never replace what we cannot keep
    Edit e{section, key != nullptr, text != nullptr, key ? key : "", text ? text : ""};
    Applied applied = Apply(p.lines, e);
    // A failing profile gathers nothing: the write is saved at once and answers for itself.
    const bool gathered = vt::WritesGathered() && !Failing().count(path);
    // Saving a key with the text it has changes no byte; outside a turn it is saved all the
    // same, and clears what writers killed before their rename left behind.
    if (applied == Applied::Nothing || (applied == Applied::Same && gathered))
        return TRUE;
    p.pending.push_back(std::move(e));
    static bool atExit = (std::atexit(SaveAtExit), true);
    (void)atExit;
    if (gathered) {
        vt::AtTurnEnd(SaveAtTurnEnd);
        return TRUE;
    }
    std::string where;
    if (Save(path, p, true, &where) != 0) {
        p.pending.pop_back();  // the writes owed since a failure wait for the next
        return FALSE;
    }
    p.owed = 0;
    Failing().erase(path);
    return TRUE;
}
