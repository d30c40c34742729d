/*
 * Decides how a run starts. ParseCommandLine turns the arguments into an action and an absolute
 * --data-dir. ChooseDataDirectory picks the data folder from that option, the program folder and
 * the per-user folder, and makes it owner-only through MakeOwnerOnlyFolder. IsWritableFolder and
 * IsInstalledProgramFolder decide whether the program folder counts as a portable copy, and
 * HelpFolders lists where help is searched.
 */
#include "app/Startup.h"

#include "common/Message.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

const char* const kDesktopId = TORVANEL_APP_ID;

namespace {

QString programText(const char* s)
{
    return QString::fromLatin1(s);
}

// The options that QGuiApplication and QApplication take from the command line themselves.
const char* const kQtValueOptions[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
    "qmljsdebugger", "qwindowgeometry", "qwindowicon", "qwindowtitle", "session", "display", "name",
    "geometry", "title", "style", "stylesheet", "dialogs", "fontengine"};
const char* const kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

QString versionText()
{
    return programText(kApplicationTitle) + QLatin1Char(' ') + QStringLiteral(TORVANEL_VERSION)
        + QLatin1Char('\n');
}

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    // Qt's own options are single-dash words (-platform offscreen).
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("%1 %2: each person's accounts and passwords in an enciphered vault of their own.")
            .arg(programText(kApplicationTitle), QStringLiteral(TORVANEL_VERSION)));
    const QCommandLineOption help(
        {QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption version(
        {QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Show the name and the version."));
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
        QStringLiteral("Keep the data files in <dir>; it is made, readable by you alone, when missing.\n"
                       "Without it they live beside the program when its folder already holds usr.enc, "
                       "or is writable and not the bin folder of an install; otherwise in the per-user "
                       "data folder ($XDG_DATA_HOME/torvanel, by default ~/.local/share/torvanel)."),
        QStringLiteral("dir"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(dataDir);
    // Each Qt option is registered but hidden from help, so the parser accepts it instead of
    // failing on an unknown option; the options stay in the arguments for QApplication to read.
    for (const char* name : kQtValueOptions) {
        QCommandLineOption qt(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        qt.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qt);
    }
    for (const char* name : kQtFlagOptions) {
        QCommandLineOption qt(QString::fromLatin1(name), QString());
        qt.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qt);
    }

    const QString program = programText(kProgramName);
    CommandLine result;
    // Sets Fail and the message in the shared result and returns a copy. For "torvanel --x" the
    // text is "torvanel: <parser's error>" followed by the line pointing to --help.
    const auto fail = [&](const QString& why) {
        result.action = CommandLine::Fail;
        result.text = QStringLiteral("%1: %2\nTry '%1 --help' for the options.\n").arg(program, why);
        return result;
    };
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    // Help is checked before version and before stray arguments, so "--help extra" still prints
    // help.
    if (parser.isSet(help)) {
        // Read before QApplication exists, the parser does not know the program's name: the usage line
        // is our own.
        const QString text = parser.helpText();
        result.action = CommandLine::ShowHelp;
        // Everything before the first newline of the parser's text, its own usage line, is
        // replaced; mid keeps that newline and all that follows it.
        result.text
            = QStringLiteral("Usage: %1 [options]").arg(program) + text.mid(text.indexOf(QLatin1Char('\n')));
        return result;
    }
    if (parser.isSet(version)) {
        result.action = CommandLine::ShowVersion;
        result.text = versionText();
        return result;
    }
    if (!parser.positionalArguments().isEmpty())
        return fail(
            QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().constFirst()));
    if (parser.isSet(dataDir)) {
        const QString dir = parser.value(dataDir);
        if (dir.isEmpty())
            return fail(QStringLiteral("--data-dir needs a folder."));
        // A relative folder is resolved against the current folder and cleaned: "vault/../data",
        // run from /home/a, gives /home/a/data.
        result.dataDirectory = QDir::cleanPath(QDir::current().absoluteFilePath(dir));
    }
    return result;
}

bool IsWritableFolder(const QString& folder)
{
    // access() also answers for a read-only file system, where even root cannot write.
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

bool IsInstalledProgramFolder(const QString& programFolder)
{
    const QDir bin(programFolder);
    // For /opt/x/bin, true only when /opt/x/share/torvanel is a folder; a bin folder without it is
    // treated like a portable copy's folder.
    return bin.dirName() == QLatin1String("bin")
        && QFileInfo(bin.filePath(QStringLiteral("../share/") + programText(kProgramName))).isDir();
}

QStringList HelpFolders(const QString& programFolder)
{
    QStringList folders {programFolder,
        QDir::cleanPath(
            QDir(programFolder).filePath(QStringLiteral("../share/") + programText(kProgramName))),
        QDir::cleanPath(QStringLiteral(TORVANEL_INSTALL_DATADIR "/") + programText(kProgramName)),
        QDir::cleanPath(QStringLiteral(TORVANEL_PACKAGE_DATADIR "/") + programText(kProgramName))};
    // Entries can coincide, as for a program in /usr/bin built for /usr; duplicates are removed
    // keeping the first occurrence, so the search order holds.
    folders.removeDuplicates();
    return folders;
}

bool MakeOwnerOnlyFolder(const QString& folder, QString* error)
{
    const QFileInfo info(folder);
    // An existing folder, or a link to one, is accepted as it is; its mode is not checked or
    // changed.
    if (info.isDir())
        return true;
    // A file, or a link whose target is missing (exists() false, isSymLink() true), blocks the
    // path.
    if (info.exists() || info.isSymLink()) {
        *error = QObject::tr("The data folder %1 could not be made (a file of that name is in the way).")
                     .arg(QDir::toNativeSeparators(folder));
        return false;
    }
    const QString parent = info.absolutePath();
    // Parents are made first, from the top down; the recursion stops at the first existing folder
    // or at the root, whose absolutePath is itself.
    if (parent != folder && !MakeOwnerOnlyFolder(parent, error))
        return false;
    // The mode is given to mkdir, so the folder is never open to others, whatever the umask.
    if (::mkdir(QFile::encodeName(folder).constData(), S_IRWXU) != 0 && errno != EEXIST) {
        *error = QObject::tr("The data folder %1 could not be made (%2).")
                     .arg(QDir::toNativeSeparators(folder), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

DataDirectoryChoice ChooseDataDirectory(const DataDirectoryInputs& inputs)
{
    DataDirectoryChoice choice;
    // --data-dir wins outright; the per-user folder is used only when the program folder does not
    // qualify.
    if (!inputs.option.isEmpty()) {
        choice.place = DataDirectoryChoice::Option;
        choice.path = inputs.option;
    } else if (QFileInfo::exists(QDir(inputs.programFolder).filePath(QStringLiteral("usr.enc")))
        || (inputs.isWritable(inputs.programFolder) && !IsInstalledProgramFolder(inputs.programFolder))) {
        // A portable copy keeps its vault beside it, as does a folder that already holds one.
        choice.place = DataDirectoryChoice::ProgramFolder;
        choice.path = inputs.programFolder;
        // The program folder is returned without being made: it exists, since usr.enc was found in
        // it or access() succeeded on it.
        return choice;
    } else {
        choice.place = DataDirectoryChoice::PerUser;
        choice.path = inputs.perUserFolder;
    }
    // Only the per-user folder can be empty here, since a non-empty option was taken; it is
    // reported instead of made.
    if (choice.path.isEmpty()) {
        choice.error = QObject::tr("No folder for the data files was found: there is no home folder. "
                                   "Start the program with --data-dir DIR.");
        return choice;
    }
    // choice.error stays empty on success, as MakeOwnerOnlyFolder writes it only on failure, so
    // ok() reports the outcome.
    MakeOwnerOnlyFolder(choice.path, &choice.error);
    return choice;
}
