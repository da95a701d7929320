#include "platform/capture/video_output.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include "platform/capture/dac.h"
#include "platform/capture/file_suffix.h"
#include "platform/capture/part_file.h"
#include "platform/capture/recording_frame.h"
#include "platform/pc/machine.h"

namespace platform {

// What goes into a file of each container. The settings are chosen for a headless run to
// take a few times its plain cost: libx264's veryfast preset and VP9's real-time mode at a
// constant quality that keeps the pictures' PSNR above 40 dB, FFV1 and FLAC exact.
struct VideoFormat {
  const char* suffix;
  const char* muxer;
  const char* video_encoder;
  const char* video_name;
  AVPixelFormat pixels;      // yuv420p for the players people share with, bgr0 for exact RGB
  const char* video_options;
  const char* audio_encoder;
  const char* audio_name;
  std::int64_t audio_bit_rate;  // 0: lossless
};

namespace {

constexpr VideoFormat kVideoFormats[] = {
    {".mp4", "mp4", "libx264", "H.264", AV_PIX_FMT_YUV420P, "preset=veryfast:crf=16", "aac", "AAC", 128'000},
    {".webm", "webm", "libvpx-vp9", "VP9", AV_PIX_FMT_YUV420P,
     "deadline=realtime:cpu-used=7:crf=18:b=0:row-mt=1", "libopus", "Opus", 96'000},
    {".mkv", "matroska", "ffv1", "FFV1", AV_PIX_FMT_BGR0, "level=3:g=1:slicecrc=1:slices=4:threads=4", "flac",
     "FLAC", 0},
};

// Pictures are timed on the 90 kHz clock of MPEG's formats (Matroska keeps milliseconds),
// each at its machine time; the retrace rate is the frame rate's hint.
constexpr AVRational kVideoTimeBase{1, 90'000};
constexpr AVRational kRetraceRate{static_cast<int>(kRetraceRateMilliHz), 1000};
constexpr std::size_t kIoBufferBytes = 1 << 16;

std::string AvError(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  return text;
}

// Machine time `ns` on the pictures' clock, rounded to the nearest tick.
std::int64_t VideoTicks(std::uint64_t ns) {
  return av_rescale(static_cast<std::int64_t>(ns), kVideoTimeBase.den, 1'000'000'000LL * kVideoTimeBase.num);
}

struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

// The part file as FFmpeg's output: written and sought through its descriptor, the error of
// a failed write kept for the message.
struct PartFileIo {
  int fd = -1;
  int write_error = 0;

#if LIBAVFORMAT_VERSION_MAJOR >= 61
  static int Write(void* opaque, const std::uint8_t* data, int size) {
#else
  static int Write(void* opaque, std::uint8_t* data, int size) {
#endif
    auto& io = *static_cast<PartFileIo*>(opaque);
    int left = size;
    while (left > 0) {
      const ssize_t n = ::write(io.fd, data, static_cast<std::size_t>(left));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        io.write_error = n == 0 ? EIO : errno;
        return AVERROR(io.write_error);
      }
      data += n;
      left -= static_cast<int>(n);
    }
    return size;
  }

  static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
    auto& io = *static_cast<PartFileIo*>(opaque);
    if (whence & AVSEEK_SIZE) {
      struct stat file{};
      return fstat(io.fd, &file) == 0 ? file.st_size : AVERROR(errno);
    }
    const off_t at = lseek(io.fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : at;
  }
};

}  // namespace

const VideoFormat* VideoFormatFor(std::string_view path) {
  for (const VideoFormat& format : kVideoFormats)
    if (EndsWithAnyCase(path, format.suffix)) return &format;
  return nullptr;
}

// The file and everything FFmpeg holds for it.
struct VideoOutput::Encoders {
  Encoders(const std::string& path, const VideoFormat& format, int width, int height);
  Encoders(const Encoders&) = delete;
  Encoders& operator=(const Encoders&) = delete;
  ~Encoders();
  void open();
  void release();  // frees what FFmpeg holds

  [[noreturn]] void fail(const std::string& what, int error) const;
  void check(int result, const char* what) const {
    if (result < 0) fail(what, result);
  }
  AVCodecContext* open_encoder(const char* name, const char* kind, const char* options,
                               void (*configure)(AVCodecContext*, const Encoders&));
  AVStream* add_stream(AVCodecContext* codec);

  // The frame as it stands, as a new picture for the encoder at `pts`.
  FramePtr picture(std::int64_t pts, const Palette& palette);
  void use_palette(const Palette& palette);
  // Encodes the held picture, shown until `until_pts`.
  void send_held(std::int64_t until_pts);
  void send_sound();
  void send(AVCodecContext* codec, const AVFrame* frame);
  void write_packets(AVCodecContext* codec, AVStream* stream);

  std::string path;
  const VideoFormat& format;
  WholeFile file;
  PartFileIo io;
  AVIOContext* avio = nullptr;
  AVFormatContext* muxer = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* video_stream = nullptr;
  AVStream* audio_stream = nullptr;
  AVPacket* packet = nullptr;

  RecordingFrame frame;
  // The palette's colours as the encoder's pixels: BT.601 studio-range luma and chroma
  // (chroma times 64, so that four of them average in whole numbers), or B, G, R, 0 bytes.
  Palette table_palette{};
  bool tables_made = false;
  std::array<std::uint8_t, 256> luma{};
  std::array<std::int32_t, 256> blue_chroma_64{};
  std::array<std::int32_t, 256> red_chroma_64{};
  std::array<std::array<std::uint8_t, 4>, 256> bgr0{};

  FramePtr held;                // the last picture, waiting for the next to know its length
  std::int64_t held_pts = -1;
  std::map<std::int64_t, std::int64_t> duration_of;  // pictures sent, by their time

  FramePtr sound;               // the sound frame being filled
  int sound_filled = 0;
  std::int64_t sound_sent = 0;  // samples sent to the encoder
};

VideoOutput::Encoders::Encoders(const std::string& path_, const VideoFormat& format_, int width, int height)
    : path(path_), format(format_), file(path_), frame(width, height) {
  try {
    open();
  } catch (...) {
    release();
    throw;
  }
}

void VideoOutput::Encoders::open() {
  // FFmpeg's libraries say only what goes wrong; the messages here name the file.
  if (av_log_get_level() > AV_LOG_ERROR) av_log_set_level(AV_LOG_ERROR);
  io.fd = file.fd();
  check(avformat_alloc_output_context2(&muxer, nullptr, format.muxer, nullptr), "no muxer");
  // The same run gives the same bytes: no creation time or random identifiers.
  muxer->flags |= AVFMT_FLAG_BITEXACT;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
  if (!buffer) fail("out of memory", AVERROR(ENOMEM));
  avio = avio_alloc_context(buffer, static_cast<int>(kIoBufferBytes), 1, &io, nullptr, PartFileIo::Write,
                            PartFileIo::Seek);
  if (!avio) {
    av_free(buffer);
    fail("out of memory", AVERROR(ENOMEM));
  }
  muxer->pb = avio;
  muxer->flags |= AVFMT_FLAG_CUSTOM_IO;

  video = open_encoder(format.video_encoder, format.video_name, format.video_options,
                       [](AVCodecContext* codec, const Encoders& self) {
                         codec->width = self.frame.width();
                         codec->height = self.frame.height();
                         codec->pix_fmt = self.format.pixels;
                         codec->time_base = kVideoTimeBase;
                         codec->framerate = kRetraceRate;
                         // Shown at 4:3 whatever the frame's size: 5:6 pixels for 640x400.
                         av_reduce(&codec->sample_aspect_ratio.num, &codec->sample_aspect_ratio.den,
                                   4 * self.frame.height(), 3 * self.frame.width(), 1 << 16);
                         if (self.format.pixels == AV_PIX_FMT_BGR0) {
                           codec->colorspace = AVCOL_SPC_RGB;
                         } else {
                           codec->colorspace = AVCOL_SPC_SMPTE170M;
                           codec->color_range = AVCOL_RANGE_MPEG;
                         }
                         codec->color_primaries = AVCOL_PRI_BT709;
                         codec->color_trc = AVCOL_TRC_IEC61966_2_1;
                       });
  audio = open_encoder(format.audio_encoder, format.audio_name, "",
                       [](AVCodecContext* codec, const Encoders& self) {
                         codec->sample_rate = static_cast<int>(kSampleRateHz);
                         av_channel_layout_default(&codec->ch_layout, 1);
                         codec->time_base = AVRational{1, static_cast<int>(kSampleRateHz)};
                         codec->bit_rate = self.format.audio_bit_rate;
                         // 16-bit samples as they are where the encoder takes them, else floats.
                         codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
                         for (const AVSampleFormat* f = codec->codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
                           if (*f == AV_SAMPLE_FMT_S16) codec->sample_fmt = AV_SAMPLE_FMT_S16;
                       });
  video_stream = add_stream(video);
  audio_stream = add_stream(audio);
  video_stream->sample_aspect_ratio = video->sample_aspect_ratio;

  packet = av_packet_alloc();
  sound.reset(av_frame_alloc());
  if (!packet || !sound) fail("out of memory", AVERROR(ENOMEM));
  sound->format = audio->sample_fmt;
  sound->sample_rate = audio->sample_rate;
  check(av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout), "sound frame");
  // An encoder that takes any length of frame gets 4096 samples at a time.
  sound->nb_samples = audio->frame_size > 0 ? audio->frame_size : 4096;
  check(av_frame_get_buffer(sound.get(), 0), "sound frame");
  check(avformat_write_header(muxer, nullptr), "header");
}

VideoOutput::Encoders::~Encoders() { release(); }

void VideoOutput::Encoders::release() {
  avcodec_free_context(&video);
  avcodec_free_context(&audio);
  av_packet_free(&packet);
  if (avio) av_freep(&avio->buffer);
  avio_context_free(&avio);
  avformat_free_context(muxer);
  muxer = nullptr;
}

void VideoOutput::Encoders::fail(const std::string& what, int error) const {
  const std::string reason = io.write_error != 0 ? std::strerror(io.write_error) : what + ": " + AvError(error);
  throw std::runtime_error("cannot write " + path + ": " + reason);
}

AVCodecContext* VideoOutput::Encoders::open_encoder(const char* name, const char* kind, const char* options,
                                                     void (*configure)(AVCodecContext*, const Encoders&)) {
  const AVCodec* codec = avcodec_find_encoder_by_name(name);
  if (!codec)
    throw std::runtime_error("cannot write " + path + ": FFmpeg's libraries here have no " + name + " encoder (" +
                             kind + ")");
  AVCodecContext* context = avcodec_alloc_context3(codec);
  if (!context) fail("out of memory", AVERROR(ENOMEM));
  configure(context, *this);
  if (muxer->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  context->flags |= AV_CODEC_FLAG_BITEXACT;
  AVDictionary* settings = nullptr;
  av_dict_parse_string(&settings, options, "=", ":", 0);
  const int opened = avcodec_open2(context, codec, &settings);
  const bool all_taken = av_dict_count(settings) == 0;
  av_dict_free(&settings);
  if (opened < 0 || !all_taken) {
    avcodec_free_context(&context);
    fail(std::string(name) + (all_taken ? "" : " settings"), opened < 0 ? opened : AVERROR(EINVAL));
  }
  return context;
}

AVStream* VideoOutput::Encoders::add_stream(AVCodecContext* codec) {
  AVStream* stream = avformat_new_stream(muxer, nullptr);
  if (!stream) fail("out of memory", AVERROR(ENOMEM));
  check(avcodec_parameters_from_context(stream->codecpar, codec), "stream");
  stream->time_base = codec->time_base;
  return stream;
}

void VideoOutput::Encoders::use_palette(const Palette& palette) {
  if (tables_made && palette == table_palette) return;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const double red = Dac6To8(palette[i].r), green = Dac6To8(palette[i].g), blue = Dac6To8(palette[i].b);
    const double y = 0.299 * red + 0.587 * green + 0.114 * blue;
    luma[i] = static_cast<std::uint8_t>(std::lround(16 + y * 219 / 255));
    blue_chroma_64[i] = static_cast<std::int32_t>(std::lround(64 * (128 + (blue - y) / 1.772 * 224 / 255)));
    red_chroma_64[i] = static_cast<std::int32_t>(std::lround(64 * (128 + (red - y) / 1.402 * 224 / 255)));
    bgr0[i] = {static_cast<std::uint8_t>(blue), static_cast<std::uint8_t>(green), static_cast<std::uint8_t>(red), 0};
  }
  table_palette = palette;
  tables_made = true;
}

FramePtr VideoOutput::Encoders::picture(std::int64_t pts, const Palette& palette) {
  FramePtr out(av_frame_alloc());
  if (!out) fail("out of memory", AVERROR(ENOMEM));
  out->width = frame.width();
  out->height = frame.height();
  out->format = format.pixels;
  check(av_frame_get_buffer(out.get(), 0), "picture");
  out->pts = pts;
  use_palette(palette);
  const auto width = static_cast<std::size_t>(frame.width());
  const Byte* indices = frame.pixels();
  if (format.pixels == AV_PIX_FMT_BGR0) {
    for (int y = 0; y < frame.height(); ++y) {
      const Byte* row = indices + static_cast<std::size_t>(y) * width;
      std::uint8_t* out_row = out->data[0] + static_cast<std::ptrdiff_t>(y) * out->linesize[0];
      for (std::size_t x = 0; x < width; ++x) std::memcpy(out_row + 4 * x, bgr0[row[x]].data(), 4);
    }
    return out;
  }
  // 4:2:0: each chroma sample the average of its 2x2 pixels, so a doubled pixel keeps its
  // colour exactly.
  for (int y = 0; y < frame.height(); y += 2) {
    const Byte* top = indices + static_cast<std::size_t>(y) * width;
    const Byte* bottom = top + width;
    std::uint8_t* luma_top = out->data[0] + static_cast<std::ptrdiff_t>(y) * out->linesize[0];
    std::uint8_t* luma_bottom = luma_top + out->linesize[0];
    std::uint8_t* blue = out->data[1] + static_cast<std::ptrdiff_t>(y / 2) * out->linesize[1];
    std::uint8_t* red = out->data[2] + static_cast<std::ptrdiff_t>(y / 2) * out->linesize[2];
    for (std::size_t x = 0; x < width; x += 2) {
      const Byte a = top[x], b = top[x + 1], c = bottom[x], d = bottom[x + 1];
      luma_top[x] = luma[a];
      luma_top[x + 1] = luma[b];
      luma_bottom[x] = luma[c];
      luma_bottom[x + 1] = luma[d];
      blue[x / 2] = static_cast<std::uint8_t>(
          (blue_chroma_64[a] + blue_chroma_64[b] + blue_chroma_64[c] + blue_chroma_64[d] + 128) >> 8);
      red[x / 2] = static_cast<std::uint8_t>(
          (red_chroma_64[a] + red_chroma_64[b] + red_chroma_64[c] + red_chroma_64[d] + 128) >> 8);
    }
  }
  return out;
}

void VideoOutput::Encoders::send_held(std::int64_t until_pts) {
  duration_of[held_pts] = until_pts - held_pts;
  send(video, held.get());
  held.reset();
  write_packets(video, video_stream);
}

void VideoOutput::Encoders::send_sound() {
  sound->pts = sound_sent;
  send(audio, sound.get());
  sound_sent += sound->nb_samples;
  sound_filled = 0;
  write_packets(audio, audio_stream);
  // The encoder may keep the samples: the next are written into a buffer of their own.
  check(av_frame_make_writable(sound.get()), "sound frame");
}

void VideoOutput::Encoders::send(AVCodecContext* codec, const AVFrame* frame_to_send) {
  check(avcodec_send_frame(codec, frame_to_send), codec->codec->name);
}

void VideoOutput::Encoders::write_packets(AVCodecContext* codec, AVStream* stream) {
  for (;;) {
    const int received = avcodec_receive_packet(codec, packet);
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
    check(received, codec->codec->name);
    if (codec == video) {
      // Encoders keep a picture's time but not its length.
      const auto length = duration_of.find(packet->pts);
      if (length != duration_of.end()) {
        packet->duration = length->second;
        duration_of.erase(length);
      }
    }
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    check(av_interleaved_write_frame(muxer, packet), "packet");
  }
}

VideoOutput::VideoOutput(std::string path, int width, int height) : path_(std::move(path)) {
  const VideoFormat* format = VideoFormatFor(path_);
  if (!format) throw std::logic_error("VideoOutput: not a video file name: " + path_);
  encoders_ = std::make_unique<Encoders>(path_, *format, width, height);
}

VideoOutput::~VideoOutput() = default;

void VideoOutput::add(const ScreenPicture& picture, const PixelRect& changed, std::uint64_t time_ns) {
  if (!encoders_) return;
  try {
    Encoders& e = *encoders_;
    // The first picture is the run's from its start.
    const std::int64_t pts = e.held ? std::max(VideoTicks(time_ns), e.held_pts + 1) : 0;
    if (e.held) e.send_held(pts);
    e.frame.lay_out(picture, changed);
    e.held = e.picture(pts, picture.palette);
    e.held_pts = pts;
    ++frames_written_;
  } catch (...) {
    encoders_.reset();
    throw;
  }
}

void VideoOutput::show(const ScreenPicture& picture, std::uint64_t time_ns) {
  add(picture, PixelRect{0, 0, picture.width, picture.height}, time_ns);
}

void VideoOutput::show_change(const ScreenPicture& picture, const ScreenChange& change, std::uint64_t time_ns) {
  // A picture of another size is laid out anew, whole.
  if (encoders_ && !encoders_->frame.laid_for(picture)) return show(picture, time_ns);
  add(picture, change.pixels, time_ns);
}

void VideoOutput::end(const ScreenPicture& last, std::uint64_t time_ns, bool differs) {
  if (!encoders_) return;
  std::uint64_t end_ns = time_ns;
  if (!encoders_->held || differs) {
    // The screen at the end, which no retrace showed: from the end to the next retrace,
    // where the monitor would show it, so that players show it too. The only picture of a
    // run without a retrace shows from its start.
    add(last, PixelRect{0, 0, last.width, last.height}, time_ns);
    if (differs) end_ns = RetraceTimeNs(RetracesBy(time_ns) + 1);
  }
  try {
    Encoders& e = *encoders_;
    const std::int64_t end_pts = std::max(VideoTicks(end_ns), e.held_pts + 1);
    e.send_held(end_pts);
    e.send(e.video, nullptr);
    e.write_packets(e.video, e.video_stream);
    end_ns_ = end_ns;
    pictures_finished_ = true;
  } catch (...) {
    encoders_.reset();
    throw;
  }
}

void VideoOutput::play(const std::int16_t* samples, std::size_t count, std::uint64_t /*first*/) {
  if (!encoders_) return;
  try {
    Encoders& e = *encoders_;
    const int capacity = e.sound->nb_samples;
    while (count > 0) {
      const auto taken = std::min(count, static_cast<std::size_t>(capacity - e.sound_filled));
      if (e.audio->sample_fmt == AV_SAMPLE_FMT_S16) {
        std::memcpy(reinterpret_cast<std::int16_t*>(e.sound->data[0]) + e.sound_filled, samples,
                    taken * sizeof(std::int16_t));
      } else {
        float* out = reinterpret_cast<float*>(e.sound->data[0]) + e.sound_filled;
        for (std::size_t i = 0; i < taken; ++i) out[i] = static_cast<float>(samples[i]) / 32768.0f;
      }
      e.sound_filled += static_cast<int>(taken);
      samples += taken;
      count -= taken;
      if (e.sound_filled == capacity) e.send_sound();
    }
  } catch (...) {
    encoders_.reset();
    throw;
  }
}

std::uint64_t VideoOutput::sound_until_ns(std::uint64_t run_end_ns) const {
  return pictures_finished_ ? end_ns() : run_end_ns;
}

void VideoOutput::end_sound(std::uint64_t until_ns) {
  if (!encoders_) return;
  try {
    Encoders& e = *encoders_;
    // Silence makes up what the sound bus did not give; the bus gives no output more than
    // the longest wants, and no other wants more than the pictures' length.
    const auto wanted = static_cast<std::int64_t>(SamplesBy(until_ns));
    static const std::int16_t kSilence[1024] = {};
    for (std::int64_t given = e.sound_sent + e.sound_filled; given < wanted; given = e.sound_sent + e.sound_filled)
      play(kSilence, static_cast<std::size_t>(std::min<std::int64_t>(1024, wanted - given)), 0);
    if (e.sound_sent + e.sound_filled > wanted)
      e.sound_filled = static_cast<int>(std::max<std::int64_t>(0, wanted - e.sound_sent));
    if (e.sound_filled > 0) {
      e.sound->nb_samples = e.sound_filled;
      e.send_sound();
    }
    e.send(e.audio, nullptr);
    e.write_packets(e.audio, e.audio_stream);
    e.check(av_interleaved_write_frame(e.muxer, nullptr), "packet");
    e.check(av_write_trailer(e.muxer), "trailer");
    avio_flush(e.avio);
    e.check(e.avio->error, "output");
    e.file.commit();
    encoders_.reset();
    finished_ = true;
  } catch (...) {
    encoders_.reset();
    throw;
  }
}

}  // namespace platform

extern "C" __attribute__((visibility("default"))) platform::VideoRecording* lumarc_open_video_recording(
    const std::string& path, int width, int height, std::string& error) {
  try {
    return new platform::VideoOutput(path, width, height);
  } catch (const std::exception& e) {
    error = e.what();
  }
  return nullptr;
}
