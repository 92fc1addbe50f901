// Calls the document's own function {{FUNCTION}} (one the channel script
// defined) with the document's name {{DOCUMENT}} and {{ARGUMENT}}, a script
// value; true when the document was the one named and it ran.
typeof window.{{FUNCTION}} === 'function' && window.{{FUNCTION}}("{{DOCUMENT}}", {{ARGUMENT}})
