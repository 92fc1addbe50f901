// Tells the page it runs in the desktop shell, in the top-level document
// only. {{PLATFORM}}: "windows" or "linux".
if (window.top === window) { window.QVDesktop = {platform: "{{PLATFORM}}"}; }
