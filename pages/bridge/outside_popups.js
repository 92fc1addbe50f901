// A document-creation script of the page bridge, kept out of popups: it
// runs only where the host's test of a popup document ({{POPUP_TEST}}, a
// JavaScript expression) is false. {{SCRIPT}}: the script.
if (!({{POPUP_TEST}})) {
{{SCRIPT}}
}
