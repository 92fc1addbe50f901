/*
 * Checks the name rules against tables of cases, each under SCOPED_TRACE, and confirms that every
 * result stays within longestFileName bytes.
 */
#include "shell/webkitgtk/download_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct nameCase {
  const char* Label;
  std::string Suggested;
  std::string Expected;
};

// Builds long test names, such as 300 a's.
std::string repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(DownloadNames, a_suggested_name_becomes_one_plain_visible_file_name) {
  // "../../etc/passwd" maps to ".._.._etc_passwd", and its two leading dots are stripped. " .
  // profile" is trimmed, loses its dot and is trimmed again. The long cases keep 251 bytes of stem
  // beside a 4-byte extension; 84 Chinese characters would be 252 bytes, so 83 are kept.
  const nameCase cases[] = {
      {"plain", "report.pdf", "report.pdf"},
      {"Chinese", "季度报告.xlsx", "季度报告.xlsx"},
      {"separators", "a/b\\c.txt", "a_b_c.txt"},
      {"climbing out", "../../etc/passwd", "_.._etc_passwd"},
      {"absolute", "/etc/passwd", "_etc_passwd"},
      {"dot", ".", "download"},
      {"dot dot", "..", "download"},
      {"only dots", "...", "download"},
      {"empty", "", "download"},
      {"blank", "  \t ", "download"},
      {"hidden", ".bashrc", "bashrc"},
      {"hidden behind space", " . profile", "profile"},
      {"line break", "line\r\nbreak.txt\n", "line  break.txt"},
      {"NUL", std::string("a\0b.txt", 7), "a_b.txt"},
      {"DEL and C1",
       "a\x7f"
       "b\xc2\x80"
       "c.txt",
       "a_b_c.txt"},
      {"reordered extension", "invoice\u202Etxt.exe", "invoicetxt.exe"},
      {"isolates", "x\u2066y\u2069.png", "xy.png"},
      // What the notice shows is what is on disk: an invisible tail does not
      // hide that the name ends in something else.
      {"Hangul filler after the extension", "Statement-2026-11.pdf\u3164", "Statement-2026-11.pdf"},
      {"other fillers and the braille blank", "a\u115F\u1160b\uFFA0\u2800.pdf", "ab.pdf"},
      {"zero width and soft hyphen", "in\u00ADvoice\u200B.exe\u200C.pdf", "invoice.exe.pdf"},
      {"only invisible", "\u3164\u2800", "download"},
      {"invalid UTF-8", "caf\xe9.txt", "caf_.txt"},
      {"surrounding space", "  spaced name.txt  ", "spaced name.txt"},
      {"long", repeated("a", 300) + ".pdf", repeated("a", 251) + ".pdf"},
      // 251 bytes for the stem: 83 characters of 3 bytes, none cut in half.
      {"long Chinese", repeated("报", 100) + ".txt", repeated("报", 83) + ".txt"},
      {"long without extension", repeated("b", 256), repeated("b", 255)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    std::string name = safeDownloadName(c.Suggested);
    EXPECT_EQ(name, c.Expected);
    // Checked on every case, not only the long ones.
    EXPECT_LE(name.size(), longestFileName);
  }
}

struct numberCase {
  const char* Label;
  std::string Name;
  unsigned Number;
  std::string Expected;
};

TEST(DownloadNames, the_number_goes_before_the_extension) {
  // With the 5-byte " (12)" and ".pdf", 246 bytes of stem remain. With " (1)" and ".txt", 247
  // bytes fit 82 Chinese characters (246 bytes) but not 83. "tar.gz" has no ".tar" before its dot,
  // and a tail of 21 bytes or one with a space is no extension.
  const numberCase cases[] = {
      {"the name itself", "report.pdf", 0, "report.pdf"},
      {"first", "report.pdf", 1, "report (1).pdf"},
      {"tenth", "report.pdf", 10, "report (10).pdf"},
      {"tar archive", "backup.tar.gz", 2, "backup (2).tar.gz"},
      {"upper case tar", "BACKUP.TAR.XZ", 1, "BACKUP (1).TAR.XZ"},
      {"a file called tar", "tar.gz", 1, "tar (1).gz"},
      {"no extension", "README", 3, "README (3)"},
      {"dot in a sentence", "v1.2 final", 1, "v1.2 final (1)"},
      {"dot in a long word", "notes.thisisnotanextension", 1, "notes.thisisnotanextension (1)"},
      {"several dots", "photo.2024.06.jpeg", 4, "photo.2024.06 (4).jpeg"},
      {"longest name", repeated("a", 251) + ".pdf", 12, repeated("a", 246) + " (12).pdf"},
      {"longest Chinese", repeated("报", 83) + ".txt", 1, repeated("报", 82) + " (1).txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    std::string name = numberedName(c.Name, c.Number);
    EXPECT_EQ(name, c.Expected);
    EXPECT_LE(name.size(), longestFileName);
  }
}

TEST(DownloadNames, the_engine_writes_into_a_hidden_folder_of_its_own_beside_the_downloads) {
  EXPECT_EQ(temporaryFolderTemplate("/home/u/Downloads"),
            "/home/u/Downloads/.corvane-download-XXXXXX");
  // The template is the same with or without a trailing slash on the folder.
  EXPECT_EQ(temporaryFolderTemplate("/home/u/Downloads/"),
            "/home/u/Downloads/.corvane-download-XXXXXX");
  // No download is ever saved under a hidden name, so none takes its place.
  EXPECT_NE(safeDownloadName(".corvane-download-abcdef"), ".corvane-download-abcdef");
}

TEST(DownloadNames, only_an_attachment_disposition_asks_for_a_file) {
  // The type is the first word before a space, tab or semicolon, compared without regard to case.
  // A filename parameter, a longer word or a quoted word does not count.
  const std::pair<const char*, bool> cases[] = {
      {"attachment", true},
      {"attachment; filename=\"a.txt\"", true},
      {"Attachment;filename=a.txt", true},
      {"  ATTACHMENT ; filename=a.txt", true},
      {"inline", false},
      {"inline; filename=attachment.txt", false},
      {"attachments", false},
      {"\"attachment\"", false},
      {"", false},
      {"   ", false},
  };
  for (const auto& [header, expected] : cases) {
    SCOPED_TRACE(header);
    EXPECT_EQ(isAttachmentDisposition(header), expected);
  }
}

}  // namespace
