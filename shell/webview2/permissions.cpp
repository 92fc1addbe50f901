// Permission requests: every one is left to the browser's own default
// handling, which normally asks the user.
#include "shell/webview2/windows_host.h"

using namespace webview2;

HRESULT windowsHost::subscribeToPermissions() {
  return Permissions.Subscription.start(Browser.WebView.get(), makePermissionHandler(this));
}

void windowsHost::permissionRequested(ICoreWebView2PermissionRequestedEventArgs& args) {
  args.lpVtbl->put_State(&args, COREWEBVIEW2_PERMISSION_STATE_DEFAULT);
}
