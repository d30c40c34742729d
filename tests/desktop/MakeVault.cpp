// Writes a small standard vault into the folder given: the user "alice" (password "secret") with the
// account Mail in the category Office, whose password is "Pw-E2E-42".

#include "store/DataStore.h"
#include "store/Records.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const DataStore store(QString::fromLocal8Bit(argv[1]));
    const bool written = store.AppendRecord(DataFile::Users, JoinFields({"alice", "secret"})).ok()
        && store.AppendRecord(DataFile::Categories, JoinFields({"alice", "Office"})).ok()
        && store
               .AppendRecord(DataFile::Accounts,
                   JoinFields({"alice", "Office", "Mail", "7", "al", "Pw-E2E-42", "1/1/2026", "1/1/2027",
                       "1/1/2026", "", ""}))
               .ok();
    return written ? 0 : 1;
}
