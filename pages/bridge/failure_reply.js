// Rejects the promise of call {{ID}} (a number) with the text {{ERROR}},
// and lets the entry go.
window._rpc[{{ID}}].reject("{{ERROR}}"); window._rpc[{{ID}}] = undefined
