// The lines by which a page of the shell's own gives window._rpc.page its
// key (bridge/sender.h), which the binding script sends with each call;
// both page templates take them (@import). {{KEY}}: hexadecimal digits
// from the host, empty for none, which sets none.
var key = "{{KEY}}";
if (key && window._rpc) window._rpc.page = key;
