// WAV files whose headers claim more than the file holds: the reader cuts every claim to the
// bytes that are there, and an effect costs no more memory than its honest twin.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/mm/libs.h"
#include "tests/sound/fixture.h"

namespace {

// Appends v as four bytes, lowest first, the byte order of RIFF sizes; 24036 becomes E4 5D 00 00.
void Put(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        s.push_back(static_cast<char>(v >> (8 * i)));
}
// The reverse of Put. The top byte is widened to unsigned before its shift, since a byte of 0x80
// or more shifted by 24 would not fit a signed int.
uint32_t Get(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// A chunk as written: its id, the size its header claims (kTrue: its body's), its body.
constexpr uint64_t kTrue = ~0ull;
// Even, so no pad byte is implied, and small enough to fit the 32-bit size field.
constexpr uint32_t kHuge = 0xFFFFFFF0;
struct Chunk {
    std::string id;
    uint64_t claim;
    std::string body;
};

// "RIFF" <claim> "WAVE" and the chunks, each body padded to an even length.
std::string Riff(uint64_t claim, const std::vector<Chunk>& chunks)
{
    std::string body = "WAVE";
    for (const Chunk& c : chunks) {
        body += c.id;
        Put(body, static_cast<uint32_t>(c.claim == kTrue ? c.body.size() : c.claim));
        body += c.body;
        // The pad byte is not part of the chunk's own size but does count in the RIFF size: 23999
        // bytes of data are followed by one zero, and the next chunk starts 24000 bytes on.
        if (c.body.size() % 2)
            body.push_back('\0');
    }
    std::string s = "RIFF";
    // Taken only now that body is complete: the RIFF size covers "WAVE", chunk headers, bodies and
    // padding, but not its own 8 bytes. For the honest file that is 4 + 24 + 24008 = 24036, in a
    // file of 24044.
    Put(s, static_cast<uint32_t>(claim == kTrue ? body.size() : claim));
    return s + body;
}

// 16-bit mono PCM at 22050 Hz.
std::string Fmt()
{
    // Each value holds one or two fields, low half first: format 1 with 1 channel, the rate, 22050
    // * 2 bytes a second, then 2 bytes a frame with 16 bits a sample. 16 bytes in all.
    std::string f;
    for (uint32_t v : {0x00010001u, 22050u, 44100u, 0x00100002u})
        Put(f, v);
    return f;
}
std::string Samples(size_t bytes)
{
    std::string s(bytes, '\0');
    // Both bytes of a sample are equal and step by 5 from 0 to 245, so the wave repeats every 50
    // samples and is not silence.
    for (size_t i = 0; i < bytes; i++)
        s[i] = static_cast<char>((i / 2) % 50 * 5);
    return s;
}
const std::string kSamples = Samples(24000);

// The chunks of a RIFF file as "RIFF <size> | <id> <size> | ...", their claims as they stand;
// fields, if given, receives where each size is.
std::string Claims(const std::vector<unsigned char>& d, std::vector<size_t>* fields = nullptr)
{
    if (d.size() < 12)
        return "short";
    std::string out = "RIFF " + std::to_string(Get(&d[4]));
    if (fields)
        fields->push_back(4);
    // Stops once fewer than 8 bytes are left, too few for a chunk header.
    for (size_t at = 12; at + 8 <= d.size();) {
        const uint32_t n = Get(&d[at + 4]);
        out += " | " + std::string(d.begin() + at, d.begin() + at + 4) + " " + std::to_string(n);
        if (fields)
            fields->push_back(at + 4);
        // Summed in 64 bits: with an uncut claim such as kHuge, a 32-bit sum would wrap to a small
        // step and the walk would go on inside the file instead of ending.
        at += 8 + uint64_t(n) + n % 2;
    }
    return out;
}

struct WaveCase {
    const char* what;
    std::string bytes;
    bool wave;           // a RIFF WAVE file at all
    // Left empty where wave is false, as it is then not compared.
    std::string claims;  // after the reader
    // Can be false for a proper RIFF WAVE file, as when its data chunk cannot be found.
    bool plays;
};

std::vector<WaveCase> Cases()
{
    const Chunk fmt{"fmt ", kTrue, Fmt()};
    const Chunk data{"data", kTrue, kSamples};
    const std::string whole = Riff(kTrue, {fmt, data});
    // The honest file has to stay first: the allocation test takes its limit from the first case.
    // The expected sizes follow from the bytes left after each header. The LIST claim, for one, is
    // cut to 4 + 8 + 24000 = 24012 and so swallows the data chunk behind it.
    return {
        {"honest", whole, true, "RIFF 24036 | fmt  16 | data 24000", true},
        {"data claims 4 GB", Riff(kTrue, {fmt, {"data", kHuge, kSamples}}), true,
         "RIFF 24036 | fmt  16 | data 24000", true},
        {"RIFF and data claim 4 GB", Riff(kHuge, {fmt, {"data", kHuge, kSamples}}), true,
         "RIFF 24036 | fmt  16 | data 24000", true},
        {"an odd data chunk, then a chunk claiming 4 GB",
         Riff(kTrue, {fmt, {"data", kTrue, kSamples.substr(0, 23999)}, {"junk", kHuge, "ab"}}),
         true, "RIFF 24046 | fmt  16 | data 23999 | junk 2", true},
        {"a last chunk of nothing but its header claiming 4 GB",
         Riff(kTrue, {fmt, data, {"junk", kHuge, ""}}), true,
         "RIFF 24044 | fmt  16 | data 24000 | junk 0", true},
        {"a LIST claiming 4 GB hides the data",
         Riff(kTrue, {fmt, {"LIST", kHuge, "INFO"}, data}), true,
         "RIFF 24048 | fmt  16 | LIST 24012", false},
        {"fmt claims 4 GB", Riff(kTrue, {{"fmt ", kHuge, Fmt()}, data}), true,
         "RIFF 24036 | fmt  24024", false},
        {"cut in the fmt chunk", whole.substr(0, 30), true, "RIFF 22 | fmt  10", false},
        {"RIFF without WAVE", "RIFF" + whole.substr(4, 4) + "AVI " + whole.substr(12), false,
         "", false},
        {"header only", whole.substr(0, 12), true, "RIFF 4", false},
        {"empty", "", false, "", false},
    };
}

}  // namespace

using WaveTest = SoundFixture;

TEST_F(WaveTest, TheReaderCutsEveryClaimToTheBytesTheFileHolds)
{
    for (const WaveCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        WriteFile(Path("claim.wav"), c.bytes);
        const vt::mm::SoundFile file = vt::mm::OpenSoundFile(Path("claim.wav").c_str());
        ASSERT_EQ(file.kind, vt::mm::SoundFile::Regular);
        std::vector<unsigned char> data;
        const bool wave = vt::mm::ReadWave(file.fd, 1 << 20, data);
        close(file.fd);
        EXPECT_EQ(wave, c.wave);
        if (!wave)
            continue;
        EXPECT_EQ(data.size(), c.bytes.size());
        // No spare room either: a buffer reserved by a false claim would show here even if its
        // size were cut afterwards.
        EXPECT_EQ(data.capacity(), c.bytes.size());
        std::vector<size_t> fields;
        EXPECT_EQ(Claims(data, &fields), c.claims);
        // Only the sizes change.
        std::string text(data.begin(), data.end());
        // Puts the original sizes back at the places Claims found, so the comparison below fails
        // if any other byte was altered.
        for (size_t at : fields)
            text.replace(at, 4, c.bytes.substr(at, 4));
        EXPECT_TRUE(text == c.bytes);
    }
}

TEST_F(WaveTest, AFileLargerThanTheLimitIsNotRead)
{
    WriteFile(Path("big.wav"), Riff(kTrue, {{"fmt ", kTrue, Fmt()}, {"data", kTrue, kSamples}}));
    const vt::mm::SoundFile file = vt::mm::OpenSoundFile(Path("big.wav").c_str());
    std::vector<unsigned char> data;
    // The file is 24044 bytes long, one more than this limit.
    EXPECT_FALSE(vt::mm::ReadWave(file.fd, 24043, data));
    EXPECT_TRUE(data.empty());
    close(file.fd);
}

namespace {

// The largest single request SDL's allocator has had since Reset, whoever made it.
struct SdlAllocations {
    // Static because SDL's callbacks are plain functions that get no object; two hooks at once
    // would therefore share this state.
    static inline SDL_malloc_func realMalloc;
    static inline SDL_calloc_func realCalloc;
    static inline SDL_realloc_func realRealloc;
    static inline SDL_free_func realFree;
    // Atomic, as SDL may allocate on its audio thread while the test reads or resets it.
    static inline std::atomic<size_t> largest{0};

    static void Note(size_t n)
    {
        size_t seen = largest.load();
        // A failed exchange reloads seen, so the loop ends when n is stored or another thread has
        // noted something at least as large.
        while (n > seen && !largest.compare_exchange_weak(seen, n)) {
        }
    }
    static void* Malloc(size_t n)
    {
        Note(n);
        return realMalloc(n);
    }
    static void* Calloc(size_t k, size_t n)
    {
        Note(k * n);
        return realCalloc(k, n);
    }
    static void* Realloc(void* p, size_t n)
    {
        Note(n);
        return realRealloc(p, n);
    }
    static void Free(void* p) { realFree(p); }

    using Get = void (*)(SDL_malloc_func*, SDL_calloc_func*, SDL_realloc_func*, SDL_free_func*);
    using Set = int (*)(SDL_malloc_func, SDL_calloc_func, SDL_realloc_func, SDL_free_func);
    void* sdl = nullptr;
    Set set = nullptr;

    // SDL as the layer loaded it; the functions stay SDL's own underneath.
    SdlAllocations()
    {
        Dl_info info{};
        // Finds the library file through the address of a function the layer already uses, so the
        // layer must have loaded SDL before this object is made.
        if (!dladdr(reinterpret_cast<void*>(vt::mm::Lib().SDL_Delay), &info))
            return;
        // RTLD_NOLOAD gives a handle to the copy in the process and never brings in a second one,
        // whose allocator would not be the one in use. The handle adds a reference, which the
        // destructor drops.
        sdl = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
        auto get = sdl ? reinterpret_cast<Get>(dlsym(sdl, "SDL_GetMemoryFunctions")) : nullptr;
        set = sdl ? reinterpret_cast<Set>(dlsym(sdl, "SDL_SetMemoryFunctions")) : nullptr;
        if (!get || !set) {
            // Without get the real functions stay unknown; a null set marks the hook as not
            // installed and keeps the destructor from handing them to SDL.
            set = nullptr;
            return;
        }
        get(&realMalloc, &realCalloc, &realRealloc, &realFree);
        set(Malloc, Calloc, Realloc, Free);
    }
    ~SdlAllocations()
    {
        // The allocator is restored before the handle is closed, while set certainly still points
        // into a loaded library.
        if (set)
            set(realMalloc, realCalloc, realRealloc, realFree);
        if (sdl)
            dlclose(sdl);
    }
    bool Hooked() const { return set != nullptr; }
};

}  // namespace

// The claim costs nothing: SDL's largest allocation for the file is that of the honest one.
TEST_F(WaveTest, AnEffectCostsNoMoreThanTheBytesItsFileHolds)
{
    // Comes before the hook, which needs SDL loaded.
    ASSERT_TRUE(vt::mm::AudioOpen());
    WriteWav(Path("before.wav"), 3.0);
    SdlAllocations hook;
    ASSERT_TRUE(hook.Hooked());
    size_t honest = 0;
    for (const WaveCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        // Each case begins with the same effect playing, so a refused file can be seen to leave it
        // in place.
        ASSERT_TRUE(sndPlaySoundA(Path("before.wav").c_str(), SND_ASYNC | SND_NODEFAULT));
        WriteFile(Path("claim.wav"), c.bytes);
        // Reset after before.wav is started, so that loading it is not charged to the case.
        SdlAllocations::largest = 0;
        EXPECT_EQ(sndPlaySoundA(Path("claim.wav").c_str(), SND_ASYNC | SND_NODEFAULT), c.plays);
        const size_t largest = SdlAllocations::largest.load();
        if (honest == 0)
            honest = largest;
        EXPECT_LE(largest, honest) << "allocated for one claim";
        EXPECT_EQ(vt::mm::EffectFile(), Path(c.plays ? "claim.wav" : "before.wav"));
    }
    // Guards against an empty pass: had the hook missed the loading of the samples, the
    // comparisons above would prove nothing.
    EXPECT_GT(honest, kSamples.size());
    // A null name stops the effect, while the hook is still in place.
    sndPlaySoundA(nullptr, 0);
}
