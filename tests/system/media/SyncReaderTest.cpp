/*
 * Drives a synchronous Windows Media reader through its COM interface: files are written to a
 * scratch directory, opened, optionally given a range or another output format, and pulled sample
 * by sample until the reader answers with something other than S_OK. ReadAll joins the pulled
 * buffers into one Decoded record, and the helpers compare that with the source signal or a
 * reference decode, exactly for lossless formats and by correlation or a small tolerance
 * otherwise. A reader must be opened before it is queried or read, and SetRange repositions it
 * even after it has reached the end. The fixture shares one directory among its tests and checks
 * after each that no COM object is left alive.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "orvane/audio/platform/WMSyncReader.h"
#include "base/ComPtr.h"
#include "testing/Instrumentation.h"
#include "tests/support/AudioFileDecoder.h"
#include "tests/support/AudioFileWriter.h"
#include "tests/support/RiffBytes.h"
#include "tests/support/ScratchDirectory.h"

using namespace Orvane;
using namespace Orvane::Testing;
namespace Com = Orvane::System::Com;
namespace fs = std::filesystem;

namespace {

// Reader times count 100-nanosecond ticks, so 1'000'000 ticks are 100 ms.
constexpr std::int64_t kTicks = 10'000'000;

// The samples of all buffers are joined and interleaved by channel, while times, durations and
// frames hold one entry per buffer at matching indexes. An empty buffer would still add an entry
// to those three.
struct Decoded {
  std::vector<std::int16_t> samples;
  std::vector<QWORD> times;
  std::vector<QWORD> durations;
  std::vector<std::size_t> frames;
  HRESULT end = S_OK;  // what the call after the last sample answered
};

// The checks are EXPECT because gtest's ASSERT macros return without a value and so do not compile
// in a function that returns one. A failed open therefore still hands back the reader, and the
// caller's own calls go on to fail.
ComPtr<IWMSyncReader> OpenReader(const fs::path& path) {
  ComPtr<IWMSyncReader> reader;
  EXPECT_EQ(WMCreateSyncReader(nullptr, 0, reader.put()), S_OK);
  EXPECT_EQ(reader->Open(path.u16string().c_str()), S_OK) << path;
  return reader;
}

// Every sample up to the end of the range, and the answer that ends it.
Decoded ReadAll(IWMSyncReader* reader, int channels) {
  Decoded out;
  for (;;) {
    ComPtr<INSSBuffer> sample;
    QWORD time = 0, duration = 0;
    // Output and stream start at 9, a value the checks below reject, so a reader that leaves them
    // unwritten is caught.
    DWORD flags = 0, output = 9;
    WORD stream = 9;
    const HRESULT hr = reader->GetNextSample(1, sample.put(), &time, &duration, &flags, &output, &stream);
    // Any answer but S_OK ends the loop, errors included, so callers must check `end` to tell a
    // normal finish from a failure. No buffer may come with such an answer.
    if (hr != S_OK) {
      out.end = hr;
      EXPECT_FALSE(sample);
      return out;
    }
    EXPECT_EQ(output, 0u);
    EXPECT_EQ(stream, 1);
    BYTE* data = nullptr;
    DWORD length = 0;
    EXPECT_EQ(sample->GetBufferAndLength(&data, &length), S_OK);
    // A frame is one 16-bit value per channel, 4 bytes in stereo, and a buffer must not split one.
    // The frame count further down relies on this.
    EXPECT_EQ(length % (2u * static_cast<DWORD>(channels)), 0u);
    const std::size_t first = out.samples.size();
    out.samples.resize(first + length / 2);
    // The length is in bytes and was halved for the resize. An empty buffer skips the copy, since
    // memcpy needs valid pointers even for zero bytes.
    if (length) std::memcpy(out.samples.data() + first, data, length);
    out.times.push_back(time);
    out.durations.push_back(duration);
    out.frames.push_back(length / 2 / static_cast<std::size_t>(channels));
  }
}

// Rounds up to the first frame not earlier than the time. At 44100 Hz, 227 ticks are 1.001 frames
// and give frame 2. The division truncates toward zero, so this is a true round-up only for times
// that are not negative.
std::int64_t FirstFrameAt(std::int64_t ticks, int rate) { return (ticks * rate + kTicks - 1) / kTicks; }

std::vector<std::int16_t> Frames(const std::vector<std::int16_t>& s, std::int64_t from, std::int64_t to, int channels) {
  // The start is clamped first and then serves as the lower bound for the end, so a range beyond
  // the signal becomes empty rather than inverted, and std::clamp gets ordered bounds.
  from = std::clamp<std::int64_t>(from, 0, static_cast<std::int64_t>(s.size()) / channels);
  to = std::clamp<std::int64_t>(to, from, static_cast<std::int64_t>(s.size()) / channels);
  return {s.begin() + from * channels, s.begin() + to * channels};
}

// A positive lag means that `actual` runs late: its frame f + lag is compared with frame f of
// `expected`. Dividing by both energies makes the result independent of volume, with 1 for the
// same shape and -1 for an inverted one.
double CorrelationAt(const std::vector<std::int16_t>& actual, const std::vector<std::int16_t>& expected,
                     int channels, int lag) {
  const auto n = static_cast<std::int64_t>(std::min(actual.size(), expected.size()) / channels);
  double xy = 0, xx = 0, yy = 0;
  // For a negative lag the start moves up to -lag, so that f + lag does not fall below frame 0.
  // The second condition stops before the end of the shorter signal.
  for (std::int64_t f = std::max<std::int64_t>(0, -lag); f < n && f + lag < n; ++f)
    for (int c = 0; c < channels; ++c) {
      const double x = actual[static_cast<std::size_t>((f + lag) * channels + c)];
      const double y = expected[static_cast<std::size_t>(f * channels + c)];
      xy += x * y;
      xx += x * x;
      yy += y * y;
    }
  // Silence or a lag without overlap leaves an energy at zero. It counts as no correlation instead
  // of dividing by zero.
  return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
}

// The best normalised correlation of `actual` against `expected` over lags
// within +-maxLag frames (decoders of lossy formats may delay the signal):
// a coarse search, then the frames around its best lag.
double BestCorrelation(const std::vector<std::int16_t>& actual, const std::vector<std::int16_t>& expected,
                       int channels, int maxLag) {
  int bestLag = 0;
  double best = -1;
  // With a maxLag of 2048 this tries 513 lags instead of 4097. It depends on the signal still
  // correlating well when it is up to a few frames off the true lag.
  for (int lag = -maxLag; lag <= maxLag; lag += 8)
    if (double c = CorrelationAt(actual, expected, channels, lag); c > best) best = c, bestLag = lag;
  // Eight frames either way reach the neighbouring coarse lags, so no lag between them is left
  // out. At the edges this may look up to 8 frames beyond maxLag.
  for (int lag = bestLag - 8; lag <= bestLag + 8; ++lag)
    best = std::max(best, CorrelationAt(actual, expected, channels, lag));
  return best;
}

// A signal that no stretch of repeats: a chirp per channel over a tone, so
// that a decode a few frames early or late shows at once.
std::vector<std::int16_t> ChirpSignal(std::size_t frames, int channels, int rate) {
  std::vector<std::int16_t> out(frames * static_cast<std::size_t>(channels));
  for (std::size_t f = 0; f < frames; ++f) {
    // The phase grows with t squared, so channel c sweeps from 300 + 100c Hz upward by 400 Hz per
    // second: channel 0 goes from 300 to 1500 Hz in three seconds. The two amplitudes add up to at
    // most 12000, well inside 16 bits.
    const double t = static_cast<double>(f) / rate;
    for (int c = 0; c < channels; ++c)
      out[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
          static_cast<std::int16_t>(std::lround(9000 * std::sin(2 * M_PI * (300 + 100 * c) * t + 2 * M_PI * 200 * t * t) +
                                                3000 * std::sin(2 * M_PI * 1234 * (1 + c) * t)));
  }
  return out;
}

// The largest difference between `actual` and the frames of `reference` from
// `from` on, over the length of `actual`; the reference running out counts
// as a difference of 65536.
int LargestDifference(const std::vector<std::int16_t>& actual, const std::vector<std::int16_t>& reference,
                      std::int64_t from, int channels) {
  int largest = 0;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    const auto at = static_cast<std::size_t>(from * channels) + i;
    // Both values are promoted to int before the subtraction, so the widest real difference is
    // 65535 and 65536 can only mean that the reference ran out. Missing frames at the end of
    // `actual` go unnoticed here, so callers compare the length separately.
    largest = std::max(largest, at < reference.size() ? std::abs(actual[i] - reference[at]) : 65536);
  }
  return largest;
}

// One scratch directory serves the whole suite, so tests share a namespace of file names. Some
// names are reused within a test, as limits.wav is for each of its cases. The reader of the
// previous case is released by then.
class SyncReaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch = new ScratchDirectory;
    dir = new fs::path(scratch->Path());
  }
  static void TearDownTestSuite() {
    delete dir;
    delete scratch;
  }
  // Runs after the test body has returned and its local ComPtrs have let go, so a count above zero
  // is a reference that was leaked. A test that kept a reader in a fixture member would fail here.
  void TearDown() override {
    EXPECT_EQ(Com::Ledger::LiveCount("SyncReader"), 0u);
    EXPECT_EQ(Com::Ledger::LiveCount("SampleBuffer"), 0u);
    EXPECT_EQ(Com::Ledger::LiveCount("OutputMediaProps"), 0u);
    EXPECT_EQ(Com::Ledger::Problems(), std::vector<std::string>{});
  }

  static fs::path Write(const std::string& name, AudioCodec codec, int rate, int channels,
                        const std::vector<std::int16_t>& samples) {
    fs::path path = *dir / (name + FileExtension(codec));
    WriteAudioFile(path, codec, rate, channels, samples);
    return path;
  }
  static fs::path WriteBytes(const std::string& name, const std::string& bytes) {
    fs::path path = *dir / name;
    // The stream is a temporary that is flushed and closed at the end of this statement, so the
    // file is complete before its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  static ScratchDirectory* scratch;
  static fs::path* dir;
};

ScratchDirectory* SyncReaderTest::scratch = nullptr;
fs::path* SyncReaderTest::dir = nullptr;

// For each file, the output's reported format is checked first and then the decoded data, which
// must agree with it. The rate and channels expected can differ from the file's: six channels come
// out as two, and 192 kHz as 44.1 kHz.
TEST_F(SyncReaderTest, OutputZeroIsTheFirstAudioStreamAsSixteenBitPcm) {
  struct Case {
    AudioCodec codec;
    int rate, channels, expectChannels, expectRate;
  } cases[] = {
      {AudioCodec::Wma, 44100, 2, 2, 44100}, {AudioCodec::Flac, 22050, 1, 1, 22050}, {AudioCodec::Wav, 48000, 2, 2, 48000},
      {AudioCodec::Flac, 44100, 6, 2, 44100},   // more channels are mixed down to stereo
      {AudioCodec::Flac, 96000, 2, 2, 96000},   // the highest rate a sound buffer takes as it is
      {AudioCodec::Flac, 192000, 2, 2, 44100},  // higher rates are resampled
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(FileExtension(c.codec)) + " " + std::to_string(c.channels));
    const fs::path path = Write("format" + std::to_string(c.channels), c.codec, c.rate, c.channels,
                                SineSignal(static_cast<std::size_t>(c.rate) / 10, c.channels, c.rate));
    ComPtr<IWMSyncReader> reader = OpenReader(path);
    DWORD outputs = 0;
    EXPECT_EQ(reader->GetOutputCount(&outputs), S_OK);
    EXPECT_EQ(outputs, 1u);
    WORD stream = 0;
    EXPECT_EQ(reader->GetStreamNumberForOutput(0, &stream), S_OK);
    EXPECT_EQ(stream, 1);
    DWORD output = 9;
    EXPECT_EQ(reader->GetOutputNumberForStream(1, &output), S_OK);
    EXPECT_EQ(output, 0u);
    // Stream numbers start at 1 and output numbers at 0, so stream 2 and output 1 are the first
    // ones that do not exist.
    EXPECT_EQ(reader->GetOutputNumberForStream(2, &output), E_INVALIDARG);

    ComPtr<IWMOutputMediaProps> props;
    ASSERT_EQ(reader->GetOutputProps(0, props.put()), S_OK);
    EXPECT_EQ(reader->GetOutputProps(1, ComPtr<IWMOutputMediaProps>().put()), E_INVALIDARG);
    DWORD size = 0;
    // With no buffer the call only reports the size it needs, which covers the media type and the
    // wave format that follows it. The second call fills a block of that size.
    ASSERT_EQ(props->GetMediaType(nullptr, &size), S_OK);
    ASSERT_GE(size, sizeof(WM_MEDIA_TYPE) + sizeof(WAVEFORMATEX));
    // The elements give the block an alignment fit for the structure, and the extra one makes up
    // for the division rounding down. With 32-byte elements, a size of 100 gives 3 + 1 elements,
    // or 128 bytes.
    std::vector<std::max_align_t> block(size / sizeof(std::max_align_t) + 1);
    auto* type = reinterpret_cast<WM_MEDIA_TYPE*>(block.data());
    // One byte too few must be refused. It has its own variable so that `size` keeps the right
    // value for the real call.
    DWORD tooSmall = size - 1;
    EXPECT_EQ(props->GetMediaType(type, &tooSmall), ASF_E_BUFFERTOOSMALL);
    ASSERT_EQ(props->GetMediaType(type, &size), S_OK);
    EXPECT_TRUE(type->majortype == WMMEDIATYPE_Audio);
    EXPECT_TRUE(type->subtype == WMMEDIASUBTYPE_PCM);
    EXPECT_TRUE(type->formattype == WMFORMAT_WaveFormatEx);
    EXPECT_EQ(type->cbFormat, sizeof(WAVEFORMATEX));
    ASSERT_NE(type->pbFormat, nullptr);
    WAVEFORMATEX f{};
    std::memcpy(&f, type->pbFormat, sizeof f);
    EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(f.nChannels, c.expectChannels);
    EXPECT_EQ(f.nSamplesPerSec, static_cast<DWORD>(c.expectRate));
    EXPECT_EQ(f.wBitsPerSample, 16);
    EXPECT_EQ(f.nBlockAlign, 2 * c.expectChannels);
    EXPECT_EQ(f.nAvgBytesPerSec, static_cast<DWORD>(c.expectRate * 2 * c.expectChannels));

    ComPtr<IWMMediaProps> base;
    EXPECT_EQ(props.As(base), S_OK);
    GUID kind{};
    EXPECT_EQ(base->GetType(&kind), S_OK);
    EXPECT_TRUE(kind == WMMEDIATYPE_Audio);

    // Every frame decodes, and the mixdown keeps the signal audible.
    Decoded all = ReadAll(reader.Get(), c.expectChannels);
    EXPECT_EQ(all.end, NS_E_NO_MORE_SAMPLES);
    // A lossy decoder may hold back up to a frame of its own.
    const std::size_t tenth = static_cast<std::size_t>(c.expectRate) / 10;
    // At 44100 Hz a tenth is 4410 frames, so Windows Media Audio must give at least 2362 and the
    // others at least 4346. The 192 kHz file goes in as 19200 frames and is held to the same 4410
    // at its output rate.
    EXPECT_GE(all.samples.size() / c.expectChannels, c.codec == AudioCodec::Wma ? tenth - 2048u : tenth - 64);
    EXPECT_GT(*std::max_element(all.samples.begin(), all.samples.end()), 3000);
  }
}

// FLAC and WAV are lossless: every sample comes back exactly, in samples
// whose times and durations add up frame for frame.
TEST_F(SyncReaderTest, LosslessFilesDecodeToTheirExactSamples) {
  struct Case {
    AudioCodec codec;
    int rate, channels;
  } cases[] = {{AudioCodec::Flac, 44100, 2}, {AudioCodec::Wav, 44100, 2}, {AudioCodec::Flac, 22050, 1},
               {AudioCodec::Wav, 8000, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(FileExtension(c.codec)) + " " + std::to_string(c.rate));
    // The 17 extra frames keep the end off a round time: 44100 Hz gives 13230 + 17 = 13247 frames.
    const std::size_t frames = static_cast<std::size_t>(c.rate) * 3 / 10 + 17;
    const std::vector<std::int16_t> signal = RampSignal(frames, c.channels);
    ComPtr<IWMSyncReader> reader = OpenReader(Write("exact", c.codec, c.rate, c.channels, signal));
    const Decoded all = ReadAll(reader.Get(), c.channels);
    EXPECT_EQ(all.end, NS_E_NO_MORE_SAMPLES);
    EXPECT_EQ(all.samples, signal);
    std::int64_t frame = 0;
    // Times are worked out from the running frame count and not by adding up durations, so
    // rounding does not build up. At 44100 Hz, frames 1 and 2 lie at ticks 226 and 453, so a
    // one-frame sample between them lasts 227 ticks, though the one before it lasts 226.
    for (std::size_t i = 0; i < all.times.size(); ++i) {
      EXPECT_EQ(all.times[i], static_cast<QWORD>(frame * kTicks / c.rate));
      frame += static_cast<std::int64_t>(all.frames[i]);
      EXPECT_EQ(all.times[i] + all.durations[i], static_cast<QWORD>(frame * kTicks / c.rate));
    }
    // The end stays the end.
    ComPtr<INSSBuffer> sample;
    QWORD time = 0, duration = 0;
    EXPECT_EQ(reader->GetNextSample(1, sample.put(), &time, &duration, nullptr, nullptr, nullptr),
              NS_E_NO_MORE_SAMPLES);
  }
}

// A range starts on the first frame at or after its start time, exactly,
// and lasts its duration (0: to the end); ranges may go back and forth.
TEST_F(SyncReaderTest, RangesStartAndEndSampleExactly) {
  constexpr int kRate = 44100;
  constexpr std::int64_t kFrames = 44100 * 6 / 10;  // 600 ms
  const std::vector<std::int16_t> signal = RampSignal(kFrames, 2);
  struct Range {
    std::int64_t start, duration;
  } ranges[] = {
      {0, 0},
      {1'000'000, 0},                // 100 ms to the end
      {1'234'567, 1'000'001},        // times between frames
      {4'000'000, 500'000},          // late in the file
      {227, 227},                    // one frame in: start rounds up
      {50'000, 1},                   // a single frame
      {5'000'000, 5'000'000},        // past the end: cut at the end
      {0, 3'000'000},                // back to the start
      {6'000'000, 0},                // exactly at the end: nothing
      {20'000'000, 1'000'000},       // beyond the end: nothing
      {-65536, 0},                   // a negative time, read as unsigned: nothing
  };
  for (AudioCodec codec : {AudioCodec::Flac, AudioCodec::Wav}) {
    ComPtr<IWMSyncReader> reader = OpenReader(Write("ranges", codec, kRate, 2, signal));
    for (const Range& r : ranges) {
      SCOPED_TRACE(std::string(FileExtension(codec)) + " start " + std::to_string(r.start) + " duration " +
                   std::to_string(r.duration));
      // The same reader takes every range in turn, so each call after the first must also revive a
      // reader that has already answered that there are no more samples.
      ASSERT_EQ(reader->SetRange(static_cast<QWORD>(r.start), r.duration), S_OK);
      // A negative start, which the cast above turns into a huge unsigned time, or one from 100
      // seconds on, is put straight at the end of the file. This also keeps negative times away
      // from FirstFrameAt.
      const std::int64_t from = r.start >= 0 && r.start < 100 * kTicks ? FirstFrameAt(r.start, kRate) : kFrames;
      // The end is rounded up like the start and is exclusive. Start 227 for 227 ticks covers
      // frames 2 up to 3, so one frame, while start 50'000 for 1 tick gives 221 at both ends and
      // expects none. An end past the file is cut by Frames.
      const std::int64_t to = r.duration == 0 ? kFrames : FirstFrameAt(r.start + r.duration, kRate);
      const Decoded got = ReadAll(reader.Get(), 2);
      EXPECT_EQ(got.end, NS_E_NO_MORE_SAMPLES);
      EXPECT_EQ(got.samples, Frames(signal, from, to, 2));
      // An empty range yields no buffer to take a time from. The time reported is that of the
      // first frame, not the one asked for: a start of 227 begins on frame 2 and reports 453.
      if (!got.times.empty()) {
        EXPECT_EQ(got.times.front(), static_cast<QWORD>(from * kTicks / kRate));
      }
    }
    EXPECT_EQ(reader->SetRange(0, -1), E_INVALIDARG);
  }
}

// Windows Media Audio is lossy: the decoded signal matches the encoded one
// in shape, and ranges are cut to their exact length.
TEST_F(SyncReaderTest, WindowsMediaAudioDecodesAndRangesKeepTheirLength) {
  constexpr int kRate = 44100;
  const std::vector<std::int16_t> signal = SineSignal(kRate / 2, 2, kRate);
  ComPtr<IWMSyncReader> reader = OpenReader(Write("sine", AudioCodec::Wma, kRate, 2, signal));
  const Decoded all = ReadAll(reader.Get(), 2);
  EXPECT_EQ(all.end, NS_E_NO_MORE_SAMPLES);
  // Half a second is 22050 frames. The count may be off by 4096 because a lossy codec can add or
  // hold back frames at the ends.
  EXPECT_NEAR(static_cast<double>(all.samples.size()) / 2, kRate / 2, 4096);
  EXPECT_GT(BestCorrelation(all.samples, signal, 2, 2048), 0.95);

  ASSERT_EQ(reader->SetRange(1'000'000, 2'000'000), S_OK);  // 100 ms for 200 ms
  const Decoded part = ReadAll(reader.Get(), 2);
  EXPECT_EQ(part.end, NS_E_NO_MORE_SAMPLES);
  // 100 ms to 300 ms are frames 4410 to 13230, so exactly 8820 frames or 17640 values. The
  // correlation below searches over lags and would not notice a wrong length.
  EXPECT_EQ(part.samples.size(), 2u * (FirstFrameAt(3'000'000, kRate) - FirstFrameAt(1'000'000, kRate)));
  EXPECT_GT(BestCorrelation(part.samples, Frames(signal, 4410, 4410 + 8820, 2), 2, 2048), 0.9);
}

// Every format the reader opens: a range starts on exactly the frame that a
// decode of the whole file from its start (FFmpeg alone) has at that time,
// whatever the decoder holds back (Windows Media Audio's first frames), the
// encoder's priming (MP3, Opus), the container's time stamps (ASF's
// milliseconds) or the decoder's state after a seek (MP3's bit reservoir).
TEST_F(SyncReaderTest, RangesLandOnTheFramesOfADecodeFromTheStart) {
  struct Case {
    AudioCodec codec;
    int rate, channels;
  } cases[] = {
      {AudioCodec::Wma, 44100, 2},  {AudioCodec::Wma, 22050, 1},    {AudioCodec::Flac, 44100, 2},
      {AudioCodec::Wav, 22050, 2},  {AudioCodec::Wav8, 11025, 1},   {AudioCodec::Mp3, 44100, 2},
      {AudioCodec::Mp3, 22050, 1},  {AudioCodec::Mp3, 8000, 1},     {AudioCodec::Vorbis, 44100, 2},
      {AudioCodec::Vorbis, 22050, 1}, {AudioCodec::Opus, 48000, 2}, {AudioCodec::Opus, 48000, 1},
  };
  // Start and duration in ticks, in this order: forward, back, and back to the start.
  const std::int64_t ranges[][2] = {{10'000'000, 5'000'000}, {5'000'000, 2'500'000}, {20'000'000, 0},
                                    {13'370'000, 3'000'000}, {0, 4'000'000},         {10'000'000, 5'000'000},
                                    {2'000'000, 10}};
  for (const Case& c : cases) {
    const fs::path path = Write("seek", c.codec, c.rate, c.channels, ChirpSignal(static_cast<std::size_t>(c.rate) * 3, c.channels, c.rate));
    const DecodedAudio reference = DecodeAudioFile(path);
    // Frame numbers are compared one to one with the reference, which makes sense only if both run
    // at the same rate.
    ASSERT_EQ(reference.rate, c.rate);
    ComPtr<IWMSyncReader> reader = OpenReader(path);
    for (const auto& r : ranges) {
      SCOPED_TRACE(std::string(FileExtension(c.codec)) + " " + std::to_string(c.rate) + " Hz x" +
                   std::to_string(c.channels) + ", from " + std::to_string(r[0]) + " for " + std::to_string(r[1]));
      ASSERT_EQ(reader->SetRange(static_cast<QWORD>(r[0]), r[1]), S_OK);
      const Decoded got = ReadAll(reader.Get(), c.channels);
      EXPECT_EQ(got.end, NS_E_NO_MORE_SAMPLES);
      // At 44100 Hz a start of 13'370'000 ticks is frame 58961.7 and becomes 58962. The range of
      // 10 ticks at 200 ms starts exactly on a frame at all the rates used, so it holds that
      // single frame.
      const std::int64_t from = FirstFrameAt(r[0], c.rate);
      // An open end is taken from the reference's own length, not from the three seconds written,
      // because a lossy format need not decode to the number of frames that went in.
      const std::int64_t to = r[1] == 0 ? static_cast<std::int64_t>(reference.Frames()) : FirstFrameAt(r[0] + r[1], c.rate);
      EXPECT_EQ(static_cast<std::int64_t>(got.samples.size()) / c.channels, to - from);
      // Opus's decoder state after its pre-roll is the one from the start to
      // within rounding; every other decoder's is the same.
      EXPECT_LE(LargestDifference(got.samples, reference.samples, from, c.channels), c.codec == AudioCodec::Opus ? 2 : 0);
    }
  }
}

// The format is fetched once and then edited in place: overwriting the bytes at pbFormat changes
// the type that the next SetMediaType passes on. Refused formats come first, so the accepted one
// also shows that the reader still works after a refusal.
TEST_F(SyncReaderTest, SetOutputPropsChangesRateAndChannelsOrRefusesTheFormat) {
  const std::vector<std::int16_t> signal = SineSignal(44100 / 5, 2, 44100);
  ComPtr<IWMSyncReader> reader = OpenReader(Write("convert", AudioCodec::Wav, 44100, 2, signal));
  ComPtr<IWMOutputMediaProps> props;
  ASSERT_EQ(reader->GetOutputProps(0, props.put()), S_OK);
  DWORD size = 0;
  ASSERT_EQ(props->GetMediaType(nullptr, &size), S_OK);
  std::vector<std::max_align_t> block(size / sizeof(std::max_align_t) + 1);
  auto* type = reinterpret_cast<WM_MEDIA_TYPE*>(block.data());
  ASSERT_EQ(props->GetMediaType(type, &size), S_OK);
  WAVEFORMATEX f{};
  std::memcpy(&f, type->pbFormat, sizeof f);

  struct Refused {
    const char* what;
    WORD channels, bits;
    DWORD rate;
    int avgDelta;
  } refused[] = {{"8-bit", 1, 8, 22050, 0}, {"3 channels", 3, 16, 22050, 0}, {"rate 0", 1, 16, 0, 0},
                 {"inconsistent average", 1, 16, 22050, 2}};
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.what);
    WAVEFORMATEX bad = f;
    bad.nChannels = r.channels;
    bad.wBitsPerSample = r.bits;
    bad.nSamplesPerSec = r.rate;
    // Block size and average are derived from the row, so that the refusal comes from the property
    // it names and not from a mismatch. Only the last row breaks the sum: 22050 * 2 + 2 gives
    // 44102 bytes per second instead of 44100.
    bad.nBlockAlign = static_cast<WORD>(r.channels * r.bits / 8);
    bad.nAvgBytesPerSec = r.rate * bad.nBlockAlign + static_cast<DWORD>(r.avgDelta);
    std::memcpy(type->pbFormat, &bad, sizeof bad);
    // The properties object takes any of these formats. It is the reader that judges them, when
    // they are set on the output.
    ASSERT_EQ(props->SetMediaType(type), S_OK);
    EXPECT_EQ(reader->SetOutputProps(0, props.Get()), NS_E_INVALID_OUTPUT_FORMAT);
  }

  WAVEFORMATEX mono = f;
  mono.nChannels = 1;
  mono.nSamplesPerSec = 22050;
  // One channel of 16 bits is 2 bytes a frame, and 22050 of those make 44100 bytes per second.
  mono.nBlockAlign = 2;
  mono.nAvgBytesPerSec = 44100;
  std::memcpy(type->pbFormat, &mono, sizeof mono);
  ASSERT_EQ(props->SetMediaType(type), S_OK);
  ASSERT_EQ(reader->SetOutputProps(0, props.Get()), S_OK);
  EXPECT_EQ(reader->SetOutputProps(1, props.Get()), E_INVALIDARG);

  // Fetched into a new object, so that the answer comes from the reader and not from the
  // properties just edited.
  ComPtr<IWMOutputMediaProps> now;
  ASSERT_EQ(reader->GetOutputProps(0, now.put()), S_OK);
  ASSERT_EQ(now->GetMediaType(type, &size), S_OK);
  std::memcpy(&f, type->pbFormat, sizeof f);
  EXPECT_EQ(f.nChannels, 1);
  EXPECT_EQ(f.nSamplesPerSec, 22050u);
  const Decoded all = ReadAll(reader.Get(), 1);
  // A fifth of a second is 8820 frames at 44100 Hz and 4410 at 22050 Hz. The resampler may be up
  // to 64 frames off.
  EXPECT_NEAR(static_cast<double>(all.samples.size()), 44100 / 10, 64);
  EXPECT_GT(*std::max_element(all.samples.begin(), all.samples.end()), 3000);
}

// Files that are missing, not audio, or broken answer a status; none crashes.
TEST_F(SyncReaderTest, BadFilesAnswerAPublishedStatus) {
  const std::vector<std::int16_t> signal = SineSignal(8820, 2, 44100);
  std::string flac, wma;
  {
    std::ifstream in(Write("whole", AudioCodec::Flac, 44100, 2, signal), std::ios::binary);
    flac.assign(std::istreambuf_iterator<char>(in), {});
    std::ifstream in2(Write("whole", AudioCodec::Wma, 44100, 2, signal), std::ios::binary);
    wma.assign(std::istreambuf_iterator<char>(in2), {});
  }
  std::string flippedWma = wma;
  // Every seventh byte from a third of the way on is changed. The first third stays intact, so the
  // file still begins as a genuine one and the damage falls further in.
  for (std::size_t i = flippedWma.size() / 3; i < flippedWma.size(); i += 7) flippedWma[i] ^= 0x5A;

  struct Case {
    const char* what;
    fs::path path;
    // Any one of the listed answers passes. Rows that list S_OK next to an error leave it open
    // whether the damage shows at opening or while reading.
    std::vector<HRESULT> openAnswers;  // S_OK: opens, then reads to an end without crashing
  } cases[] = {
      {"missing", *dir / "absent.wma", {NS_E_FILE_NOT_FOUND}},
      {"a directory", *dir, {NS_E_FILE_NOT_FOUND}},
      {"empty", WriteBytes("empty.wma", ""), {NS_E_UNRECOGNIZED_STREAM_TYPE, NS_E_INVALID_DATA}},
      {"text", WriteBytes("text.wma", std::string(4000, 'x')), {NS_E_UNRECOGNIZED_STREAM_TYPE}},
      {"FLAC header only", WriteBytes("head.flac", flac.substr(0, 60)),
       {S_OK, NS_E_INVALID_DATA, NS_E_UNRECOGNIZED_STREAM_TYPE}},
      {"half a FLAC", WriteBytes("half.flac", flac.substr(0, flac.size() / 2)), {S_OK, NS_E_INVALID_DATA}},
      {"half a WMA", WriteBytes("half.wma", wma.substr(0, wma.size() / 2)), {S_OK}},
      {"damaged WMA", WriteBytes("damaged.wma", flippedWma), {S_OK, NS_E_INVALID_DATA}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ComPtr<IWMSyncReader> reader;
    ASSERT_EQ(WMCreateSyncReader(nullptr, 0, reader.put()), S_OK);
    const HRESULT opened = reader->Open(c.path.u16string().c_str());
    EXPECT_NE(std::find(c.openAnswers.begin(), c.openAnswers.end(), opened), c.openAnswers.end()) << std::hex
                                                                                                   << opened;
    if (opened != S_OK) {
      // A failed open leaves the reader without a file, so later calls are refused as if it had
      // not been opened.
      EXPECT_EQ(reader->SetRange(0, 0), NS_E_INVALID_REQUEST);
      continue;
    }
    const Decoded all = ReadAll(reader.Get(), 2);
    EXPECT_TRUE(all.end == NS_E_NO_MORE_SAMPLES || all.end == NS_E_INVALID_DATA) << std::hex << all.end;
    // Damage may shorten the decoded signal but must not inflate it: at most 17640 + 8192 = 25832
    // values, which is 4096 stereo frames more than were encoded.
    EXPECT_LE(all.samples.size(), signal.size() + 8192);
  }

  ComPtr<IWMSyncReader> reader;
  ASSERT_EQ(WMCreateSyncReader(nullptr, 0, reader.put()), S_OK);
  // 0xD800 is the first half of a surrogate pair and is followed by a full stop, so the name is
  // not valid UTF-16 and can name no file. The reader must report that as a missing file.
  const char16_t unpaired[] = {u'a', 0xD800, u'.', u'w', u'm', u'a', 0};
  EXPECT_EQ(reader->Open(unpaired), NS_E_FILE_NOT_FOUND);
  EXPECT_EQ(reader->Open(nullptr), E_POINTER);
  EXPECT_EQ(WMCreateSyncReader(nullptr, 0, nullptr), E_POINTER);
}

// Paths that name no regular file are refused at once, without waiting for
// a writer that never comes (a FIFO) or reading without end (a device).
TEST_F(SyncReaderTest, PathsThatAreNoRegularFileAreRefusedWithoutBlocking) {
  const fs::path fifo = *dir / "fifo.wav";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path socketPath = *dir / "socket.wav";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The structure was zeroed and the copy stops one byte short of the field, so the path stays
  // terminated even if it is too long.
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  for (const fs::path& path : {fifo, socketPath, fs::path("/dev/zero"), fs::path("/dev/null"), *dir}) {
    SCOPED_TRACE(path.string());
    // The open runs on its own thread so that this one can notice when it hangs. The path is
    // captured by value to give the thread its own copy.
    auto opened = std::async(std::launch::async, [path] {
      ComPtr<IWMSyncReader> reader;
      EXPECT_EQ(WMCreateSyncReader(nullptr, 0, reader.put()), S_OK);
      return reader->Open(path.u16string().c_str());
    });
    if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      ADD_FAILURE() << "the open blocks";
      // Lets a blocked open of the FIFO go on, so that the test can end.
      const int writer = ::open(fifo.c_str(), O_WRONLY);
      if (writer >= 0) ::close(writer);
    }
    // Collects the answer and waits for the thread. A blocked open has to be released before this,
    // or the test would hang here.
    EXPECT_EQ(opened.get(), NS_E_FILE_NOT_FOUND);
  }
  ::close(listener);
}

// A header claims the stream's rate and channels; beyond 384 kHz or eight
// channels (or at zero) the reader refuses the file when it opens, before
// a resampler would be set up for it. Within, everything decodes.
TEST_F(SyncReaderTest, StreamsBeyondTheRateAndChannelLimitsAreRefusedAtOpening) {
  auto wave = [](std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                 std::size_t dataBytes) {
    // Bytes per frame: nine channels of 16 bits give 18. With no channel it is 0, and so is the
    // byte rate below.
    const auto blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    const std::string format = Riff::Le16(tag) + Riff::Le16(channels) + Riff::Le32(rate) +
                               Riff::Le32(static_cast<std::uint32_t>(std::uint64_t{rate} * blockAlign)) +
                               Riff::Le16(blockAlign) + Riff::Le16(bits);
    std::string data(dataBytes, '\0');
    // The step of 37 spreads the bytes over all 256 values, so the data is not silence.
    for (std::size_t i = 0; i < dataBytes; ++i) data[i] = static_cast<char>(i * 37);
    return Riff::Wave(Riff::Chunk("fmt ", format) + Riff::Chunk("data", data));
  };
  constexpr std::uint16_t kPcm = 1, kMuLaw = 7;
  struct Case {
    const char* what;
    std::string bytes;
    HRESULT opens;
    // Zero in the refused rows, which are not read. Otherwise it is the count after mixing, so
    // eight channels are read as two.
    int channelsOut;
  } cases[] = {
      {"300-byte mu-law at 1,073,758,208 Hz", wave(kMuLaw, 1, 1'073'758'208u, 8, 256), NS_E_INVALID_DATA, 0},
      {"384,001 Hz", wave(kPcm, 1, 384'001, 16, 4000), NS_E_INVALID_DATA, 0},
      {"nine channels", wave(kPcm, 9, 44100, 16, 9 * 2 * 200), NS_E_INVALID_DATA, 0},
      {"no channel", wave(kPcm, 0, 44100, 16, 400), NS_E_INVALID_DATA, 0},
      {"384 kHz", wave(kPcm, 1, 384'000, 16, 4000), S_OK, 1},
      {"eight channels", wave(kPcm, 8, 44100, 16, 8 * 2 * 200), S_OK, 2},
      {"1 Hz", wave(kPcm, 1, 1, 16, 80), S_OK, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ComPtr<IWMSyncReader> reader;
    ASSERT_EQ(WMCreateSyncReader(nullptr, 0, reader.put()), S_OK);
    const fs::path path = WriteBytes("limits.wav", c.bytes);
    const HRESULT opened = reader->Open(path.u16string().c_str());
    // A row meant to be refused may also be turned down as an unrecognised stream, but a row meant
    // to open must answer exactly S_OK.
    EXPECT_TRUE(opened == c.opens || (c.opens != S_OK && opened == NS_E_UNRECOGNIZED_STREAM_TYPE)) << std::hex << opened;
    if (opened != S_OK) continue;
    const Decoded all = ReadAll(reader.Get(), c.channelsOut);
    EXPECT_EQ(all.end, NS_E_NO_MORE_SAMPLES);
    EXPECT_FALSE(all.samples.empty());
  }
}

// Every sample the reader hands out is of bounded size, however far the
// stream is resampled: forty samples at 1 Hz are forty seconds at 44.1 kHz,
// in pieces of at most 8192 frames.
TEST_F(SyncReaderTest, SamplesComeInBoundedPieces) {
  std::string data;
  // From i = 22 on the value passes 32767 and reads back as negative: 33000 becomes -32536. The
  // reader sees a signal with a jump in it, not a plain ramp.
  for (int i = 0; i < 40; ++i) data += Riff::Le16(static_cast<std::uint16_t>(i * 1500));
  const fs::path path = WriteBytes("slow.wav", Riff::Wave(Riff::Chunk("fmt ", Riff::PcmFormat(1, 1, 16)) +
                                                          Riff::Chunk("data", data)));
  ComPtr<IWMSyncReader> reader = OpenReader(path);
  const Decoded all = ReadAll(reader.Get(), 1);
  EXPECT_EQ(all.end, NS_E_NO_MORE_SAMPLES);
  // About 1,764,000 frames, give or take one second, which is the length of a single input sample.
  // At 8192 frames a piece that takes around 216 buffers.
  EXPECT_NEAR(static_cast<double>(all.samples.size()), 40 * 44100, 44100);
  for (std::size_t frames : all.frames) EXPECT_LE(frames, 8192u);
}

// Walks one reader through its states: before opening, open, and closed. The order matters, since
// the same calls give other answers in another state.
TEST_F(SyncReaderTest, CallsNeedAnOpenFileAndOneAtATime) {
  const fs::path path = Write("calls", AudioCodec::Wav, 44100, 2, RampSignal(1000, 2));
  ComPtr<IWMSyncReader> reader;
  ASSERT_EQ(WMCreateSyncReader(nullptr, 0, reader.put()), S_OK);
  ComPtr<INSSBuffer> sample;
  QWORD time = 0, duration = 0;
  DWORD count = 0;
  EXPECT_EQ(reader->GetNextSample(1, sample.put(), &time, &duration, nullptr, nullptr, nullptr),
            NS_E_INVALID_REQUEST);
  EXPECT_EQ(reader->GetOutputCount(&count), NS_E_INVALID_REQUEST);
  EXPECT_EQ(reader->Close(), NS_E_INVALID_REQUEST);
  ASSERT_EQ(reader->Open(path.u16string().c_str()), S_OK);
  // An open reader does not switch files. It has to be closed before another open.
  EXPECT_EQ(reader->Open(path.u16string().c_str()), NS_E_INVALID_REQUEST);
  EXPECT_EQ(reader->GetNextSample(2, sample.put(), &time, &duration, nullptr, nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(reader->GetNextSample(1, nullptr, &time, &duration, nullptr, nullptr, nullptr), E_POINTER);
  // Stream number 0 is accepted here although streams count from 1, whereas the nonexistent stream
  // 2 was refused above.
  ASSERT_EQ(reader->GetNextSample(0, sample.put(), &time, &duration, nullptr, nullptr, nullptr), S_OK);
  // A sample outlives its reader.
  ASSERT_EQ(reader->Close(), S_OK);
  reader.Reset();
  BYTE* data = nullptr;
  DWORD length = 0;
  ASSERT_EQ(sample->GetBufferAndLength(&data, &length), S_OK);
  EXPECT_GT(length, 0u);
  // A sample may be shortened but not extended past the data it holds.
  EXPECT_EQ(sample->SetLength(length + 1), E_INVALIDARG);
  EXPECT_EQ(sample->SetLength(2), S_OK);
  EXPECT_EQ(sample->GetLength(&length), S_OK);
  EXPECT_EQ(length, 2u);
}

// The answer depends on the name alone, as none of these files is created. The last extension
// decides, in either case of letters: a name without a dot, a dot in a directory name or a further
// extension after .wma all fail.
TEST(MediaExtensionTest, CheckURLExtensionAnswersSOkForReadableExtensions) {
  struct Case {
    const char16_t* name;
    HRESULT expected;
  } cases[] = {
      {u"music.wma", S_OK},          {u"C:\\Music\\THEME.WMA", S_OK},  {u"a.asf", S_OK},
      {u"a.mp3", S_OK},              {u"a.ogg", S_OK},                 {u"a.opus", S_OK},
      {u"a.flac", S_OK},             {u"/music/a.wav", S_OK},          {u"a.mid", NS_E_INVALID_NAME},
      {u"wma", NS_E_INVALID_NAME},   {u"dir.wma/file", NS_E_INVALID_NAME}, {u"a.wma.txt", NS_E_INVALID_NAME},
      {u"", NS_E_INVALID_NAME},      {u"a.", NS_E_INVALID_NAME},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WMCheckURLExtension(c.name), c.expected) << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
  }
  // A null name is an invalid argument here, unlike Open, which answers E_POINTER.
  EXPECT_EQ(WMCheckURLExtension(nullptr), E_INVALIDARG);
}

}  // namespace
