#pragma once
#include <QString>

// Routines of the updater: file digests, the paths of an update entry, what
// counts as a program file, and the launch of the terminal.

// MD5 of the whole file as 32 lower-case hex digits; empty text when the file
// does not exist; the digest of no bytes when it exists but cannot be read.
QString GetFileMD5Hex(const QString& FileName);

// The entry's path on the FTP server: SourcePath + "\" + FileName with every
// "/" turned into "\" and doubled backslashes collapsed once. The operator's
// server takes backslashes as separators.
QString RemoteUpdatePath(const QString& SourcePath, const QString& FileName);

// True when S holds a character below 32 or DEL: such a name would split an
// FTP command.
bool HasControlChars(const QString& S);

// The entry's local path below AppDir. False (Local untouched) when DesPath
// or FileName is absolute, names a drive, holds a ".." component or a control
// character, or FileName names no file: such an entry would write outside the
// program folder.
bool LocalUpdatePath(const QString& AppDir, const QString& DesPath, const QString& FileName, QString& Local);

// Programs of an installation, by their file names in the program folder.
inline constexpr const char* TerminalProgram = "velquor";
inline constexpr const char* UpdaterProgram = "velsync";
inline constexpr const char* AdminProgram = "velgard";
inline constexpr const char* ManageProgram = "velmoot";

// A file whose code signature must verify before it is kept: one of the four
// programs (also as .new or with a Windows extension), any .exe, .dll or .so,
// a file that had the executable bit (HadExecBit: the local copy it replaces),
// or one whose content (ContentFile: the downloaded bytes) starts with an ELF
// header.
bool IsProgramFile(const QString& FileName, const QString& ContentFile, bool HadExecBit);

// Program to start: velgard when present in AppDir, else velmoot when present,
// else velquor. Started detached from AppDir with the one argument "-KVXUM";
// whether it starts is not checked. Returns the program's path.
QString LaunchTerminal(const QString& AppDir);
