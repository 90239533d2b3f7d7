#include "system/media/AudioDecoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <mutex>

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
// Rates the mixer takes as they are; others are resampled to kFallbackRate.
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 192000;
constexpr int kFallbackRate = 44100;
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
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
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
  origin_ = s->start_time != AV_NOPTS_VALUE ? Clamp(s->start_time) : 0;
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
  if (channels <= 0 || rate <= 0) Com::Fail(NS_E_INVALID_DATA);
  output_.rate = rate >= kMinRate && rate <= kMaxRate ? rate : kFallbackRate;
  output_.channels = std::min(channels, 2);
}

void AudioDecoder::SetOutput(PcmOutput output) {
  output_ = output;
  swr_free(&resampler_);
  inRate_ = 0;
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

void AudioDecoder::SeekTo(std::int64_t frame) { Rewind(std::clamp<std::int64_t>(frame, 0, kPositionLimit), 0); }

void AudioDecoder::Rewind(std::int64_t targetFrame, std::int64_t margin) {
  const AVRational timeBase = format_->streams[stream_]->time_base;
  std::int64_t at = Clamp(av_rescale_q(targetFrame, AVRational{1, output_.rate}, timeBase));
  const bool fromStart = margin < 0 || at - margin <= 0;
  at = fromStart ? origin_ : origin_ + at - margin;
  if (av_seek_frame(format_, stream_, at, AVSEEK_FLAG_BACKWARD) < 0) {
    if (!fromStart) return Rewind(targetFrame, -1);
    // A stream that cannot seek is read on from where it stands.
    if (targetFrame > 0 || positioned_) Com::Fail(NS_E_INVALID_DATA);
  }
  avcodec_flush_buffers(codec_);
  swr_free(&resampler_);
  inRate_ = 0;
  target_ = targetFrame;
  margin_ = fromStart ? -1 : margin;
  positioned_ = false;
  inputEnded_ = false;
  decoderDrained_ = false;
  finished_ = false;
}

bool AudioDecoder::DecodeFrame() {
  for (;;) {
    const int received = avcodec_receive_frame(codec_, frame_);
    if (received == 0) return true;
    if (received == AVERROR_EOF || inputEnded_) {
      decoderDrained_ = true;
      return false;
    }
    // EAGAIN, or a frame the decoder could not make: feed it the next packet.
    const int read = av_read_frame(format_, packet_);
    if (read < 0) {
      inputEnded_ = true;
      avcodec_send_packet(codec_, nullptr);
      continue;
    }
    if (packet_->stream_index == stream_) avcodec_send_packet(codec_, packet_);  // a bad packet is skipped
    av_packet_unref(packet_);
  }
}

// Learns the position from the first frame after a seek. False when the seek
// landed past the target and decoding starts again further back.
bool AudioDecoder::Place(const AVFrame& frame) {
  const AVRational timeBase = format_->streams[stream_]->time_base;
  const bool fromStart = margin_ < 0;
  std::int64_t at = 0;
  if (frame.best_effort_timestamp != AV_NOPTS_VALUE) {
    std::int64_t relative = 0;
    if (__builtin_sub_overflow(frame.best_effort_timestamp, origin_, &relative)) relative = 0;
    at = Clamp(av_rescale_q_rnd(Clamp(relative), timeBase, AVRational{1, output_.rate},
                                static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX)));
  } else if (!fromStart) {
    Rewind(target_, -1);
    return false;
  }
  if (!fromStart && at > target_) {
    Rewind(target_, margin_ == 0 ? second_ : std::min(margin_ * 2, kPositionLimit));
    return false;
  }
  next_ = at;
  positioned_ = true;
  return true;
}

bool AudioDecoder::Convert(const AVFrame* frame, PcmBlock& block) {
  const int inFrames = frame ? frame->nb_samples : 0;
  const int room = swr_get_out_samples(resampler_, inFrames);
  if (room <= 0) return false;
  const int bytesPerFrame = output_.BytesPerFrame();
  block.bytes.resize(static_cast<std::size_t>(room) * static_cast<std::size_t>(bytesPerFrame));
  std::uint8_t* out = block.bytes.data();
  const int made = swr_convert(resampler_, &out, room,
                               frame ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr, inFrames);
  if (made <= 0) return false;
  block.bytes.resize(static_cast<std::size_t>(made) * static_cast<std::size_t>(bytesPerFrame));
  block.firstFrame = next_;
  next_ += made;
  if (block.firstFrame < target_) {
    const std::int64_t drop = std::min<std::int64_t>(target_ - block.firstFrame, made);
    block.bytes.erase(block.bytes.begin(), block.bytes.begin() + static_cast<std::ptrdiff_t>(drop * bytesPerFrame));
    block.firstFrame += drop;
  }
  return !block.bytes.empty();
}

bool AudioDecoder::Next(PcmBlock& block) {
  while (!finished_) {
    if (!decoderDrained_ && DecodeFrame()) {
      const bool usable = frame_->nb_samples > 0 && frame_->sample_rate > 0 && frame_->ch_layout.nb_channels > 0 &&
                          frame_->extended_data;
      bool produced = false;
      if (usable && (positioned_ || Place(*frame_))) {
        ConfigureResampler(*frame_);
        produced = Convert(frame_, block);
      }
      av_frame_unref(frame_);
      if (produced) return true;
      continue;
    }
    // The decoder is empty; the resampler may still hold a tail.
    finished_ = true;
    if (resampler_ && positioned_ && Convert(nullptr, block)) return true;
  }
  return false;
}

}  // namespace Orvane::System::Media
