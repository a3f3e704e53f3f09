// The soundfont's preset data cut down to a tune's programs: what is kept and how it is
// numbered, damaged records refused, and the real font sounding the same either way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/mm/internal.h"
#include "platform/mm/libs.h"
#include "tests/sound/media.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Appends the low bytes of v, lowest first, as RIFF files store numbers: 0x1234 in two bytes
// becomes 34 12. Higher bytes are dropped.
void Put(std::string& s, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; i++)
        s.push_back(static_cast<char>(v >> (8 * i)));
}
// The reverse of Put: it starts from the last byte, the highest, and shifts the lower ones in
// behind it. At most four bytes fit the result.
uint32_t Get(const unsigned char* p, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; i--)
        v = v << 8 | p[i];
    return v;
}

// A preset or an instrument: its zones, each a list of generators (operator, amount) and a
// number of modulators.
struct Zone {
    // Written out in this order. A preset's zone names its instrument through GEN_INSTRUMENT; a
    // first zone without one holds settings for the whole preset.
    std::vector<std::pair<int, int>> gens;
    int mods = 0;
};
struct Header {
    std::string name;
    // Written for presets alone; an instrument's record has no place for them.
    int program = 0, bank = 0;
    std::vector<Zone> zones;
};

constexpr int GEN_PAN = 17, GEN_INSTRUMENT = 41, GEN_SAMPLE = 53;

// The nine chunks of a pdta list. Every modulator carries a number of its own, so that a copy
// can be told from another.
std::string Pdta(const std::vector<Header>& presets, const std::vector<Header>& instruments,
                 int samples)
{
    // Runs on from the presets into the instruments. With the data below, the presets' modulators
    // are numbered 1 to 5 and the instruments' 6 and 7.
    int modSerial = 1;
    // Writes one level of the font, presets or instruments, into four strings: headers, zones,
    // modulators and generators, in the order of their chunks.
    auto level = [&](const std::vector<Header>& headers, bool preset, const char* terminal,
                     std::string out[4]) {
        // Records written so far, which is also the index of the next one. A record stores just
        // where its part begins; the following record's index tells where it ends.
        int zones = 0, gens = 0, mods = 0;
        auto header = [&](const std::string& name, int program, int bank) {
            std::string n = name;
            // Names fill exactly 20 bytes, cut or padded with zeros. A preset's record then comes
            // to 20 + 6 + 12 = 38 bytes and an instrument's to 20 + 2 = 22.
            n.resize(20, '\0');
            out[0] += n;
            if (preset) {
                Put(out[0], program, 2);
                Put(out[0], bank, 2);
            }
            Put(out[0], zones, 2);
            if (preset)
                out[0] += std::string(12, '\0');
        };
        for (const Header& h : headers) {
            header(h.name, h.program, h.bank);
            for (const Zone& z : h.zones) {
                // The indices go out before the zone's own records are counted, so they point at
                // its first generator and modulator.
                Put(out[1], gens, 2);
                Put(out[1], mods, 2);
                zones++;
                for (const auto& [oper, amount] : z.gens) {
                    Put(out[3], oper, 2);
                    Put(out[3], amount, 2);
                    gens++;
                }
                for (int m = 0; m < z.mods; m++) {
                    Put(out[2], modSerial++, 2);
                    // Two bytes of serial number and eight of filler make the ten bytes of a
                    // modulator record.
                    out[2] += std::string(8, '\x01');
                    mods++;
                }
            }
        }
        // By now zones holds the total, so the terminal header closes the range of the last real
        // one. The terminal zone below does the same for generators and modulators.
        header(terminal, 0, 0);
        Put(out[1], gens, 2);
        Put(out[1], mods, 2);
        out[2] += std::string(10, '\0');
        out[3] += std::string(4, '\0');
    };
    std::string p[4], i[4];
    level(presets, true, "EOP", p);
    level(instruments, false, "EOI", i);
    std::string shdr;
    // One round more than there are samples, for the terminal record. Only the names matter here;
    // the rest of the 46 bytes stays zero.
    for (int s = 0; s <= samples; s++) {
        std::string n = s < samples ? "S" + std::to_string(s) : "EOS";
        n.resize(46, '\0');
        shdr += n;
    }
    // The order is part of the format, and Describe finds the chunks by their position in it.
    const char* ids[] = {"phdr", "pbag", "pmod", "pgen", "inst", "ibag", "imod", "igen", "shdr"};
    const std::string* bodies[] = {&p[0], &p[1], &p[2], &p[3], &i[0], &i[1], &i[2], &i[3], &shdr};
    std::string out;
    for (int c = 0; c < 9; c++) {
        out += ids[c];
        // No padding byte is needed after a chunk, since all the record sizes are even.
        Put(out, bodies[c]->size(), 4);
        out += *bodies[c];
    }
    return out;
}

// What a pdta list says, one line per preset, the instruments written out where a zone names
// them: equal descriptions sound alike, whatever the numbering.
std::vector<std::string> Describe(const Bytes& pdta)
{
    struct Chunk {
        const unsigned char* data;
        // Includes the terminal record, so the real records number one less.
        size_t count;
    } c[9];
    // Bytes per record, in the order of the chunks.
    const size_t record[] = {38, 4, 10, 4, 22, 4, 10, 4, 46};
    size_t at = 0;
    for (int i = 0; i < 9; i++) {
        // The sizes are taken as they stand, so the data must be nine whole chunks; the tests make
        // sure a result is not empty before they describe it.
        const uint32_t size = Get(&pdta[at + 4], 4);
        c[i] = {&pdta[at + 8], size / record[i]};
        at += 8 + size;
    }
    EXPECT_EQ(at, pdta.size());
    // A name of the full 20 bytes has no terminator, hence the bounded length.
    auto name = [](const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), 20)); };
    // Writes out the zones of header h. The chunks are given as positions in c, bagAt is where the
    // header keeps its zone index, and operand turns a generator's amount into text.
    auto zones = [&](int headers, size_t bagAt, int bags, int mods, int gens, size_t h,
                     auto&& operand) {
        std::string s;
        const unsigned char* H = c[headers].data;
        const size_t size = record[headers];
        // Looks at the header after h for the end of the range, so h must not be the terminal
        // record.
        for (uint32_t z = Get(H + h * size + bagAt, 2); z < Get(H + (h + 1) * size + bagAt, 2); z++) {
            const unsigned char* bag = c[bags].data + z * 4;
            s += " [";
            // The next zone's indices, at bag + 4 and bag + 6, end this zone's generators and
            // modulators.
            for (uint32_t g = Get(bag, 2); g < Get(bag + 4, 2); g++) {
                const unsigned char* gen = c[gens].data + g * 4;
                s += std::to_string(Get(gen, 2)) + "=" + operand(Get(gen, 2), Get(gen + 2, 2)) + " ";
            }
            for (uint32_t m = Get(bag + 2, 2); m < Get(bag + 6, 2); m++)
                s += "m" + std::to_string(Get(c[mods].data + m * 10, 2)) + " ";
            s += "]";
        }
        return s;
    };
    // Terminal records: the last header's and zone's indices count every record before them.
    EXPECT_EQ(Get(c[0].data + (c[0].count - 1) * 38 + 24, 2), c[1].count - 1);
    EXPECT_EQ(Get(c[1].data + (c[1].count - 1) * 4, 2), c[3].count - 1);
    EXPECT_EQ(Get(c[4].data + (c[4].count - 1) * 22 + 20, 2), c[5].count - 1);
    EXPECT_EQ(Get(c[5].data + (c[5].count - 1) * 4, 2), c[7].count - 1);
    // Inside an instrument the amounts stay numbers. Sample numbers can be compared too, since the
    // sample headers are kept whole.
    auto plain = [](uint32_t, uint32_t amount) { return std::to_string(amount); };
    std::vector<std::string> out;
    // The preset "Five" of the data below begins "Five 0:5 [41={I2 [17=2 ] [53=2 ]} m2 m3 ]": bank
    // and program, then the zone with its instrument's own zones in braces and its modulators by
    // serial number.
    for (size_t p = 0; p + 1 < c[0].count; p++) {
        const unsigned char* ph = c[0].data + p * 38;
        out.push_back(name(ph) + " " + std::to_string(Get(ph + 22, 2)) + ":" + std::to_string(Get(ph + 20, 2)) +
                      zones(0, 24, 1, 2, 3, p, [&](uint32_t oper, uint32_t amount) {
                          if (oper != GEN_INSTRUMENT)
                              return std::to_string(amount);
                          // The last record is the terminal one and no instrument. With five
                          // instruments the count is 6, so an amount of 5 or more gives a question
                          // mark.
                          if (amount + 1 >= c[4].count)
                              return std::string("?");
                          return "{" + name(c[4].data + amount * 22) + zones(4, 20, 5, 6, 7, amount, plain) + "}";
                      }));
    }
    return out;
}

Bytes AsBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Programs 0, 5 and 7 in bank 0, 5 again in bank 8, two drum kits; five instruments.
std::vector<Header> Presets()
{
    // Together 8 zones and 9 generators, which the damaged cases below rely on: the terminal
    // preset's zone index is 8 and the terminal zone's generator index is 9.
    return {{"Piano", 0, 0, {{{{GEN_PAN, 7}}, 1}, {{{GEN_INSTRUMENT, 1}}, 0}}},
            {"Five", 5, 0, {{{{GEN_INSTRUMENT, 2}}, 2}, {{{GEN_PAN, 3}, {GEN_INSTRUMENT, 0}}, 0}}},
            {"Seven", 7, 0, {{{{GEN_INSTRUMENT, 3}}, 1}}},
            {"Five8", 5, 8, {{{{GEN_INSTRUMENT, 2}}, 0}}},
            {"Kit", 0, 128, {{{{GEN_INSTRUMENT, 4}}, 1}}},
            {"Kit9", 9, 128, {{{{GEN_INSTRUMENT, 3}}, 0}}}};
}
std::vector<Header> Instruments()
{
    std::vector<Header> out;
    // Instrument i pans by i in a first zone and plays sample i in a second. The odd ones carry a
    // modulator, so a mix-up shows in the description.
    for (int i = 0; i < 5; i++)
        out.push_back({"I" + std::to_string(i), 0, 0, {{{{GEN_PAN, i}}, 0}, {{{GEN_SAMPLE, i}}, i % 2}}});
    return out;
}

TEST(KeepPresets, KeepsEveryPresetOfTheTunesProgramsAndOfProgramZeroWithTheirInstruments)
{
    const Bytes whole = AsBytes(Pdta(Presets(), Instruments(), 5));
    const std::vector<std::string> all = Describe(whole);
    ASSERT_EQ(all.size(), 6u);
    const struct {
        std::set<int> programs;
        // In rising order, because the kept presets must come out in the order they had.
        std::vector<int> kept;  // indices into all
    } cases[] = {
        {{5}, {0, 1, 3, 4}},           // program 5 in both banks, program 0 in both
        {{7, 9}, {0, 2, 4, 5}},
        {{}, {0, 4}},                  // a tune without program changes plays program 0
        {{0, 5, 7, 9, 100}, {0, 1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.programs));
        // The programs count in every bank: 9 matches only the drum kit in bank 128, and 100,
        // which no preset has, adds nothing.
        const Bytes kept = vt::mm::KeepPresets(whole.data(), whole.size(), c.programs);
        ASSERT_FALSE(kept.empty());
        std::vector<std::string> want;
        for (int i : c.kept)
            want.push_back(all[i]);
        EXPECT_EQ(Describe(kept), want);
    }
    // The instruments no kept preset plays are left out; the sample headers stay whole.
    const Bytes kept = vt::mm::KeepPresets(whole.data(), whole.size(), {});
    // Names lie in the data as plain text, so a search finds them. Program 0 means Piano and Kit,
    // which play I1 and I4.
    const std::string text(kept.begin(), kept.end());
    EXPECT_NE(text.find("I1"), std::string::npos);
    EXPECT_NE(text.find("I4"), std::string::npos);
    EXPECT_EQ(text.find("I0"), std::string::npos);
    EXPECT_EQ(text.find("I2"), std::string::npos);
    EXPECT_NE(text.find("S4"), std::string::npos);
}

// Overwrites two bytes in place, low byte first. The length stays the same, so the offsets in At
// remain true.
void Set16(std::string& s, size_t pos, int v)
{
    s[pos] = static_cast<char>(v);
    s[pos + 1] = static_cast<char>(v >> 8);
}

TEST(KeepPresets, RecordsThatDoNotHoldTogetherAreLeftToTheSynthesizer)
{
    const std::string good = Pdta(Presets(), Instruments(), 5);
    // Where the records of a chunk begin.
    struct At {
        size_t phdr, pbag, pgen;
    };
    // The 8 skips a chunk's name and size.
    const At at{good.find("phdr") + 8, good.find("pbag") + 8, good.find("pgen") + 8};
    const struct {
        const char* what;
        void (*damage)(std::string&, const At&);
    } cases[] = {
        {"the last preset's zones run past the list",
         [](std::string& s, const At& a) { Set16(s, a.phdr + 6 * 38 + 24, 99); }},
        {"the terminal preset's zones start one past the list",
         [](std::string& s, const At& a) { Set16(s, a.phdr + 6 * 38 + 24, 9); }},
        {"the terminal zone's generators start one past the list",
         [](std::string& s, const At& a) { Set16(s, a.pbag + 8 * 4, 10); }},
        {"a zone's modulators start before the one before it",
         [](std::string& s, const At& a) { Set16(s, a.pbag + 3 * 4 + 2, 0); }},
        {"a preset's zones start before the one before it",
         [](std::string& s, const At& a) { Set16(s, a.phdr + 2 * 38 + 24, 0); }},
        {"a zone's generators start before the one before it",
         [](std::string& s, const At& a) { Set16(s, a.pbag + 3 * 4, 0); }},
        {"a zone names the instruments' terminal record",
         [](std::string& s, const At& a) { Set16(s, a.pgen + 1 * 4 + 2, 5); }},
        {"the chunks are out of order", [](std::string& s, const At&) { s.replace(s.find("pmod"), 4, "pgen"); }},
        {"a chunk holds a broken record", [](std::string& s, const At& a) { s[a.phdr - 4]--; }},
        {"a chunk holds its records and a byte more",
         [](std::string& s, const At& a) {
             // The inserted byte makes the raised size true, so the chunks behind still line up.
             // What is left to notice is the size itself: 267 is seven records of 38 and one byte
             // over.
             s[a.phdr - 4]++;
             s.insert(a.pbag - 8, 1, '\0');
         }},
        {"the list ends inside a chunk", [](std::string& s, const At&) { s.resize(s.size() - 10); }},
    };
    const Bytes intact = AsBytes(good);
    // The undamaged list must pass with the same programs, or the empty results below would prove
    // nothing.
    ASSERT_FALSE(vt::mm::KeepPresets(intact.data(), intact.size(), {5}).empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Damage is done to a fresh copy, so the cases do not add up.
        std::string bad = good;
        c.damage(bad, at);
        const Bytes bytes = AsBytes(bad);
        EXPECT_TRUE(vt::mm::KeepPresets(bytes.data(), bytes.size(), {5}).empty());
    }
}

// A tune of several parts: program changes, a bank the font lacks, a channel on its first
// program, drums.
std::string Tune()
{
    std::string t;
    // Appends one event: the ticks since the event before it, then its bytes.
    auto ev = [&](uint32_t delta, std::initializer_list<int> bytes) {
        t += Vlq(delta);
        for (int b : bytes)
            t.push_back(static_cast<char>(b));
    };
    ev(0, {0xC0, 73});
    ev(0, {0xC1, 32});
    ev(0, {0xB2, 0, 5});  // bank 5
    ev(0, {0xC2, 48});
    // Five channels strike together and hold for 240 ticks. The first note-off carries the delay
    // and the others follow at the same moment.
    for (int n = 0; n < 8; n++) {
        ev(0, {0x90, 72 + n, 90});
        ev(0, {0x91, 36 + n, 90});
        ev(0, {0x92, 60 + n, 80});
        // Channel 3 gets no program change, so it plays program 0, which KeepPresets keeps
        // unasked.
        ev(0, {0x93, 64 + n, 80});
        ev(0, {0x99, n % 2 ? 38 : 36, 100});
        ev(240, {0x80, 72 + n, 0});
        ev(0, {0x81, 36 + n, 0});
        ev(0, {0x82, 60 + n, 0});
        ev(0, {0x83, 64 + n, 0});
        ev(0, {0x89, n % 2 ? 38 : 36, 0});
        // A change in mid-tune: its program must be among the kept presets although it is not
        // selected at the start.
        if (n == 4)
            ev(0, {0xC0, 89});
    }
    ev(480, {0xFF, 0x2F, 0});
    return MidiFormat0(t);
}

// The tune rendered by a synthesizer set up as the sequencer sets its own up.
std::vector<short> Render(const vt::mm::SoundLibs& lib, const std::string& font, const std::string& tune)
{
    // A null function silences the library's messages at that level.
    for (int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG})
        lib.fluid_set_log_function(level, nullptr, nullptr);
    fluid_settings_t* settings = lib.new_fluid_settings();
    lib.fluid_settings_setnum(settings, "synth.sample-rate", 22050);
    lib.fluid_settings_setint(settings, "synth.polyphony", 64);
    // Samples are loaded when a preset is selected, not all of them with the font.
    lib.fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    fluid_synth_t* synth = lib.new_fluid_synth(settings);
    std::vector<short> out;
    // If the font does not load, the result stays empty, and the caller checks for that.
    if (lib.fluid_synth_sfload(synth, font.c_str(), 1) != FLUID_FAILED) {
        fluid_player_t* player = lib.new_fluid_player(synth);
        lib.fluid_player_add_mem(player, tune.data(), tune.size());
        lib.fluid_player_play(player);
        out.resize(2 * 22050 * 3);
        // Three seconds in stereo, left samples at even places and right ones at odd. The player
        // advances as the sound is written, with no audio device or clock, so two renderings can
        // be compared exactly.
        lib.fluid_synth_write_s16(synth, 22050 * 3, out.data(), 0, 2, out.data(), 1, 2);
        lib.delete_fluid_player(player);
    }
    // Taken down in the reverse order of making: the player uses the synthesizer, which uses the
    // settings.
    lib.delete_fluid_synth(synth);
    lib.delete_fluid_settings(settings);
    return out;
}

TEST(KeepPresets, TheRealFontSoundsTheSameWithTheKeptPresetsAsWhole)
{
    const vt::mm::SoundLibs* lib = vt::mm::LoadSoundLibs();
    ASSERT_NE(lib, nullptr);
    const std::string font = ReadFile(VT_SOUNDFONT);
    ASSERT_GT(font.size(), 12u);
    // The pdta list, and the file with it replaced.
    size_t at = 12;
    // The first 12 bytes are the RIFF header. Each list then has a name, a size and a type at
    // offset 8, and the size does not count the 8 bytes before it.
    while (at + 12 <= font.size() && font.compare(at + 8, 4, "pdta") != 0)
        at += 8 + Get(reinterpret_cast<const unsigned char*>(&font[at + 4]), 4);
    ASSERT_LE(at + 12, font.size());
    // The size includes the four bytes of the type, so the nine chunks begin at at + 12 and take
    // listSize - 4 bytes.
    const size_t listSize = Get(reinterpret_cast<const unsigned char*>(&font[at + 4]), 4);
    const std::string tune = Tune();
    std::vector<std::pair<int, int>> selections;
    ASSERT_GT(vt::mm::MidiLength(reinterpret_cast<const unsigned char*>(tune.data()), tune.size(), &selections), 0);
    std::set<int> programs;
    for (const auto& s : selections)
        programs.insert(s.second);
    const Bytes kept = vt::mm::KeepPresets(reinterpret_cast<const unsigned char*>(&font[at + 12]), listSize - 4, programs);
    ASSERT_FALSE(kept.empty());
    // The few programs of the tune must leave less than half of the data, or nothing much was cut.
    EXPECT_LT(kept.size(), (listSize - 4) / 2);
    std::string cut = font.substr(0, at) + "LIST";
    // The new list's size again counts the type's four bytes.
    Put(cut, kept.size() + 4, 4);
    cut += "pdta" + std::string(kept.begin(), kept.end()) + font.substr(at + 8 + listSize);
    std::string riff;
    // The outer size covers everything after its own 8 bytes and has changed with the list, so it
    // is written over the old one at offset 4.
    Put(riff, cut.size() - 8, 4);
    cut.replace(4, 4, riff);

    // An array, because mkdtemp writes the folder's real name over the X's.
    char dir[] = "/tmp/vt-presets-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string cutPath = std::string(dir) + "/cut.sf2";
    WriteFile(cutPath, cut);
    const std::vector<short> whole = Render(*lib, VT_SOUNDFONT, tune);
    const std::vector<short> fromKept = Render(*lib, cutPath, tune);
    // Removed before the results are checked, so a failed check does not leave the folder behind.
    std::filesystem::remove_all(dir);
    ASSERT_FALSE(whole.empty());
    int peak = 0;
    for (short v : whole)
        peak = std::max(peak, std::abs(int(v)));
    // Two silent renderings would be equal as well, so the tune must really be heard.
    EXPECT_GT(peak, 1000);
    // Compared as one truth value, which keeps a failure from printing the samples; there are
    // 132300 in each rendering.
    EXPECT_TRUE(fromKept == whole);
}

}  // namespace
