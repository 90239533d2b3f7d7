#pragma once
// The first audio stream of a local file, decoded by FFmpeg and delivered as
// interleaved 16-bit PCM at a chosen rate and channel count (1 or 2; more
// source channels are mixed down). Positions count output frames from the
// stream's start, so that a seek lands on an exact frame: decoding resumes
// at the nearest earlier seek point and the frames before the target are
// dropped.
//
// Failures raise Com::StatusError with the reader's published codes.
#include <cstdint>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct SwrContext;

namespace Orvane::System::Media {

struct PcmOutput {
  int rate = 0;
  int channels = 0;
  int BytesPerFrame() const noexcept { return channels * 2; }
};

// A run of decoded frames starting at `firstFrame`.
struct PcmBlock {
  std::int64_t firstFrame = 0;
  std::vector<std::uint8_t> bytes;
};

class AudioDecoder {
 public:
  // Opens `path` (UTF-8), a regular file. NS_E_FILE_NOT_FOUND when there is
  // no such file, NS_E_UNRECOGNIZED_STREAM_TYPE when it holds no audio
  // stream FFmpeg can demux, NS_E_AUDIO_CODEC_NOT_INSTALLED when no decoder
  // fits, NS_E_INVALID_DATA when the stream's parameters make no sense.
  explicit AudioDecoder(const std::string& path);
  AudioDecoder(const AudioDecoder&) = delete;
  AudioDecoder& operator=(const AudioDecoder&) = delete;
  ~AudioDecoder();

  // What is delivered: at first the stream's own rate (resampled to 44.1 kHz
  // when outside 1 to 192 kHz) and its channels, at most two.
  PcmOutput Output() const noexcept { return output_; }
  // Changes the delivered format; positions count frames of the new rate.
  void SetOutput(PcmOutput output);

  // The next block starts at `frame` (or wherever the stream has data after
  // it). Frames past the end simply leave nothing to read.
  void SeekTo(std::int64_t frame);
  // The next decoded block; false at the end of the stream.
  bool Next(PcmBlock& block);

 private:
  void OpenInput(const std::string& path);
  void OpenDecoder();
  void ConfigureResampler(const AVFrame& frame);
  void Rewind(std::int64_t targetFrame, std::int64_t margin);
  bool Place(const AVFrame& frame);
  bool DecodeFrame();
  bool Convert(const AVFrame* frame, PcmBlock& block);
  void Close() noexcept;

  int fd_ = -1;
  AVIOContext* io_ = nullptr;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  SwrContext* resampler_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  int stream_ = -1;
  std::int64_t origin_ = 0;  // the stream's first timestamp
  std::int64_t second_ = 1;  // one second in the stream's time base

  PcmOutput output_;
  // What the resampler was set up for.
  int inRate_ = 0;
  int inFormat_ = -1;
  int inChannels_ = 0;
  std::uint64_t inLayoutMask_ = 0;

  std::int64_t target_ = 0;      // frames before it are dropped
  std::int64_t margin_ = 0;      // how far before the target the seek aimed
  std::int64_t next_ = 0;        // the frame the next converted sample has
  bool positioned_ = false;      // next_ is known (a frame has been seen)
  bool inputEnded_ = false;      // the demuxer has no more packets
  bool decoderDrained_ = false;  // the decoder has given its last frame
  bool finished_ = false;
};

}  // namespace Orvane::System::Media
