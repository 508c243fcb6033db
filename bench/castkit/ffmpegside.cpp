/*
 * Puts together the arguments of one ffmpeg run and leaves launching and stopping it to
 * ProgramSide. start() and description() both use commandLine(), so the printed command follows
 * the real one and differs only in its URL.
 */
#include "ffmpegside.h"

namespace {

// ffmpeg writes its trailer and leaves within this once told to quit.
constexpr int kQuitLimitMs = 15000;

} // namespace

FfmpegSide::FfmpegSide(std::string label, const LiveShape& shape, std::string display, std::string pulseSource,
                       Settings settings, Sound sound, std::string outputFile)
    : ProgramSide("ffmpeg", "q", kQuitLimitMs), m_label(std::move(label)), m_shape(shape),
      m_display(std::move(display)), m_pulseSource(std::move(pulseSource)), m_settings(settings), m_sound(sound),
      m_outputFile(std::move(outputFile))
{
}

std::vector<std::string> FfmpegSide::commandLine(const std::string& url) const
{
    const std::string bitrate = std::to_string(m_shape.bitrateKbps()) + "k";
    const std::string keyInterval = std::to_string(m_shape.keyIntervalFrames());
    // ffmpeg applies options to the next file named, so the order of the groups counts: these
    // belong to the screen input and must stand before its -i.
    std::vector<std::string> args = {"-v", "error", "-f", "x11grab", "-framerate", std::to_string(m_shape.fps),
                                     "-video_size", m_shape.size(), "-i", m_display};
    // The second input goes in before any encoding option, as those belong to the output.
    if (m_sound == Sound::Aac)
        args.insert(args.end(), {"-f", "pulse", "-i", m_pulseSource});
    args.insert(args.end(), {"-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "veryfast"});
    if (m_settings == Settings::ZeroLatency)
        args.insert(args.end(), {"-tune", "zerolatency", "-x264-params", "nal-hrd=cbr", "-g", keyInterval});
    else
        args.insert(args.end(), {"-profile:v", "high", "-g", keyInterval, "-keyint_min", keyInterval, "-x264-params",
                                 m_shape.x264Params()});
    // Average, ceiling and buffer are the same number, so the buffer holds one second of the
    // stream: a 1080-line picture gives 4000k three times.
    args.insert(args.end(), {"-b:v", bitrate, "-maxrate", bitrate, "-bufsize", bitrate});
    if (m_sound == Sound::Aac)
        args.insert(args.end(), {"-c:a", "aac", "-b:a", "128k"});
    else
        args.push_back("-an");
    // The container is named because an RTMP URL has no file extension to tell it by.
    args.insert(args.end(), {"-f", "flv", url});
    return args;
}

std::string FfmpegSide::description() const
{
    // The URL here is a placeholder for the reader and is never connected to.
    std::string text = program();
    for (const std::string& arg : commandLine("rtmp://127.0.0.1:PORT/live/STREAM"))
        text += " " + arg;
    return text;
}

bool FfmpegSide::start(const std::string& url, SideFigures& figures)
{
    return launch(commandLine(url), {}, m_outputFile, figures);
}
