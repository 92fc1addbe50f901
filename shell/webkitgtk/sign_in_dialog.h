// The HTTP sign-in dialog (sign_in_dialog.cpp).
#pragma once

struct browserWindow;

void attachSignIn(browserWindow& window);
