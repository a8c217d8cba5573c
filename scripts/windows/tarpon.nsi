; Installer of Tarpon for the current user, without administrator rights: Tarpon.ini lives beside
; the executable, so the program must live where its user may write.
; Built by scripts/build-windows:
;   makensis -DVERSION=1.0.0.1 -DSTAGE=<folder of the package> -DFILES=<files.nsh> -DICON=<.ico>
;            -DOUTFILE=<setup.exe> tarpon.nsi
; FILES lists the package's files for the uninstaller ("Delete"/"RMDir" lines), so it removes the
; program and never what the user made beside it.
; The program is 64-bit: so is its installer (and it runs where 32-bit support is missing).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define PRODUCT "Tarpon"
!define PUBLISHER "Tarpon"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarpon"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Tarpon"
; An upgrade goes where the earlier version is.
InstallDirRegKey HKCU "${UNINST_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=1046 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1046 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1046 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1046 "FileDescription" "Instalador do ${PRODUCT}"
VIAddVersionKey /LANG=1046 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1046 "LegalCopyright" "${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\Tarpon.exe"
!define MUI_FINISHPAGE_RUN_NOTCHECKED
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\LEIA-ME.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Ler o LEIA-ME"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "PortugueseBR"

Section "Tarpon (obrigatório)" SecPrograma
  SectionIn RO
  SetOutPath "$INSTDIR"
  ; The package's files only: Tarpon.ini and Tarpon.find of an earlier install stay as they are.
  File /r "${STAGE}/*.*"
  WriteUninstaller "$INSTDIR\Desinstalar.exe"
  CreateShortcut "$SMPROGRAMS\Tarpon.lnk" "$INSTDIR\Tarpon.exe" "" "$INSTDIR\Tarpon.exe" 0

  WriteRegStr HKCU "${UNINST_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINST_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\Tarpon.exe,0"
  WriteRegStr HKCU "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINST_KEY}" "UninstallString" '"$INSTDIR\Desinstalar.exe"'
  WriteRegStr HKCU "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\Desinstalar.exe" /S'
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINST_KEY}" "EstimatedSize" "$0"
SectionEnd

Section /o "Atalho na área de trabalho" SecDesktop
  CreateShortcut "$DESKTOP\Tarpon.lnk" "$INSTDIR\Tarpon.exe" "" "$INSTDIR\Tarpon.exe" 0
SectionEnd

Section "un.Tarpon" UnSecPrograma
  SectionIn RO
  !include "${FILES}"
  Delete "$INSTDIR\Desinstalar.exe"
  Delete "$SMPROGRAMS\Tarpon.lnk"
  Delete "$DESKTOP\Tarpon.lnk"
  DeleteRegKey HKCU "${UNINST_KEY}"
  ; Only when empty: the settings and anything the user keeps there stay.
  RMDir "$INSTDIR"
SectionEnd

Section /o "un.Remover também as configurações (Tarpon.ini e Tarpon.find)" UnSecConfig
  Delete "$INSTDIR\Tarpon.ini"
  Delete "$INSTDIR\Tarpon.find"
  RMDir "$INSTDIR"
SectionEnd
