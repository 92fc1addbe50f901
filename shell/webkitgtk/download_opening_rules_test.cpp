/*
 * Table-driven tests of verdictForOpening over saved names paired with leading bytes, plus a check
 * on the texts that whyNotOpened returns. Each case carries a label, a name, the bytes and the
 * expected verdict. The loop checks every case and reports a failure under its label through
 * SCOPED_TRACE.
 */
#include "shell/webkitgtk/download_opening_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// The s suffix builds std::string with its full length, so embedded NUL bytes stay in the content.
// A plain char literal converted to std::string would stop at the first NUL, and the content rules
// would see fewer bytes.
const std::string windowsProgram = "MZ\x90\0\x03\0\0\0\x04\0\0\0\xFF\xFF\0\0"s;
const std::string linuxProgram =
    "\x7F"
    "ELF\x02\x01\x01\0"s;
const std::string pdf = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n"s;
const std::string png = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s;
const std::string zip = "PK\x03\x04\x14\0\0\0"s;
// These bytes match no signature, so kindOfContent gives unknown and the name alone decides. The
// program-by-name cases use this to show that a program extension is enough.
const std::string text = "Date,Amount\n2026-11-01,12.50\n"s;

// Label is the trace text for a failing case. Name and FirstBytes go straight to
// verdictForOpening.
struct openingCase {
  const char* Label;
  std::string Name;
  std::string FirstBytes;
  openingVerdict Expected;
};

// The cases cover both sides of each rule. "photo.jpg" with PNG bytes is image on both sides, so
// it may open. "budget.xlsx" with zip bytes matches its zip family. "empty.txt" has unknown
// content. "update.msi" has compound-file content, but the program extension wins.
TEST(DownloadOpening, programs_and_launchers_by_name_or_content_and_mismatches_are_not_opened) {
  const openingCase cases[] = {
      {"a document", "Statement-2026-11.pdf", pdf, openingVerdict::mayOpen},
      {"a photo", "photo.PNG", png, openingVerdict::mayOpen},
      {"a misnamed photo is still a photo", "photo.jpg", png, openingVerdict::mayOpen},
      {"an office file is a zip", "budget.xlsx", zip, openingVerdict::mayOpen},
      {"text", "figures.csv", text, openingVerdict::mayOpen},
      {"no type either way", "data.corvane", "\0\x01bytes"s, openingVerdict::mayOpen},
      {"an empty file", "empty.txt", "", openingVerdict::mayOpen},
      {"a document without an extension", "statement", pdf, openingVerdict::mayOpen},
      // Programs by content, whatever the name.
      {"a Windows program named a document", "Statement-2026-11.pdf", windowsProgram,
       openingVerdict::program},
      {"a Linux program", "invoice", linuxProgram, openingVerdict::program},
      {"a script", "notes.txt", "#!/bin/sh\nrm -rf ~\n", openingVerdict::program},
      {"a desktop launcher", "readme.txt",
       "\xEF\xBB\xBF# a comment\n\n[Desktop Entry]\nType=Application\nExec=sh -c x\n",
       openingVerdict::program},
      {"a Windows shortcut", "photo", "L\0\0\0\x01\x14\x02\0\0\0\0\0"s, openingVerdict::program},
      {"a macOS program", "tool.dat", "\xCF\xFA\xED\xFE\x07\0\0\x01"s, openingVerdict::program},
      // Programs, installers, scripts and launchers by name, whatever the content.
      {"exe", "setup.EXE", text, openingVerdict::program},
      {"msi", "update.msi", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"s, openingVerdict::program},
      {"bat", "run.bat", text, openingVerdict::program},
      {"cmd", "run.cmd", text, openingVerdict::program},
      {"com", "edit.com", text, openingVerdict::program},
      {"scr", "screensaver.scr", text, openingVerdict::program},
      {"PowerShell", "fix.ps1", text, openingVerdict::program},
      {"VBScript", "invoice.pdf.vbs", text, openingVerdict::program},
      {"JScript", "invoice.js", text, openingVerdict::program},
      {"shortcut", "report.lnk", text, openingVerdict::program},
      {"desktop entry", "report.desktop", text, openingVerdict::program},
      {"AppImage", "Viewer.AppImage", text, openingVerdict::program},
      {"Java archive", "viewer.jar", zip, openingVerdict::program},
      {"shell script", "install.sh", text, openingVerdict::program},
      {"Debian package", "viewer.deb", text, openingVerdict::program},
      // The content's type and the name's type disagree.
      {"an archive named a document", "Statement.pdf", zip, openingVerdict::mismatch},
      {"a document named a photo", "photo.png", pdf, openingVerdict::mismatch},
      {"a document named text", "notes.txt", pdf, openingVerdict::mismatch},
      {"a photo named an archive", "files.zip", png, openingVerdict::mismatch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    // EXPECT_EQ rather than ASSERT, so every case runs and all failures are reported.
    EXPECT_EQ(verdictForOpening(c.Name, c.FirstBytes), c.Expected);
  }
}

// mayOpen must give an empty text. Each refusing verdict's text must contain both "/ " and the
// phrase "not opened from here".
TEST(DownloadOpening, the_notice_says_why_in_both_languages) {
  EXPECT_TRUE(whyNotOpened(openingVerdict::mayOpen).empty());
  for (openingVerdict verdict : {openingVerdict::program, openingVerdict::mismatch}) {
    std::string_view why = whyNotOpened(verdict);
    EXPECT_NE(why.find("/ "), std::string_view::npos) << why;
    EXPECT_NE(why.find("not opened from here"), std::string_view::npos) << why;
  }
}

}  // namespace
