; The desk's installer for Windows (NSIS, built by scripts/package-windows):
; orderdesk-setup-<version>.exe installs the staged desk into Program Files
; with a Start-menu entry and an uninstaller. An upgrade replaces the program
; and keeps the config.ini there; uninstalling removes the program and also
; leaves config.ini (the shop's settings and key text) for a reinstall.
; makensis -INPUTCHARSET UTF8 -DVERSION=... -DSTAGE=... -DOUTFILE=... orderdesk.nsi
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!define PRODUCT "订单台"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\orderdesk"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\orderdesk"
InstallDirRegKey HKLM "Software\orderdesk" "InstallDir"

!include "MUI2.nsh"
!define MUI_FINISHPAGE_RUN "$INSTDIR\orderdesk.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

Section "orderdesk"
  SetRegView 64
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File /r /x config.ini "${STAGE}\*.*"
  ; The agent's settings (server, key text, sender) survive an upgrade.
  IfFileExists "$INSTDIR\config.ini" +2 0
    File "${STAGE}\config.ini"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\orderdesk.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\卸载${PRODUCT}.lnk" "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "Software\orderdesk" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} (orderdesk)"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\orderdesk.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetRegView 64
  SetShellVarContext all
  Delete "$INSTDIR\*.exe"
  Delete "$INSTDIR\*.dll"
  Delete "$INSTDIR\*.wav"
  Delete "$INSTDIR\qt.conf"
  Delete "$INSTDIR\spling.xml"
  Delete "$INSTDIR\出货单.xls"
  RMDir /r "$INSTDIR\plugins"
  RMDir /r "$INSTDIR\translations"
  ; config.ini stays; the folder goes only when nothing else is in it.
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}\*.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\orderdesk"
SectionEnd
