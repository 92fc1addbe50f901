// A WebView2Loader.dll that the library search finds but that does not
// export CreateCoreWebView2EnvironmentWithOptions.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
