#pragma once
// The first audio stream of a local file, decoded by FFmpeg and delivered as
// interleaved 16-bit PCM at a chosen rate and channel count (1 or 2; more
// source channels are mixed down). Positions count output frames from the
// first frame a decode from the start gives, so that a seek lands on the
// same frame as such a decode: decoding resumes at a seek point well before
// the target, so that the decoder has settled by then, and the frames before
// the target are dropped.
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
  // no such file or it is not a regular file (never waiting on a FIFO or a
  // device), NS_E_UNRECOGNIZED_STREAM_TYPE when it holds no audio stream
  // FFmpeg can demux, NS_E_AUDIO_CODEC_NOT_INSTALLED when no decoder fits,
  // NS_E_INVALID_DATA when the stream's parameters make no sense: a rate
  // outside 1 Hz to 384 kHz, or no channel, or more than eight.
  explicit AudioDecoder(const std::string& path);
  AudioDecoder(const AudioDecoder&) = delete;
  AudioDecoder& operator=(const AudioDecoder&) = delete;
  ~AudioDecoder();

  // What is delivered: at first the stream's own rate (resampled to 44.1 kHz
  // when outside 1 to 96 kHz) and its channels, at most two.
  PcmOutput Output() const noexcept { return output_; }
  // Changes the delivered format; positions count frames of the new rate.
  void SetOutput(PcmOutput output);

  // The next block starts at `frame` (or wherever the stream has data after
  // it). Frames past the end simply leave nothing to read.
  void SeekTo(std::int64_t frame);
  // The next decoded block, false at the end of the stream. Each call does a
  // bounded amount of work: a block holds at most 8192 frames, and one that
  // is empty says that the work ran out before any output (data that gives
  // no sound, or frames before a seek's target).
  bool Next(PcmBlock& block);

 private:
  void OpenInput(const std::string& path);
  void OpenDecoder();
  void ProbeFrames();
  void ConfigureResampler(const AVFrame& frame);
  void Rewind(std::int64_t targetFrame, std::int64_t margin);
  std::int64_t FrameAt(std::int64_t timestamp) const;
  bool Place(const AVFrame& frame);
  enum class Decoded { Frame, Pending, Drained };
  // The decoder's next frame, reading packets as it needs them: Pending when
  // `packets` more were read without one.
  Decoded DecodeFrame(int packets);
  void Convert(const AVFrame* frame, bool flush, PcmBlock& block);
  void Close() noexcept;

  int fd_ = -1;
  AVIOContext* io_ = nullptr;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  SwrContext* resampler_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  int stream_ = -1;
  // Timestamps, in the stream's time base.
  std::int64_t start_ = 0;    // the stream's start: where a seek to the start goes
  std::int64_t origin_ = 0;   // the first output frame's
  std::int64_t second_ = 1;   // one second
  std::int64_t preroll_ = 1;  // how far before a target decoding resumes
  std::int64_t span_ = 1;     // the codec's frame grid, in samples of the stream
  bool coarse_ = false;       // the time base is coarser than a sample
  bool sawPacket_ = false;    // the stream's first packet has been read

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
  bool resamplerHolds_ = false;  // the resampler has more output to give
  bool inputEnded_ = false;      // the demuxer has no more packets
  bool decoderDrained_ = false;  // the decoder has given its last frame
  bool finished_ = false;
};

}  // namespace Orvane::System::Media
