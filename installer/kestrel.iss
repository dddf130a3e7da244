; The setup program of the Windows client, made by the Windows workflow after windeployqt has
; filled the deployed folder (kestrel.exe, data\app.dll, the Qt libraries and folders):
;   ISCC /DAppVersion=<KES_APP_VERSION> /DSourceDir=<deployed folder> installer\kestrel.iss
; It installs to Program Files and leaves unins000.exe beside kestrel.exe, which is how the
; client knows it was installed. The client's self-update starts it with
; /VERYSILENT /SUPPRESSMSGBOXES /NORESTART /CLOSEAPPLICATIONS (all Inno Setup's own switches).
#ifndef AppVersion
  #error Give the version: ISCC /DAppVersion=<KES_APP_VERSION> /DSourceDir=<deployed folder>
#endif
#ifndef SourceDir
  #error Give the deployed folder: ISCC /DAppVersion=<KES_APP_VERSION> /DSourceDir=<deployed folder>
#endif
#ifndef OutputDir
  #define OutputDir "."
#endif

[Setup]
AppId={{3C6F1D2A-7B8E-4F5A-9C0D-1E2F3A4B5C6D}
AppName=红隼加速器
AppVersion={#AppVersion}
AppVerName=红隼加速器 {#AppVersion}
AppPublisher=红隼加速器
VersionInfoVersion={#AppVersion}
VersionInfoProductName=红隼加速器
VersionInfoDescription=红隼加速器 安装程序
DefaultDirName={autopf}\Kestrel
DisableProgramGroupPage=yes
PrivilegesRequired=admin
ArchitecturesAllowed=x64compatible
ArchitecturesInstallIn64BitMode=x64compatible
MinVersion=10.0
SetupIconFile=..\host\main\kestrel.ico
UninstallDisplayIcon={app}\kestrel.exe
UninstallDisplayName=红隼加速器
OutputDir={#OutputDir}
OutputBaseFilename=kestrel-setup-{#AppVersion}
Compression=lzma2
SolidCompression=yes
WizardStyle=modern
; A running client holds kestrel.exe open: it is closed before files are replaced, also in a
; silent update (/CLOSEAPPLICATIONS).
CloseApplications=force
RestartApplications=no

[Tasks]
Name: "desktopicon"; Description: "{cm:CreateDesktopIcon}"; GroupDescription: "{cm:AdditionalIcons}"

[Files]
Source: "{#SourceDir}\kestrel.exe"; DestDir: "{app}"; Flags: ignoreversion
Source: "{#SourceDir}\data\app.dll"; DestDir: "{app}\data"; Flags: ignoreversion
; What windeployqt put beside the program: the Qt libraries, plugins and QML modules.
Source: "{#SourceDir}\*"; Excludes: "\kestrel.exe,\data\app.dll"; DestDir: "{app}"; Flags: ignoreversion recursesubdirs createallsubdirs

[Icons]
Name: "{autoprograms}\红隼加速器"; Filename: "{app}\kestrel.exe"
Name: "{autodesktop}\红隼加速器"; Filename: "{app}\kestrel.exe"; Tasks: desktopicon

[UninstallDelete]
; The host's own verified copies of the two components (about 90 MB). kestrel.conf stays, as the
; tunnel service that reads it may outlive the client.
Type: files; Name: "{commonappdata}\Kestrel\wireguard.exe"
Type: files; Name: "{commonappdata}\Kestrel\wireguard.exe.new"
Type: files; Name: "{commonappdata}\Kestrel\sing-box.exe"
Type: files; Name: "{commonappdata}\Kestrel\sing-box.exe.new"

[UninstallRun]
; The start at sign-in the program registered for "开机自动启动" (a Task Scheduler task of this
; name, host/platform/logon_start.h); when there is none this changes nothing.
Filename: "{sys}\schtasks.exe"; Parameters: "/Delete /TN ""Kestrel"" /F"; Flags: runhidden; RunOnceId: "RemoveLogonTask"

[Run]
; After an interactive install the user may start it; after a silent update it starts again by itself.
Filename: "{app}\kestrel.exe"; Description: "{cm:LaunchProgram,红隼加速器}"; Flags: nowait postinstall skipifsilent
Filename: "{app}\kestrel.exe"; Flags: nowait runasoriginaluser; Check: WizardSilent

[Code]
// A client that the restart manager could not close (an elevated one started before this
// setup) is ended, so no file of it stays in use.
function PrepareToInstall(var NeedsRestart: Boolean): String;
var
  ResultCode: Integer;
begin
  Exec(ExpandConstant('{sys}\taskkill.exe'), '/F /IM kestrel.exe', '', SW_HIDE, ewWaitUntilTerminated, ResultCode);
  Result := '';
end;
