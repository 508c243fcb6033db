/*
 * Runs SimpleScreenRecorder as one side of the comparison. start() writes a settings file into a
 * temporary home and launches the program with it; the stream's URL takes the place of the output
 * file. Stopping, waiting and CPU time come from ProgramSide, which sends the commands given in
 * the constructor. settingsFor() and description() draw on the same shape and videoOptions(), so
 * the text reported matches what was set.
 */
#include "screenrecorderside.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace {

constexpr const char* kProgram = "simplescreenrecorder";
// It saves (the encoder's delayed frames, the trailer) and quits within this.
constexpr int kQuitLimitMs = 30000;

} // namespace

bool ScreenRecorderSide::installed()
{
    // The variable may be unset, and a stream cannot be built from a null pointer.
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        // Empty PATH entries are skipped, so the current directory is not searched through them.
        if (!folder.empty() && access((folder + "/" + kProgram).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

// The stop command is two lines sent together: the first saves the recording, the second quits.
// Both must be done within kQuitLimitMs, or the program is killed.
ScreenRecorderSide::ScreenRecorderSide(const LiveShape& shape, std::string display, std::string pulseSource,
                                       std::string label)
    : ProgramSide(kProgram, "record-save\nquit\n", kQuitLimitMs), m_shape(shape), m_display(std::move(display)),
      m_pulseSource(std::move(pulseSource)), m_label(std::move(label))
{
}

// Two lists are nested here: commas separate libx264's options, colons the settings inside
// x264-params. A new x264 setting therefore has to be joined with a colon.
std::string ScreenRecorderSide::videoOptions() const
{
    // Its rates are in kbit/s; x264's own minimum key interval rides in
    // x264-params, as its settings have no such option.
    const std::string kbps = std::to_string(m_shape.bitrateKbps());
    const std::string keyInterval = std::to_string(m_shape.keyIntervalFrames());
    // Minimum, maximum and buffer share one number, so the buffer holds one second of video: at
    // 6000 kbit/s it is 6000 kbit.
    return "preset=veryfast,minrate=" + kbps + ",maxrate=" + kbps + ",bufsize=" + kbps + ",keyint=" + keyInterval +
           ",x264-params=" + m_shape.x264Params() + ":min-keyint=" + keyInterval;
}

// The area starts at the display's top left corner and is not scaled, so the picture has the
// shape's exact size. The container is FLV because that is what RTMP carries. The video options
// are quoted, since their commas would otherwise split the value in an INI file read by Qt.
std::string ScreenRecorderSide::settingsFor(const std::string& url) const
{
    std::ostringstream ini;
    ini << "[global]\nnvidia_disable_flipping=no\n"
        << "[input]\nvideo_area=fixed\nvideo_x=0\nvideo_y=0\nvideo_w=" << m_shape.width
        << "\nvideo_h=" << m_shape.height << "\nvideo_frame_rate=" << m_shape.fps
        << "\nvideo_scale=false\nvideo_record_cursor=false\n"
        << "audio_enabled=true\naudio_backend=pulseaudio\naudio_pulseaudio_source=" << m_pulseSource << "\n"
        // A frame that does not come is left out, not repeated: its gaps
        // show in the recording as ours do.
        << "[output]\nseparate_files=false\nadd_timestamp=false\ncontainer=other\ncontainer_av=flv\nfile=" << url
        << "\nvideo_codec=other\nvideo_codec_av=libx264\nvideo_kbit_rate=" << m_shape.bitrateKbps()
        << "\nvideo_allow_frame_skipping=true\nvideo_options=\"" << videoOptions() << "\"\n"
        << "audio_codec=aac\naudio_kbit_rate=128\n"
        << "[record]\nhotkey_enable=false\nshow_recording_area=false\nsound_notifications_enable=false\n"
        << "[welcome]\nskip_page=true\n";
    return ini.str();
}

std::string ScreenRecorderSide::description() const
{
    return std::string(kProgram) + " --no-systray --start-hidden --start-recording, fixed area " + m_shape.size() +
           " at " + std::to_string(m_shape.fps) + " fps, no cursor, PulseAudio " + m_pulseSource +
           ", flv, libx264 at " + std::to_string(m_shape.bitrateKbps()) + " kbit/s with \"" + videoOptions() +
           "\", aac 128 kbit/s";
}

// Returns false with figures.failure set when the program is missing or does not start; the slot
// then neither samples nor stops this side.
bool ScreenRecorderSide::start(const std::string& url, SideFigures& figures)
{
    if (!installed()) {
        figures.failure = std::string(kProgram) + " is not installed";
        return false;
    }
    const std::string settings = m_home.file("settings.conf");
    // Must be written before the launch, as the program starts recording right away from these
    // settings.
    testsupport::writeFile(settings, settingsFor(url));
    const std::string runtime = m_home.file("runtime");
    // The runtime directory is expected to be open to its owner only, hence 0700.
    mkdir(runtime.c_str(), 0700);
    // HOME keeps the user's own settings out of the run. The xcb platform makes Qt use X11, so
    // that DISPLAY selects the bench's screen. The directory belongs to m_home and must last as
    // long as the program runs.
    return launch({"--settingsfile=" + settings, "--no-systray", "--start-hidden", "--start-recording"},
                  {"HOME=" + m_home.path(), "XDG_RUNTIME_DIR=" + runtime, "QT_QPA_PLATFORM=xcb",
                   "DISPLAY=" + m_display},
                  m_home.file("output.log"), figures);
}
