// The names a download is saved under: plain text rules, so they are tested
// without a display or a file system.
#pragma once

#include <string>
#include <string_view>

// Longest file name most Linux file systems take, in bytes.
constexpr std::size_t longestFileName = 255;

// A name the server or page suggested, made fit to be one file in the
// download folder: no path separators, no control, text-reordering or
// invisible characters (what the notice shows is the whole name on disk), no
// invalid UTF-8, not hidden by a leading dot, not empty, and
// within longestFileName bytes, keeping its extension.
std::string safeDownloadName(std::string_view suggested);

// "name (n).ext" for a safe name, shortened before its extension to stay
// within longestFileName bytes; number 0 gives the name itself.
std::string numberedName(std::string_view safeName, unsigned number);

// The extension numberedName keeps: from the last dot, with ".tar" before
// it ("a.tar.gz" keeps ".tar.gz"); empty when the name has none.
std::string_view nameExtension(std::string_view safeName);

// The mkdtemp template of the private folder, inside the download folder,
// where the engine writes a download while it runs. A fresh folder of ours:
// whatever the engine creates or deletes in it was never the user's.
std::string temporaryFolderTemplate(std::string_view downloadFolder);

// The file the engine writes inside that folder.
constexpr const char* partialFileName = "part";

// Whether a Content-Disposition header asks for the response to be saved
// rather than shown.
bool isAttachmentDisposition(std::string_view header);
