// What the sign-in dialog for HTTP authentication says: who asks (a server
// or a proxy), whether it is another site than the stored server, whether
// the connection is private, whether an answer was refused. Plain text, so
// the wording is tested without a display.
#pragma once

#include <string>

struct signInAsker {
  bool Proxy = false;
  std::string Scheme;  // of the server's origin, lower case; ignored for a proxy
  std::string Host;    // as the engine gives it
  unsigned Port = 0;   // 0: the scheme's own
  bool Retry = false;  // an earlier answer was refused
  // The host's end a registry hands out, from the public suffix list; empty
  // when the list knows none (its default rule then holds: the last two
  // labels). A long host is shortened from its start, this kept whole.
  std::string RegistrableDomain;
  // The stored server's host in the browser's spelling; empty while none is
  // known. Any other host asking is a site inside the page, a frame's.
  std::string ServerHost;
};

// The most characters of a host the dialog shows.
inline constexpr std::size_t signInHostLimit = 48;

struct signInWording {
  std::string Title;
  std::string Heading;  // who asks, Chinese first, then English on the next line
  std::string Notes;    // what the user should know before answering; may be empty
};

// The realm the server names is left out, as browsers leave it out: it is
// the server's own text, and would let it pose as someone else.
signInWording signInWordingFor(const signInAsker& asker);
