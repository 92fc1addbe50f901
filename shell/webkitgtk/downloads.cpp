// Downloads into the user's download folder, with a notice in the window.
//
// The engine writes a download under the destination it is given and, when
// anything goes wrong, deletes that destination: given a name the user's own
// file already had, it would delete that file. So it is given a file in a
// fresh private folder of ours beside the downloads, and the finished file
// is moved from there to the first free name without replacing anything.
#include "shell/webkitgtk/downloads.h"

#include <fcntl.h>
#include <libsoup/soup.h>
#include <stdio.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>

#include "base/log.h"
#include "base/paths.h"
#include "shell/webkitgtk/browser_run.h"
#include "shell/webkitgtk/browser_window.h"
#include "shell/webkitgtk/download_gate.h"
#include "shell/webkitgtk/download_names.h"
#include "shell/webkitgtk/download_notice.h"
#include "shell/webkitgtk/download_opening_rules.h"
#include "shell/webkitgtk/texts.h"

namespace {

constexpr const char* jobKey = "corvane-download-job";

// Enough for any folder a person keeps; past it the download fails rather
// than trying forever.
constexpr unsigned mostNumberedNames = 10000;

struct downloadJob {
  workFolders* Running = nullptr;  // the run's, which outlives every download
  std::string Folder;              // the download folder
  std::string Name;                // the safe name wanted
  std::string WorkFolder;          // our private folder inside it, while it runs
  std::string FailedReason;        // when the download was stopped here, why
  bool Failed = false;
  GtkWidget* Notice = nullptr;  // weak: the window may close first
  // Held for the user's answer about several downloads; the name the engine
  // suggested, once it asks for a destination meanwhile.
  bool Held = false;
  bool WaitsForDestination = false;
  std::string Suggested;
};

void removeWorkFolder(const std::string& path) {
  if (path.empty()) return;
  // Only the engine writes in there: its file and the one it writes first.
  GDir* dir = g_dir_open(path.c_str(), 0, nullptr);
  if (dir != nullptr) {
    while (const char* entry = g_dir_read_name(dir)) {
      unlink(joinPosixPath(path, entry).c_str());
    }
    g_dir_close(dir);
  }
  if (rmdir(path.c_str()) != 0 && errno != ENOENT) {
    logLine("cannot remove the download work folder " + path + ": " + std::strerror(errno));
  }
}

void forgetWorkFolder(downloadJob& job) {
  if (job.WorkFolder.empty()) return;
  removeWorkFolder(job.WorkFolder);
  job.Running->Paths.erase(job.WorkFolder);
  job.WorkFolder.clear();
}

void freeJob(gpointer data) {
  auto* job = static_cast<downloadJob*>(data);
  forgetWorkFolder(*job);
  if (job->Notice != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(job->Notice), reinterpret_cast<gpointer*>(&job->Notice));
  }
  delete job;
}

downloadJob* jobOf(WebKitDownload* download) {
  return static_cast<downloadJob*>(g_object_get_data(G_OBJECT(download), jobKey));
}

// The folder of the XDG user dirs (user-dirs.dirs), else ~/Downloads.
std::string downloadFolder() {
  const char* configured = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (configured != nullptr && configured[0] != '\0') return configured;
  return joinPosixPath(g_get_home_dir(), "Downloads");
}

std::string reasonOfError(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return texts::diskFull;
    case EACCES:
    case EPERM:
    case EROFS:
      return texts::folderNotWritable;
    default:
      return texts::fileCannotSave;
  }
}

// Moves the finished file to the first free "name (n).ext" of the folder,
// never replacing a file: a name taken meanwhile is skipped too.
int moveToFreeName(const std::string& from, const downloadJob& job, std::string& savedName) {
  for (unsigned number = 0; number < mostNumberedNames; ++number) {
    std::string candidate = numberedName(job.Name, number);
    std::string to = joinPosixPath(job.Folder, candidate);
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
      savedName = candidate;
      return 0;
    }
    int error = errno;
    if (error == EEXIST) continue;
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP) return error;
    // A file system without it: take the name with an empty file of our
    // own, then replace only that.
    int reserved = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (reserved < 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    close(reserved);
    if (rename(from.c_str(), to.c_str()) == 0) {
      savedName = candidate;
      return 0;
    }
    error = errno;
    unlink(to.c_str());
    return error;
  }
  return EEXIST;
}

// A popup whose first load turned into a download has nothing to show: as
// browsers do, it closes once the download has started, and the download's
// notice goes to the window whose page opened it.
bool openedOnlyToDownload(const browserWindow& window) {
  return !window.IsMain && window.Page.LoadsCommitted == 0;
}

browserWindow* openerOf(const browserWindow& popup) {
  const auto& windows = popup.Run->Windows;
  for (browserWindow* window : windows) {
    if (window->Window == popup.Opener) return window;
  }
  for (browserWindow* window : windows) {
    if (window->IsMain) return window;
  }
  return nullptr;
}

// Not while the engine is still deciding about the download in it.
gboolean closeEmptyWindow(gpointer data) {
  auto* window = static_cast<GtkWidget*>(data);
  if (!gtk_widget_in_destruction(window)) gtk_widget_destroy(window);
  g_object_unref(window);
  return G_SOURCE_REMOVE;
}

browserWindow* noticeWindowFor(WebKitDownload* download) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  browserWindow* window = view != nullptr ? browserWindowOfView(view) : nullptr;
  if (window == nullptr || !openedOnlyToDownload(*window)) return window;
  browserWindow* opener = openerOf(*window);
  if (opener == nullptr) return window;
  g_idle_add(&closeEmptyWindow, g_object_ref(window->Window));
  gtk_window_present(opener->Window);
  return opener;
}

void failHere(WebKitDownload* download, downloadJob& job, const std::string& reason) {
  job.FailedReason = reason;
  webkit_download_cancel(download);
}

void decideDestination(WebKitDownload* download, downloadJob* job, const std::string& suggested) {
  job->Folder = downloadFolder();
  job->Name = safeDownloadName(suggested);
  browserWindow* window = noticeWindowFor(download);
  if (window != nullptr) {
    job->Notice = addDownloadNotice(*window, download, job->Name);
    std::string initiator = foreignInitiatorOf(download);
    if (!initiator.empty()) showDownloadSource(job->Notice, initiator);
    g_object_add_weak_pointer(G_OBJECT(job->Notice), reinterpret_cast<gpointer*>(&job->Notice));
  }

  if (g_mkdir_with_parents(job->Folder.c_str(), 0755) != 0) {
    int error = errno;
    logLine("cannot make the download folder " + job->Folder + ": " + std::strerror(error));
    failHere(download, *job, reasonOfError(error));
    return;
  }
  std::string work = temporaryFolderTemplate(job->Folder);
  if (g_mkdtemp_full(work.data(), 0700) == nullptr) {
    int error = errno;
    logLine("cannot write in the download folder " + job->Folder + ": " + std::strerror(error));
    failHere(download, *job, reasonOfError(error));
    return;
  }
  job->WorkFolder = work;
  job->Running->Paths.insert(work);
  std::string destination = joinPosixPath(work, partialFileName);
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, destination.c_str());
}

// The engine waits for a destination until one is set: a held download gets
// it once the user allows it.
gboolean onDecideDestination(WebKitDownload* download, const gchar* suggested, gpointer) {
  downloadJob* job = jobOf(download);
  if (job == nullptr) return FALSE;
  std::string name = suggested != nullptr ? suggested : "";
  if (job->Held) {
    job->Suggested = name;
    job->WaitsForDestination = true;
    return TRUE;
  }
  decideDestination(download, job, name);
  return TRUE;
}

void resumeHeldDownload(WebKitDownload* download, bool allowed) {
  downloadJob* job = jobOf(download);
  if (job == nullptr || !job->Held) return;
  job->Held = false;
  if (job->Failed) return;
  if (!allowed) {
    job->FailedReason = "blocked";  // no notice, and logged by the gate
    webkit_download_cancel(download);
    return;
  }
  if (job->WaitsForDestination) decideDestination(download, job, job->Suggested);
}

void onReceivedData(WebKitDownload* download, guint64, gpointer) {
  downloadJob* job = jobOf(download);
  if (job != nullptr && job->Notice != nullptr) showDownloadProgress(job->Notice, download);
}

// The engine says only that writing failed; a folder with less room than
// the whole file is taken for full.
bool lacksRoomFor(const std::string& folder, WebKitDownload* download) {
  WebKitURIResponse* response = webkit_download_get_response(download);
  guint64 size = response != nullptr ? webkit_uri_response_get_content_length(response) : 0;
  struct statvfs room {};
  if (size == 0 || statvfs(folder.c_str(), &room) != 0) return false;
  return static_cast<guint64>(room.f_bavail) * room.f_frsize < size;
}

std::string reasonOfEngineError(const GError* error, const downloadJob& job,
                                WebKitDownload* download) {
  if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
    return texts::downloadCancelled;
  }
  if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_NETWORK)) {
    return texts::networkError;
  }
  if (lacksRoomFor(job.Folder, download)) return reasonOfError(ENOSPC);
  return texts::fileCannotSave;
}

void onFailed(WebKitDownload* download, GError* error, gpointer) {
  downloadJob* job = jobOf(download);
  if (job == nullptr) return;
  job->Failed = true;
  std::string reason = job->FailedReason;
  if (reason.empty()) {
    reason = reasonOfEngineError(error, *job, download);
    if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
      logLine("a download was cancelled");
    } else {
      logLine("a download failed: " + std::string(error != nullptr ? error->message : "no reason"));
    }
  }
  forgetWorkFolder(*job);
  if (job->Notice != nullptr) showDownloadFailed(job->Notice, reason, job->Folder);
}

// The start of the saved file, for the rules on opening it; empty when it
// cannot be read.
std::string firstBytesOf(const std::string& path) {
  std::string bytes(sniffedLength, '\0');
  int file = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (file < 0) return {};
  ssize_t got = read(file, bytes.data(), bytes.size());
  close(file);
  bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return bytes;
}

void offerOpeningOnlyIfSafe(GtkWidget* notice, const std::string& path,
                            const std::string& savedName) {
  openingVerdict verdict = verdictForOpening(savedName, firstBytesOf(path));
  if (verdict == openingVerdict::mayOpen) return;
  logLine("not offering to open the download " + path +
          (verdict == openingVerdict::program ? ": it is a program or a launcher"
                                              : ": its content is not of the type its name says"));
  if (notice != nullptr) withholdOpening(notice, std::string(whyNotOpened(verdict)));
}

// The engine reports a download whose connection ended early as finished;
// with fewer bytes than the server announced (and no encoding that changes
// the count) it is cut short.
bool endedEarly(WebKitDownload* download) {
  WebKitURIResponse* response = webkit_download_get_response(download);
  if (response == nullptr) return false;
  guint64 announced = webkit_uri_response_get_content_length(response);
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  const char* encoding =
      headers != nullptr ? soup_message_headers_get_one(headers, "Content-Encoding") : nullptr;
  if (announced == 0 || (encoding != nullptr && g_ascii_strcasecmp(encoding, "identity") != 0)) {
    return false;
  }
  return webkit_download_get_received_data_length(download) < announced;
}

void onFinished(WebKitDownload* download, gpointer) {
  downloadJob* job = jobOf(download);
  if (job == nullptr || job->Failed || job->WorkFolder.empty()) return;
  if (endedEarly(download)) {
    logLine("a download failed: the connection ended before the whole file came");
    forgetWorkFolder(*job);
    if (job->Notice != nullptr) {
      showDownloadFailed(job->Notice, texts::networkError, job->Folder);
    }
    return;
  }
  std::string partial = joinPosixPath(job->WorkFolder, partialFileName);
  std::string savedName;
  int error = moveToFreeName(partial, *job, savedName);
  forgetWorkFolder(*job);
  if (error != 0) {
    logLine("cannot save a download in " + job->Folder + ": " + std::strerror(error));
    if (job->Notice != nullptr) showDownloadFailed(job->Notice, reasonOfError(error), job->Folder);
    return;
  }
  logLine("saved a download as " + joinPosixPath(job->Folder, savedName));
  if (job->Notice != nullptr) showDownloadSaved(job->Notice, savedName, job->Folder);
  offerOpeningOnlyIfSafe(job->Notice, joinPosixPath(job->Folder, savedName), savedName);
}

void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer run) {
  admission admitted =
      admitDownload(download, [download](bool allowed) { resumeHeldDownload(download, allowed); });
  if (admitted == admission::refused) return;
  auto* job = new downloadJob;
  job->Running = &static_cast<browserRun*>(run)->Downloads;
  job->Held = admitted == admission::held;
  g_object_set_data_full(G_OBJECT(download), jobKey, job, &freeJob);
  g_signal_connect(download, "decide-destination", G_CALLBACK(&onDecideDestination), nullptr);
  g_signal_connect(download, "received-data", G_CALLBACK(&onReceivedData), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(&onFailed), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(&onFinished), nullptr);
}

// A response the engine would show but that asks to be saved, or one it
// cannot show, is downloaded, in any frame.
gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* responseDecision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(responseDecision);
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  const char* disposition =
      headers != nullptr ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
  bool attachment = disposition != nullptr && isAttachmentDisposition(disposition);
  if (!attachment && webkit_response_policy_decision_is_mime_type_supported(responseDecision)) {
    return FALSE;
  }
  webkit_policy_decision_download(decision);
  return TRUE;
}

}  // namespace

workFolders::~workFolders() {
  for (const std::string& path : Paths) removeWorkFolder(path);
}

bool downloadsRunning(const browserRun& run) { return !run.Downloads.Paths.empty(); }

void attachDownloads(WebKitWebContext* context, browserRun& run) {
  g_signal_connect(context, "download-started", G_CALLBACK(&onDownloadStarted), &run);
}

void attachDownloadPolicy(browserWindow& window) {
  attachDownloadGate(window);
  g_signal_connect(window.View, "decide-policy", G_CALLBACK(&onDecidePolicy), nullptr);
}
