// A reply of the page bridge, {{SCRIPT}}, as the function the document runs
// it by: a reply that finds no entry of its call stops, as it would
// unwrapped.
function() { try { {{SCRIPT}}; } catch (e) {} }
