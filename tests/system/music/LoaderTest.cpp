/*
 * Runs the DirectMusic loader against real files in a scratch directory, and checks the segments
 * that come out of it. Most tests write a MIDI file, load it by name through Load, and compare
 * object pointers to tell a cached segment from a new one. Names resolve against the search
 * directory, so tests call SetSearchDirectory before they load by bare name. Lengths are in music
 * time, 768 units to a quarter note, so a scale of four notes lasts 3072.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "testing/Instrumentation.h"
#include "system/music/Loader.h"
#include "tests/system/music/MusicTestSupport.h"
#include "tests/support/ScratchDirectory.h"

namespace Orvane::System::Music {
namespace {

namespace fs = std::filesystem;
using Testing::Bytes;

// A directory of MIDI files of its own, and a loader.
class LoaderTest : public testing::Test {
 protected:
  void SetUp() override {
    directory_ = scratch_.Path();
    Write("scale.mid", Testing::ScaleFile(4));
    loader_ = Create<IDirectMusicLoader>(CLSID_DirectMusicLoader);
  }
  // Lets go of the loader while the scratch directory still exists, since the fixture's members
  // are destroyed only after this.
  void TearDown() override {
    loader_.Reset();
  }

  // Replaces a file of the same name. The stream is a temporary that closes at the end of the
  // statement, so the bytes are in the file when this returns.
  void Write(const std::string& name, const Bytes& bytes) {
    std::ofstream(directory_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // Takes the description by value because GetObject wants a pointer it may write through; the
  // caller's record stays as it was.
  HRESULT Load(DMUS_OBJECTDESC desc, ComPtr<IDirectMusicSegment>& segment) {
    return loader_->GetObject(&desc, IID_IDirectMusicSegment2, segment.putVoid());
  }

  void SetSearchDirectory() {
    std::u16string path = directory_.u16string();
    ASSERT_EQ(loader_->SetSearchDirectory(CLSID_DirectMusicSegment, path.data(), FALSE), S_OK);
  }

  Testing::ScratchDirectory scratch_;
  fs::path directory_;
  ComPtr<IDirectMusicLoader> loader_;
};

TEST_F(LoaderTest, FindsFilesByNameInTheSearchDirectoryOrByFullPath) {
  SetSearchDirectory();
  ComPtr<IDirectMusicSegment> byName, byPath;
  ASSERT_EQ(Load(SegmentFromFile(u"scale.mid"), byName), S_OK);
  MUSIC_TIME length = 0;
  EXPECT_EQ(byName->GetLength(&length), S_OK);
  EXPECT_EQ(length, 4 * 768);
  // The same file again, named by its full path: the cached object.
  ASSERT_EQ(Load(SegmentFromFile((directory_ / "scale.mid").u16string(), DMUS_OBJ_FULLPATH), byPath), S_OK);
  EXPECT_EQ(byName.Get(), byPath.Get());

  // The descriptor belongs to the object's own interface, which the segment is asked for here.
  ComPtr<IDirectMusicObject> object;
  ASSERT_EQ(byName.As(object), S_OK);
  DMUS_OBJECTDESC desc{};
  desc.dwSize = DMUS_OBJECTDESC_PUBLISHED_SIZE;
  ASSERT_EQ(object->GetDescriptor(&desc), S_OK);
  EXPECT_EQ(desc.guidClass, CLSID_DirectMusicSegment);
  EXPECT_EQ(std::u16string(desc.wszFileName), u"scale.mid");
  EXPECT_NE(desc.dwValidData & DMUS_OBJ_LOADED, 0u);

  // Out of the cache: the next load makes a new object.
  EXPECT_EQ(loader_->ReleaseObject(object.Get()), S_OK);
  // Only the first release finds the object in the cache; S_FALSE says there was nothing left to
  // remove.
  EXPECT_EQ(loader_->ReleaseObject(object.Get()), S_FALSE);
  // The old segments stay referenced while new ones are loaded. Otherwise a new object could land
  // at a freed address and the pointer comparisons would mean nothing.
  ComPtr<IDirectMusicSegment> again;
  ASSERT_EQ(Load(SegmentFromFile(u"scale.mid"), again), S_OK);
  EXPECT_NE(again.Get(), byName.Get());
  EXPECT_EQ(loader_->ClearCache(GUID_DirectMusicAllTypes), S_OK);
  ComPtr<IDirectMusicSegment> fresh;
  ASSERT_EQ(Load(SegmentFromFile(u"scale.mid"), fresh), S_OK);
  EXPECT_NE(fresh.Get(), again.Get());
}

TEST_F(LoaderTest, RefusesWhatItCannotFindOrRead) {
  SetSearchDirectory();
  // A sound header (format 0, one track, 96 ticks a quarter) followed by a track that claims 256
  // bytes and has none.
  Write("broken.mid", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 1, 0});
  Write("sound.wav", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});
  fs::create_directory(directory_ / "folder.mid");
  // Opening a FIFO for reading normally waits for a writer. None ever comes here, so a loader that
  // opened it that way would hang the test.
  ASSERT_EQ(::mkfifo((directory_ / "fifo.mid").c_str(), 0600), 0);
  {
    std::ofstream huge(directory_ / "huge.mid", std::ios::binary);
    huge.write("MThd", 4);
  }
  // Stretches the four bytes to one byte over the limit without writing the rest. The stream above
  // is closed first, by its own scope, so its bytes are already in place.
  fs::resize_file(directory_ / "huge.mid", Loader::kMaxFileBytes + 1);

  DMUS_OBJECTDESC unterminated = SegmentFromFile(u"scale.mid");
  // Fills every element, leaving no terminating zero, so a reader that trusts the terminator would
  // run past the array.
  std::fill(std::begin(unterminated.wszFileName), std::end(unterminated.wszFileName), u'a');
  // A high surrogate followed by a plain letter is not valid UTF-16 and names no file.
  DMUS_OBJECTDESC loneSurrogate = SegmentFromFile(u"x\xD800y.mid");
  DMUS_OBJECTDESC noClass = SegmentFromFile(u"scale.mid");
  // The class GUID is still filled in, but its flag is gone: a field counts only when dwValidData
  // says so.
  noClass.dwValidData = DMUS_OBJ_FILENAME;
  DMUS_OBJECTDESC otherClass = SegmentFromFile(u"scale.mid");
  otherClass.guidClass = CLSID_DirectMusicPerformance;
  DMUS_OBJECTDESC noName = SegmentFromFile(u"");
  DMUS_OBJECTDESC badSize = SegmentFromFile(u"scale.mid");
  badSize.dwSize = 100;

  struct Case {
    const char* name;
    DMUS_OBJECTDESC desc;
    HRESULT expected;
  };
  const std::vector<Case> cases = {
      {"missing", SegmentFromFile(u"missing.mid"), DMUS_E_LOADER_FAILEDOPEN},
      {"directory", SegmentFromFile(u"folder.mid"), DMUS_E_LOADER_FAILEDOPEN},
      {"FIFO, without waiting for a writer", SegmentFromFile(u"fifo.mid"), DMUS_E_LOADER_FAILEDOPEN},
      {"malformed", SegmentFromFile(u"broken.mid"), DMUS_E_INVALIDFILE},
      {"not MIDI", SegmentFromFile(u"sound.wav"), DMUS_E_UNSUPPORTED_STREAM},
      {"too large", SegmentFromFile(u"huge.mid"), E_OUTOFMEMORY},
      {"unterminated name", unterminated, DMUS_E_LOADER_BADPATH},
      {"lone surrogate", loneSurrogate, DMUS_E_LOADER_BADPATH},
      {"no class", noClass, DMUS_E_LOADER_NOCLASSID},
      {"other class", otherClass, REGDB_E_CLASSNOTREG},
      {"empty name", noName, DMUS_E_LOADER_NOFILENAME},
      {"record size", badSize, E_INVALIDARG},
  };
  for (const auto& c : cases) {
    ComPtr<IDirectMusicSegment> segment;
    EXPECT_EQ(Load(c.desc, segment), c.expected) << c.name;
    EXPECT_FALSE(segment) << c.name;
  }
  ComPtr<IDirectMusicSegment> segment;
  DMUS_OBJECTDESC desc = SegmentFromFile(u"scale.mid");
  // The file itself loads, so this fails on the requested interface alone.
  EXPECT_EQ(loader_->GetObject(&desc, IID_IDirectSound, segment.putVoid()), E_NOINTERFACE);
  std::u16string notADirectory = (directory_ / "scale.mid").u16string();
  EXPECT_EQ(loader_->SetSearchDirectory(GUID_DirectMusicAllTypes, notADirectory.data(), FALSE), DMUS_E_LOADER_BADPATH);
}

MUSIC_TIME LengthOf(IDirectMusicSegment* segment) {
  MUSIC_TIME length = -1;
  EXPECT_EQ(segment->GetLength(&length), S_OK);
  return length;
}

// A file rewritten at the same path is read again, whether its size or
// only its modification time tells; an unchanged one comes from the cache.
TEST_F(LoaderTest, AFileRewrittenSinceIsReadAgain) {
  SetSearchDirectory();
  ComPtr<IDirectMusicSegment> first, same, longer, retimed;
  ASSERT_EQ(Load(SegmentFromFile(u"scale.mid"), first), S_OK);
  ASSERT_EQ(Load(SegmentFromFile(u"scale.mid"), same), S_OK);
  EXPECT_EQ(first.Get(), same.Get());

  // Two more notes make the file larger, so the size gives the change away whatever the clock
  // says.
  Write("scale.mid", Testing::ScaleFile(6));
  ASSERT_EQ(Load(SegmentFromFile(u"scale.mid"), longer), S_OK);
  EXPECT_NE(longer.Get(), first.Get());
  EXPECT_EQ(LengthOf(longer.Get()), 6 * 768);
  EXPECT_EQ(LengthOf(first.Get()), 4 * 768);  // what was handed out stays as it was

  // Same size, other notes; told apart by the modification time alone.
  Testing::Bytes lower = Testing::ScaleFile(6);
  for (auto& byte : lower)
    if (byte == 60) byte = 48;
  ASSERT_EQ(lower.size(), Testing::ScaleFile(6).size());
  // Read before the rewrite, then set two seconds later than that, so the times differ even on a
  // file system with coarse timestamps.
  const auto written = fs::last_write_time(directory_ / "scale.mid");
  Write("scale.mid", lower);
  fs::last_write_time(directory_ / "scale.mid", written + std::chrono::seconds(2));
  ASSERT_EQ(Load(SegmentFromFile(u"scale.mid"), retimed), S_OK);
  EXPECT_NE(retimed.Get(), longer.Get());
}

// The cache holds what is in use and a few more, however many files pass
// through it.
TEST_F(LoaderTest, TheCacheKeepsTheSegmentsInUseAndAFewMore) {
  SetSearchDirectory();
  // Counts through the ledger of COM objects, which also sees segments that only the cache still
  // holds.
  auto liveSegments = [] {
    std::size_t live = 0;
    for (const auto& r : Com::Ledger::Objects())
      if (r.className == "Segment" && !r.released) ++live;
    return live;
  };
  std::vector<ComPtr<IDirectMusicSegment>> held;
  // Every third segment is kept, 20 of the 60: pieces 0, 3, 6 up to 57. The rest are referenced by
  // the cache alone once the inner scope ends, which is why the count is taken after it.
  for (int i = 0; i < 60; ++i) {
    const std::string name = "piece" + std::to_string(i) + ".mid";
    Write(name, Testing::ScaleFile(1 + i % 5));
    {
      ComPtr<IDirectMusicSegment> segment;
      ASSERT_EQ(Load(SegmentFromFile(fs::path(name).u16string()), segment), S_OK);
      if (i % 3 == 0) held.push_back(segment);
    }
    EXPECT_LE(liveSegments(), held.size() + Loader::kKeptUnused) << i;
  }
  // Those in use are still the cache's answer.
  for (std::size_t k = 0; k < held.size(); ++k) {
    ComPtr<IDirectMusicSegment> again;
    const std::string name = "piece" + std::to_string(3 * k) + ".mid";
    ASSERT_EQ(Load(SegmentFromFile(fs::path(name).u16string()), again), S_OK);
    EXPECT_EQ(again.Get(), held[k].Get()) << name;
  }
  // And so are the last ones let go: no new segment is made for them.
  const std::size_t live = liveSegments();
  // Neither 59 nor 58 is a multiple of three, so the test holds neither, and only the cache can
  // have kept them alive.
  for (const char16_t* name : {u"piece59.mid", u"piece58.mid"}) {
    ComPtr<IDirectMusicSegment> again;
    ASSERT_EQ(Load(SegmentFromFile(name), again), S_OK);
    EXPECT_EQ(liveSegments(), live);
  }
}

TEST_F(LoaderTest, NamesAreRelativeToTheCurrentDirectoryUntilASearchDirectoryIsSet) {
  fs::path previous = fs::current_path();
  fs::current_path(directory_);
  ComPtr<IDirectMusicSegment> segment;
  HRESULT hr = Load(SegmentFromFile(u"scale.mid"), segment);
  // The current directory belongs to the whole process, so it is put back before the result is
  // checked.
  fs::current_path(previous);
  EXPECT_EQ(hr, S_OK);
}

TEST_F(LoaderTest, SegmentsCheckTheirStartAndLoopPoints) {
  Bytes file = Testing::ScaleFile(4);  // 3072 units long
  auto segment = LoadFromMemory(loader_.Get(), file);
  ASSERT_TRUE(segment);
  struct Case {
    MUSIC_TIME start, end;
    HRESULT expected;
  };
  // Loop points must satisfy 0 <= start <= end <= length. The end may equal the length, 3072, but
  // not pass it, and an empty loop such as 768..768 is accepted.
  for (auto [start, end, expected] : {Case{0, 0, S_OK}, Case{768, 1536, S_OK}, Case{0, 3072, S_OK},
                                      Case{768, 768, S_OK}, Case{1536, 768, DMUS_E_OUT_OF_RANGE},
                                      Case{0, 3073, DMUS_E_OUT_OF_RANGE}, Case{-1, 768, DMUS_E_OUT_OF_RANGE}}) {
    EXPECT_EQ(segment->SetLoopPoints(start, end), expected) << start << ".." << end;
  }
  // The three refused pairs came after 768..768, so reading that back shows that a refused call
  // changes nothing.
  MUSIC_TIME start = -1, end = -1;
  EXPECT_EQ(segment->GetLoopPoints(&start, &end), S_OK);
  EXPECT_EQ(start, 768);
  EXPECT_EQ(end, 768);
  // A start point must lie before the end: 3071 is the last one allowed, while 3072, good enough
  // for a loop end, is refused.
  for (auto [point, expected] : {std::pair{0, S_OK}, std::pair{3071, S_OK}, std::pair{3072, DMUS_E_OUT_OF_RANGE},
                                 std::pair{-5, DMUS_E_OUT_OF_RANGE}}) {
    EXPECT_EQ(segment->SetStartPoint(point), expected) << point;
  }
  EXPECT_EQ(segment->GetStartPoint(&start), S_OK);
  EXPECT_EQ(start, 3071);
  EXPECT_EQ(segment->SetRepeats(DMUS_SEG_REPEAT_INFINITE), S_OK);
  DWORD repeats = 0;
  EXPECT_EQ(segment->GetRepeats(&repeats), S_OK);
  EXPECT_EQ(repeats, 0xFFFFFFFFu);
}

// Each parameter GUID has its own rule for the last argument: the MIDI file mark accepts null,
// whereas a download needs a performance, and the loader is turned away as the wrong kind of
// object.
TEST_F(LoaderTest, SegmentParameters) {
  Bytes file = Testing::ScaleFile(1);
  auto segment = LoadFromMemory(loader_.Get(), file);
  auto performance = Create<IDirectMusicPerformance>(CLSID_DirectMusicPerformance);
  const DWORD all = 0xFFFFFFFF;
  EXPECT_EQ(segment->SetParam(GUID_StandardMIDIFile, all, 0, 0, nullptr), S_OK);
  // Before Init the performance has nothing to download to.
  EXPECT_EQ(segment->SetParam(GUID_Download, all, 0, 0, performance.Get()), DMUS_E_NOT_INIT);
  EXPECT_EQ(segment->SetParam(GUID_Download, all, 0, 0, nullptr), E_POINTER);
  EXPECT_EQ(segment->SetParam(GUID_Download, all, 0, 0, loader_.Get()), E_INVALIDARG);
  // Unloading succeeds even before Init, unlike downloading.
  EXPECT_EQ(segment->SetParam(GUID_Unload, all, 0, 0, performance.Get()), S_OK);
  EXPECT_EQ(segment->SetParam(GUID_PerfMasterVolume, all, 0, 0, nullptr), DMUS_E_SET_UNSUPPORTED);
}

}  // namespace
}  // namespace Orvane::System::Music
