; The Windows installer of Velmoor Overlay: per user (no administrator rights), into
; %LOCALAPPDATA%\Programs\Velmoor Overlay, with a Start-menu entry and an uninstaller.
; Built by distribution.cmake:
;   makensis -DVERSION=0.1.0 -DPROGRAM_DIR=<folder of the files to install> -DICON=<.ico> -DOUT=<setup.exe> installer.nsi
; Silent: setup.exe /S, and "<install dir>\uninstall.exe" /S.

Unicode true
; The program is x64 only; a 64-bit stub also runs where no 32-bit layer is installed.
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!define NAME        "Velmoor Overlay"
!define EXE_NAME    "velmoor-overlay.exe"
!define UNINST_KEY  "Software\Microsoft\Windows\CurrentVersion\Uninstall\com.kestrava.overlay"
; Where the Evergreen WebView2 Runtime records its version ("pv"), as its vendor documents.
!define WV2_CLIENT  "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define WV2_PAGE    "https://developer.microsoft.com/microsoft-edge/webview2/"

Name        "${NAME}"
OutFile     "${OUT}"
InstallDir  "$LOCALAPPDATA\Programs\${NAME}"
Icon        "${ICON}"
UninstallIcon "${ICON}"
ShowInstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey "CompanyName"     "kestrava"
VIAddVersionKey "LegalCopyright"  "kestrava"
VIAddVersionKey "ProductName"     "${NAME}"
VIAddVersionKey "FileDescription" "${NAME} Setup"
VIAddVersionKey "FileVersion"     "${VERSION}"
VIAddVersionKey "ProductVersion"  "${VERSION}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; $0: the installed runtime's version, or "" when there is none. Per machine (the 32-bit
; registry view) or per user; "0.0.0.0" means removed.
Function DetectWebView2
  SetRegView 32
  ReadRegStr $0 HKLM "SOFTWARE\${WV2_CLIENT}" "pv"
  StrCmp $0 "" 0 +2
  ReadRegStr $0 HKCU "Software\${WV2_CLIENT}" "pv"
  SetRegView lastused
  StrCmp $0 "0.0.0.0" 0 +2
  StrCpy $0 ""
FunctionEnd

Function .onInit
  SetShellVarContext current
  Call DetectWebView2
  StrCmp $0 "" 0 found
    ; A silent install (/S) goes on (/SD IDYES): the program itself says what is missing.
    MessageBox MB_YESNO|MB_ICONEXCLAMATION "${NAME} needs the Microsoft Edge WebView2 Runtime, which is not installed on this computer. Get it for free from$\r$\n$\r$\n${WV2_PAGE}$\r$\n$\r$\nInstall ${NAME} anyway? It will start once the runtime is installed." /SD IDYES IDYES found
    Abort
  found:
FunctionEnd

Section "Install"
  SetOutPath "$INSTDIR"
  File "/oname=${EXE_NAME}" "${PROGRAM_DIR}/${EXE_NAME}"
  File "${PROGRAM_DIR}/WebView2Loader.dll"
  File "${PROGRAM_DIR}/WebView2-LICENSE.txt"
  File "${PROGRAM_DIR}/WebView2-NOTICE.txt"
  File "${PROGRAM_DIR}/brotli-LICENSE.txt"
  File "${PROGRAM_DIR}/mingw-w64-LICENSE.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The per-user Start menu; the icon is the program's own (its icon group, index 0).
  CreateShortCut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\${EXE_NAME}" "" "$INSTDIR\${EXE_NAME}" 0

  WriteRegStr   HKCU "${UNINST_KEY}" "DisplayName"          "${NAME}"
  WriteRegStr   HKCU "${UNINST_KEY}" "DisplayVersion"       "${VERSION}"
  WriteRegStr   HKCU "${UNINST_KEY}" "Publisher"            "kestrava"
  WriteRegStr   HKCU "${UNINST_KEY}" "DisplayIcon"          "$INSTDIR\${EXE_NAME},0"
  WriteRegStr   HKCU "${UNINST_KEY}" "InstallLocation"      "$INSTDIR"
  WriteRegStr   HKCU "${UNINST_KEY}" "UninstallString"      '"$INSTDIR\uninstall.exe"'
  WriteRegStr   HKCU "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "Uninstall"
  ; Only what the installer put there; the folder goes only when it is then empty.
  ; The page's storage (%LOCALAPPDATA%\com.kestrava.overlay) stays: it is the user's.
  Delete "$INSTDIR\${EXE_NAME}"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\WebView2-LICENSE.txt"
  Delete "$INSTDIR\WebView2-NOTICE.txt"
  Delete "$INSTDIR\brotli-LICENSE.txt"
  Delete "$INSTDIR\mingw-w64-LICENSE.txt"
  Delete "$SMPROGRAMS\${NAME}.lnk"
  Delete "$INSTDIR\uninstall.exe"
  RMDir  "$INSTDIR"
  DeleteRegKey HKCU "${UNINST_KEY}"
SectionEnd
