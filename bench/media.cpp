// Streamed-music decoding: the media sync reader beside FFmpeg alone, in the
// same run, interleaved (ours, FFmpeg, ours, FFmpeg...), seven repetitions.
//
// Two figures per format, on a generated 20-second stereo 44.1 kHz file:
// - whole: the file decoded from its start to its end as 16-bit PCM. Ours:
//   open, then every sample of the range. FFmpeg: open, decode, convert
//   with libswresample, as a player using FFmpeg directly would.
// - loop: twenty passes over a one-second section from 10 s. Ours: SetRange
//   then every sample (landing on the exact frame: the decoder resumes well
//   before the section and drops up to it). FFmpeg: av_seek_frame backwards
//   to the section, flush, decode one second (landing wherever the seek
//   point is).
// Printed: `name value unit` lines, each repetition's ratio (our time over
// FFmpeg's), then the median and range of our time in real-time multiples.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "orvane/audio/platform/WMSyncReader.h"
#include "base/ComPtr.h"
#include "tests/support/AudioFileWriter.h"
#include "tests/support/ScratchDirectory.h"

using namespace Orvane;

namespace {

using Orvane::Testing::AudioCodec;

constexpr int kRate = 44100;
constexpr int kSeconds = 20;
constexpr int kRepetitions = 7;
constexpr int kPasses = 20;
constexpr std::int64_t kTicks = 10'000'000;

std::size_t ReadRange(IWMSyncReader* reader) {
  std::size_t bytes = 0;
  for (;;) {
    ComPtr<INSSBuffer> sample;
    QWORD time = 0, duration = 0;
    if (reader->GetNextSample(1, sample.put(), &time, &duration, nullptr, nullptr, nullptr) != S_OK) return bytes;
    BYTE* data = nullptr;
    DWORD length = 0;
    sample->GetBufferAndLength(&data, &length);
    bytes += length;
  }
}

std::size_t OursWhole(const std::filesystem::path& path) {
  ComPtr<IWMSyncReader> reader;
  WMCreateSyncReader(nullptr, 0, reader.put());
  reader->Open(path.u16string().c_str());
  return ReadRange(reader.Get());
}

std::size_t OursLoop(const std::filesystem::path& path) {
  ComPtr<IWMSyncReader> reader;
  WMCreateSyncReader(nullptr, 0, reader.put());
  reader->Open(path.u16string().c_str());
  std::size_t bytes = 0;
  for (int pass = 0; pass < kPasses; ++pass) {
    reader->SetRange(10 * kTicks, kTicks);
    bytes += ReadRange(reader.Get());
  }
  return bytes;
}

// FFmpeg alone: decodes `seconds` of audio (0: all) after an optional seek.
struct Peer {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwrContext* convert = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  std::vector<std::uint8_t> out = std::vector<std::uint8_t>(1 << 20);

  explicit Peer(const std::filesystem::path& path) {
    avformat_open_input(&format, path.c_str(), nullptr, nullptr);
    avformat_find_stream_info(format, nullptr);
    const AVCodec* decoder = avcodec_find_decoder(format->streams[0]->codecpar->codec_id);
    codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, format->streams[0]->codecpar);
    codec->pkt_timebase = format->streams[0]->time_base;
    avcodec_open2(codec, decoder, nullptr);
  }
  ~Peer() {
    swr_free(&convert);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }

  std::size_t Decode(double seconds) {
    std::size_t frames = 0;
    const auto wanted = static_cast<std::size_t>(seconds * kRate);
    while (seconds == 0 || frames < wanted) {
      if (av_read_frame(format, packet) < 0) break;
      avcodec_send_packet(codec, packet);
      av_packet_unref(packet);
      while (avcodec_receive_frame(codec, frame) == 0) {
        if (!convert) {
          swr_alloc_set_opts2(&convert, &frame->ch_layout, AV_SAMPLE_FMT_S16, frame->sample_rate, &frame->ch_layout,
                              static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
          swr_init(convert);
        }
        std::uint8_t* to = out.data();
        frames += static_cast<std::size_t>(std::max(
            0, swr_convert(convert, &to, static_cast<int>(out.size() / 4),
                           const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples)));
        av_frame_unref(frame);
      }
    }
    return frames * 4;
  }
};

std::size_t PeerWhole(const std::filesystem::path& path) { return Peer(path).Decode(0); }

std::size_t PeerLoop(const std::filesystem::path& path) {
  Peer peer(path);
  std::size_t bytes = 0;
  const AVRational timeBase = peer.format->streams[0]->time_base;
  for (int pass = 0; pass < kPasses; ++pass) {
    av_seek_frame(peer.format, 0, av_rescale_q(10, AVRational{1, 1}, timeBase), AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(peer.codec);
    bytes += peer.Decode(1);
  }
  return bytes;
}

double Seconds(const std::function<std::size_t()>& run) {
  const auto start = std::chrono::steady_clock::now();
  volatile std::size_t sink = run();
  (void)sink;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Compare(const std::string& name, double audioSeconds, const std::function<std::size_t()>& ours,
             const std::function<std::size_t()>& peer) {
  std::vector<double> oursTimes;
  for (int rep = 0; rep < kRepetitions; ++rep) {
    const double a = Seconds(ours);
    const double b = Seconds(peer);
    oursTimes.push_back(a);
    std::printf("%s.rep%d.ratio_vs_ffmpeg %.3f x\n", name.c_str(), rep, a / b);
  }
  std::sort(oursTimes.begin(), oursTimes.end());
  std::printf("%s.orvane_median %.0f x_realtime\n", name.c_str(), audioSeconds / oursTimes[kRepetitions / 2]);
  std::printf("%s.orvane_range %.0f-%.0f x_realtime\n", name.c_str(), audioSeconds / oursTimes.back(),
              audioSeconds / oursTimes.front());
}

}  // namespace

int main() {
  av_log_set_level(AV_LOG_ERROR);
  Orvane::Testing::ScratchDirectory dir;
  const std::vector<std::int16_t> signal = Orvane::Testing::SineSignal(std::size_t{kRate} * kSeconds, 2, kRate);
  const struct {
    const char* name;
    AudioCodec codec;
  } formats[] = {{"wma", AudioCodec::Wma}, {"mp3", AudioCodec::Mp3}, {"vorbis", AudioCodec::Vorbis},
                 {"flac", AudioCodec::Flac}};
  for (const auto& f : formats) {
    const std::filesystem::path path = dir.Path() / (std::string("music") + Orvane::Testing::FileExtension(f.codec));
    Orvane::Testing::WriteAudioFile(path, f.codec, kRate, 2, signal);
    Compare(std::string("media.") + f.name + ".whole", kSeconds, [&] { return OursWhole(path); },
            [&] { return PeerWhole(path); });
    Compare(std::string("media.") + f.name + ".loop", kPasses, [&] { return OursLoop(path); },
            [&] { return PeerLoop(path); });
  }
  return 0;
}
