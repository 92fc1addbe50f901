; The per-user Windows installer: Corvane.exe into %LOCALAPPDATA%\Programs\Corvane,
; a Start menu shortcut, optionally a desktop shortcut, and the uninstall entry
; under HKCU. No administrator rights anywhere.
;
; The build writes installer_settings.nsh (VERSION, VERSION_QUAD, PROGRAM,
; PRESET_HELPER, ICON, OUTPUT, DOWNLOAD_URL) and runs makensis with
; -INPUTCHARSET UTF8.
;
; Command line, besides /S and /D=folder: /DESKTOPSHORTCUT adds the desktop
; shortcut in a silent install; /SERVER=address stores the address, in
; canonical form, as the user's settings file (replacing one already there).
; The uninstaller takes /REMOVESETTINGS to remove the data folder too.
; Exit codes besides 0, each with nothing changed: 32 (ERROR_SHARING_VIOLATION)
; when Corvane runs from the installation folder and the installer cannot ask
; (silent), 87 (ERROR_INVALID_PARAMETER) for a /SERVER address Corvane does
; not accept, 29 (ERROR_WRITE_FAULT) when the settings file cannot be written.

!include "${SETTINGS}"

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WordFunc.nsh
!include nsDialogs.nsh

!define PRODUCT "Corvane"
!define PUBLISHER "Corvane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvane"
!define UNINSTALLER "Uninstall.exe"
!define EXIT_PROGRAM_RUNNING 32
!define EXIT_SERVER_REJECTED 87
!define EXIT_SETTINGS_NOT_WRITTEN 29
; The helper's exit statuses (resources/server_preset.h).
!define PRESET_DONE 0
!define PRESET_NOT_GIVEN 1
!define PRESET_REJECTED 2

Name "${PRODUCT}"
OutFile "${OUTPUT}"
InstallDir "$LOCALAPPDATA\Programs\Corvane"
; An installation over an earlier one goes where that one is.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_PAGE_CUSTOMFUNCTION_PRE WebView2NoticePage
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FinishPageShown
!define MUI_FINISHPAGE_RUN "$INSTDIR\Corvane.exe"
!insertmacro MUI_PAGE_FINISH

UninstPage custom un.UninstallOptionsPage un.UninstallOptionsLeave
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the one for systems in neither language.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" ""
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"

; The words of Corvane.exe's own message box.
!define WEBVIEW2_MISSING_TEXT "需要 Microsoft Edge WebView2 运行时。$\n请从 ${DOWNLOAD_URL} 下载安装后再打开。$\n$\nMicrosoft Edge WebView2 Runtime is required."
!define PROGRAM_RUNNING_TEXT "Corvane 正在运行。请关闭它，然后点击“重试”。$\n$\nCorvane is running. Close it, then click Retry."
!define SERVER_REJECTED_TEXT "/SERVER 给出的服务器地址格式不正确。未安装或更改任何内容。$\n$\nThe server address given with /SERVER is not valid. Nothing was installed or changed."
!define SERVER_TOO_LONG_TEXT "带 /SERVER 的命令行过长（约 900 个字符以内）。未安装或更改任何内容。$\n$\nThe command line with /SERVER is too long (about 900 characters at most). Nothing was installed or changed."
!define SETTINGS_NOT_WRITTEN_TEXT "无法写入设置文件（$APPDATA\CorvaneApp\config.json）。未安装或更改任何内容。$\n$\nThe settings file ($APPDATA\CorvaneApp\config.json) could not be written. Nothing was installed or changed."
!define REMOVE_SETTINGS_TEXT "同时删除我的设置（服务器地址和浏览器数据） / Also remove my settings (the server address and browser data)"

Var WebView2Found
; 1 when /SERVER= is to be stored; the helper's command line for it.
Var PresetServer
Var PresetCommand
Var RemoveSettings
Var RemoveSettingsBox

; ------------------------------------------------------------------ shared

; Pushes 1 when a process runs "$INSTDIR\Corvane.exe", else 0. Compares
; whole image paths, so a Corvane.exe started from elsewhere does not count.
!macro DEFINE_PROGRAM_RUNNING prefix
Function ${prefix}ProgramRunning
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  GetFullPathName $7 "$INSTDIR\Corvane.exe"
  StrCpy $6 0
  ; Room for 8192 process ids.
  System::Alloc 32768
  Pop $0
  System::Call 'kernel32::K32EnumProcesses(p r0, i 32768, *i 0 r1) i .r2'
  ${If} $2 <> 0
    IntOp $1 $1 / 4
    StrCpy $3 0
    ${DoWhile} $3 < $1
      IntOp $4 $3 * 4
      System::Int64Op $0 + $4
      Pop $4
      System::Call '*$4(i .r4)'
      ; PROCESS_QUERY_LIMITED_INFORMATION
      System::Call 'kernel32::OpenProcess(i 0x1000, i 0, i r4) p .r4'
      ${If} $4 P<> 0
        System::Call 'kernel32::QueryFullProcessImageNameW(p r4, i 0, w .r5, *i ${NSIS_MAX_STRLEN}) i .r2'
        System::Call 'kernel32::CloseHandle(p r4)'
        ; StrCmp ignores case, as Windows paths do.
        ${If} $2 <> 0
        ${AndIf} $5 == $7
          StrCpy $6 1
          ${Break}
        ${EndIf}
      ${EndIf}
      IntOp $3 $3 + 1
    ${Loop}
  ${EndIf}
  System::Free $0
  StrCpy $0 $6
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Asks until Corvane is closed; a silent run cannot ask and ends with
; EXIT_PROGRAM_RUNNING before anything is changed.
Function ${prefix}WaitUntilProgramClosed
  ${Do}
    Call ${prefix}ProgramRunning
    Pop $0
    ${If} $0 == 0
      ${Break}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PROGRAM_RUNNING_TEXT}" /SD IDCANCEL IDRETRY +2
    Goto cancelled
  ${Loop}
  Return
cancelled:
  SetErrorLevel ${EXIT_PROGRAM_RUNNING}
  Quit
FunctionEnd
!macroend
!insertmacro DEFINE_PROGRAM_RUNNING ""
!insertmacro DEFINE_PROGRAM_RUNNING "un."

; ------------------------------------------------------------------ installer

Section "Corvane" ProgramSection
  SectionIn RO
  Call WaitUntilProgramClosed
  ; Before the program: a settings file that cannot be written stops the
  ; installation while nothing has changed.
  ${If} $PresetServer == 1
    Call WriteServerPreset
  ${EndIf}

  SetOutPath "$INSTDIR"
  File "${PROGRAM}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  CreateShortcut "$SMPROGRAMS\Corvane.lnk" "$INSTDIR\Corvane.exe"

  ; Sizes of the two files, in KiB rounded up.
  ${GetSize} "$INSTDIR" "/M=Corvane.exe /S=0B /G=0" $0 $1 $2
  ${GetSize} "$INSTDIR" "/M=${UNINSTALLER} /S=0B /G=0" $3 $1 $2
  IntOp $0 $0 + $3
  IntOp $0 $0 + 1023
  IntOp $0 $0 / 1024

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Corvane.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1

  Call FindWebView2Runtime
  ${If} $WebView2Found == 1
    DetailPrint "Microsoft Edge WebView2 Runtime: $0"
  ${Else}
    DetailPrint "需要 Microsoft Edge WebView2 运行时。 / Microsoft Edge WebView2 Runtime is required."
  ${EndIf}
SectionEnd

Section /o "桌面快捷方式 / Desktop shortcut" DesktopShortcutSection
  CreateShortcut "$DESKTOP\Corvane.lnk" "$INSTDIR\Corvane.exe"
SectionEnd

; After the sections: it selects one by its index.
Function .onInit
  SetShellVarContext current
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/DESKTOPSHORTCUT" $1
  ${IfNot} ${Errors}
    SectionSetFlags ${DesktopShortcutSection} ${SF_SELECTED}
  ${EndIf}
  Call CheckServerPreset
FunctionEnd

; /SERVER=address, before any page and any change. The helper (built from
; Corvane's own code) reads the installer's arguments as the system splits
; them and applies the setup page's rules; the address never passes through
; a string of ours, so no quoting of it can go wrong. The parameters NSIS
; keeps in $CMDLINE end before /D=, which is therefore never among them.
Function CheckServerPreset
  StrCpy $PresetServer 0
  ${GetParameters} $0
  ; Only a command line that mentions /SERVER runs the helper.
  StrLen $1 $0
  StrCpy $2 0
  ${Do}
    ${If} $2 >= $1
      Return
    ${EndIf}
    StrCpy $3 $0 7 $2
    ; StrCmp ignores case, as the helper does.
    ${If} $3 == "/SERVER"
      ${Break}
    ${EndIf}
    IntOp $2 $2 + 1
  ${Loop}

  InitPluginsDir
  File "/oname=$PLUGINSDIR\server_preset.exe" "${PRESET_HELPER}"
  StrCpy $PresetCommand '"$PLUGINSDIR\server_preset.exe" write $0'
  ; NSIS strings hold NSIS_MAX_STRLEN - 1 characters and cut longer ones
  ; without a word: an address cut short would be stored as another one.
  System::Call 'kernel32::GetCommandLineW() p .r1'
  System::Call 'kernel32::lstrlenW(p r1) i .r1'
  StrLen $2 '"$PLUGINSDIR\server_preset.exe" write '
  StrLen $3 $0
  IntOp $2 $2 + $3
  ${If} $1 >= ${NSIS_MAX_STRLEN}
  ${OrIf} $2 >= ${NSIS_MAX_STRLEN}
    MessageBox MB_OK|MB_ICONSTOP "${SERVER_TOO_LONG_TEXT}" /SD IDOK
    SetErrorLevel ${EXIT_SERVER_REJECTED}
    Quit
  ${EndIf}

  ClearErrors
  ExecWait '"$PLUGINSDIR\server_preset.exe" check $0' $1
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONSTOP "${SETTINGS_NOT_WRITTEN_TEXT}" /SD IDOK
    SetErrorLevel ${EXIT_SETTINGS_NOT_WRITTEN}
    Quit
  ${EndIf}
  ${Select} $1
    ${Case} ${PRESET_DONE}
      StrCpy $PresetServer 1
    ${Case} ${PRESET_NOT_GIVEN}
    ${Case} ${PRESET_REJECTED}
      MessageBox MB_OK|MB_ICONSTOP "${SERVER_REJECTED_TEXT}" /SD IDOK
      SetErrorLevel ${EXIT_SERVER_REJECTED}
      Quit
    ${CaseElse}
      MessageBox MB_OK|MB_ICONSTOP "${SETTINGS_NOT_WRITTEN_TEXT}" /SD IDOK
      SetErrorLevel ${EXIT_SETTINGS_NOT_WRITTEN}
      Quit
  ${EndSelect}
FunctionEnd

; The administrator's address replaces whatever the user had stored.
Function WriteServerPreset
  ClearErrors
  ExecWait $PresetCommand $0
  ${If} ${Errors}
  ${OrIf} $0 <> ${PRESET_DONE}
    DetailPrint "无法写入设置文件。 / The settings file could not be written."
    MessageBox MB_OK|MB_ICONSTOP "${SETTINGS_NOT_WRITTEN_TEXT}" /SD IDOK
    SetErrorLevel ${EXIT_SETTINGS_NOT_WRITTEN}
    Quit
  ${EndIf}
  DetailPrint "服务器地址已写入设置文件。 / The server address is in the settings file."
FunctionEnd

; Pushes 1 when a version folder's name is a.b.c.d (digits only) and at
; least 86.0.616.0, the oldest runtime Corvane.exe starts; else 0.
Function RuntimeVersionAccepted
  Exch $0        ; the name
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  StrCpy $2 ""   ; the part being read
  StrCpy $3 0    ; parts read
  StrCpy $4 ""   ; the version read so far
  StrCpy $5 1    ; well formed so far
  ${Do}
    StrCpy $1 $0 1
    StrCpy $0 $0 "" 1
    ${If} $1 == "."
    ${OrIf} $1 == ""
      ${If} $2 == ""
        StrCpy $5 0
      ${EndIf}
      StrCpy $4 "$4$2"
      IntOp $3 $3 + 1
      ${If} $1 == "."
        StrCpy $4 "$4."
      ${EndIf}
      StrCpy $2 ""
    ${Else}
      StrCpy $2 "$2$1"
      ${Select} $1
        ${Case5} 0 1 2 3 4
        ${Case5} 5 6 7 8 9
        ${CaseElse}
          StrCpy $5 0
      ${EndSelect}
      ; No real version part is this long; longer ones would not compare.
      StrLen $1 $2
      ${If} $1 > 9
        StrCpy $5 0
      ${EndIf}
      StrCpy $1 "digit"
    ${EndIf}
    ${If} $5 == 0
      ${Break}
    ${EndIf}
  ${LoopUntil} $1 == ""
  StrCpy $0 0
  ${If} $5 == 1
  ${AndIf} $3 == 4
    ${VersionCompare} $4 "86.0.616.0" $1
    ${If} $1 != 2
      StrCpy $0 1
    ${EndIf}
  ${EndIf}
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Pushes 1 when the version folder Edge Update recorded holds a runtime
; Corvane.exe starts: an accepted version and EBWebView\x64\EmbeddedBrowserWebView.dll.
Function RuntimeFolderUsable
  Exch $0        ; the folder
  Push $1
  Push $2
  Push $3
  ; The last element of the path, trailing separators left out.
  StrCpy $1 $0
  ${Do}
    StrCpy $2 $1 1 -1
    ${If} $2 != "\"
    ${AndIf} $2 != "/"
      ${Break}
    ${EndIf}
    StrCpy $1 $1 -1
  ${Loop}
  StrLen $2 $1
  ${Do}
    ${If} $2 == 0
      ${Break}
    ${EndIf}
    IntOp $2 $2 - 1
    StrCpy $3 $1 1 $2
    ${If} $3 == "\"
    ${OrIf} $3 == "/"
      IntOp $2 $2 + 1
      ${Break}
    ${EndIf}
  ${Loop}
  StrCpy $1 $1 "" $2
  Push $1
  Call RuntimeVersionAccepted
  Pop $1
  ${If} $1 == 1
    StrCpy $2 $0 1 -1
    ${If} $2 != "\"
      StrCpy $0 "$0\"
    ${EndIf}
    ; A file, not a folder of that name: the check Corvane.exe makes.
    System::Call 'kernel32::GetFileAttributesW(w "$0EBWebView\x64\EmbeddedBrowserWebView.dll") i .r2'
    ${If} $2 = -1
      StrCpy $1 0
    ${Else}
      IntOp $2 $2 & 0x10
      ${If} $2 <> 0
        StrCpy $1 0
      ${EndIf}
    ${EndIf}
  ${EndIf}
  StrCpy $0 $1
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

!macro TRY_WEBVIEW2_RUNTIME root clientId
  ${If} $WebView2Found != 1
    ReadRegStr $0 ${root} "Software\Microsoft\EdgeUpdate\ClientState\${clientId}" "EBWebView"
    Push $0
    Call RuntimeFolderUsable
    Pop $WebView2Found
  ${EndIf}
!macroend

; Sets $WebView2Found to 1 (and $0 to the runtime's folder) when Corvane.exe
; would find a runtime: Edge Update's ClientState entry of each channel in
; the order Microsoft's loader searches them (WebView2 Runtime, Beta, Dev,
; Canary, internal), the machine's (32-bit view) before the user's.
Function FindWebView2Runtime
  StrCpy $WebView2Found 0
  SetRegView 32
  !insertmacro TRY_WEBVIEW2_RUNTIME HKLM "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
  !insertmacro TRY_WEBVIEW2_RUNTIME HKCU "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
  !insertmacro TRY_WEBVIEW2_RUNTIME HKLM "{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}"
  !insertmacro TRY_WEBVIEW2_RUNTIME HKCU "{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}"
  !insertmacro TRY_WEBVIEW2_RUNTIME HKLM "{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}"
  !insertmacro TRY_WEBVIEW2_RUNTIME HKCU "{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}"
  !insertmacro TRY_WEBVIEW2_RUNTIME HKLM "{65C35B14-6C1D-4122-AC46-7148CC9D6497}"
  !insertmacro TRY_WEBVIEW2_RUNTIME HKCU "{65C35B14-6C1D-4122-AC46-7148CC9D6497}"
  !insertmacro TRY_WEBVIEW2_RUNTIME HKLM "{BE59E8FD-089A-411B-A3B0-051D9E417818}"
  !insertmacro TRY_WEBVIEW2_RUNTIME HKCU "{BE59E8FD-089A-411B-A3B0-051D9E417818}"
  SetRegView default
FunctionEnd

; Before the finish page: the same message box Corvane.exe would show at its
; first start. Silent installs never show pages.
Function WebView2NoticePage
  ${If} $WebView2Found != 1
    ; MB_OK | MB_ICONINFORMATION, with the program's caption.
    System::Call 'user32::MessageBoxW(p $HWNDPARENT, w "${WEBVIEW2_MISSING_TEXT}", w "${PRODUCT}", i 0x40) i'
  ${EndIf}
FunctionEnd

; Starting the program without its runtime would only repeat that message.
Function FinishPageShown
  ${If} $WebView2Found != 1
    ${NSD_Uncheck} $mui.FinishPage.Run
  ${EndIf}
FunctionEnd

; ------------------------------------------------------------------ uninstaller

Function un.onInit
  SetShellVarContext current
  StrCpy $RemoveSettings 0
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVESETTINGS" $1
  ${IfNot} ${Errors}
    StrCpy $RemoveSettings 1
  ${EndIf}
FunctionEnd

Function un.UninstallOptionsPage
  !insertmacro MUI_HEADER_TEXT "卸载 Corvane / Uninstall Corvane" "删除程序、快捷方式和卸载项。 / Removes the program, its shortcuts and its uninstall entry."
  nsDialogs::Create 1018
  Pop $0
  ${If} $0 == error
    Abort
  ${EndIf}
  ${NSD_CreateLabel} 0 0 100% 48u "程序文件夹 / Program folder: $INSTDIR$\r$\n$\r$\n你的设置（$APPDATA\CorvaneApp）会保留，除非勾选下面一项。$\r$\nYour settings ($APPDATA\CorvaneApp) are kept unless you tick the box below."
  Pop $0
  ${NSD_CreateCheckbox} 0 56u 100% 24u "${REMOVE_SETTINGS_TEXT}"
  Pop $RemoveSettingsBox
  ${If} $RemoveSettings == 1
    ${NSD_Check} $RemoveSettingsBox
  ${EndIf}
  GetDlgItem $0 $HWNDPARENT 1
  SendMessage $0 ${WM_SETTEXT} 0 "STR:$(^UninstallBtn)"
  nsDialogs::Show
FunctionEnd

Function un.UninstallOptionsLeave
  ${NSD_GetState} $RemoveSettingsBox $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $RemoveSettings 1
  ${Else}
    StrCpy $RemoveSettings 0
  ${EndIf}
FunctionEnd

Section "Uninstall"
  Call un.WaitUntilProgramClosed
  Delete "$INSTDIR\Corvane.exe"
  Delete "$SMPROGRAMS\Corvane.lnk"
  Delete "$DESKTOP\Corvane.lnk"
  ${If} $RemoveSettings == 1
  ${AndIf} $APPDATA != ""
    RMDir /r "$APPDATA\CorvaneApp"
  ${EndIf}
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  Delete "$INSTDIR\${UNINSTALLER}"
  ; Only an emptied folder goes: /D= may have named one that holds other files.
  RMDir "$INSTDIR"
SectionEnd
