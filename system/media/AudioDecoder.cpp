#include "system/media/AudioDecoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <mutex>
#include <numeric>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
}

#include "orvane/audio/platform/WMSyncReader.h"
#include "system/com/ObjectBase.h"

namespace Orvane::System::Media {

namespace {

// The containers the reader opens; nothing else is probed, so that no
// demuxer that opens further files or network addresses is reachable.
constexpr const char* kContainers = "asf,mp3,ogg,flac,wav";
constexpr int kIoBufferBytes = 32768;
// Streams the reader takes at all: anything beyond claims more than any
// real recording and would cost the resampler without bound.
constexpr int kMinStreamRate = 1;
constexpr int kMaxStreamRate = 384000;
constexpr int kMaxStreamChannels = 8;
// Rates delivered as they are, all of which a sound buffer takes; others
// are resampled to kFallbackRate.
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 96000;
constexpr int kFallbackRate = 44100;
// One call of Next does at most this much: so many output frames, so many
// packets read or frames decoded. Whatever the file, no call runs long.
constexpr int kBlockFrames = 8192;
constexpr int kWorkPerCall = 16;
constexpr int kPacketsPerStep = 4;
// Decoding after a seek starts this many codec frames before the target (at
// least), so that the decoder's state (an MP3 bit reservoir, overlapping
// transforms) is the one a decode from the start would have there.
constexpr int kReservoirFrames = 10;
constexpr int kOverlapFrames = 3;
// Frames decoded at opening to learn where the output starts and how long
// the codec's frames are.
constexpr int kProbeFrames = 8;
constexpr int kProbePending = 256;
// Positions are kept well inside 64 bits whatever timestamps a file holds.
constexpr std::int64_t kPositionLimit = std::int64_t{1} << 60;

void QuietLogging() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

int ReadFile(void* opaque, std::uint8_t* buffer, int size) {
  const int fd = *static_cast<int*>(opaque);
  const ssize_t n = ::read(fd, buffer, static_cast<std::size_t>(size));
  if (n == 0) return AVERROR_EOF;
  if (n < 0) return AVERROR(errno);
  return static_cast<int>(n);
}

std::int64_t SeekFile(void* opaque, std::int64_t offset, int whence) {
  const int fd = *static_cast<int*>(opaque);
  if (whence == AVSEEK_SIZE) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : AVERROR(errno);
  }
  const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : static_cast<std::int64_t>(at);
}

// Containers that name other files (playlists, references) get nothing.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

std::int64_t Clamp(std::int64_t v) { return std::clamp(v, -kPositionLimit, kPositionLimit); }

bool TakenStream(int rate, int channels) {
  return rate >= kMinStreamRate && rate <= kMaxStreamRate && channels >= 1 && channels <= kMaxStreamChannels;
}

AVChannelLayout InputLayout(const AVChannelLayout& layout) {
  AVChannelLayout out{};
  if (layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&layout) == 0)
    av_channel_layout_default(&out, layout.nb_channels);
  else
    av_channel_layout_copy(&out, &layout);
  return out;
}

}  // namespace

AudioDecoder::AudioDecoder(const std::string& path) {
  QuietLogging();
  try {
    OpenInput(path);
    OpenDecoder();
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!packet_ || !frame_) Com::Fail(E_OUTOFMEMORY);
    ProbeFrames();
  } catch (...) {
    Close();
    throw;
  }
}

AudioDecoder::~AudioDecoder() { Close(); }

void AudioDecoder::Close() noexcept {
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  swr_free(&resampler_);
  avcodec_free_context(&codec_);
  avformat_close_input(&format_);
  if (io_) {
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void AudioDecoder::OpenInput(const std::string& path) {
  // Non-blocking, so that a FIFO or a device node is refused rather than
  // waited on; a regular file reads the same either way.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd_ < 0) Com::Fail(errno == EACCES || errno == EPERM ? E_ACCESSDENIED : NS_E_FILE_NOT_FOUND);
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) Com::Fail(NS_E_FILE_NOT_FOUND);

  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
  if (!buffer) Com::Fail(E_OUTOFMEMORY);
  io_ = avio_alloc_context(buffer, kIoBufferBytes, 0, &fd_, ReadFile, nullptr, SeekFile);
  if (!io_) {
    av_free(buffer);
    Com::Fail(E_OUTOFMEMORY);
  }
  format_ = avformat_alloc_context();
  if (!format_) Com::Fail(E_OUTOFMEMORY);
  format_->pb = io_;
  format_->io_open = RefuseNestedOpen;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "format_whitelist", kContainers, 0);
  // The name only hints the container by its extension; the bytes come from io_.
  const int opened = avformat_open_input(&format_, path.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (opened < 0) Com::Fail(opened == AVERROR_INVALIDDATA ? NS_E_UNRECOGNIZED_STREAM_TYPE : NS_E_INVALID_DATA);
  if (avformat_find_stream_info(format_, nullptr) < 0) Com::Fail(NS_E_INVALID_DATA);

  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    AVStream* s = format_->streams[i];
    if (stream_ < 0 && s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
      stream_ = static_cast<int>(i);
    else
      s->discard = AVDISCARD_ALL;
  }
  if (stream_ < 0) Com::Fail(NS_E_UNRECOGNIZED_STREAM_TYPE);
  const AVStream* s = format_->streams[stream_];
  if (s->time_base.num <= 0 || s->time_base.den <= 0) Com::Fail(NS_E_INVALID_DATA);
  if (!TakenStream(s->codecpar->sample_rate, s->codecpar->ch_layout.nb_channels)) Com::Fail(NS_E_INVALID_DATA);
  start_ = s->start_time != AV_NOPTS_VALUE ? Clamp(s->start_time) : 0;
  origin_ = start_;
  second_ = std::max<std::int64_t>(1, av_rescale_q(1, AVRational{1, 1}, s->time_base));
}

void AudioDecoder::OpenDecoder() {
  const AVStream* s = format_->streams[stream_];
  const AVCodec* decoder = avcodec_find_decoder(s->codecpar->codec_id);
  if (!decoder) Com::Fail(NS_E_AUDIO_CODEC_NOT_INSTALLED);
  codec_ = avcodec_alloc_context3(decoder);
  if (!codec_) Com::Fail(E_OUTOFMEMORY);
  if (avcodec_parameters_to_context(codec_, s->codecpar) < 0) Com::Fail(NS_E_INVALID_DATA);
  codec_->pkt_timebase = s->time_base;
  codec_->thread_count = 1;
  if (avcodec_open2(codec_, decoder, nullptr) < 0) Com::Fail(NS_E_INVALID_DATA);

  const int channels = codec_->ch_layout.nb_channels;
  const int rate = codec_->sample_rate;
  if (!TakenStream(rate, channels)) Com::Fail(NS_E_INVALID_DATA);
  output_.rate = rate >= kMinRate && rate <= kMaxRate ? rate : kFallbackRate;
  output_.channels = std::min(channels, 2);
}

// Decodes the first frames: the first one's timestamp is where the output
// starts (a decoder that holds back its first frames, as Windows Media Audio
// does, gives its first output a later timestamp than the stream's start),
// and their lengths give the codec's frame grid. Then back to the start.
void AudioDecoder::ProbeFrames() {
  std::int64_t span = 0;
  bool first = true;
  int frames = 0;
  for (int pending = 0; frames < kProbeFrames && pending < kProbePending;) {
    const Decoded decoded = DecodeFrame(kPacketsPerStep);
    if (decoded == Decoded::Drained) break;
    if (decoded == Decoded::Pending) {
      ++pending;
      continue;
    }
    ++frames;
    if (frame_->nb_samples > 0) {
      if (first && frame_->best_effort_timestamp != AV_NOPTS_VALUE) origin_ = Clamp(frame_->best_effort_timestamp);
      first = false;
      span = std::gcd(span, std::int64_t{frame_->nb_samples});
    }
    av_frame_unref(frame_);
  }
  span_ = std::max<std::int64_t>(span, 1);
  const AVStream* s = format_->streams[stream_];
  // A codec that states its frame length (MP3) may need many frames back (its
  // bit reservoir); the others need the frames that overlap the target's.
  const std::int64_t prerollSamples =
      s->codecpar->frame_size > 0
          ? std::max<std::int64_t>(s->codecpar->seek_preroll, kReservoirFrames * std::int64_t{s->codecpar->frame_size})
          : std::max<std::int64_t>(s->codecpar->seek_preroll, kOverlapFrames * std::max<std::int64_t>(span_, 1024));
  preroll_ = std::max<std::int64_t>(1, av_rescale_q(prerollSamples, AVRational{1, codec_->sample_rate}, s->time_base));
  // A time base coarser than a sample cannot place a frame exactly by itself.
  coarse_ = av_cmp_q(s->time_base, AVRational{1, codec_->sample_rate}) > 0;
  Rewind(0, -1);
}

void AudioDecoder::SetOutput(PcmOutput output) {
  output_ = output;
  swr_free(&resampler_);
  inRate_ = 0;
  resamplerHolds_ = false;
}

void AudioDecoder::ConfigureResampler(const AVFrame& frame) {
  const std::uint64_t mask = frame.ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? frame.ch_layout.u.mask : 0;
  if (resampler_ && frame.sample_rate == inRate_ && frame.format == inFormat_ &&
      frame.ch_layout.nb_channels == inChannels_ && mask == inLayoutMask_)
    return;
  swr_free(&resampler_);
  AVChannelLayout in = InputLayout(frame.ch_layout);
  AVChannelLayout out{};
  av_channel_layout_default(&out, output_.channels);
  const int made = swr_alloc_set_opts2(&resampler_, &out, AV_SAMPLE_FMT_S16, output_.rate, &in,
                                       static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
  av_channel_layout_uninit(&in);
  av_channel_layout_uninit(&out);
  if (made < 0 || swr_init(resampler_) < 0) {
    swr_free(&resampler_);
    Com::Fail(NS_E_INVALID_DATA);
  }
  inRate_ = frame.sample_rate;
  inFormat_ = frame.format;
  inChannels_ = frame.ch_layout.nb_channels;
  inLayoutMask_ = mask;
}

void AudioDecoder::SeekTo(std::int64_t frame) {
  Rewind(std::clamp<std::int64_t>(frame, 0, kPositionLimit), preroll_);
}

// Seeks `margin` (in the stream's time base) before the target's timestamp,
// or to the start when that lies before it or `margin` is negative.
void AudioDecoder::Rewind(std::int64_t targetFrame, std::int64_t margin) {
  const AVRational timeBase = format_->streams[stream_]->time_base;
  const std::int64_t at = Clamp(origin_ + Clamp(av_rescale_q(targetFrame, AVRational{1, output_.rate}, timeBase)));
  const bool fromStart = margin < 0 || at - margin <= origin_;
  if (av_seek_frame(format_, stream_, fromStart ? start_ : at - margin, AVSEEK_FLAG_BACKWARD) < 0) {
    if (!fromStart) return Rewind(targetFrame, -1);
    Com::Fail(NS_E_INVALID_DATA);
  }
  avcodec_flush_buffers(codec_);
  swr_free(&resampler_);
  inRate_ = 0;
  target_ = targetFrame;
  margin_ = fromStart ? -1 : margin;
  positioned_ = false;
  resamplerHolds_ = false;
  inputEnded_ = false;
  decoderDrained_ = false;
  finished_ = false;
}

AudioDecoder::Decoded AudioDecoder::DecodeFrame(int packets) {
  for (;;) {
    const int received = avcodec_receive_frame(codec_, frame_);
    if (received == 0) return Decoded::Frame;
    if (received == AVERROR_EOF || inputEnded_) {
      decoderDrained_ = true;
      return Decoded::Drained;
    }
    if (packets-- == 0) return Decoded::Pending;
    // EAGAIN, or a frame the decoder could not make: feed it the next packet.
    const int read = av_read_frame(format_, packet_);
    if (read < 0) {
      inputEnded_ = true;
      avcodec_send_packet(codec_, nullptr);
      continue;
    }
    if (packet_->stream_index == stream_) {
      // A seek to the start goes to the first packet, which may stand before
      // the stream's start time (an MP3's frames of encoder delay).
      if (!sawPacket_) {
        sawPacket_ = true;
        const std::int64_t ts = packet_->pts != AV_NOPTS_VALUE ? packet_->pts : packet_->dts;
        if (ts != AV_NOPTS_VALUE) start_ = std::min(start_, Clamp(ts));
      }
      avcodec_send_packet(codec_, packet_);  // a bad packet is skipped
    }
    av_packet_unref(packet_);
  }
}

// The output frame a decoded frame starts on, from its timestamp: counted
// from the first output's, in samples of the stream, and on a time base
// coarser than a sample (ASF's milliseconds) moved to the codec's frame grid.
std::int64_t AudioDecoder::FrameAt(std::int64_t timestamp) const {
  const AVRational timeBase = format_->streams[stream_]->time_base;
  std::int64_t relative = 0;
  if (__builtin_sub_overflow(timestamp, origin_, &relative)) relative = 0;
  const auto nearest = static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX);
  std::int64_t sample = Clamp(av_rescale_q_rnd(Clamp(relative), timeBase, AVRational{1, codec_->sample_rate}, nearest));
  if (coarse_) {
    const std::int64_t half = span_ / 2;
    sample = (sample >= 0 ? sample + half : sample - half) / span_ * span_;
  }
  return Clamp(av_rescale_rnd(sample, output_.rate, codec_->sample_rate, nearest));
}

// Learns the position from the first frame after a seek. False when decoding
// starts again further back: the seek landed too close to the target (or
// past it) for the decoder to settle before it.
bool AudioDecoder::Place(const AVFrame& frame) {
  const bool timed = frame.best_effort_timestamp != AV_NOPTS_VALUE;
  if (margin_ < 0) {
    // From the start, an untimed output is counted from its first frame. A
    // timed one may start before the first output frame: a decoder that
    // skips its priming only on the very first read gives it again here.
    next_ = timed ? FrameAt(frame.best_effort_timestamp) : 0;
    positioned_ = true;
    return true;
  }
  if (!timed) {
    Rewind(target_, -1);
    return false;
  }
  const std::int64_t at = FrameAt(frame.best_effort_timestamp);
  const AVRational timeBase = format_->streams[stream_]->time_base;
  // The seek aimed a whole pre-roll back; half of it is enough to settle,
  // so that a seek point a little late does not cost a second seek.
  const std::int64_t settle = av_rescale_q(preroll_ / 2, timeBase, AVRational{1, output_.rate});
  if (at > target_ - settle) {
    Rewind(target_, margin_ >= kPositionLimit / 2 ? -1 : std::max(margin_ * 2, second_));
    return false;
  }
  next_ = at;
  positioned_ = true;
  return true;
}

// Takes up to kBlockFrames of output from the resampler, fed with `frame`
// (or with nothing, to collect what it holds; or, at the end, its tail).
// Frames before the target are dropped.
void AudioDecoder::Convert(const AVFrame* frame, bool flush, PcmBlock& block) {
  const int bytesPerFrame = output_.BytesPerFrame();
  block.bytes.resize(static_cast<std::size_t>(kBlockFrames) * static_cast<std::size_t>(bytesPerFrame));
  std::uint8_t* out = block.bytes.data();
  // A non-null input with no samples asks for what the resampler holds.
  const std::uint8_t* none[kMaxStreamChannels] = {};
  const std::uint8_t** in = frame ? const_cast<const std::uint8_t**>(frame->extended_data) : flush ? nullptr : none;
  const int made = swr_convert(resampler_, &out, kBlockFrames, in, frame ? frame->nb_samples : 0);
  resamplerHolds_ = made == kBlockFrames;
  const int frames = std::max(made, 0);
  block.bytes.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(bytesPerFrame));
  block.firstFrame = next_;
  next_ += frames;
  if (block.firstFrame < target_) {
    const std::int64_t drop = std::min<std::int64_t>(target_ - block.firstFrame, frames);
    block.bytes.erase(block.bytes.begin(), block.bytes.begin() + static_cast<std::ptrdiff_t>(drop * bytesPerFrame));
    block.firstFrame += drop;
  }
}

bool AudioDecoder::Next(PcmBlock& block) {
  block.bytes.clear();
  for (int work = 0; work < kWorkPerCall; ++work) {
    if (finished_) return false;
    if (resamplerHolds_) {
      Convert(nullptr, false, block);
    } else if (const Decoded decoded = decoderDrained_ ? Decoded::Drained : DecodeFrame(kPacketsPerStep);
               decoded == Decoded::Pending) {
      continue;
    } else if (decoded == Decoded::Frame) {
      const bool usable = frame_->nb_samples > 0 && frame_->sample_rate > 0 && frame_->ch_layout.nb_channels > 0 &&
                          frame_->extended_data;
      if (usable && !TakenStream(frame_->sample_rate, frame_->ch_layout.nb_channels)) {
        av_frame_unref(frame_);
        Com::Fail(NS_E_INVALID_DATA);
      }
      block.bytes.clear();
      if (usable && (positioned_ || Place(*frame_))) {
        ConfigureResampler(*frame_);
        Convert(frame_, false, block);
      }
      av_frame_unref(frame_);
    } else {
      // The decoder is empty; the resampler may still hold a tail.
      finished_ = true;
      if (!resampler_ || !positioned_) return false;
      Convert(nullptr, true, block);
      finished_ = !resamplerHolds_;
      if (block.bytes.empty()) return false;
    }
    if (!block.bytes.empty()) return true;
  }
  // Work done, nothing to show for it yet: an empty block, so that the caller
  // gets control back.
  block.bytes.clear();
  block.firstFrame = next_;
  return true;
}

}  // namespace Orvane::System::Media
