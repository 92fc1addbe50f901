/*
 * Builds each bridge script by filling a fixed template from the page resources. Names, platforms
 * and error texts go in as JSON string content, so quotes and markup are escaped, while ids go in
 * as plain decimal.
 */
#include "bridge/scripts.h"

#include "base/json.h"
#include "base/template_fill.h"
#include "pages/page_resources.h"

std::string bindingScript(std::string_view name) {
  std::string text = jsonStringContent(name);
  const templateValue values[] = {{"NAME", text}};
  return fillTemplate(bindingScriptTemplate(), values);
}

std::string channelScript() { return std::string(channelScriptText()); }

std::string markerScript(std::string_view platform) {
  std::string text = jsonStringContent(platform);
  const templateValue values[] = {{"PLATFORM", text}};
  return fillTemplate(markerScriptTemplate(), values);
}

// The result goes in unescaped, so it must already be JSON text, such as "true" or "null".
std::string successReplyScript(std::int64_t id, std::string_view resultJson) {
  std::string number = std::to_string(id);
  const templateValue values[] = {{"ID", number}, {"RESULT", resultJson}};
  return fillTemplate(successReplyTemplate(), values);
}

std::string failureReplyScript(std::int64_t id, std::string_view error) {
  std::string number = std::to_string(id);
  std::string text = jsonStringContent(error);
  const templateValue values[] = {{"ID", number}, {"ERROR", text}};
  return fillTemplate(failureReplyTemplate(), values);
}
