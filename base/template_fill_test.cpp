/*
 * Checks fillTemplate against one table of rows, each a template and the text it must become, all
 * filled from the same values and sections.
 */
#include "base/template_fill.h"

#include <gtest/gtest.h>

#include <string>

TEST(template_fill_test, values_and_sections_in_one_pass) {
  // B's text looks like markers, so its row shows a value is copied out and never scanned again; E
  // shows an empty value still replaces its marker.
  const templateValue values[] = {{"A", "x"}, {"B", "{{A}}{{#on}}"}, {"E", ""}};
  const templateSection sections[] = {{"on", true}, {"off", false}};
  struct row {
    const char* label;
    std::string text;
    std::string filled;
  };
  // In "{{{A}}}" the first marker tried is "{A", which names nothing, so one brace is copied and
  // the scan, one byte on, finds "{{A}}".
  const row rows[] = {
      {"values", "<{{A}}|{{E}}|{{A}}>", "<x||x>"},
      {"a value is never read again", "{{B}}", "{{A}}{{#on}}"},
      {"unknown names stay", "{{C}} {{#C}}y{{/C}} {{a}}", "{{C}} {{#C}}y{{/C}} {{a}}"},
      {"not a marker", "{{ {A}} {{A} }}{", "{{ {A}} {{A} }}{"},
      {"a brace before a marker", "{{{A}}}", "{x}"},
      {"a name too long to be one", "{{" + std::string(100, 'A') + "}}",
       "{{" + std::string(100, 'A') + "}}"},
      {"shown inline", "a{{#on}}b{{A}}{{/on}}c", "abxc"},
      {"left out inline", "a{{#off}}b{{A}}{{/off}}c", "ac"},
      {"inverted", "{{^on}}1{{/on}}{{^off}}2{{/off}}", "2"},
      {"a marker alone on its line takes the line break", "a\n{{#on}}\nb\n{{/on}}\nc\n",
       "a\nb\nc\n"},
      {"and so does a left-out section's", "a\n{{#off}}\nb\n{{/off}}\nc\n", "a\nc\n"},
      {"a marker within a line leaves it whole", "a {{#on}}\nb{{/on}} c\n", "a \nb c\n"},
      {"nested, the outer one left out", "{{#off}}a{{#on}}b{{/on}}c{{/off}}d", "d"},
      {"nested, the inner one left out", "{{#on}}a{{#off}}b{{/off}}c{{/on}}d", "acd"},
      {"the same section twice", "{{#off}}a{{/off}}b{{#off}}c{{/off}}d", "bd"},
      {"a left-out section without its end", "a{{#off}}b{{A}}", "a"},
      {"an end without a start", "a{{/on}}b", "ab"},
      {"empty", "", ""},
  };
  for (const row& r : rows) {
    // Names the failing row, since all rows run in one test.
    SCOPED_TRACE(r.label);
    EXPECT_EQ(fillTemplate(r.text, values, sections), r.filled);
  }
}
