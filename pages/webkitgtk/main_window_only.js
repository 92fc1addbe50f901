// A document-creation script of the page bridge, run in the main window
// only: WebKit runs the main view's user scripts in every popup it opens.
// The main window never has an opener, its user agent does not end with
// {{POPUP_MARK}} and it may go full screen. {{SCRIPT}}: the script.
if (!window.opener && !navigator.userAgent.endsWith("{{POPUP_MARK}}") && document.fullscreenEnabled) {
{{SCRIPT}}
}
