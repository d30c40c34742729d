#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The program file's name: the command, the per-user data folder and the install folders use it.
inline constexpr char kProgramName[] = "torvanel";

// The name of the installed desktop entry (and of the AppStream metainfo), without ".desktop".
extern const char* const kDesktopId;

// What the command line asks for.
struct CommandLine
{
    enum Action { Run, ShowHelp, ShowVersion, Fail } action = Run;
    QString dataDirectory; // --data-dir made absolute; empty when not given
    QString text; // the help or version text for stdout, or what was wrong for stderr
};

// Reads the program's arguments (the first names the program). Qt's own options (-platform, -style,
// -display, ...) pass, for QApplication to take; anything else unknown fails.
CommandLine ParseCommandLine(const QStringList& arguments);

bool IsWritableFolder(const QString& folder);

struct DataDirectoryInputs
{
    QString option; // --data-dir; empty when not given
    QString programFolder; // the folder that holds the program file
    QString perUserFolder; // the per-user data folder (QStandardPaths::AppDataLocation)
    std::function<bool(const QString&)> isWritable = IsWritableFolder;
};

struct DataDirectoryChoice
{
    enum Place { Option, ProgramFolder, PerUser } place = ProgramFolder;
    QString path;
    QString error; // why the folder could not be made; empty when it is ready to use
    bool ok() const { return error.isEmpty(); }
};

// Where the data files live for this run:
// - the --data-dir folder when given, made (owner-only) when missing;
// - else the program's own folder when it already holds usr.enc, or when it is writable and not an
//   installed program's bin folder (a portable copy);
// - else the per-user data folder, made (owner-only) when missing.
DataDirectoryChoice ChooseDataDirectory(const DataDirectoryInputs& inputs);

// True when the program folder is the bin folder of an install: <prefix>/bin beside <prefix>/share/torvanel.
bool IsInstalledProgramFolder(const QString& programFolder);

// Where the help file is looked for after the data directory: beside the program (a build or a portable
// copy), in <prefix>/share/torvanel next to the program's bin folder (an install, wherever it was put),
// then in share/torvanel of the prefix the program was built for and of the Debian package (/usr), for
// a copy of an installed program started from elsewhere.
QStringList HelpFolders(const QString& programFolder);

// Makes folder and its missing parents, each readable only by its owner (mode 0700); an existing
// folder keeps its mode. False, with *error set, when it cannot.
bool MakeOwnerOnlyFolder(const QString& folder, QString* error);
