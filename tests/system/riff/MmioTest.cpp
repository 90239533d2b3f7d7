#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "orvane/audio/platform/Mmio.h"
#include "testing/Instrumentation.h"
#include "tests/support/NonRegularFiles.h"
#include "tests/support/RiffBytes.h"
#include "tests/support/ScratchFile.h"

using namespace Orvane;
using namespace Orvane::Testing;
using namespace Orvane::Testing::Riff;
using Orvane::System::Com::FaultPlan;
using Orvane::System::Com::Ledger;

namespace {

constexpr FOURCC kWave = mmioFOURCC('W', 'A', 'V', 'E');
constexpr FOURCC kFmt = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC kData = mmioFOURCC('d', 'a', 't', 'a');
constexpr FOURCC kFact = mmioFOURCC('f', 'a', 'c', 't');
constexpr FOURCC kInfo = mmioFOURCC('I', 'N', 'F', 'O');
constexpr FOURCC kName = mmioFOURCC('I', 'N', 'A', 'M');

// An open file, closed at the end of the test.
class OpenFile {
 public:
  explicit OpenFile(const ScratchFile& file, DWORD flags = MMIO_ALLOCBUF | MMIO_READ) {
    std::u16string path = file.Path16();
    handle_ = mmioOpenW(path.data(), nullptr, flags);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (handle_) mmioClose(handle_, 0);
  }
  HMMIO get() const { return handle_; }
  LONG Tell() const { return mmioSeek(handle_, 0, SEEK_CUR); }

 private:
  HMMIO handle_;
};

MMCKINFO Wanted(FOURCC ckid, FOURCC fccType = 0) {
  MMCKINFO c{};
  c.ckid = ckid;
  c.fccType = fccType;
  return c;
}

std::string Bytes(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(random());
  return out;
}

HMMIO OpenPath(std::u16string path, MMIOINFO* info, DWORD flags = MMIO_ALLOCBUF | MMIO_READ) {
  return mmioOpenW(path.data(), info, flags);
}

TEST(MmioOpen, FailuresAnswerNullWithTheReason) {
  ScratchFile file("RIFF");
  std::u16string missing = file.Path16() + u".missing";
  struct Case {
    const char* what;
    std::u16string path;
    DWORD flags;
    UINT error;
  } cases[] = {
      {"missing file", missing, MMIO_ALLOCBUF | MMIO_READ, MMIOERR_FILENOTFOUND},
      {"missing folder", (file.Directory() / "nowhere" / "x.wav").u16string(), MMIO_READ, MMIOERR_FILENOTFOUND},
      {"folder", file.Directory().u16string(), MMIO_READ, MMIOERR_ACCESSDENIED},
      {"file as folder", file.Path16() + u"/x.wav", MMIO_READ, MMIOERR_PATHNOTFOUND},
      {"lone surrogate", file.Directory().u16string() + u"/\xD800x", MMIO_READ, MMIOERR_PATHNOTFOUND},
      {"surrogate at the end", file.Directory().u16string() + u"/\xDBFF", MMIO_READ, MMIOERR_PATHNOTFOUND},
      {"writing", file.Path16(), MMIO_WRITE, MMSYSERR_NOTSUPPORTED},
      {"creating", missing, MMIO_CREATE | MMIO_WRITE, MMSYSERR_NOTSUPPORTED},
      {"unknown flag", file.Path16(), 0x80000000u, MMSYSERR_INVALFLAG},
  };
  for (const Case& c : cases) {
    MMIOINFO info{};
    EXPECT_EQ(OpenPath(c.path, &info, c.flags), nullptr) << c.what;
    EXPECT_EQ(info.wErrorRet, c.error) << c.what;
    EXPECT_EQ(OpenPath(c.path, nullptr, c.flags), nullptr) << c.what;
  }
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(missing)));
  EXPECT_EQ(mmioOpenW(nullptr, nullptr, MMIO_READ), nullptr);
  EXPECT_EQ(Ledger::LiveCount("MmioFile"), 0u);
}

// Nothing but a regular file opens, and refusing the others never waits: a
// FIFO without a writer would block a plain open, and a device reads
// forever.
TEST(MmioOpen, RefusesWhatIsNotARegularFileWithoutBlocking) {
  NonRegularFiles files;
  const std::pair<const char*, UINT> errors[] = {{"directory", MMIOERR_ACCESSDENIED},
                                                 {"FIFO", MMIOERR_INVALIDFILE},
                                                 {"socket", MMIOERR_CANNOTOPEN},
                                                 {"device node", MMIOERR_INVALIDFILE}};
  const std::vector<NonRegularFile> all = files.All();
  ASSERT_EQ(all.size(), std::size(errors));
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(all[i].kind);
    ASSERT_STREQ(all[i].kind, errors[i].first);
    for (DWORD flags : {DWORD{MMIO_READ}, DWORD{MMIO_ALLOCBUF | MMIO_READ}}) {
      MMIOINFO info{};
      HMMIO handle = nullptr;
      EXPECT_TRUE(files.ReturnsInTime([&] { handle = OpenPath(all[i].path.u16string(), &info, flags); }));
      EXPECT_EQ(handle, nullptr);
      EXPECT_EQ(info.wErrorRet, errors[i].second);
      if (handle) mmioClose(handle, 0);
    }
  }
  EXPECT_EQ(Ledger::LiveCount("MmioFile"), 0u);
}

TEST(MmioOpen, OpensByUtf16NameAndFillsTheRecord) {
  ScratchFile file("RIFF0000WAVE", "kl\xC3\xA4ng \xE2\x82\xAC \xF0\x9F\x94\x8A.wav");
  MMIOINFO info{};
  info.wErrorRet = 99;
  HMMIO h = OpenPath(file.Path16(), &info);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(info.wErrorRet, 0u);
  EXPECT_EQ(info.hmmio, h);
  EXPECT_EQ(Ledger::LiveCount("MmioFile"), 1u);
  char bytes[5] = {};
  EXPECT_EQ(mmioRead(h, bytes, 4), 4);
  EXPECT_STREQ(bytes, "RIFF");
  EXPECT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(Ledger::LiveCount("MmioFile"), 0u);
  // A closed handle is dead for good.
  EXPECT_EQ(mmioClose(h, 0), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(mmioRead(h, bytes, 4), -1);
  MMCKINFO chunk{};
  EXPECT_EQ(mmioDescend(h, &chunk, nullptr, 0), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(mmioAscend(h, &chunk, 0), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(mmioSeek(h, 0, SEEK_SET), -1);
}

TEST(MmioRead, BufferedAndUnbufferedReadTheSameBytes) {
  const std::string contents = Bytes(50000, 1);
  ScratchFile file(contents);
  for (LONG bufferSize : {0, 1, 7, 4096, 1 << 20}) {
    MMIOINFO info{};
    info.cchBuffer = bufferSize;
    HMMIO h = OpenPath(file.Path16(), &info, bufferSize ? MMIO_ALLOCBUF | MMIO_READ : MMIO_READ);
    ASSERT_NE(h, nullptr);
    std::mt19937 random(static_cast<unsigned>(bufferSize));
    LONG position = 0;
    for (int step = 0; step < 300; ++step) {
      if (random() % 4 == 0) {
        position = static_cast<LONG>(random() % (contents.size() + 100));
        ASSERT_EQ(mmioSeek(h, position, SEEK_SET), position);
      }
      auto want = static_cast<LONG>(random() % 9000);
      std::string got(static_cast<std::size_t>(want), '\0');
      LONG read = mmioRead(h, got.data(), want);
      LONG expected = std::max<LONG>(0, std::min<LONG>(want, static_cast<LONG>(contents.size()) - position));
      ASSERT_EQ(read, expected) << "buffer " << bufferSize << " at " << position;
      if (expected > 0) {
        ASSERT_EQ(got.substr(0, static_cast<std::size_t>(read)),
                  contents.substr(static_cast<std::size_t>(position), static_cast<std::size_t>(read)));
      }
      position += read;
      ASSERT_EQ(mmioSeek(h, 0, SEEK_CUR), position);
    }
    EXPECT_EQ(mmioSeek(h, 0, SEEK_END), static_cast<LONG>(contents.size()));
    char c;
    EXPECT_EQ(mmioRead(h, &c, 1), 0);
    EXPECT_EQ(mmioRead(h, &c, 0), 0);
    EXPECT_EQ(mmioRead(h, &c, -1), -1);
    EXPECT_EQ(mmioRead(h, nullptr, 1), -1);
    EXPECT_EQ(mmioSeek(h, -1, SEEK_SET), -1);
    EXPECT_EQ(mmioSeek(h, 0, 7), -1);
    EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), static_cast<LONG>(contents.size()));
    mmioClose(h, 0);
  }
}

// fmt , LIST INFO (with an odd subchunk), fact, data: the walk a WAV reader makes.
TEST(MmioDescend, WalksAWaveFileAndFillsTheRecords) {
  const std::string fmt = PcmFormat(2, 44100, 16);
  const std::string list = FormChunk("LIST", "INFO", Chunk("INAM", "odd"));  // type, header, 3 bytes and the pad
  const std::string body = Chunk("fmt ", fmt) + list + Chunk("fact", Le32(3)) + Chunk("data", "abcdef");
  ScratchFile file(Wave(body));
  OpenFile f(file);
  ASSERT_NE(f.get(), nullptr);

  MMCKINFO riff = Wanted(0, kWave);
  riff.dwFlags = 0xAAAA;
  ASSERT_EQ(mmioDescend(f.get(), &riff, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
  EXPECT_EQ(riff.ckid, FOURCC_RIFF);
  EXPECT_EQ(riff.cksize, 4 + body.size());
  EXPECT_EQ(riff.fccType, kWave);
  EXPECT_EQ(riff.dwDataOffset, 8u);
  EXPECT_EQ(riff.dwFlags, 0u);
  EXPECT_EQ(f.Tell(), 12);

  MMCKINFO chunk = Wanted(kFmt);
  ASSERT_EQ(mmioDescend(f.get(), &chunk, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
  EXPECT_EQ(chunk.ckid, kFmt);
  EXPECT_EQ(chunk.cksize, 16u);
  EXPECT_EQ(chunk.fccType, 0u);
  EXPECT_EQ(chunk.dwDataOffset, 20u);
  EXPECT_EQ(f.Tell(), 20);
  char format[16];
  ASSERT_EQ(mmioRead(f.get(), format, 4), 4);
  ASSERT_EQ(mmioAscend(f.get(), &chunk, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(f.Tell(), 36);

  // Into the list and its odd subchunk, out past the pad byte, out of the list.
  MMCKINFO info = Wanted(0, kInfo);
  ASSERT_EQ(mmioDescend(f.get(), &info, &riff, MMIO_FINDLIST), MMSYSERR_NOERROR);
  EXPECT_EQ(info.ckid, FOURCC_LIST);
  EXPECT_EQ(info.cksize, 4u + 8 + 4);
  EXPECT_EQ(info.dwDataOffset, 44u);
  EXPECT_EQ(f.Tell(), 48);
  MMCKINFO name{};
  ASSERT_EQ(mmioDescend(f.get(), &name, &info, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(name.ckid, kName);
  EXPECT_EQ(name.cksize, 3u);
  ASSERT_EQ(mmioAscend(f.get(), &name, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(f.Tell(), 48 + 8 + 4);
  // The list holds nothing more; the search does not leave it.
  MMCKINFO fact = Wanted(kFact);
  EXPECT_EQ(mmioDescend(f.get(), &fact, &info, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
  EXPECT_EQ(f.Tell(), 60);
  ASSERT_EQ(mmioAscend(f.get(), &info, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(f.Tell(), static_cast<LONG>(36 + list.size()));

  chunk.ckid = kData;
  ASSERT_EQ(mmioDescend(f.get(), &chunk, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
  EXPECT_EQ(chunk.cksize, 6u);
  char data[7] = {};
  EXPECT_EQ(mmioRead(f.get(), data, 6), 6);
  EXPECT_STREQ(data, "abcdef");
  // Searching again from past the data finds nothing and leaves the position.
  LONG end = f.Tell();
  EXPECT_EQ(mmioDescend(f.get(), &chunk, &riff, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
  EXPECT_EQ(f.Tell(), end);
}

TEST(MmioDescend, FindsOnlyWhatIsAskedWhereItIsAsked) {
  // Two top-level forms: the search for WAVE passes over the AVI form.
  const std::string avi = FormChunk("RIFF", "AVI ", Chunk("data", "xx"));
  const std::string wave = Wave(Chunk("fmt ", PcmFormat(1, 8000, 8)));
  ScratchFile file(avi + wave);
  OpenFile f(file);
  MMCKINFO riff = Wanted(0, kWave);
  ASSERT_EQ(mmioDescend(f.get(), &riff, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
  EXPECT_EQ(riff.dwDataOffset, avi.size() + 8);
  // A data chunk stands only before: inside the WAVE form it is not found.
  MMCKINFO data = Wanted(kData);
  EXPECT_EQ(mmioDescend(f.get(), &data, &riff, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
  // A position before the parent's subchunks finds nothing of the parent.
  ASSERT_EQ(mmioSeek(f.get(), 0, SEEK_SET), 0);
  EXPECT_EQ(mmioDescend(f.get(), &data, &riff, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
  EXPECT_EQ(f.Tell(), 0);
  MMCKINFO other = Wanted(0, mmioFOURCC('R', 'M', 'I', 'D'));
  EXPECT_EQ(mmioDescend(f.get(), &other, nullptr, MMIO_FINDRIFF), MMIOERR_CHUNKNOTFOUND);
  // A LIST is not a RIFF form, nor the other way round.
  MMCKINFO list = Wanted(0, mmioFOURCC('A', 'V', 'I', ' '));
  EXPECT_EQ(mmioDescend(f.get(), &list, nullptr, MMIO_FINDLIST), MMIOERR_CHUNKNOTFOUND);

  EXPECT_EQ(mmioDescend(f.get(), &list, nullptr, MMIO_FINDLIST | MMIO_FINDRIFF), MMSYSERR_INVALFLAG);
  EXPECT_EQ(mmioDescend(f.get(), nullptr, nullptr, 0), MMSYSERR_INVALPARAM);
  EXPECT_EQ(mmioAscend(f.get(), nullptr, 0), MMSYSERR_INVALPARAM);
  MMCKINFO dirty = riff;
  dirty.dwFlags = MMIO_DIRTY;
  EXPECT_EQ(mmioAscend(f.get(), &dirty, 0), MMIOERR_CANNOTWRITE);
}

// Real files often declare the RIFF size wrong; the chunks inside are found
// up to the end of the file either way.
TEST(MmioDescend, RiffSizeWrongBothWays) {
  const std::string body =
      Chunk("fmt ", PcmFormat(1, 8000, 8)) + Chunk("LIST", "INFOxxxx") + UnpaddedChunk("data", "abc");
  struct Case {
    const char* what;
    std::uint32_t declared;
  } cases[] = {{"true size", static_cast<std::uint32_t>(4 + body.size())},
               {"type only", 4},
               {"header alone", 36},
               {"zero", 0},
               {"larger than the file", 100000},
               {"largest", 0xFFFFFFFF}};
  for (const Case& c : cases) {
    ScratchFile file(FormDeclaring("RIFF", c.declared, "WAVE", body));
    OpenFile f(file);
    MMCKINFO riff = Wanted(0, kWave);
    ASSERT_EQ(mmioDescend(f.get(), &riff, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR) << c.what;
    EXPECT_EQ(riff.cksize, c.declared);
    MMCKINFO chunk = Wanted(kFmt);
    ASSERT_EQ(mmioDescend(f.get(), &chunk, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR) << c.what;
    ASSERT_EQ(mmioAscend(f.get(), &chunk, 0), MMSYSERR_NOERROR);
    chunk.ckid = kData;
    ASSERT_EQ(mmioDescend(f.get(), &chunk, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR) << c.what;
    char data[3];
    EXPECT_EQ(mmioRead(f.get(), data, 3), 3) << c.what;
    EXPECT_EQ(std::string(data, 3), "abc");
    // Past the odd last chunk, with no pad byte, the search ends at the end of the file.
    ASSERT_EQ(mmioAscend(f.get(), &chunk, 0), MMSYSERR_NOERROR);
    chunk.ckid = kFact;
    EXPECT_EQ(mmioDescend(f.get(), &chunk, &riff, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND) << c.what;
  }
}

// Sizes that would wrap a 32-bit offset back to an earlier chunk, run past
// the file or stop mid-header: every search ends, reports not found, and
// stays inside the file.
TEST(MmioDescend, HostileSizesEndTheSearch) {
  const std::string fmt = Chunk("fmt ", PcmFormat(1, 8000, 8));
  struct Case {
    const char* what;
    std::string file;
  } cases[] = {
      {"wraps to its own start", Wave(Header("junk", 0xFFFFFFF8) + fmt)},
      {"wraps to the form", FormDeclaring("RIFF", 16, "WAVE", Header("junk", 0xFFFFFFF0))},
      {"largest size", Wave(Header("junk", 0xFFFFFFFF) + fmt)},
      {"past the end", Wave(Header("junk", 0x7FFFFFFF) + fmt)},
      {"half a header", Wave(fmt + "dat")},
      {"LIST without its type", Wave(fmt + Header("LIST", 0))},
      {"LIST cut in its type", Wave(fmt + "LIST" + Le32(4) + "IN")},
      {"empty", ""},
      {"only RIFF", "RIFF"},
      {"zero-size chunks", Wave(Header("a   ", 0) + Header("b   ", 0) + Header("c   ", 0))},
  };
  for (const Case& c : cases) {
    ScratchFile file(c.file);
    OpenFile f(file);
    ASSERT_NE(f.get(), nullptr) << c.what;
    MMCKINFO riff = Wanted(0, kWave);
    if (mmioDescend(f.get(), &riff, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR) continue;
    LONG start = f.Tell();
    MMCKINFO data = Wanted(kData);
    EXPECT_EQ(mmioDescend(f.get(), &data, &riff, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND) << c.what;
    EXPECT_EQ(f.Tell(), start) << c.what;
    MMCKINFO list = Wanted(0, kInfo);
    EXPECT_EQ(mmioDescend(f.get(), &list, &riff, MMIO_FINDLIST), MMIOERR_CHUNKNOTFOUND) << c.what;
  }
}

// A LIST declaring more than the file holds ends at the file; a made-up
// parent record outside the file finds nothing.
TEST(MmioDescend, ParentsAreBoundedByTheFile) {
  ScratchFile file(Wave(FormDeclaring("LIST", 0xFFFFFFF0, "INFO", Chunk("INAM", "ab"))));
  OpenFile f(file);
  MMCKINFO riff = Wanted(0, kWave);
  ASSERT_EQ(mmioDescend(f.get(), &riff, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
  MMCKINFO list = Wanted(0, kInfo);
  ASSERT_EQ(mmioDescend(f.get(), &list, &riff, MMIO_FINDLIST), MMSYSERR_NOERROR);
  MMCKINFO name = Wanted(kName);
  ASSERT_EQ(mmioDescend(f.get(), &name, &list, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
  ASSERT_EQ(mmioAscend(f.get(), &name, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(mmioDescend(f.get(), &name, &list, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);

  MMCKINFO madeUp{};
  madeUp.ckid = FOURCC_LIST;
  madeUp.dwDataOffset = 0xFFFFFFF0;
  madeUp.cksize = 0xFFFFFFFF;
  ASSERT_EQ(mmioSeek(f.get(), 0, SEEK_SET), 0);
  EXPECT_EQ(mmioDescend(f.get(), &name, &madeUp, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
  // Ascending out of a huge chunk lands past the end, where nothing is read or found.
  ASSERT_EQ(mmioAscend(f.get(), &madeUp, 0), MMSYSERR_NOERROR);
  char c;
  EXPECT_EQ(mmioRead(f.get(), &c, 1), 0);
  EXPECT_EQ(mmioDescend(f.get(), &name, nullptr, 0), MMIOERR_CHUNKNOTFOUND);
}

// Random bytes and random cuts of a valid file, walked chunk by chunk into
// every form: each walk ends, and only the file's bytes are read.
TEST(MmioDescend, RandomFilesAlwaysEnd) {
  const std::string valid =
      Wave(Chunk("fmt ", PcmFormat(2, 22050, 16)) +
           FormChunk("LIST", "INFO", Chunk("INAM", "x") + Chunk("ICMT", "yy")) + Chunk("data", Bytes(40, 3)));
  std::mt19937 random(7);
  for (int round = 0; round < 150; ++round) {
    std::string contents = valid;
    for (int k = static_cast<int>(random() % 6); k >= 0; --k)
      contents[random() % contents.size()] = static_cast<char>(random());
    contents.resize(random() % (contents.size() + 1));
    if (round % 3 == 0) contents = Bytes(random() % 200, static_cast<unsigned>(round));
    ScratchFile file(contents);
    OpenFile f(file);
    ASSERT_NE(f.get(), nullptr);
    // Depth-first over everything, a bounded number of steps.
    std::vector<MMCKINFO> stack;
    int steps = 0;
    for (; steps < 1000; ++steps) {
      MMCKINFO chunk{};
      MMRESULT r = mmioDescend(f.get(), &chunk, stack.empty() ? nullptr : &stack.back(), 0);
      if (r == MMSYSERR_NOERROR) {
        ASSERT_LE(chunk.dwDataOffset, contents.size());
        if (chunk.ckid == FOURCC_RIFF || chunk.ckid == FOURCC_LIST) {
          stack.push_back(chunk);
          continue;
        }
        ASSERT_EQ(mmioAscend(f.get(), &chunk, 0), MMSYSERR_NOERROR);
        continue;
      }
      ASSERT_EQ(r, MMIOERR_CHUNKNOTFOUND);
      if (stack.empty()) break;
      ASSERT_EQ(mmioAscend(f.get(), &stack.back(), 0), MMSYSERR_NOERROR);
      stack.pop_back();
    }
    EXPECT_LT(steps, 1000) << "round " << round;
  }
}

// Forms nested in forms, each declaring less than it holds: only the form
// that opens the file reaches to its end, so a depth-first walk goes over
// the bytes once, not once more at every level. (After each form's bytes,
// a chunk header that lines up both from its form type and from its end, so
// that a parent would find the inner forms again.)
TEST(MmioDescend, NestedFormsKeepToTheirSizes) {
  std::string nested;
  for (int depth = 0; depth < 24; ++depth) nested += FormDeclaring("RIFF", 0, "WAVE", Le32(4) + Le32(0));
  ScratchFile file(FormDeclaring("RIFF", 0, "WAVE", nested + Chunk("data", "abcd")));
  OpenFile f(file);
  ASSERT_NE(f.get(), nullptr);
  std::vector<MMCKINFO> stack;
  int steps = 0;
  for (; steps < 10000; ++steps) {
    MMCKINFO chunk{};
    if (mmioDescend(f.get(), &chunk, stack.empty() ? nullptr : &stack.back(), 0) == MMSYSERR_NOERROR) {
      if (chunk.ckid == FOURCC_RIFF || chunk.ckid == FOURCC_LIST)
        stack.push_back(chunk);
      else
        ASSERT_EQ(mmioAscend(f.get(), &chunk, 0), MMSYSERR_NOERROR);
      continue;
    }
    if (stack.empty()) break;
    ASSERT_EQ(mmioAscend(f.get(), &stack.back(), 0), MMSYSERR_NOERROR);
    stack.pop_back();
  }
  EXPECT_LT(steps, 200);
  // The opening form still reaches past its declared size of 0 to its data.
  ASSERT_EQ(mmioSeek(f.get(), 0, SEEK_SET), 0);
  MMCKINFO riff = Wanted(0, kWave);
  ASSERT_EQ(mmioDescend(f.get(), &riff, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
  MMCKINFO first{};
  ASSERT_EQ(mmioDescend(f.get(), &first, &riff, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(first.ckid, FOURCC_RIFF);
}

TEST(MmioFaults, PlannedCodesAnswerInPlaceOfTheCall) {
  ScratchFile file(Wave(Chunk("data", "ab")));
  FaultPlan::Fail("mmioOpenW", 1, MMIOERR_CANNOTOPEN);
  MMIOINFO info{};
  EXPECT_EQ(OpenPath(file.Path16(), &info), nullptr);
  EXPECT_EQ(info.wErrorRet, MMIOERR_CANNOTOPEN);
  OpenFile f(file);
  ASSERT_NE(f.get(), nullptr);
  FaultPlan::Fail("mmioDescend", 1, MMIOERR_CANNOTREAD);
  FaultPlan::Fail("mmioAscend", 1, MMIOERR_CANNOTSEEK);
  FaultPlan::Fail("mmioRead", 1, E_FAIL);
  MMCKINFO riff = Wanted(0, kWave);
  EXPECT_EQ(mmioDescend(f.get(), &riff, nullptr, MMIO_FINDRIFF), MMIOERR_CANNOTREAD);
  EXPECT_EQ(mmioDescend(f.get(), &riff, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
  EXPECT_EQ(mmioAscend(f.get(), &riff, 0), MMIOERR_CANNOTSEEK);
  char c[2];
  EXPECT_EQ(mmioRead(f.get(), c, 2), -1);
  EXPECT_EQ(mmioRead(f.get(), c, 2), 2);
}

}  // namespace
