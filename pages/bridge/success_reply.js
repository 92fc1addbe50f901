// Settles the promise of call {{ID}} (a number) with its result,
// {{RESULT}}: a JSON value, and lets the entry go.
window._rpc[{{ID}}].resolve({{RESULT}}); window._rpc[{{ID}}] = undefined
