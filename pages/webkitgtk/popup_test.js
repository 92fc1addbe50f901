// Whether the document runs in a popup: WebKit runs the main view's user
// scripts in every popup it opens, whose view must share the opener's
// process. The main window never has an opener, its user agent does not end
// with {{POPUP_MARK}} and it may go full screen; a popup has one of these
// marks (browser_window.h).
window.opener || navigator.userAgent.endsWith("{{POPUP_MARK}}") || !document.fullscreenEnabled
