/*
 * Two generators make interleaved test signals, and the writer cuts such a signal into
 * encoder-sized chunks, converts each to the encoder's sample format, and muxes the packets as
 * they come out. Timestamps count sample frames from zero throughout. The encoder must be open
 * before the stream copies its parameters, the header comes before the first packet, and the
 * encoder is flushed before the trailer. Setup and encoding failures that are checked throw
 * std::runtime_error with the path in the message.
 */
#pragma once
// Writes test music files with FFmpeg's own encoders and muxers: a known
// signal of interleaved 16-bit samples, encoded as Windows Media Audio 2 in
// ASF, FLAC, PCM WAV (16- or 8-bit), MP3, Vorbis in Ogg or Opus in Ogg.
// Header-only, for test programs that link FFmpeg (through system_media).
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace Orvane::Testing {

enum class AudioCodec { Wma, Flac, Wav, Wav8, Mp3, Vorbis, Opus };

// Every codec, for tests that go through them all.
inline constexpr AudioCodec kAllCodecs[] = {AudioCodec::Wma,    AudioCodec::Flac, AudioCodec::Wav, AudioCodec::Wav8,
                                            AudioCodec::Mp3,    AudioCodec::Vorbis, AudioCodec::Opus};

inline const char* FileExtension(AudioCodec codec) {
  switch (codec) {
    case AudioCodec::Wma: return ".wma";
    case AudioCodec::Flac: return ".flac";
    case AudioCodec::Wav: return ".wav";
    // The double extension keeps the 8-bit file apart from the 16-bit one when both share a base
    // name.
    case AudioCodec::Wav8: return ".u8.wav";
    case AudioCodec::Mp3: return ".mp3";
    case AudioCodec::Vorbis: return ".ogg";
    case AudioCodec::Opus: return ".opus";
  }
  return "";
}

// Whether every sample comes back exactly as written.
inline bool Lossless(AudioCodec codec) {
  // Wav8 is left out although it is PCM, because reducing 16-bit samples to 8 bits loses the low
  // bits.
  return codec == AudioCodec::Flac || codec == AudioCodec::Wav;
}

// A stereo (or mono) signal that differs from frame to frame and channel to
// channel: a sine per channel, at `amplitude`.
inline std::vector<std::int16_t> SineSignal(std::size_t frames, int channels, int rate, double amplitude = 12000) {
  std::vector<std::int16_t> out(frames * static_cast<std::size_t>(channels));
  for (std::size_t f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c) {
      // Channel 0 gets 440 Hz and channel 1 gets 660 Hz, so swapped or mixed channels show up.
      const double hz = 440.0 + 220.0 * c;
      out[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
          static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * static_cast<double>(f) / rate)));
    }
  return out;
}

// Distinct values in every frame (a ramp per channel, wrapping): for
// lossless files, where each sample can be told from its neighbours.
inline std::vector<std::int16_t> RampSignal(std::size_t frames, int channels) {
  // Frame 0 holds -30000 and -19993 in stereo, and frame 1 holds -29993 and -19986. Values stay
  // within -30000 to 29999, and since 7 and 60000 share no factor, a channel repeats a value only
  // after 60000 frames.
  std::vector<std::int16_t> out(frames * static_cast<std::size_t>(channels));
  for (std::size_t f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c)
      out[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
          static_cast<std::int16_t>(static_cast<int>((f * 7 + static_cast<std::size_t>(c) * 10007) % 60000) - 30000);
  return out;
}

// Takes interleaved samples and needs at least one channel, since the frame count is a division by
// it. Samples beyond the last whole frame are not written.
inline void WriteAudioFile(const std::filesystem::path& path, AudioCodec codec, int rate, int channels,
                           const std::vector<std::int16_t>& samples) {
  auto fail = [&](const char* what) { throw std::runtime_error(std::string("writing ") + path.string() + ": " + what); };
  // These defaults are the 16-bit WAV case; Wav8 changes only the encoder.
  const char* muxer = "wav";
  const char* encoderName = "pcm_s16le";
  switch (codec) {
    case AudioCodec::Wma: muxer = "asf", encoderName = "wmav2"; break;
    case AudioCodec::Flac: muxer = "flac", encoderName = "flac"; break;
    case AudioCodec::Wav: break;
    case AudioCodec::Wav8: encoderName = "pcm_u8"; break;
    case AudioCodec::Mp3: muxer = "mp3", encoderName = "libmp3lame"; break;
    case AudioCodec::Vorbis: muxer = "ogg", encoderName = "libvorbis"; break;
    case AudioCodec::Opus: muxer = "ogg", encoderName = "libopus"; break;
  }
  AVFormatContext* out = nullptr;
  if (avformat_alloc_output_context2(&out, nullptr, muxer, path.c_str()) < 0) fail("no muxer");
  const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName);
  AVCodecContext* ctx = encoder ? avcodec_alloc_context3(encoder) : nullptr;
  if (!ctx) fail("no encoder");
  // Uses the first format the encoder lists, which may be planar or floating point; the converter
  // below bridges from the 16-bit input.
  const AVSampleFormat format = encoder->sample_fmts ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_S16;
  ctx->sample_fmt = format;
  ctx->sample_rate = rate;
  av_channel_layout_default(&ctx->ch_layout, channels);
  // Zero, for the lossless codecs and Vorbis, sets no target bit rate.
  ctx->bit_rate = codec == AudioCodec::Wma || codec == AudioCodec::Mp3 ? 128000 : codec == AudioCodec::Opus ? 96000 : 0;
  // One tick is one sample frame, so a chunk's start index serves directly as its timestamp.
  ctx->time_base = AVRational{1, rate};
  // Some containers keep the codec's setup data in their header rather than in the packets; the
  // encoder has to know this before it is opened.
  if (out->oformat->flags & AVFMT_GLOBALHEADER) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(ctx, encoder, nullptr) < 0) fail("cannot open the encoder");
  AVStream* stream = avformat_new_stream(out, nullptr);
  avcodec_parameters_from_context(stream->codecpar, ctx);
  // Only a suggestion: writing the header may replace it with the container's own unit, which is
  // why packets are rescaled later.
  stream->time_base = ctx->time_base;
  if (avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) fail("cannot create the file");
  if (avformat_write_header(out, nullptr) < 0) fail("header");

  SwrContext* convert = nullptr;
  swr_alloc_set_opts2(&convert, &ctx->ch_layout, format, rate, &ctx->ch_layout, AV_SAMPLE_FMT_S16, rate, 0, nullptr);
  swr_init(convert);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  // One frame may yield no packet or several, so this takes whatever is ready. The interleaved
  // write takes over the packet's reference, leaving it blank for the next round.
  auto drain = [&] {
    while (avcodec_receive_packet(ctx, packet) == 0) {
      av_packet_rescale_ts(packet, ctx->time_base, stream->time_base);
      packet->stream_index = stream->index;
      av_interleaved_write_frame(out, packet);
    }
  };
  const std::size_t total = samples.size() / static_cast<std::size_t>(channels);
  const bool anySize = encoder->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE || ctx->frame_size == 0;
  // 1024 is used when the encoder sets no frame size of its own.
  const std::size_t frameSize = ctx->frame_size > 0 ? static_cast<std::size_t>(ctx->frame_size) : 1024;
  const bool smallLast = anySize || (encoder->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
  std::vector<std::int16_t> chunk;
  for (std::size_t at = 0; at < total; at += frameSize) {
    // With 2500 frames and a frame size of 1152, chunks start at 0, 1152 and 2304, and the last
    // holds 196. It is sent at that length or filled up to 1152, depending on smallLast.
    const std::size_t n = std::min(frameSize, total - at);
    chunk.assign(samples.begin() + static_cast<std::ptrdiff_t>(at * static_cast<std::size_t>(channels)),
                 samples.begin() + static_cast<std::ptrdiff_t>((at + n) * static_cast<std::size_t>(channels)));
    // Encoders that take whole frames only get the last one padded with silence.
    const std::size_t frames = smallLast ? n : frameSize;
    chunk.resize(frames * static_cast<std::size_t>(channels), 0);
    frame->nb_samples = static_cast<int>(frames);
    frame->format = format;
    frame->sample_rate = rate;
    // Format, layout and count are set again each round because the unref below clears them, and
    // the buffer allocation needs all three.
    av_channel_layout_copy(&frame->ch_layout, &ctx->ch_layout);
    if (av_frame_get_buffer(frame, 0) < 0) fail("frame");
    const auto* in = reinterpret_cast<const std::uint8_t*>(chunk.data());
    swr_convert(convert, frame->extended_data, frame->nb_samples, &in, frame->nb_samples);
    frame->pts = static_cast<std::int64_t>(at);
    if (avcodec_send_frame(ctx, frame) < 0) fail("encode");
    av_frame_unref(frame);
    drain();
  }
  // A null frame marks the end of input and makes the encoder release the packets it was still
  // holding.
  avcodec_send_frame(ctx, nullptr);
  drain();
  // Comes after the last packet and before the file is closed, as the muxer may still write or
  // correct data here.
  av_write_trailer(out);
  av_frame_free(&frame);
  av_packet_free(&packet);
  swr_free(&convert);
  avcodec_free_context(&ctx);
  avio_closep(&out->pb);
  avformat_free_context(out);
}

}  // namespace Orvane::Testing
