// The pattern loader on its own, every source built under AddressSanitizer: each refusal
// gives its one message, in the order of the checks, and leaves hPattern alone; lying
// headers are refused without a read past the buffer; the bit depths that GDI takes load.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "field/pattern.h"
#include "field/render.h"
#include "state/appstate.h"
#include "tests/field/bmp.h"
#include "tests/field/loader_doubles.h"

namespace fs = std::filesystem;
using fieldtest::BmpFile;
using fieldtest::MakePattern;
using loaderdouble::state;

namespace {

const char* const kOpen = "ファイルがオープンできません。";
const char* const kRead = "ファイルを読み込みできません。";
const char* const kMemory = "メモリが足りません。";
const char* const kFormat = "ファイルの形式が違います。";

class LoaderTest : public ::testing::Test {
protected:
    fs::path dir;
    HBITMAP old = nullptr;

    void SetUp() override
    {
        std::memset(&app, 0, sizeof app);
        std::strcpy(app.appTitle, "Vitrel!");
        app.hFrameWnd = reinterpret_cast<HWND>(0x77);
        loaderdouble::Reset();
        hPattern = nullptr;
        char tmpl[] = "/tmp/vt-loader-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        setenv("VT_HOME", tmpl, 1);
    }
    void TearDown() override
    {
        fs::remove_all(dir);
        hPattern = nullptr;
        loaderdouble::Reset();
    }

    void Point(const std::string& name) { std::strcpy(app.patternPath, (dir / name).c_str()); }
    int LoadBytes(const std::vector<uint8_t>& bytes, const std::string& name = "p.bmp")
    {
        fieldtest::WriteFile((dir / name).string(), bytes);
        Point(name);
        return LoadPattern(nullptr);
    }
    // A pattern already on screen, to see that a refusal leaves it.
    void LoadGood()
    {
        ASSERT_EQ(LoadBytes(MakePattern(24).bytes, "good.bmp"), 1);
        old = hPattern;
        state.log.clear();
        state.boxes.clear();
    }
    void ExpectRefused(const char* message)
    {
        ASSERT_EQ(state.boxes.size(), 1u);
        EXPECT_EQ(state.boxes[0].text, message);
        EXPECT_EQ(state.boxes[0].caption, "Vitrel!");
        EXPECT_EQ(state.boxes[0].owner, app.hFrameWnd);
        EXPECT_EQ(state.boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
        EXPECT_EQ(hPattern, old);
        EXPECT_EQ(state.bitmaps.count(old), 1u) << "the old pattern was deleted";
        EXPECT_EQ(state.openFiles, 0);
        EXPECT_EQ(state.liveLocal, 0);
    }
};

TEST_F(LoaderTest, MissingFileCannotBeOpened)
{
    LoadGood();
    Point("nothing-here.bmp");
    EXPECT_EQ(LoadPattern(nullptr), 0);
    ExpectRefused(kOpen);
}

TEST_F(LoaderTest, ShortFileHeaderCannotBeRead)
{
    LoadGood();
    for (size_t size : {size_t(0), size_t(1), size_t(13)}) {
        SCOPED_TRACE(size);
        state.boxes.clear();
        std::vector<uint8_t> bytes = MakePattern(24).bytes;
        bytes.resize(size);
        EXPECT_EQ(LoadBytes(bytes), 0);
        ExpectRefused(kRead);
    }
}

// Sizes other than 288 x 64, and the top-down form, are the wrong format.
TEST_F(LoaderTest, WrongSizeIsWrongFormat)
{
    LoadGood();
    const struct {
        int width, height;
    } cases[] = {{289, 64}, {288, 128}, {288, -64}, {287, 64}, {288, 63}, {64, 288}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        state.boxes.clear();
        // 8 bits keep 288 x 128 under the 16-bit build's 64 KB.
        EXPECT_EQ(LoadBytes(MakePattern(8, false, c.width, c.height).bytes), 0);
        ExpectRefused(kFormat);
    }
    EXPECT_EQ(state.created, 1);  // only the good pattern was ever made
}

// The checks come in order: a file that fails several gives the first one's message only.
TEST_F(LoaderTest, FirstFailedCheckSpeaks)
{
    LoadGood();
    std::vector<uint8_t> bytes = MakePattern(24, false, 289, 64).bytes;
    bytes.resize(10);
    EXPECT_EQ(LoadBytes(bytes), 0);
    ExpectRefused(kRead);
}

#ifdef VT_BUILD16
// The 16-bit buffer is one local-heap block: 64 KB or more cannot be had.
TEST_F(LoaderTest, LocalHeapRefusesSixtyFourKilobytes)
{
    LoadGood();
    for (uint32_t size : {0x10000u, 0x10001u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(size);
        state.boxes.clear();
        BmpFile f = MakePattern(24);
        f.Set32(fieldtest::OFF_FILE_SIZE, size);
        EXPECT_EQ(LoadBytes(f.bytes), 0);
        ExpectRefused(kMemory);
    }
}

TEST_F(LoaderTest, LargestLocalBlockStillLoads)
{
    BmpFile f = MakePattern(24);
    f.bytes.resize(0xFFFF, 0);  // trailing bytes after the pixels
    f.Set32(fieldtest::OFF_FILE_SIZE, 0xFFFF);
    EXPECT_EQ(LoadBytes(f.bytes), 1);
    EXPECT_TRUE(state.boxes.empty());
}
#else
TEST_F(LoaderTest, LargeFileSizeIsNoMemoryProblem)
{
    BmpFile f = MakePattern(24);
    f.bytes.resize(0x10000, 0);
    f.Set32(fieldtest::OFF_FILE_SIZE, 0x10000);
    EXPECT_EQ(LoadBytes(f.bytes), 1);
    EXPECT_TRUE(state.boxes.empty());
}
#endif

// Headers that lie about what the file holds: refused as the wrong format, and (under ASan)
// without a read past the buffer.
TEST_F(LoaderTest, LyingHeadersAreRefused)
{
    LoadGood();
    const BmpFile good24 = MakePattern(24);
    const BmpFile good8 = MakePattern(8);
    const BmpFile rle = MakePattern(8, true);
    struct Case {
        const char* what;
        BmpFile file;
        void (*lie)(BmpFile&);
    };
    const Case cases[] = {
        // The stated size counts the bytes after the file header: one short of the rows.
        {"file size short of the pixel rows", good24,
         [](BmpFile& f) { f.Set32(fieldtest::OFF_FILE_SIZE, f.Get32(fieldtest::OFF_FILE_SIZE) - 15); }},
        {"file size short of the info header", good24,
         [](BmpFile& f) { f.Set32(fieldtest::OFF_FILE_SIZE, 14 + 20); }},
        {"file size zero", good24, [](BmpFile& f) { f.Set32(fieldtest::OFF_FILE_SIZE, 0); }},
        {"data offset past the end", good24,
         [](BmpFile& f) { f.Set32(fieldtest::OFF_DATA, 0x7FFFFFF0); }},
        {"data offset one row too far", good24,
         [](BmpFile& f) { f.Set32(fieldtest::OFF_DATA, 54 + 288 * 3); }},
        {"data offset inside the header", good24,
         [](BmpFile& f) { f.Set32(fieldtest::OFF_DATA, 20); }},
        {"data offset below the file header", good24,
         [](BmpFile& f) { f.Set32(fieldtest::OFF_DATA, 4); }},
        {"info header larger than the file", good24,
         [](BmpFile& f) { f.Set32(fieldtest::OFF_HEADER_SIZE, 0x10000000); }},
        {"info header smaller than 40 bytes", good24,
         [](BmpFile& f) { f.Set32(fieldtest::OFF_HEADER_SIZE, 12); }},
        {"colour table beyond the file", good8,
         [](BmpFile& f) { f.Set32(fieldtest::OFF_CLR_USED, 0x40000000); }},
        // 1 bit, bfOffBits 62 (after two colours) with biClrUsed 1000: the rows lie inside the
        // table, which the file is padded to hold.
        {"pixel data inside its own colour table", MakePattern(1),
         [](BmpFile& f) {
             EXPECT_EQ(f.Get32(fieldtest::OFF_DATA), 62u);
             f.Set32(fieldtest::OFF_CLR_USED, 1000);
             f.bytes.resize(14 + 40 + 1000 * 4);
             f.Set32(fieldtest::OFF_FILE_SIZE, static_cast<uint32_t>(f.bytes.size()));
         }},
        {"more bits per pixel than the rows hold", good24,
         [](BmpFile& f) { f.Set16(fieldtest::OFF_BIT_COUNT, 32); }},
        {"RLE size beyond the file", rle,
         [](BmpFile& f) { f.Set32(fieldtest::OFF_SIZE_IMAGE, 0x10000); }},
        {"unknown compression", good24,
         [](BmpFile& f) { f.Set32(fieldtest::OFF_COMPRESSION, 4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state.boxes.clear();
        BmpFile f = c.file;
        c.lie(f);
        EXPECT_EQ(LoadBytes(f.bytes), 0);
        ExpectRefused(kFormat);
    }
}

// A file of 2 GB (sparse, so it costs no disk) behind a valid header that states it all:
// only the headers and what they describe are read, in reads of at most 64 KB.
TEST_F(LoaderTest, HugeSparseFileIsReadOnlyAsFarAsItsHeaderDescribes)
{
    constexpr uint64_t kTwoGigabytes = 0x80000000u;
    // The most each may read: the whole pattern of 24 bits (its rows 288 * 3 bytes), and for
    // RLE the headers, the colour table and two bytes a pixel, an end of line each row and
    // the end of the bitmap.
    const struct {
        const char* what;
        BmpFile file;
        size_t most;
    } cases[] = {
        {"24 bits", MakePattern(24), 14 + 40 + 288 * 3 * 64},
        {"RLE without a stated size", MakePattern(8, true),
         14 + 40 + 256 * 4 + 2 * 288 * 64 + 2 * 64 + 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        loaderdouble::Reset();
        BmpFile f = c.file;
        if (std::string(c.what) == "RLE without a stated size")
            f.Set32(fieldtest::OFF_SIZE_IMAGE, 0);
        f.Set32(fieldtest::OFF_FILE_SIZE, static_cast<uint32_t>(kTwoGigabytes - 14));
        const fs::path path = dir / "huge.bmp";
        fieldtest::WriteFile(path.string(), f.bytes);
        fs::resize_file(path, kTwoGigabytes);
        Point("huge.bmp");
#ifdef VT_BUILD16
        // The 16-bit buffer is the stated size: refused before anything past the headers.
        EXPECT_EQ(LoadPattern(nullptr), 0);
        ASSERT_EQ(state.boxes.size(), 1u);
        EXPECT_EQ(state.boxes[0].text, kMemory);
        EXPECT_LE(state.bytesRead, 14u + 40u);
#else
        EXPECT_EQ(LoadPattern(nullptr), 1);
        EXPECT_TRUE(state.boxes.empty());
        EXPECT_LE(state.bytesRead, c.most);
        EXPECT_LE(state.largestRead, 0x10000u);
#endif
        EXPECT_EQ(state.openFiles, 0);
        fs::remove(path);
    }
}

// Headers that describe far more than the file holds (and a stated size to match): the
// loader reads what the file holds, never asks for more than 64 KB at a time, and gives the
// message the file deserves.
TEST_F(LoaderTest, HeaderDescribingMoreThanTheFileHoldsReadsOnlyTheFile)
{
    LoadGood();
    struct Case {
        const char* what;
        BmpFile file;
        void (*lie)(BmpFile&);
        const char* message;  // in the 32-bit build; nullptr: the pattern loads
    };
    const Case cases[] = {
        {"stated size of 4 GB", MakePattern(24), [](BmpFile&) {}, nullptr},
        {"colour table of 2^30 entries", MakePattern(8),
         [](BmpFile& f) { f.Set32(fieldtest::OFF_CLR_USED, 0x40000000); }, kFormat},
        {"pixel data 2 GB into the file", MakePattern(24),
         [](BmpFile& f) { f.Set32(fieldtest::OFF_DATA, 0x7FFFFFF0); }, kFormat},
        {"RLE data of 2 GB", MakePattern(8, true),
         [](BmpFile& f) { f.Set32(fieldtest::OFF_SIZE_IMAGE, 0x7FFFFFFF); }, kFormat},
        {"rows of 2^20 pixels", MakePattern(24),
         [](BmpFile& f) { f.Set32(fieldtest::OFF_WIDTH, 0x100000); }, kFormat},
        {"2^20 rows", MakePattern(24),
         [](BmpFile& f) { f.Set32(fieldtest::OFF_HEIGHT, 0x100000); }, kFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state.boxes.clear();
        state.bytesRead = 0;
        state.largestRead = 0;
        BmpFile f = c.file;
        c.lie(f);
        f.Set32(fieldtest::OFF_FILE_SIZE, 0xFFFFFFFFu);
#ifdef VT_BUILD16
        EXPECT_EQ(LoadBytes(f.bytes), 0);
        ExpectRefused(kMemory);
#else
        const int loaded = LoadBytes(f.bytes);
        if (c.message == nullptr) {
            EXPECT_EQ(loaded, 1);
            EXPECT_TRUE(state.boxes.empty());
            old = hPattern;
        } else {
            EXPECT_EQ(loaded, 0);
            ExpectRefused(c.message);
        }
        EXPECT_LE(state.bytesRead, f.bytes.size());
        EXPECT_LE(state.largestRead, 0x10000u);
#endif
    }
}

// A file that ends before the size its header states: its missing rows cannot be made.
TEST_F(LoaderTest, TruncatedFileIsRefused)
{
    LoadGood();
    std::vector<uint8_t> bytes = MakePattern(24).bytes;
    bytes.resize(bytes.size() - 100);
    EXPECT_EQ(LoadBytes(bytes), 0);
    ExpectRefused(kFormat);
}

// Data that pass the checks but make no bitmap: the old pattern stays, and the load fails.
TEST_F(LoaderTest, BitmapThatCannotBeMadeKeepsOldPattern)
{
    LoadGood();
    BmpFile f = MakePattern(8);
    f.Set16(fieldtest::OFF_BIT_COUNT, 2);  // no such depth, rows still covered
    EXPECT_EQ(LoadBytes(f.bytes), 0);
    ExpectRefused(kFormat);

    state.boxes.clear();
    state.failCreate = true;
    EXPECT_EQ(LoadBytes(MakePattern(24).bytes), 0);
    ExpectRefused(kFormat);
}

TEST_F(LoaderTest, BitDepthsAndRleLoadTheirTiles)
{
    const struct {
        const char* what;
        int bits;
        bool rle;
    } cases[] = {{"1 bit", 1, false}, {"4 bits", 4, false}, {"8 bits", 8, false},
                 {"24 bits", 24, false}, {"RLE8", 8, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        state.boxes.clear();
        ASSERT_EQ(LoadBytes(MakePattern(c.bits, c.rle).bytes), 1);
        EXPECT_TRUE(state.boxes.empty());
        const vt::DibImage& image = state.bitmaps.at(hPattern);
        ASSERT_EQ(image.width, 288);
        ASSERT_EQ(image.height, 64);
        for (int row = 0; row < 2; row++) {
            for (int col = 0; col < 9; col++) {
                const int tile = row * 9 + col;
                uint32_t want = fieldtest::TileColour(col, row);
                if (c.bits == 1)
                    want = (tile % 2) ? 0xFFFFFF : 0;
                if (c.bits == 4 && tile >= 16)
                    want = fieldtest::TileColour(tile - 16, 0);
                // Two corners of the tile, in the picture's top-down rows.
                for (auto [x, y] : {std::pair{col * 32, row * 32}, {col * 32 + 31, row * 32 + 31}})
                    EXPECT_EQ(image.pixels[y * 288 + x] & 0xFFFFFF, want)
                        << "tile " << col << "," << row;
            }
        }
    }
}

// RLE data with no stated size end at the bytes read.
TEST_F(LoaderTest, RleWithoutStatedSizeLoads)
{
    BmpFile f = MakePattern(8, true);
    f.Set32(fieldtest::OFF_SIZE_IMAGE, 0);
    EXPECT_EQ(LoadBytes(f.bytes), 1);
    EXPECT_EQ(state.bitmaps.at(hPattern).pixels[0] & 0xFFFFFF, fieldtest::TileColour(0, 0));
}

// The default pattern delivered beside the program is one that loads.
TEST_F(LoaderTest, DeliveredPatternLoads)
{
    std::strcpy(app.patternPath, VT_SOURCE_DIR "/data/BLOCK.BMP");
    EXPECT_EQ(LoadPattern(nullptr), 1);
    EXPECT_TRUE(state.boxes.empty());
}

// A later load makes its bitmap first and only then deletes the one it replaces.
TEST_F(LoaderTest, ReplacementCreatesBeforeDeleting)
{
    LoadGood();
    ASSERT_EQ(LoadBytes(MakePattern(8).bytes), 1);
    EXPECT_EQ(state.log, (std::vector<std::string>{"create:2", "delete:1"}));
    EXPECT_EQ(loaderdouble::Number(hPattern), 2);
    EXPECT_EQ(state.bitmaps.size(), 1u);
}

TEST_F(LoaderTest, ChooserOffersBitmapsAndKeepsPathOnCancel)
{
    std::strcpy(app.patternPath, "OLD.BMP");
    app.hInstance = reinterpret_cast<HINSTANCE>(0x55);
    state.dialogAnswers.push_back(std::nullopt);
    EXPECT_EQ(ChoosePatternFile("模様の変更"), 0);
    EXPECT_STREQ(app.patternPath, "OLD.BMP");
    ASSERT_TRUE(state.lastDialog);
    const OPENFILENAMEA& ofn = *state.lastDialog;
    EXPECT_EQ(ofn.lStructSize, sizeof(OPENFILENAMEA));
    EXPECT_EQ(ofn.hwndOwner, app.hFrameWnd);
    EXPECT_EQ(ofn.hInstance, app.hInstance);
    EXPECT_EQ(ofn.lpstrFile, app.patternPath);
    EXPECT_EQ(ofn.nMaxFile, 256u);
    EXPECT_EQ(ofn.nFilterIndex, 1u);
    EXPECT_EQ(ofn.Flags, 0x11804u);
    EXPECT_EQ(ofn.lpstrCustomFilter, nullptr);
    EXPECT_EQ(ofn.lpstrFileTitle, nullptr);
    EXPECT_EQ(ofn.lpstrInitialDir, nullptr);
    EXPECT_EQ(ofn.lpstrDefExt, nullptr);
    EXPECT_EQ(state.lastTitle, "模様の変更");
    std::string filter("ﾋﾞｯﾄﾏｯﾌﾟ (*.BMP)");
    filter += '\0';
    filter += "*.bmp";
    filter.resize(40, '\0');
    EXPECT_EQ(state.lastFilter, filter);

    state.dialogAnswers.push_back(std::string("/somewhere/NEW.BMP"));
    EXPECT_NE(ChoosePatternFile("模様の選択"), 0);
    EXPECT_STREQ(app.patternPath, "/somewhere/NEW.BMP");
}

}  // namespace
