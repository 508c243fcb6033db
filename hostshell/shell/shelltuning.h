#pragma once
// The shell's fixed values, each with the reason for it.

namespace shell::tuning {

// The exit code of a logout: the program is started again with the option
// "-code:100", which keeps the next start from logging in by itself.
constexpr int kLogoutExitCode = 100;
constexpr const char* kRestartOption = "-code:";

// The single-instance lock in the user's data folder: one running program
// per user, and a lock that a crashed program leaves behind is free again.
constexpr const char* kInstanceLockFileName = "velvaneapp.lock";
// mainEntry's result when the start is refused: something that is no file
// (a folder, a link) stands at the lock's place, or the data folder that
// holds it cannot be made or written. No instance can tell then whether
// another runs, so none starts. The update gate ends the program with this
// code (UpdateEntry::kExitApplicationRefused); it ends every other run with 0.
constexpr int kStartRefusedExitCode = 2;

// The broadcast facade's library, looked for in the install folder only.
constexpr const char* kCastkitLibrary = "castkit";
constexpr const char* kCastkitFactory = "createCastkit";

// The translation of the program's texts, beside the program, and the
// shell's own texts and layout texts, in its resources.
constexpr const char* kTranslationFile = "language/zh-CN.qm";
constexpr const char* kShellTranslation = ":/i18n/zh-CN/hostshell.qm";
// Qt's own texts (its file dialog, its standard buttons), from Qt's
// translations folder.
constexpr const char* kQtTranslation = "qtbase_zh_CN.qm";

} // namespace shell::tuning

namespace shell::tuning {

// The facade's answers to the live logic: the result code of a successful
// start, and the one it is given when the stale live could not be stopped.
constexpr const char* kStartLiveSucceededCode = "2000000";
constexpr const char* kStaleStopFailedCode = "822000001";

} // namespace shell::tuning

namespace shell::tuning {

// A login the platform has not answered in this time counts as failed, so
// the anchor can try again.
constexpr int kLoginCheckMs = 6000;
// The anchor's profile (fans, head image) is asked for again this often
// while the main window exists.
constexpr int kAnchorRefreshMs = 30000;
// How often a volume tip looks whether the cursor has left it.
constexpr int kVolumeTipHideCheckMs = 200;
// A quit asked by a signal (a desktop's logout) waits this long for the
// platform's answer to the stop of the live: a platform that answers does
// so well within it, and the quit after it must still end within the 5 s a
// desktop gives before it kills.
constexpr int kQuitStopReplyWaitMs = 2000;

} // namespace shell::tuning
