#pragma once

#include "common/WorkerTask.h"

class BackupPasswordService;
class FileDialogService;
class MessageService;
class Session;

// Message texts of the two commands, exact.
inline constexpr char kExportTitle[] = "Export";
inline constexpr char kImportTitle[] = "Import";
inline constexpr char kExportQuestion[]
    = "Your Categories and Accounts will be exported using current USERID and MASTER PASSWORD\n"
      "For Security reasons this data can be recovered/imported by using this USERID and MASTER PASSWORD "
      "ONLY\n"
      "\n"
      "Do you want to continue ?";
inline constexpr char kExportDone[] = "Categories and Accounts exported Successfully !!!!";
inline constexpr char kExportFilter[] = "Export (*.exp)";
inline constexpr char kOpenTitle[] = "Open";
inline constexpr char kOpenFilter[] = "Open (*.exp)";
inline constexpr char kImportBadFormat[]
    = "Invalid File Format !!!\n"
      "Only files exported by Torvanel Password Manager application are VALID for Recovery/Import";
inline constexpr char kImportWrongCredentials[]
    = "Your USERID and/or MASTER PASSWORD doesnot match credentials on the file being Imported!!!";
inline constexpr char kImportQuestion[]
    = "Your USERID and/or MASTER PASSWORD match credentials on the file being Imported.\n"
      "Recovering from backup will overwrite your existing Categories and Accounts\n"
      "\n"
      "Do you want to Continue ?";
inline constexpr char kImportDone[] = "Categories and Accounts Recovered/Imported Successfully !!!!";

// Backup/Export: asks, lets the user choose the file, writes the signed-in user's categories and
// accounts to it. Data files are only read. Failures after the question are reported; a cancelled
// dialog ends quietly.
void RunExport(const Session& session, MessageService& messages, FileDialogService& files);

// Restore/Import: lets the user choose an export file, checks it whole, checks its credentials
// against the signed-in user, asks, then replaces the user's categories and accounts by the file's.
// A backup of the same user made under an earlier master password is restored once the user types
// that password (asked through passwords); the user file, and so the current password, stays as it is.
// Returns true when the data files were changed, so that the caller rebuilds its tree and list. The key
// derivations of a protected vault or export run through runSlow.
bool RunImport(const Session& session, MessageService& messages, FileDialogService& files,
    BackupPasswordService& passwords, const SlowStepRunner& runSlow = {});
