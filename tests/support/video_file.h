// A video recording read back by FFmpeg's libraries, as a player reads it: its streams, its
// pictures as RGB with their times, and its sound; and the pictures it should show.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "png_file.h"

namespace testing_support {

struct DecodedVideo {
  std::string video_codec;
  std::string audio_codec;
  int width = 0;
  int height = 0;
  AVRational sample_aspect{0, 1};
  struct Frame {
    std::int64_t start_us = 0;  // when it begins to show
    std::vector<unsigned char> rgb;  // width * height * 3
  };
  std::vector<Frame> frames;
  std::int64_t format_duration_us = 0;  // the file's length, as players show it
  std::vector<std::int16_t> samples;  // the sound, when it decodes to 16-bit samples
  std::int64_t sample_count = 0;      // samples decoded, in any format
};

namespace video_file_detail {

struct FormatClose {
  void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};
struct CodecFree {
  void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScaleFree {
  void operator()(SwsContext* scale) const { sws_freeContext(scale); }
};

inline std::unique_ptr<AVCodecContext, CodecFree> OpenDecoder(const AVStream* stream) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return nullptr;
  std::unique_ptr<AVCodecContext, CodecFree> context(avcodec_alloc_context3(codec));
  if (avcodec_parameters_to_context(context.get(), stream->codecpar) < 0) return nullptr;
  context->pkt_timebase = stream->time_base;
  if (avcodec_open2(context.get(), codec, nullptr) < 0) return nullptr;
  return context;
}

}  // namespace video_file_detail

// The whole file decoded; nothing (and a test failure) when it cannot be, or lacks a video
// or an audio stream.
inline std::optional<DecodedVideo> DecodeVideo(const std::string& path) {
  using namespace video_file_detail;
  AVFormatContext* opened = nullptr;
  if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0) {
    ADD_FAILURE() << path << ": not a file FFmpeg opens";
    return std::nullopt;
  }
  std::unique_ptr<AVFormatContext, FormatClose> format(opened);
  if (avformat_find_stream_info(format.get(), nullptr) < 0) {
    ADD_FAILURE() << path << ": no stream information";
    return std::nullopt;
  }
  const int video_index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const int audio_index = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (video_index < 0 || audio_index < 0) {
    ADD_FAILURE() << path << ": no video or no audio stream";
    return std::nullopt;
  }
  const AVStream* video_stream = format->streams[video_index];
  const AVStream* audio_stream = format->streams[audio_index];
  auto video = OpenDecoder(video_stream);
  auto audio = OpenDecoder(audio_stream);
  if (!video || !audio) {
    ADD_FAILURE() << path << ": no decoder for its streams";
    return std::nullopt;
  }
  DecodedVideo out;
  out.video_codec = avcodec_get_name(video_stream->codecpar->codec_id);
  out.audio_codec = avcodec_get_name(audio_stream->codecpar->codec_id);
  out.width = video_stream->codecpar->width;
  out.height = video_stream->codecpar->height;
  out.sample_aspect = av_guess_sample_aspect_ratio(format.get(), const_cast<AVStream*>(video_stream), nullptr);
  out.format_duration_us = format->duration;

  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  std::unique_ptr<SwsContext, ScaleFree> scale;
  const AVRational microseconds{1, 1'000'000};
  auto take_frames = [&](AVCodecContext* codec, bool is_video) {
    while (avcodec_receive_frame(codec, frame.get()) == 0) {
      const AVStream* stream = is_video ? video_stream : audio_stream;
      const std::int64_t start_us = av_rescale_q(frame->best_effort_timestamp, stream->time_base, microseconds);
      if (is_video) {
        // Studio-range BT.601 or RGB as the file says; chroma taken as it lies, unfiltered.
        scale.reset(sws_getCachedContext(scale.release(), frame->width, frame->height,
                                         static_cast<AVPixelFormat>(frame->format), frame->width, frame->height,
                                         AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr));
        const int* coefficients = sws_getCoefficients(SWS_CS_SMPTE170M);
        sws_setColorspaceDetails(scale.get(), coefficients, frame->color_range == AVCOL_RANGE_JPEG, coefficients, 1, 0,
                                 1 << 16, 1 << 16);
        DecodedVideo::Frame picture;
        picture.start_us = start_us;
        picture.rgb.resize(static_cast<std::size_t>(frame->width) * static_cast<std::size_t>(frame->height) * 3);
        std::uint8_t* planes[1] = {picture.rgb.data()};
        const int strides[1] = {frame->width * 3};
        sws_scale(scale.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
        out.frames.push_back(std::move(picture));
      } else {
        out.sample_count += frame->nb_samples;
        if (frame->format == AV_SAMPLE_FMT_S16) {
          const auto* samples = reinterpret_cast<const std::int16_t*>(frame->data[0]);
          out.samples.insert(out.samples.end(), samples, samples + frame->nb_samples);
        }
      }
    }
  };
  while (av_read_frame(format.get(), packet.get()) >= 0) {
    const bool is_video = packet->stream_index == video_index;
    if (is_video || packet->stream_index == audio_index) {
      AVCodecContext* codec = is_video ? video.get() : audio.get();
      if (avcodec_send_packet(codec, packet.get()) == 0) take_frames(codec, is_video);
    }
    av_packet_unref(packet.get());
  }
  for (AVCodecContext* codec : {video.get(), audio.get()}) {
    avcodec_send_packet(codec, nullptr);
    take_frames(codec, codec == video.get());
  }
  return out;
}

// `picture` (an indexed PNG of the scan-out) as the recording lays it out at 640x400, in RGB:
// mode 13h doubled both ways, the text mode with the ninth column of each cell left out.
inline std::vector<unsigned char> RecordingRgb(const PngImage& picture) {
  std::vector<unsigned char> rgb(640 * 400 * 3);
  unsigned char* out = rgb.data();
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      const int source_x = picture.width == 720 ? x / 8 * 9 + x % 8 : x * picture.width / 640;
      const int source_y = y * picture.height / 400;
      const png_color colour =
          picture.palette[picture.pixels[static_cast<std::size_t>(source_y * picture.width + source_x)]];
      *out++ = colour.red;
      *out++ = colour.green;
      *out++ = colour.blue;
    }
  }
  return rgb;
}

// The peak signal-to-noise ratio of `got` against `want`, in dB; infinite when they match.
inline double PsnrDb(const std::vector<unsigned char>& want, const std::vector<unsigned char>& got) {
  if (want.size() != got.size() || want.empty()) return 0;
  std::uint64_t squares = 0;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const int error = int{want[i]} - int{got[i]};
    squares += static_cast<std::uint64_t>(error * error);
  }
  if (squares == 0) return std::numeric_limits<double>::infinity();
  return 10 * std::log10(255.0 * 255.0 * static_cast<double>(want.size()) / static_cast<double>(squares));
}

}  // namespace testing_support
