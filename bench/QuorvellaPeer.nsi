; The benchmark's peer: an NSIS installer that does the unattended install of the setup program
; as far as NSIS can, so that the two compare on the same job. bench/run.sh builds it with
; makensis and bench_runner.exe runs it as "QuorvellaPeer.exe /S /D=<folder>" under Wine:
;   - it replaces the earlier install: the folder is removed, then the payload is copied from the
;     Quorvella folder beside the installer with CopyFiles (or, built with PAYLOAD, unpacked from
;     inside the installer);
;   - it removes the registrations of the client name it writes (setup removes every client
;     name that its rules match; the peer keeps to its own, as NSIS scripts do);
;   - it writes the registration setup writes for the current user on Windows 8 and later: the
;     ProgID under HKEY_CLASSES_ROOT and the user's classes, the StartMenuInternet client with
;     its Capabilities and InstallInfo, the Uninstall entry, and the RegisteredApplications value
;     where that list exists;
;   - it saves the two links, Quorvella.lnk on the user's desktop and in the Programs folder.
; bench_runner.exe compares what it leaves with what setup leaves after the timed rounds. It is
; a benchmark's program: it removes the folder it is given whole, with whatever that holds.
;   makensis -DOUTFILE=<installer> [-DPAYLOAD=<folder holding Quorvella>] QuorvellaPeer.nsi
; 64-bit: the Wine the scripts install (wine64, no i386 packages) runs no 32-bit program, and a
; 32-bit installer there fails to load Wine's 32-bit ntdll.dll and ends with exit code 0, having
; done nothing.

Unicode true
Target amd64-unicode
!ifndef OUTFILE
  !error "give the installer's path: -DOUTFILE=<file>"
!endif
OutFile "${OUTFILE}"
Name "Quorvella"
RequestExecutionLevel user
SilentInstall silent
InstallDir "$LOCALAPPDATA\Quorvella"
!ifdef PAYLOAD
  ; The payload is incompressible; NSIS's default compressor keeps what it cannot shrink as it is.
  SetCompressor zlib
!endif

; The same as setup's registration texts (src/registry/RegistrationTexts.h, UninstallEntry.cpp);
; the comparison after the timed rounds shows a value that has moved. bench/run.sh gives the
; version from src/common/ProductVersion.h.
!define PRODUCT "Quorvella"
!define CLIENT "Quorella"
!define PROGID "QuorvellaHTM"
!ifndef VERSION
  !error "give the version setup writes: -DVERSION=..."
!endif
!define CLIENTKEY "Software\Clients\StartMenuInternet\${CLIENT}"
!define UNINSTALLKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

!macro ProgId ROOT PATH
  WriteRegStr ${ROOT} "${PATH}" "" "Quorvella HTML Document"
  WriteRegStr ${ROOT} "${PATH}\DefaultIcon" "" "$INSTDIR\chrome.exe,0"
  WriteRegStr ${ROOT} "${PATH}\shell\open\command" "" '"$INSTDIR\chrome.exe" --single-argument %1'
!macroend

!macro Associate KEY NAME
  WriteRegStr HKCU "${CLIENTKEY}\Capabilities\${KEY}" "${NAME}" "${PROGID}"
!macroend

Section
  SetShellVarContext current

  ; The earlier install goes, then the payload comes.
  RMDir /r "$INSTDIR"
  CreateDirectory "$INSTDIR"
!ifdef PAYLOAD
  SetOutPath "$INSTDIR"
  File /r "${PAYLOAD}/Quorvella/*"
!else
  CopyFiles /SILENT "$EXEDIR\Quorvella\*" "$INSTDIR"
!endif
  IfFileExists "$INSTDIR\chrome.exe" +3
    SetErrorLevel 2
    Quit

  ; Earlier registrations of the client name, in both roots.
  DeleteRegKey HKCU "${CLIENTKEY}"
  DeleteRegKey HKCU "Software\Classes\${CLIENT}"
  DeleteRegKey HKLM "${CLIENTKEY}"
  DeleteRegKey HKLM "Software\Classes\${CLIENT}"
  DeleteRegKey HKCR "${CLIENT}"
  DeleteRegKey HKLM "${UNINSTALLKEY}"

  !insertmacro ProgId HKCR "${PROGID}"
  !insertmacro ProgId HKCU "Software\Classes\${PROGID}"

  WriteRegStr HKCU "${CLIENTKEY}" "" "${PRODUCT}"
  WriteRegStr HKCU "${CLIENTKEY}\shell\open\command" "" \
    '"$INSTDIR\chrome.exe" --single-argument %1'
  WriteRegStr HKCU "${CLIENTKEY}\DefaultIcon" "" "$INSTDIR\chrome.exe,0"
  WriteRegStr HKCU "${CLIENTKEY}\Capabilities" "ApplicationDescription" \
    "Quorvella is a web browser targetting legacy versions of Windows and has various other important features."
  WriteRegStr HKCU "${CLIENTKEY}\Capabilities" "ApplicationIcon" "$INSTDIR\chrome.exe,0"
  WriteRegStr HKCU "${CLIENTKEY}\Capabilities" "ApplicationName" "${PRODUCT}"
  !insertmacro Associate FileAssociations ".htm"
  !insertmacro Associate FileAssociations ".html"
  !insertmacro Associate FileAssociations ".pdf"
  !insertmacro Associate FileAssociations ".shtml"
  !insertmacro Associate FileAssociations ".svg"
  !insertmacro Associate FileAssociations ".webp"
  !insertmacro Associate FileAssociations ".xht"
  !insertmacro Associate FileAssociations ".xhtml"
  WriteRegStr HKCU "${CLIENTKEY}\Capabilities\StartMenu" "StartMenuInternet" "${CLIENT}"
  !insertmacro Associate URLAssociations "http"
  !insertmacro Associate URLAssociations "https"
  !insertmacro Associate URLAssociations "irc"
  !insertmacro Associate URLAssociations "mailto"
  !insertmacro Associate URLAssociations "mms"
  !insertmacro Associate URLAssociations "news"
  !insertmacro Associate URLAssociations "nntp"
  !insertmacro Associate URLAssociations "sms"
  !insertmacro Associate URLAssociations "smsto"
  !insertmacro Associate URLAssociations "snews"
  !insertmacro Associate URLAssociations "tel"
  !insertmacro Associate URLAssociations "urn"
  !insertmacro Associate URLAssociations "webcal"
  WriteRegStr HKCU "${CLIENTKEY}\InstallInfo" "HideIconsCommand" \
    '"$INSTDIR\chrome.exe" --hide-icons'
  WriteRegStr HKCU "${CLIENTKEY}\InstallInfo" "ShowIconsCommand" \
    '"$INSTDIR\chrome.exe" --show-icons'
  WriteRegStr HKCU "${CLIENTKEY}\InstallInfo" "ReinstallCommand" \
    '"$INSTDIR\chrome.exe" --make-default-browser'
  WriteRegDWORD HKCU "${CLIENTKEY}\InstallInfo" "IconsVisible" 1

  WriteRegStr HKCU "${UNINSTALLKEY}" "DisplayIcon" "$INSTDIR\chrome.exe"
  WriteRegStr HKCU "${UNINSTALLKEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALLKEY}" "InstallLocation" "$INSTDIR"
  WriteRegDWORD HKCU "${UNINSTALLKEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALLKEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINSTALLKEY}" "EstimatedSize" 250000
  WriteRegStr HKCU "${UNINSTALLKEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALLKEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'

  ; Added only where Default Programs keeps its list: an enumeration of a missing key fails.
  ClearErrors
  EnumRegValue $0 HKCU "Software\RegisteredApplications" 0
  IfErrors +2
    WriteRegStr HKCU "Software\RegisteredApplications" "${CLIENT}" "${CLIENTKEY}\Capabilities"

  CreateShortCut "$DESKTOP\Quorvella.lnk" "$INSTDIR\chrome.exe" "" "" 0 SW_SHOWNORMAL "" \
    "Quorvella Web Browser"
  CreateShortCut "$SMPROGRAMS\Quorvella.lnk" "$INSTDIR\chrome.exe" "" "" 0 SW_SHOWNORMAL "" \
    "Quorvella Web Browser"
SectionEnd
