/*
 * Packets of one audio stream pass through the decoder, and every frame it yields is converted and
 * appended to one growing vector, so samples land in decoding order. The converter is built when
 * the first frame arrives, and a null packet at the end draws out what the decoder still holds.
 * Failures in opening or setup throw std::runtime_error with the path in the message.
 */
#pragma once
// Decodes a whole music file from its start with FFmpeg alone, as 16-bit
// interleaved samples at the file's own rate and channel count (one or
// two): the reference that the library's decoding and seeking is held to.
// Header-only, for test programs that link FFmpeg (through system_media).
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

struct DecodedAudio {
  int rate = 0;
  int channels = 0;
  std::vector<std::int16_t> samples;
  // A frame is one sample per channel: 6 samples in stereo make 3 frames. A default-constructed
  // value has no channels and gives 0 instead of dividing by zero.
  std::size_t Frames() const { return channels ? samples.size() / static_cast<std::size_t>(channels) : 0; }
};

inline DecodedAudio DecodeAudioFile(const std::filesystem::path& path) {
  auto fail = [&](const char* what) { throw std::runtime_error(std::string("decoding ") + path.string() + ": " + what); };
  AVFormatContext* in = nullptr;
  if (avformat_open_input(&in, path.c_str(), nullptr, nullptr) < 0) fail("cannot open");
  if (avformat_find_stream_info(in, nullptr) < 0) fail("no stream info");
  const AVCodec* decoder = nullptr;
  const int stream = av_find_best_stream(in, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  if (stream < 0 || !decoder) fail("no audio stream");
  AVCodecContext* ctx = avcodec_alloc_context3(decoder);
  avcodec_parameters_to_context(ctx, in->streams[stream]->codecpar);
  ctx->pkt_timebase = in->streams[stream]->time_base;
  if (avcodec_open2(ctx, decoder, nullptr) < 0) fail("cannot open the decoder");
  if (ctx->ch_layout.nb_channels > 2) fail("more than two channels");

  DecodedAudio out;
  out.rate = ctx->sample_rate;
  out.channels = ctx->ch_layout.nb_channels;
  SwrContext* convert = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  auto take = [&] {
    while (avcodec_receive_frame(ctx, frame) == 0) {
      // Input and output share rate and layout, so only the sample format changes and no
      // resampling delay is held back.
      if (!convert) {
        swr_alloc_set_opts2(&convert, &frame->ch_layout, AV_SAMPLE_FMT_S16, frame->sample_rate, &frame->ch_layout,
                            static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
        if (swr_init(convert) < 0) fail("no converter");
      }
      const std::size_t first = out.samples.size();
      out.samples.resize(first + static_cast<std::size_t>(frame->nb_samples) * static_cast<std::size_t>(out.channels));
      // Taken after the resize, which may move the storage.
      auto* to = reinterpret_cast<std::uint8_t*>(out.samples.data() + first);
      const int made = swr_convert(convert, &to, frame->nb_samples,
                                   const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
      // Cuts the room back to what was converted; a negative result counts as 0 and adds nothing.
      out.samples.resize(first + static_cast<std::size_t>(std::max(made, 0)) * static_cast<std::size_t>(out.channels));
      av_frame_unref(frame);
    }
  };
  while (av_read_frame(in, packet) >= 0) {
    if (packet->stream_index == stream) avcodec_send_packet(ctx, packet);
    av_packet_unref(packet);
    // Reads out all ready frames before the next packet, since a decoder with full output refuses
    // input.
    take();
  }
  avcodec_send_packet(ctx, nullptr);
  take();
  av_frame_free(&frame);
  av_packet_free(&packet);
  swr_free(&convert);
  avcodec_free_context(&ctx);
  avformat_close_input(&in);
  return out;
}

}  // namespace Orvane::Testing
